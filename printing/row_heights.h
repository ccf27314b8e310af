#pragma once

// The height of the period rows of a printed weekly timetable. The page
// lays its rows out by their times once; for each timetable they are then
// fitted to what its cells print:
//
// - A day longer than the page holds shares the page's height: every row,
//   and the breaks between rows, shrink by one factor, none lower than the
//   least row height (ShareThePageHeight).
// - A cell whose lines need more height than its rows give asks for the
//   difference below its last row (GrowRowsForCells). Of its ask, what it
//   needs to print every session at the smallest readable size is its
//   need; the rest it would only like, to print at a larger size. The
//   height comes, in this order, from the page below the band; from the
//   rows that no cell of the timetable takes, down to a line of the
//   smallest readable size with its border; then, only while a cell still
//   needs height, from the band's own space under the grid; from the rows
//   whose cells need less than their height, down to what their own cells
//   need to print every line at the layout's size (never below a free
//   row's height); and last from the rows of cells of several lines,
//   closing those lines up toward the smallest readable size (a cell of one
//   line keeping it at the layout's size), by the least that lets the cells
//   that lack room show the most sessions closing up can show: where it can
//   show no session more, no line closes up and the page prints as it
//   would without this step. Rows give way only with one time frame laid
//   out.
//   Needs are served before the rest: where not every cell can have what
//   it needs, the smallest needs are met whole first (of equal ones, the
//   higher on the page), and the needs left share what remains in
//   proportion; otherwise the rest of the asks share what is left in
//   proportion.
//
// Rows keep their order: a row that grows moves the rows below it down, a
// row that gives moves them up, and the breaks between rows keep their
// height. Past all of this the cells share their lines in smaller fonts and
// "+n" counts the sessions left out (FitCellLines).
//
// No Qt here.

#include <array>
#include <vector>

#include "model/model.h"
#include "printing/text_fit.h"

namespace zw {

// The period rows of a printed week: per time frame, the top and height of
// each row in pixels (-1 where a row is not laid out), the frames laid out
// and the rows shown (firstRow to lastRow by step).
struct WeekRows {
    int top[TimeFrames][PeriodRowsPerFrame] = {};
    int height[TimeFrames][PeriodRowsPerFrame] = {};
    std::array<bool, TimeFrames> laid = {true, false};
    int firstRow = 0, lastRow = 0, step = 2;
};

// A cell box of one timetable: the time frame and the rows it covers (from
// `row` down to `lastRow`), and the lines it prints: its sessions and the
// lines of its cell text.
struct CellRows {
    int frame = 0, row = 0, lastRow = 0;
    int sessions = 0, texts = 0;
};

// The room around the grid: the page's height below the band, and the
// pixels from the top of the grid's first row down to the band's bottom
// (as far as the band is on the page).
struct GridRoom {
    double belowBand = 0;
    double toBandBottom = 0;
};

// The least height of a row that gives its height to a crowded cell: a
// line of the smallest readable size with its border, and never lower than
// `leastRow` (the least row height of the page).
int LeastGivingRow(const CellLineShape& shape, int leastRow);

// What the cells of a row that gives height away keep of it: every line at
// the layout's size; or, for a cell of several lines, those lines closed up
// at the smallest readable size (a cell of one line keeps it at the
// layout's size).
enum class CellsKeep { LayoutSize, ClosedUp };

// The height a row keeps when it gives height away, per shown row of
// `frame`: `least` for a row that no cell takes; else what the cells that
// take it need to print their lines as `keeps` says (a cell over several
// rows needs its height from them together, its lowest rows keeping it
// first), never more than the row has nor less than `least`.
std::array<int, PeriodRowsPerFrame> RowsKeep(const WeekRows& rows, int frame, const std::vector<CellRows>& cells,
                                             const CellLineShape& shape, int least,
                                             CellsKeep keeps = CellsKeep::LayoutSize);

// The rows grown for `cells` as the opening comment says. The result is
// what the rows grew in all, less what rows gave: the grid's growth, of
// which the band takes what lies on the page below it.
int GrowRowsForCells(WeekRows& rows, const std::vector<CellRows>& cells, const CellLineShape& shape, int leastRow,
                     const GridRoom& room);

// A grid taller than the page shares the page's height (the page's usable
// height `page`, the grid starting `gridTop` pixels down the band): every
// row, and the breaks between rows, shrink by one factor, so that the last
// period is on the page as the first is; no row gets lower than `leastRow`
// (a row that would pushes the rows below it down), and the factor is the
// largest with which the rows, so held, fit the page. `bandHeight` becomes
// the band's new height. False, and nothing changed, when the band fits the
// page as it is.
bool ShareThePageHeight(WeekRows& rows, int leastRow, int page, double gridTop, double& bandHeight);

} // namespace zw
