/*
 * Turns a two-way table and a snapshot of a string grid into printable lists. For each list one
 * function measures the texts and places the labels of the columns, and another gives the row
 * count and a function that fetches a text by row and column. The two agree on the column numbers.
 * The fetching function holds a reference to its source, so the content or the grid must outlive
 * the cells.
 */
#include "printing/grid_lists.h"

#include <algorithm>
#include <cmath>

#include "model/host.h"
#include "printing/weekly_report.h"

namespace zw {

namespace {

// The caption of the list forms, their title when they have no other.
constexpr const char* kListCaption = "Listado";

ListLabel Label(const FontRecord& font, double left, double top, double width, double height)
{
    return MakeListLabel({}, font, left, top, width, height);
}

struct CrossTitle {
    char rows, columns;
    const char* key;
    const char* text;
};
constexpr CrossTitle kCrossTitles[] = {
    {'P', 'G', "SAsigProfGrup", "Cuadro de asignaturas por profesor y grupo"},
    {'P', 'A', "SGrupProfAsig", "Cuadro de grupos por profesor y asignatura"},
    {'G', 'P', "SAsigGrupProf", "Cuadro de asignaturas por grupo y profesor"},
    {'G', 'A', "SProfGrupAsig", "Cuadro de profesores por grupo y asignatura"},
    {'A', 'P', "SGrupAsigProf", "Cuadro de grupos por asignatura y profesor"},
    {'A', 'G', "SProfAsigGrup", "Cuadro de profesores por asignatura y grupo"},
};

} // namespace

// ---- The cross table -------------------------------------------------------------------

std::string CrossTableTitle(char rowKind, char columnKind, Host& host)
{
    for (const CrossTitle& t : kCrossTitles) {
        if (t.rows == rowKind && t.columns == columnKind)
            return host.Translate(t.key, t.text);
    }
    return kListCaption;
}

ListLayout CrossTableLayout(const CrossTableContent& content, const FontRecord& font, TextMeasure& measure, Host& host)
{
    ListLayout layout;
    layout.title = CrossTableTitle(content.rowKind, content.columnKind, host);
    layout.font = font;
    layout.headerHeight = 95;
    layout.detailHeight = 20;
    const double h = measure.Height(font);
    const double o = measure.Width(font, "O");
    // Every abbreviation whole: the row titles as wide as the widest, the
    // columns as wide as their widest heading on at most two lines.
    constexpr double kPadding = 4;
    // Four O wide at least. After an abbreviation of 50 pixels has given 54, one of 52 fits and
    // changes nothing.
    double rowWidth = 4 * o;
    for (const std::string& abbreviation : content.rows) {
        const double needed = measure.Width(font, abbreviation);
        if (needed > rowWidth)
            rowWidth = std::ceil(needed) + kPadding;
    }
    // The columns share one width, set by the widest heading line. With O 8 pixels wide the floor
    // is 32, and a line of 40.3 raises it to 41 + 4 = 45.
    double w = 4 * o;
    bool twoLines = false;
    std::vector<std::string> headings;
    headings.reserve(content.columns.size());
    for (const std::string& abbreviation : content.columns) {
        double needed = 0;
        headings.push_back(TwoLineHeading(measure, font, abbreviation, 4 * o, needed));
        twoLines = twoLines || headings.back().find('\n') != std::string::npos;
        if (needed > 4 * o)
            w = std::max(w, std::ceil(needed) + kPadding);
    }
    // One broken heading makes the title labels two lines high for the whole list, so their tops
    // stay level. With H 13 the top is 80 for one line and 67 for two.
    const double titleHeight = twoLines ? 2 * h : h;
    ListColumn rowTitles;
    rowTitles.data = Label(font, 0, 2, rowWidth, h);
    layout.columns.push_back(std::move(rowTitles));
    double x = rowWidth + o;
    for (std::string& heading : headings) {
        ListColumn c;
        c.title = Label(font, x, layout.headerHeight - titleHeight - 2, w, titleHeight);
        c.title.text = std::move(heading);
        c.data = Label(font, x, 2, w, h);
        layout.columns.push_back(std::move(c));
        x += w;
    }
    return layout;
}

ListCells CrossTableCells(const CrossTableContent& content)
{
    ListCells cells;
    cells.rows = content.rows.size();
    cells.text = [&content](size_t row, size_t column) -> std::string {
        if (row >= content.rows.size())
            return {};
        if (column == 0)
            return content.rows[row];
        // Calling an empty std::function would throw, so a content without one gives empty texts.
        if (column > content.columns.size() || !content.cell)
            return {};
        return content.cell(row, column - 1);
    };
    return cells;
}

// ---- The preference count ---------------------------------------------------------------

const std::string& GridSnapshot::At(int row, int column) const
{
    // Static because the result is a reference and has to outlive the call.
    static const std::string kEmpty;
    if (row < 0 || column < 0 || row >= rows || column >= columns)
        return kEmpty;
    const size_t i = static_cast<size_t>(row) * static_cast<size_t>(columns) + static_cast<size_t>(column);
    return i < cells.size() ? cells[i] : kEmpty;
}

int LastGridRowToPrint(const GridSnapshot& grid)
{
    // A blank first cell in between does not end the list: first cells filled in rows 0, 1 and 4
    // give 4, so rows 2 and 3 print too.
    int last = 0;
    for (int row = 0; row < grid.rows; ++row) {
        if (!grid.At(row, 0).empty())
            last = row;
    }
    return last;
}

namespace {

constexpr int kNarrowestColumn = 3;

// A column without an entry in widths counts as 0 wide, and so as hidden.
int ColumnWidth(const GridSnapshot& grid, int column)
{
    return column >= 0 && static_cast<size_t>(column) < grid.widths.size() ? grid.widths[static_cast<size_t>(column)]
                                                                           : 0;
}

} // namespace

ListLayout PreferenceCountLayout(const GridSnapshot* grid, const FontRecord& font, TextMeasure& measure, Host& host)
{
    ListLayout layout;
    layout.title = grid ? host.Translate("SRecPref", "Recuento de preferencias") : std::string(kListCaption);
    layout.font = font;
    layout.headerHeight = 99;
    layout.detailHeight = 20;
    if (!grid)
        return layout;
    const double h = measure.Height(font);
    double x = 5;
    for (int c = 0; c < grid->columns; ++c) {
        const int w = std::max(kNarrowestColumn, ColumnWidth(*grid, c));
        ListColumn col;
        col.title = Label(font, x, layout.headerHeight - h - 2, w, h);
        col.data = Label(font, x, 2, w, h);
        // The test takes the width in the grid, since w is already raised to the minimum.
        // PreferenceCountCells tests the same way, so heading and cells go blank together. The
        // column keeps its entry, or the later column numbers would no longer match the grid.
        if (ColumnWidth(*grid, c) >= kNarrowestColumn)
            col.title.text = grid->At(0, c);
        layout.columns.push_back(std::move(col));
        x += w;
    }
    return layout;
}

ListCells PreferenceCountCells(const GridSnapshot& grid)
{
    ListCells cells;
    // Row 0 of the grid is the heading, so the number of the last row is also the count of data
    // rows: 4 gives list rows 0 to 3, read from grid rows 1 to 4.
    cells.rows = static_cast<size_t>(LastGridRowToPrint(grid));
    cells.text = [&grid](size_t row, size_t column) -> std::string {
        const int c = static_cast<int>(column);
        if (ColumnWidth(grid, c) < kNarrowestColumn)
            return {};
        return grid.At(static_cast<int>(row) + 1, c);
    };
    return cells;
}

} // namespace zw
