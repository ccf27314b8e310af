#pragma once

// The geometry of a timetable view: the time axis drawn from the period
// times (a period is as tall, or in an overview as wide, as its minutes;
// breaks show as gaps kept modulo whole hours; the two time frames share one
// axis) and the column and row sizes of the grid that shows it.
//
// A single view shows one teacher, group or room: column 0 holds the period
// labels, column c >= 1 day c - 1, row r >= 1 a shown half-slot. An overview
// shows every resource as a row: column 0 the names, column c >= 1 one
// half-slot of one day. Row 0 is the header. Rows and columns abut (no grid
// lines): the data area starts at the bottom of row 0 (single views) or the
// right of column 0 (overviews), and a half-slot of frame f lies on the axis
// from SlotStart to SlotStart + SlotLength.
//
// Fonts reach the layout through GridTextMeasure, so that tests lay out a grid
// without a screen.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/cell_layout.h"
#include "model/model.h"

namespace zw {

// Text widths in a font, in pixels (texts are Windows-1252).
class GridTextMeasure {
public:
    virtual ~GridTextMeasure() = default;
    virtual int TextWidth(const FontRecord& font, std::string_view text) = 0;
    virtual int PixelsPerInch() { return 96; }
};

// A measure for tests and headless runs: every character 7 pixels wide.
class FixedGridMeasure : public GridTextMeasure {
public:
    int TextWidth(const FontRecord&, std::string_view text) override { return 7 * static_cast<int>(text.size()); }
};

inline constexpr int kAxisEntries = GridCells;   // 280 geometry indexes per frame

// What a timetable view shows and the grid state the painting, the hit test
// and the mouse read: one per view (a frame's tab).
struct TimetableViewState {
    int ViewKind = ViewTeacher;
    int32_t ResourceIndex = 0;
    CellLayout* CurrentLayout = nullptr;
    // The rows of an overview: resource indexes in list order.
    std::vector<int32_t> OverviewRowList;
    // "Ver Marcos": which time frames the teacher and room views show.
    std::array<bool, TimeFrames> TeacherFrames = {true, true};
    std::array<bool, TimeFrames> RoomFrames = {true, true};
    // Sessions marked for a permutation (entry e shows digit e, 1..9).
    std::array<int32_t, 10> PermutationList = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

    // Set by LayoutSolutionGrid.
    int PeriodsShown = 1;
    int GridColumns = 1;
    int GridRows = 1;
    int TextHeight = 13;
    int TextHeight2 = 13;

    // The grid's current cell (what the keys move; a press sets it).
    int CurrentColumn = 1;
    int CurrentRow = 1;
    // -1 after a double click, 0 idle, 1 a press armed a drag.
    int DragState = 0;
};

// The axis and the grid sizes of one laid-out view.
struct GridGeometry {
    std::array<std::array<int32_t, kAxisEntries>, TimeFrames> SlotStart{};
    std::array<std::array<int32_t, kAxisEntries>, TimeFrames> SlotLength{};
    float RowPixelsPerMinute = 0;
    float ColumnPixelsPerMinute = 0;
    int PeriodLabelWidth = 0;
    int Step = 2;                       // half-slots per shown row or column
    int ColumnUnit = 100;               // width of a day column (single views)
    std::array<bool, TimeFrames> FrameLaidOut = {true, false};
    std::vector<int> ColumnWidths;
    std::vector<int> RowHeights;
    bool Single = true;                 // the axis runs down (single view) or across
    int AxisBase = 0;                   // SlotStart of the first shown half-slot, frame 0

    // Where half-slot index i of frame f lies along the axis, in grid pixels
    // from the grid's top (single views) or left (overviews): [from, to).
    // False when the index is not laid out.
    bool AxisSpan(int f, int i, int& from, int& to) const;
    // The edge of the data area: bottom of row 0, or right of column 0.
    int DataEdge() const;

    int ColumnLeft(int c) const;        // c may be ColumnWidths.size() (the right end)
    int RowTop(int r) const;
    int Width() const { return ColumnLeft(static_cast<int>(ColumnWidths.size())); }
    int Height() const { return RowTop(static_cast<int>(RowHeights.size())); }
    // The column or row under a pixel, -1 outside.
    int ColumnAt(int x) const;
    int RowAt(int y) const;
};

// Frame f takes part in the view: frame 0 unless two frames are in use and
// no group follows it; frame 1 when two frames are in use and a group does.
bool FrameInUse(const Model& m, int f);

// The first and last period shown (1-based), held inside 1..Periods.
int ShownFirstPeriod(const Model& m, const CellLayout& layout);
int ShownLastPeriod(const Model& m, const CellLayout& layout);

// Lays out the view for `state.ViewKind` with `state.CurrentLayout` (which
// must be set): cuts the layout's first and last period into the week (the
// stored layout keeps the cut), sets PeriodsShown, GridColumns, GridRows and
// the text heights, and computes the axis and sizes into `g`.
void LayoutSolutionGrid(const Model& m, TimetableViewState& state, GridGeometry& g, GridTextMeasure& measure);

// The geometry index of day d and half-slot h in an overview (-1 outside).
int OverviewIndex(const TimetableViewState& state, const CellLayout& layout, int day, int halfSlot);
// Day and half-slot of grid column c >= 1 of an overview.
void OverviewColumnCell(const TimetableViewState& state, const CellLayout& layout, int step, int c, int& day,
                        int& halfSlot);
// Half-slot of grid row r >= 1 of a single view.
int SingleRowHalfSlot(const CellLayout& layout, int step, int r);

// "hh:mm-hh:mm" of a period row, or its label when it has one (Windows-1252).
std::string PeriodLabel(const PeriodRow& row);

} // namespace zw
