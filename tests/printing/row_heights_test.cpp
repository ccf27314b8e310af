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

// Period rows 0, 2, 4 ... of the given heights (up to 20), one below the
// other, with a break of 30 pixels after row `2 * breakAfter`; in the first
// time frame, or in both side by side.
WeekRows LaidRows(const std::vector<int>& heights, bool twoFrames = false, int breakAfter = 2)
{
    WeekRows rows;
    for (auto& f : rows.top)
        std::fill(std::begin(f), std::end(f), -1);
    for (auto& f : rows.height)
        std::fill(std::begin(f), std::end(f), -1);
    rows.laid = {true, twoFrames};
    rows.firstRow = 0;
    rows.lastRow = 2 * (static_cast<int>(heights.size()) - 1);
    rows.step = 2;
    for (int f = 0; f < (twoFrames ? 2 : 1); ++f) {
        int top = 0;
        for (size_t i = 0; i < heights.size(); ++i) {
            rows.top[f][i * 2] = top;
            rows.height[f][i * 2] = heights[i];
            top += heights[i] + (static_cast<int>(i) == breakAfter ? 30 : 0);
        }
    }
    return rows;
}

// The rows of `rows`' first time frame still one below the other with the
// break of 30 pixels after row `2 * breakAfter`, the grid's bottom at
// `bottom`.
void ExpectRowsInOrder(const WeekRows& rows, int breakAfter, int bottom)
{
    for (int r = 2; r <= rows.lastRow; r += 2)
        EXPECT_EQ(rows.top[0][r], rows.top[0][r - 2] + rows.height[0][r - 2] + (r - 2 == 2 * breakAfter ? 30 : 0))
            << "row " << r;
    EXPECT_EQ(rows.top[0][rows.lastRow] + rows.height[0][rows.lastRow], bottom);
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
// lines. A cell over two rows keeps its lines from the two together (its
// lower row first), both giving as rows a cell takes, after the free rows.
// The rows keep their order and the break its 30 pixels.
TEST(RowHeights, RowsWhoseCellsNeedLessGiveTheirHeightBeforeASessionIsLeftOut)
{
    const CellLineShape shape = TwoTextRowsALine();
    struct Case {
        const char* what;
        std::vector<int> heights;
        bool freeLast;                 // no cell takes the last row
        bool twoFrames;
        std::array<int, 6> expected;
        bool everySession;
        bool lastTwoOneCell = false;   // the last two rows one cell of two sessions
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
        {"a cell over the last two rows: they give as rows it takes, not as free rows", {84, 84, 84, 84, 84, 84},
         false, false, {75, 75, 127, 75, 73, 79}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WeekRows rows = LaidRows(c.heights, c.twoFrames);
        std::vector<CellRows> cells;
        for (int i = 0; i < 6; ++i)
            if (i == 2)
                cells.push_back({0, 4, 4, 6, 0});
            else if (c.lastTwoOneCell && i >= 4) {
                if (i == 4)
                    cells.push_back({0, 8, 10, 2, 0});
            } else if (i != 5 || !c.freeLast)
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
// they give keeps them whole; a session over two rows, whose line the two
// hold with a line of the smallest readable size each, keeps that line in
// each, as a free row does.
TEST(RowHeights, ACellOverSeveralRowsKeepsItsLinesFromItsLowestRowsFirst)
{
    const CellLineShape shape = TwoTextRowsALine();
    const WeekRows rows = LaidRows({84, 84, 84, 84, 84, 84});
    const struct {
        const char* what;
        std::vector<CellRows> cells;
        std::array<int, 6> expected;
    } cases[] = {
        {"cells over one row and over two",
         {
             {0, 2, 4, 3, 0},   // three sessions over the second and third rows
             {0, 0, 0, 1, 0},
             {0, 2, 2, 1, 0},   // a session of its own on another day
             {0, 6, 8, 5, 0},   // five sessions, 204 pixels, over 168
         },
         {44, 44, 80, 84, 84, 28}},
        {"a session over two rows", {{0, 0, 0, 1, 0}, {0, 6, 8, 1, 0}}, {44, 28, 28, 28, 28, 28}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::array<int, PeriodRowsPerFrame> keep = RowsKeep(rows, 0, c.cells, shape, LeastGivingRow(shape, 20));
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(keep[static_cast<size_t>(i * 2)], c.expected[static_cast<size_t>(i)]) << "row " << i * 2;
    }
    EXPECT_EQ(LeastGivingRow(shape, 20), 28);
    EXPECT_EQ(LeastGivingRow(shape, 31), 31);
}

// Three rows, a break of 30 pixels after the first: a cell of five
// sessions in a row of 100 (closed up at the smallest readable size its
// lines need 106); a cell of three sessions, already printing below the
// layout's size, in a row that holds more than its lines closed up (66, or
// 54 for two sessions and a line of text); and a session at the layout's
// size (44). The page (but for half a pixel), the band and the free rows
// have nothing to give, and no row holds more than its lines at the
// layout's size: the loose lines close up, their row giving what the
// crowded cell lacks, in place of the crowded cell leaving a session out.
// At exactly enough every session prints. Closing up goes only as far as
// it lets the crowded cell show more sessions: a pixel short of every
// session, the five print four (and "+1" beside the last) as they would
// without closing up, and the rows stay as they are; with room for one
// more session, only what that session needs closes up. A row that gave
// what it held over its lines at the layout's size closes up from what it
// kept; a session's line of two text rows closes up to both. Where no cell
// needs more to print every session (the band's space is enough, or a cell
// only wants its lines at the layout's size), nothing closes up. A cell of
// one line keeps it at the layout's size, and gives first what it holds
// over it.
TEST(RowHeights, CrowdedCellsCloseUpTheirLinesBeforeACellLeavesASessionOut)
{
    const CellLineShape shape = TwoTextRowsALine();
    struct Lines {
        int sessions, texts;
    };
    struct Case {
        const char* what;
        std::vector<int> heights;
        std::vector<Lines> lines;
        bool twoFrames;
        double belowBand;               // the page below the band
        std::vector<int> expected;
        int hidden;                     // by the cell of five sessions
        int underGrid = 0;              // the band's space under the grid, all taken
    };
    const Lines five{5, 0}, three{3, 0}, two{2, 0}, one{1, 0};
    const Case cases[] = {
        {"the loose lines give 6 of their 9", {75, 100, 44}, {three, five, one}, false, 0, {69, 106, 44}, 0},
        {"the loose lines give exactly what is needed", {72, 100, 44}, {three, five, one}, false, 0, {66, 106, 44}, 0},
        {"exactly what is needed, half a pixel below the band", {72, 100, 44}, {three, five, one}, false, 0.5, {66, 106, 44},
         0},
        {"the loose lines can give a pixel less: no session more shows", {71, 100, 44}, {three, five, one}, false, 0,
         {71, 100, 44}, 1},
        {"the loose lines below the crowded cell", {100, 75, 44}, {five, three, one}, false, 0, {106, 69, 44}, 0},
        {"below, a pixel less", {100, 71, 44}, {five, three, one}, false, 0, {100, 71, 44}, 1},
        {"closing up would only move the mark onto a line of its own", {75, 92, 44}, {three, five, one}, false, 0,
         {75, 92, 44}, 1},
        {"closing up by what one more session needs, not all it frees", {75, 80, 44}, {three, five, one}, false, 0,
         {69, 86, 44}, 1},
        {"a row that gave at the layout's size closes up from what it kept", {128, 40, 44}, {three, five, one}, false, 0,
         {82, 86, 44}, 1},
        {"two sessions and a line of text", {63, 100, 44}, {{2, 1}, five, one}, false, 0, {57, 106, 44}, 0},
        // Each line of text closes up to 9: 63 for two sessions and two
        // lines, 52 for one and three.
        {"two sessions and two lines of text", {69, 100, 44}, {{2, 2}, five, one}, false, 0, {63, 106, 44}, 0},
        {"two sessions and two lines of text, a pixel less", {68, 100, 44}, {{2, 2}, five, one}, false, 0,
         {68, 100, 44}, 1},
        {"a session and three lines of text", {58, 100, 44}, {{1, 3}, five, one}, false, 0, {52, 106, 44}, 0},
        {"a session and three lines of text, a pixel less", {57, 100, 44}, {{1, 3}, five, one}, false, 0,
         {57, 100, 44}, 1},
        {"the session over its line at the layout's size gives first", {75, 100, 84}, {three, five, one}, false, 0,
         {75, 106, 78}, 0},
        {"the session gives first, half a pixel below the band", {75, 100, 84}, {three, five, one}, false, 0.5, {75, 106, 78},
         0},
        {"the band's space is enough: nothing closes up", {75, 100, 44}, {three, five, one}, false, 0, {75, 106, 44}, 0, 6},
        {"a cell wants its lines at the layout's size: nothing closes up", {75, 60, 44}, {three, two, one}, false, 0,
         {75, 60, 44}, 0},
        {"two time frames: no row gives", {75, 100, 44}, {three, five, one}, true, 0, {75, 100, 44}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WeekRows rows = LaidRows(c.heights, c.twoFrames, 0);
        std::vector<CellRows> cells;
        for (size_t i = 0; i < c.lines.size(); ++i) {
            const int row = static_cast<int>(i) * 2;
            cells.push_back({0, row, row, c.lines[i].sessions, c.lines[i].texts});
        }
        const int bottom = rows.top[0][4] + rows.height[0][4];
        GridRoom room;
        room.belowBand = c.belowBand;
        room.toBandBottom = bottom + c.underGrid;
        EXPECT_EQ(GrowRowsForCells(rows, cells, shape, 20, room), c.underGrid);
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(rows.height[0][i * 2], c.expected[i]) << "row " << i * 2;
        ExpectRowsInOrder(rows, 0, bottom + c.underGrid);
        for (size_t i = 0; i < cells.size(); ++i) {
            const CellRows& cell = cells[i];
            const CellLineFit fit = FitCellLines(cell.sessions, cell.texts, rows.height[0][i * 2] - 4, shape);
            EXPECT_EQ(fit.hidden, cell.sessions == 5 ? c.hidden : 0) << "row " << i * 2;
        }
    }
}

// The page has a fraction of a pixel below the band: what the crowded cell
// asks past it (40 pixels for its three sessions at the layout's size) is
// asked of the free row rounded up, so that the cell has all of it and the
// band grows by the whole pixels it has. The free row gives exactly 30, or
// a pixel less, and then the cell prints a pixel short of its size.
TEST(RowHeights, WhatThePageLacksIsAskedOfTheFreeRowsInWholePixels)
{
    const CellLineShape shape = TwoTextRowsALine();
    const struct {
        double belowBand;
        int freeRow;
        int crowded, freeAfter, grown;
    } cases[] = {
        {10.5, 84, 124, 54, 10},
        {10, 84, 124, 54, 10},
        {0.5, 84, 124, 44, 0},
        {10.5, 58, 124, 28, 10},
        {10.5, 57, 123, 28, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.belowBand << " pixels below the band, a free row of " << c.freeRow);
        WeekRows rows = LaidRows({44, 84, 44, 44, 44, c.freeRow});
        const std::vector<CellRows> cells = {{0, 0, 0, 1, 0}, {0, 2, 2, 3, 0}, {0, 4, 4, 1, 0}, {0, 6, 6, 1, 0},
                                             {0, 8, 8, 1, 0}};
        GridRoom room;
        room.belowBand = c.belowBand;
        room.toBandBottom = rows.top[0][10] + rows.height[0][10];
        const int bottom = rows.top[0][10] + rows.height[0][10] + c.grown;
        EXPECT_EQ(GrowRowsForCells(rows, cells, shape, 20, room), c.grown);
        EXPECT_EQ(rows.height[0][2], c.crowded);
        EXPECT_EQ(rows.height[0][10], c.freeAfter);
        for (const int r : {0, 4, 6, 8})
            EXPECT_EQ(rows.height[0][r], 44) << "row " << r;
        ExpectRowsInOrder(rows, 2, bottom);
    }
}

// Cells of three sessions in rows of 60, each needing 6 pixels more to
// print all three (66 closed up), and only the band's space under the grid
// to give: the smallest needs are met whole first and, of equal ones, the
// higher on the page, so that as many cells as can leave nothing out and
// those that leave sessions out are the lowest. Twenty rows of equal needs
// with room for exactly seven, and a pixel less; a lower cell of a smaller
// need is met before a higher one. Needs that cannot be met share the
// room in whole pixels, rounded down, never past it.
TEST(RowHeights, OfEqualNeedsTheHigherCellsAreMetFirst)
{
    const CellLineShape shape = TwoTextRowsALine();
    const std::vector<int> twenty(20, 60);
    // Twenty rows of 60, the first `met` grown to 66.
    auto firstMet = [](int met) {
        std::vector<int> heights(20, 60);
        std::fill_n(heights.begin(), met, 66);
        return heights;
    };
    const struct {
        const char* what;
        std::vector<int> heights;
        int room;
        std::vector<int> expected;
    } cases[] = {
        {"room for seven", twenty, 42, firstMet(7)},
        {"room for seven less a pixel", twenty, 41, firstMet(6)},
        {"a smaller need below", {56, 60}, 8, {58, 66}},
        {"two needs share an odd room in whole pixels", {60, 60}, 5, {62, 62}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WeekRows rows = LaidRows(c.heights);
        std::vector<CellRows> cells;
        for (size_t i = 0; i < c.heights.size(); ++i)
            cells.push_back({0, static_cast<int>(i) * 2, static_cast<int>(i) * 2, 3, 0});
        const int bottom = rows.top[0][rows.lastRow] + rows.height[0][rows.lastRow];
        GridRoom room;
        room.belowBand = 0;
        room.toBandBottom = bottom + c.room;
        int grown = 0;
        for (size_t i = 0; i < c.heights.size(); ++i)
            grown += c.expected[i] - c.heights[i];
        EXPECT_EQ(GrowRowsForCells(rows, cells, shape, 20, room), grown);
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(rows.height[0][i * 2], c.expected[i]) << "row " << i * 2;
        ExpectRowsInOrder(rows, 2, bottom + grown);
    }
}

} // namespace
} // namespace zw
