#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "printing/row_heights.h"

namespace zw {
namespace {

// A line of 40 pixels whose element boxes take 4 to 38 of it, in fonts of
// 10 points: at the smallest readable size (6 points) a session's line
// closes up to 20.4 pixels, a line of text to 9.
CellLineShape TwoTextRowsALine()
{
    return {.lineHeight = 40, .largestFont = 10, .elementsTop = 4, .elementsBottom = 38, .floorTextHeight = 9,
            .textLineHeight = 9};
}

// Six period rows (0, 2, ... 10) of one time frame, one below the other,
// with a break of 30 pixels after the third.
WeekRows SixRows(const std::array<int, 6>& heights, bool twoFrames = false)
{
    WeekRows rows;
    for (auto& f : rows.top)
        std::fill(std::begin(f), std::end(f), -1);
    for (auto& f : rows.height)
        std::fill(std::begin(f), std::end(f), -1);
    rows.laid = {true, twoFrames};
    rows.firstRow = 0;
    rows.lastRow = 10;
    rows.step = 2;
    for (int f = 0; f < (twoFrames ? 2 : 1); ++f) {
        int top = 0;
        for (int i = 0; i < 6; ++i) {
            rows.top[f][i * 2] = top;
            rows.height[f][i * 2] = heights[static_cast<size_t>(i)];
            top += heights[static_cast<size_t>(i)] + (i == 2 ? 30 : 0);
        }
    }
    return rows;
}

// The third row holds six sessions at once (at the layout's size 244
// pixels, at the smallest readable size 127), in a row of 84; the others
// one session each (44 pixels at the layout's size) or nothing. The page
// has no height left below the band, nor the band under the grid: the
// crowded cell's 43 pixels come from the rows that hold less than their
// height, down to their lines at the layout's size (a free row down to a
// line of the smallest readable size, 28), in proportion to what each can
// give; at the height they can give exactly, every session prints, and a
// pixel short the rows still give all they can, none keeping more than its
// lines. The rows keep their order and the break its 30 pixels.
TEST(RowHeights, RowsWhoseCellsNeedLessGiveTheirHeightBeforeASessionIsLeftOut)
{
    const CellLineShape shape = TwoTextRowsALine();
    struct Case {
        const char* what;
        std::array<int, 6> heights;
        bool freeLast;                 // no cell takes the last row
        bool twoFrames;
        std::array<int, 6> expected;
        bool everySession;
    };
    const Case cases[] = {
        {"one row can give exactly what is needed", {87, 44, 84, 44, 44, 44}, false, false,
         {44, 44, 127, 44, 44, 44}, true},
        {"one row can give a pixel less", {86, 44, 84, 44, 44, 44}, false, false,
         {44, 44, 126, 44, 44, 44}, false},
        {"every row can give 40: 8 each and the 3 left over from the top", {84, 84, 84, 84, 84, 84}, false, false,
         {75, 75, 127, 75, 76, 76}, true},
        {"no row holds less than its height", {44, 44, 84, 44, 44, 44}, false, false,
         {44, 44, 84, 44, 44, 44}, false},
        {"a free row gives first, for all the cell asks", {84, 84, 84, 84, 84, 84}, true, false,
         {84, 84, 140, 84, 84, 28}, true},
        {"two time frames: no row gives", {84, 84, 84, 84, 84, 84}, false, true,
         {84, 84, 84, 84, 84, 84}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WeekRows rows = SixRows(c.heights, c.twoFrames);
        std::vector<CellRows> cells;
        for (int i = 0; i < 6; ++i)
            if (i == 2)
                cells.push_back({0, 4, 4, 6, 0});
            else if (i != 5 || !c.freeLast)
                cells.push_back({0, i * 2, i * 2, 1, 0});
        const int bottom = rows.top[0][10] + rows.height[0][10];
        GridRoom room;
        room.belowBand = 0;
        room.toBandBottom = bottom;
        EXPECT_EQ(GrowRowsForCells(rows, cells, shape, 20, room), 0);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(rows.height[0][i * 2], c.expected[static_cast<size_t>(i)]) << "row " << i * 2;
        for (int i = 1; i < 6; ++i)
            EXPECT_EQ(rows.top[0][i * 2], rows.top[0][i * 2 - 2] + rows.height[0][i * 2 - 2] + (i == 3 ? 30 : 0))
                << "row " << i * 2;
        EXPECT_EQ(rows.top[0][10] + rows.height[0][10], bottom);
        const CellLineFit fit = FitCellLines(6, 0, rows.height[0][4] - 4, shape);
        EXPECT_EQ(fit.hidden == 0, c.everySession) << fit.hidden;
    }
}

// What a row keeps when it gives its height: a free row a line of the
// smallest readable size with its border (28 here); a row of one session
// its line at the layout's size (44). A cell over two rows needs its
// height from the two together, its lower row keeping it first: three
// sessions (124 pixels) over a row that keeps 44 for a session of its own
// and one that keeps nothing else; a cell over two rows that holds more than
// they give keeps them whole.
TEST(RowHeights, ACellOverSeveralRowsKeepsItsLinesFromItsLowestRowsFirst)
{
    const CellLineShape shape = TwoTextRowsALine();
    const WeekRows rows = SixRows({84, 84, 84, 84, 84, 84});
    const std::vector<CellRows> cells = {
        {0, 2, 4, 3, 0},   // three sessions over the second and third rows
        {0, 0, 0, 1, 0},
        {0, 2, 2, 1, 0},   // a session of its own on another day
        {0, 6, 8, 5, 0},   // five sessions, 204 pixels, over 168
    };
    const std::array<int, PeriodRowsPerFrame> keep = RowsKeep(rows, 0, cells, shape, LeastGivingRow(shape, 20));
    const std::array<int, 6> expected = {44, 44, 80, 84, 84, 28};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(keep[static_cast<size_t>(i * 2)], expected[static_cast<size_t>(i)]) << "row " << i * 2;
    EXPECT_EQ(LeastGivingRow(shape, 20), 28);
    EXPECT_EQ(LeastGivingRow(shape, 31), 31);
}

} // namespace
} // namespace zw
