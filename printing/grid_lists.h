#pragma once

// The two lists that print a grid of the data-entry frame as it stands:
// the cross table of teachers, groups and subject names (the subject line
// that joins a row and a column) and the preference count of the summary
// page. Both may be wider than a sheet: their columns continue on further
// pages, each page repeating the row titles (ListColumnPages with one fixed
// column).

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "printing/list_report.h"

namespace zw {

class Host;
class TextMeasure;

// ---- The cross table -------------------------------------------------------------------

// What the cross table shows: its two kinds ('P' teachers, 'G' groups, 'A'
// subject names), the abbreviations along its rows and its columns in
// their order, and the text of a cell (row and column from 0): the third
// kind's abbreviation of the line that joins them, "" for an empty cell.
// Texts are Windows-1252.
struct CrossTableContent {
    char rowKind = 'P', columnKind = 'G';
    std::vector<std::string> rows, columns;
    std::function<std::string(size_t row, size_t column)> cell;
};

// The title for the two kinds, translated ("Cuadro de asignaturas por
// profesor y grupo" for teachers by groups); "Listado" for two equal or
// unknown kinds.
std::string CrossTableTitle(char rowKind, char columnKind, Host& host);

// The list, with O the width and H the height of "O" in `font`: a title
// band of 95 pixels whose bottom holds the column abbreviations (their top
// 95 - H - 2), a detail band of 20 per row; the row's abbreviation at 0 and
// the columns from 5 x O on, each 4 x O wide. Column 0 is the row titles.
// No abbreviation is cut: the row titles widen to the widest row's, an
// abbreviation wider than its column breaks on two lines (TwoLineHeading;
// the headings then stand 2 x H high) and the columns widen to the widest
// of those lines, the first starting O after the row titles.
ListLayout CrossTableLayout(const CrossTableContent& content, const FontRecord& font, TextMeasure& measure, Host& host);
// Column 0 the row's abbreviation, column c + 1 the cell of column c.
ListCells CrossTableCells(const CrossTableContent& content);

// ---- The preference count ---------------------------------------------------------------

// A string grid as it stands: its cells row by row (Windows-1252) and the
// width of each column in pixels (0 for a hidden column).
struct GridSnapshot {
    int rows = 0, columns = 0;
    std::vector<std::string> cells;
    std::vector<int> widths;

    const std::string& At(int row, int column) const;
};

// The last row whose first cell is not empty; 0 when there is none.
int LastGridRowToPrint(const GridSnapshot& grid);

// The list of the summary grid (titled "Recuento de preferencias"; null
// grid: "Listado" with no column): a title band of 99 pixels whose bottom
// holds row 0 of the grid, a detail band of 20 per row; from x = 5 each
// column as wide as in the grid, at least 3 pixels. A column narrower than
// that (hidden in the grid) keeps its 3 pixels but prints no text.
ListLayout PreferenceCountLayout(const GridSnapshot* grid, const FontRecord& font, TextMeasure& measure, Host& host);
// Grid rows 1 to the last row to print, every column.
ListCells PreferenceCountCells(const GridSnapshot& grid);

} // namespace zw
