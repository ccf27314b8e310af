#pragma once

// The frame every printed list shares, without its widgets: the sheet the
// paper dialog chooses (A4 or A3, upright or on its side) and the page it
// gives, the heading of the page (logo, title, centre, date and time, the
// product label), and what a list is made of: a page-header band whose
// bottom holds the column titles, and one detail band per row whose data
// texts stand under them.
//
// A list Part fills a `ListLayout` (its title, band heights, columns) and the
// rows (`ListRows`, the display texts of the fields of each record); the
// user interface (printing/ui/list_print.h) turns both into report pages.
// Lists with bands of their own (master and detail, grids) use the sheet and
// the heading and lay their bands themselves.
//
// Positions are report pixels (1/96 inch) from the band's top left; texts
// are Windows-1252.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/cell_layout.h"

namespace zw {

class TextMeasure;

namespace dbf {
class Cursor;
}

// ---- The sheet -------------------------------------------------------------------------

// The paper dialog's choice ("Tamaño de hoja", "Orientación").
struct ListPaper {
    int sheet = 0;                        // 0 A4, 1 A3
    int orientation = 0;                  // 0 portrait, 1 landscape
    bool operator==(const ListPaper&) const = default;
};

// The sheet in millimetres, turned for landscape.
struct ListSheetSize {
    double widthMm = 210, heightMm = 297;
};
ListSheetSize ListSheetSizeOf(const ListPaper& paper);

// Every list has margins of 10 mm on all four sides.
inline constexpr double kListMarginMm = 10;
// The width of the bands of a list on that sheet, whole pixels.
int ListBandWidth(const ListPaper& paper);

// ---- Labels ------------------------------------------------------------------------------

// A text of a band: its box, caption ("\r\n" breaks a line) and font.
struct ListLabel {
    double left = 0, top = 0, width = 0, height = 0;
    std::string text;
    FontRecord font;
    bool rightAligned = false;
    bool wrap = false;                    // word wrap inside the box
};

// A label of `text` in `font` in its box.
ListLabel MakeListLabel(std::string text, const FontRecord& font, double left, double top, double width, double height,
                        bool rightAligned = false);

// The label cut at the right edge of a band `bandWidth` wide: a label that
// starts at or past the edge is dropped (false), one that crosses it ends
// there.
bool ClipToBand(ListLabel& label, double bandWidth);
// A one-line label whose text is wider than its box: a smaller font, else
// the text cut with an ellipsis (FitText); wrapped and two-line labels
// stay as they are.
void FitListLabel(TextMeasure& measure, ListLabel& label);

// A column heading on at most two lines: `text` as it is when it is no
// wider than `width`, else broken in two ("\r\n") where a "~" marks the
// break, else where the wider of its two lines is narrowest (after a "-",
// blank, "." or "/" when that is no wider). `needed` is the width of its
// widest line: a column at least that wide shows the whole heading.
// With `BetweenWords` a heading breaks only after a blank or one of those
// marks: a single word stays whole on one line ("Horas", not "Ho" "ras").
enum class HeadingBreak { Anywhere, BetweenWords };
std::string TwoLineHeading(TextMeasure& measure, const FontRecord& font, std::string_view text, double width,
                           double& needed, HeadingBreak where = HeadingBreak::Anywhere);

// ---- The heading -------------------------------------------------------------------------

// The logo's box at the top left of the heading.
inline constexpr double kListLogoWidth = 65, kListLogoHeight = 72;

struct ListHeadingTexts {
    std::string title;                    // bold
    std::string centre;                   // the centre's name (may be empty)
    std::string dateTime;                 // "dd/mm/yyyy hh:mm" as printed
    FontRecord font;                      // the report's font
};

// The labels of the heading in a header band `bandWidth` wide: the title
// and the centre beside the logo, the date and time, the product label and
// the page label at the right. The logo's box is {0, 0, kListLogoWidth,
// kListLogoHeight}. The page label's text is kListPageLabel; the page's
// number follows it when it is printed, as on the timetables.
inline constexpr std::string_view kListPageLabel = "P.: ";
struct ListHeading {
    ListLabel title, centre, dateTime, product, page;
};
ListHeading LayOutListHeading(const ListHeadingTexts& texts, double bandWidth);

// ---- Columns and rows --------------------------------------------------------------------

// A column: its title on the page-header band and the data text of the
// field on the detail band (its text is the field's display text of each
// row).
struct ListColumn {
    std::string field;
    ListLabel title;
    ListLabel data;
    // Columns of one group (0 or more; -1 none) go onto one column page
    // when the group fits on a page of its own. `leadTitle` (when it has a
    // text) is the title of a column that leads what its group shows on a
    // column page without being the group's first: a day's name over the
    // first of its periods there.
    int group = -1;
    ListLabel leadTitle;
};

struct ListLayout {
    std::string title;                    // the heading's title
    FontRecord font;                      // the report's font
    double headerHeight = 99;             // the page-header band, a line along its bottom
    double detailHeight = 20;
    bool lineUnderDetail = false;         // a line along the bottom of every row
    std::vector<ListColumn> columns;
    std::string note;                     // a line above the first row (the columns left out)
};

// The display texts of the rows, one per column, in the table's order.
using ListRows = std::vector<std::vector<std::string>>;

// The records `table` shows (its index order, range and filter) as rows of
// the fields named (an unknown field gives empty texts). The table is not
// moved: its current record and its grids stay as they are. A logical
// field prints "X" when true and nothing otherwise.
ListRows ReadListRows(dbf::Cursor& table, const std::vector<std::string>& fields);
std::vector<std::string> ColumnFields(const ListLayout& layout);

// Rows read when they are printed: `rows` of them, `text(row, column)` the
// text of a column of the layout (a grid may be too large to copy whole).
struct ListCells {
    size_t rows = 0;
    std::function<std::string(size_t row, size_t column)> text;
};

// ---- Columns continued on further pages --------------------------------------------------

// One page of columns of a list wider than its band. The leading `fixed`
// columns (the row titles) stand on every column page where the layout puts
// them; the others follow in order, as many as fit: the first of a page
// where the first of them stands in the layout, each next one as far from it
// as in the layout. A column too wide for a page of its own still gets one
// (cut at the edge), so that every column is printed. A group of columns
// starts a page of its own rather than being split, unless it does not fit
// on one.
struct ListColumnPage {
    std::vector<size_t> columns;          // layout.columns indexes, the fixed ones first
    std::vector<double> shifts;           // what each one's left moves by
};
std::vector<ListColumnPage> ListColumnPages(const ListLayout& layout, size_t fixed, double bandWidth);
// The layout of one column page: its columns, moved; a column that leads
// the part of its group on the page takes its lead title.
ListLayout ColumnPageLayout(const ListLayout& layout, const ListColumnPage& page);

// ---- Field metadata ----------------------------------------------------------------------

// A field as a list reads it: its name, display label ("~" breaks a grid
// title into two lines) and display width in characters.
struct ListField {
    std::string name;
    std::string label;
    int width = 0;
};

// The fields of a table in its field order: the label is the name, the
// width the size of a text field and 10 for a number.
std::vector<ListField> TableListFields(dbf::Cursor& table);

// A line of a grid's column list.
struct ColumnListLine {
    std::string field;
    int width = 0;                        // 0: the field keeps its width
    std::string title;                    // empty: the field keeps its label
};

// Applies a grid's column list: the fields it names come first, in its
// order, with its widths and titles; the others follow in their former
// order. Lines naming no field of the list are passed over.
void ApplyColumnList(std::vector<ListField>& fields, const std::vector<ColumnListLine>& lines);

// The rooms of a subject line as one text: each name without the blanks
// around it, the names that are there joined by one blank ("AULA2 AULA3").
std::string JoinedRooms(const std::vector<std::string>& rooms);

// A display label as one printed line: the first "~" removed, its two parts
// run together ("Nivel~CFlex" prints NivelCFlex).
std::string JoinedLabel(std::string_view label);

} // namespace zw
