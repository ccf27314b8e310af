#pragma once

// Pointer and keys on a timetable view: the hit test that turns a grid point
// into a day, half-slot, time frame, resource and session; the selected cell
// of the view; a press that selects and arms a drag; the small hover mark; a
// release that drops the pressed session or cell text at another cell
// through the checked placement; the keys that move the selection.
//
// Points are grid pixels (see grid_layout.h): the widget turns a viewport
// point into them, keeping the header row and the label column fixed.

#include <cstdint>
#include <string>

#include "model/cell_layout.h"
#include "model/model.h"
#include "solution/grid_layout.h"

namespace zw {

class SolutionEditor;

// The selected cell, one set for the program (every view writes it at a press
// and a release), and the source of the drag under way.
struct GridSelection {
    int SelectedDay = 0;
    int SelectedSlot = 0;
    int SelectedFrame = 0;

    int DragSourceDay = 0;
    int DragSourceSlot = 0;
    int32_t DragSourceResource = -1;
    int32_t DragSourceSession = -1;
    int32_t DragSourceText = -1;
};

// What a press, a drop or a key tells the rest of the program. Every call
// does nothing by default.
class TimetableViewEvents {
public:
    virtual ~TimetableViewEvents() = default;
    // The statistics panel follows the selection.
    virtual void RefreshStats() {}
    // The session panel shows the cell (its session and its text, -1 none).
    virtual void ShowCellInfo(const ResourceTable& /*table*/, int32_t /*resource*/, int /*day*/, int /*halfSlot*/,
                              int32_t /*session*/, int32_t /*text*/) {}
    // The base statistics of the change viewer, before a drop is checked.
    virtual void ComputeStatistics() {}
    // A generation run in `mode` ("PonerDesplazadas" after a drop that
    // displaced sessions).
    virtual void StartGeneration(const std::string& /*mode*/) {}
    // The edit command on the selected cell (a double click).
    virtual void EditSelectedCell() {}
    // The drag cursor while a drag is armed.
    virtual void SetDragCursor(bool /*dragging*/) {}
};

// The visible part of the grid, in grid pixels: a cell that reaches past its
// right or bottom edge is only partly visible and does not hit.
struct VisibleArea {
    int right = 1 << 30;
    int bottom = 1 << 30;
};

// The resource table a view kind shows.
ResourceTable& ViewResources(Model& m, int viewKind);
const ResourceTable& ViewResources(const Model& m, int viewKind);

// The resource's session at day `day`, half-slot `halfSlot` in time frame
// `frame`: for a room the first capacity layer holding a session of that
// frame. -1 when none or outside the tables.
int32_t SessionAtCell(const Model& m, const ResourceTable& table, int32_t resource, int frame, int day,
                      int halfSlot);

// Hit-tests grid point (x, y) into the selection fields of `layout`
// (SelectedDay, SelectedSlot, SelectedLayer for the time frame,
// SelectedResource, SelectedSession). `frameHint` -1 searches both frames
// for a session or text, else only that frame's boxes. In an overview the
// row's resource also becomes the view's ResourceIndex. 1 on a hit; 0 for a
// point outside the cells, on a partly visible last row or column, in a
// break between two boxes, or for a resource outside its table.
int GridPointToCell(const Model& m, TimetableViewState& state, const GridGeometry& g, CellLayout& layout,
                    int frameHint, int x, int y, const VisibleArea& visible = {});

// The selected cell of the view: day, half-slot and resource from the grid's
// current cell and the selected half-slot. 0 when it lies outside the shown
// periods, outside the week, or on a resource not in use.
int GetSelectedCell(const Model& m, const TimetableViewState& state, const GridSelection& sel, int& day,
                    int& halfSlot, int32_t& resource);

// The pixels of the hover mark: a 3 x 6 black frame in a 5 x 8 area.
struct HoverMark {
    bool shown = false;
    int left = 0, top = 0, right = 0, bottom = 0;   // the 5 x 8 area it covers
};

// Everything a view's pointer and keys act on.
struct TimetableInput {
    SolutionEditor& editor;
    TimetableViewState& state;
    GridGeometry& geometry;
    GridSelection& selection;
    TimetableViewEvents& events;
    VisibleArea visible = {};

    // The frame searched by a press: with two time frames in use, the one
    // frame whose "Ver Marcos" box alone is ticked (teacher and room views),
    // else -1.
    int FrameHint() const;

    // A press: selects the cell and arms a drag of what lies there.
    void DrawGridMouseDown(int x, int y);
    // A release: drops what the press took at the cell under the pointer; a
    // release on the day or period headings, which are no cells, drops
    // nothing.
    void DrawGridMouseUp(int x, int y);
    // Escape while a drag is armed: the release that follows drops nothing.
    // True when there was a drag to cancel.
    bool CancelDrag();
    // After a key moved the grid's current cell: the selection follows it.
    void DrawGridKeyUp();
    // A double click: the edit command; the press that belongs to it is
    // ignored.
    void DrawGridDblClick();
    // The hover mark for a pointer at (x, y).
    HoverMark MarkAt(int x, int y);
    // Moves the grid's current cell by (dc, dr), kept inside the data cells.
    void MoveCurrentCell(int dc, int dr);
};

} // namespace zw
