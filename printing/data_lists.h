#pragma once

// The data lists: a working table printed as a plain list, one row per
// record and one column per field. They serve the data-entry frame (the
// subject names, the subject lines, the teachers, groups and rooms, the
// teachers' subjects, the errors) and the incidences window. The columns
// are not designed in advance: the table's fields, in the order the grid's
// column list gives them, each as wide as its display width, leaving out a
// fixed set of internal fields per list.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "printing/list_report.h"

namespace zw {

class Host;
class TextMeasure;
struct PrintPlace;

enum class DataListKind {
    Incidences,
    Errors,
    SubjectNames,
    SubjectLines,
    Teachers,
    Groups,
    Rooms,
    TeacherSubjects,
};

// The list of a place of the print command: the incidences while their
// window is the active one, else the errors while the errors grid has the
// focus, else the list of the data-entry frame's page; none for any other
// page.
std::optional<DataListKind> DataListOf(const PrintPlace& place);

// The data module's table component of a list ("TablaProf"); the
// incidences list reads inciden.dbf ("").
std::string_view DataListTable(DataListKind kind);
// The title of a list, translated (Windows-1252).
std::string DataListTitle(DataListKind kind, Host& host);

// The column list the data-entry grid of the errors applies ("TEXTO" 150
// wide under the title "."), and the one of the incidences window's grid
// ("TEXTO" 200 wide, "Advertencias").
std::vector<ColumnListLine> ErrorsColumnList();
std::vector<ColumnListLine> IncidencesColumnList();
// The list's own column lists of the teachers', groups' and rooms' tables;
// empty for the other lists.
std::vector<ColumnListLine> DataListColumnList(DataListKind kind);

// The fields of the list in print order, with their titles (translated, or
// the display label; a "~" marks where a title breaks in two, also between
// the two words of a title made of two) and widths in characters: the
// table's fields as `fields` gives them (the grid's column list already
// applied), less the
// list's internal ones (AULA1 to AULA4 of the lines too while alternative
// rooms are off), ABREV 12 and NIVEL 7 wide in the teachers', groups' and
// rooms' lists, no column narrower than 3.
struct DataListColumn {
    std::string field;
    std::string title;
    int width = 0;                        // characters
};
std::vector<DataListColumn> DataListColumns(DataListKind kind, const std::vector<ListField>& fields,
                                            bool alternativeRooms, Host& host);

// The list on the page: from x = 5, each column's title on the page-header
// band (99 pixels, its bottom line) and its data text on a 20-pixel detail
// band, as wide as its characters times the width of "O" in the report
// font less 2 pixels. A title is never shrunk or cut, and ends at least a
// blank before the next: it breaks on two lines at its "~" or where it is
// wider than its column less that blank (TwoLineHeading), and the column
// widens to the wider of those lines and the blank when it must.
ListLayout DataListLayout(DataListKind kind, const std::vector<DataListColumn>& columns, const FontRecord& font,
                      TextMeasure& measure, Host& host);

// Leaves out, whole, the columns that reach past a band `bandWidth` wide,
// title and data alike, but for the first, which prints what the band holds
// of it; their titles on one line (the field's name for an untitled one), in
// order.
std::vector<std::string> LeaveOutColumnsPastBand(ListLayout& layout, double bandWidth);
// What the list says of the columns it left out ("Columnas que no caben en
// la hoja: Email, ..."); empty when none.
std::string LeftOutColumnsNote(const std::vector<std::string>& titles, Host& host);

} // namespace zw
