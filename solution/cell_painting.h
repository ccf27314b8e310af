#pragma once

// The picture of a timetable view as a display list: filled and framed
// boxes, texts and lines in grid pixels, which the widget paints with its
// painter and tests read as text. A single view paints one day column per
// day, an overview one row per resource; sessions are boxes on the time axis
// of the layout (grid_layout.h) holding the elements of the cell layout.
//
// Colours are Windows colour values 0x00BBGGRR (0x0000FF is red) or system
// colours (high byte 0x80).

#include <cstdint>
#include <string>
#include <vector>

#include "model/cell_layout.h"
#include "model/model.h"
#include "solution/grid_layout.h"

namespace zw {

inline constexpr uint32_t kButtonFaceColour = 0x8000000F;
inline constexpr uint32_t kGreyTextColour = 0x80000011;
inline constexpr uint32_t kNoColour = 0xFFFFFFFF;

struct DisplayItem {
    enum Kind : uint8_t { Fill, Frame, Text, Line };
    // The part of the grid an item belongs to: the header row scrolls only
    // across, the label column only down, the corner never.
    enum Pane : uint8_t { Body, HeaderRow, LabelColumn, Corner };

    Kind kind = Fill;
    Pane pane = Body;
    // Fill and Frame: the rectangle [left, right) x [top, bottom). Text: the
    // clip rectangle, the text starting at its top-left. Line: from
    // (left, top) to (right, bottom).
    int left = 0, top = 0, right = 0, bottom = 0;
    uint32_t colour = 0;          // fill, pen or text colour
    uint32_t back = kNoColour;    // Text: the clip rectangle is filled first
    int pen = 1;                  // Frame and Line: pen width
    std::string text;             // Text: Windows-1252
    FontRecord font;              // Text
};

using DisplayList = std::vector<DisplayItem>;

// Lays out the whole picture of the view into `out` (emptied first). Only the
// day columns (single views) or resource rows (overviews) that meet the
// rows or columns [firstLane, lastLane] of the grid are painted (-1: all).
// The selection marks come from the layout's selection fields.
void BuildTimetableDisplayList(const Model& m, const TimetableViewState& state, const GridGeometry& g,
                               DisplayList& out, int firstLane = -1, int lastLane = -1);

// Draws the elements of one session (or, for session -1, the condition
// character of an empty half-slot) into `out`. `band` is the text line's
// rectangle, `box` the whole box. 1 drawn, -1 the session does not belong to
// the shown resource, -2 an empty half-slot or no further line allowed.
int ComposeCellText(const Model& m, const TimetableViewState& state, DisplayList& out, const LayoutRect& band,
                    int32_t resource, int line, int halfSlot, int day, int32_t session, const LayoutRect& box);

// One line per item, for tests and golden files.
std::string DumpDisplayList(const DisplayList& list);

} // namespace zw
