#pragma once

// The printed lists as the print command runs them: the list form's set-up
// (the paper dialog, the logo, the centre), the list laid out on report
// pages, and its preview. A list of the data-entry frame or of a solution
// window's report pages is a `ListLayout` and its rows (printing/
// list_report.h and the list Parts beside it); a list with bands of its own
// takes the sheet, the page set-up and the heading from here.
//
//   ListPrintContext ctx = ListPrintContextOf(main);
//   RunListForm(ctx, [&](const ListPaper& paper) {
//       return MakeFormListas(ctx, DataListKind::Teachers, dm.TablaProf, {}, paper);
//   });

#include <QDateTime>
#include <QImage>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/qt/report.h"
#include "printing/data_lists.h"
#include "printing/list_report.h"
#include "printing/solution_lists.h"

class QWidget;

namespace zw {

class DataMod;
class Host;
class IniFile;
class TMainForm;
struct Model;

namespace dbf {
class Cursor;
}

// What a list reads of the program.
struct ListPrintContext {
    ListPrintContext(Model& model, DataMod& tables, Host& messages) : m(model), dm(tables), host(messages) {}
    Model& m;
    DataMod& dm;
    Host& host;                           // translations
    std::string startFolder;              // the logo's folder
    std::string centreName;               // Windows-1252
    FontRecord screenFont;                // the report's font
    const IniFile* language = nullptr;    // the paper dialog's captions
    QWidget* parent = nullptr;
    QDateTime printed;                    // invalid: the time of printing
    // The paper dialog; empty: TFormConfImp. The choice, or nothing when
    // cancelled.
    std::function<std::optional<ListPaper>()> choosePaper;
    // Shows the report; empty: the preview window, modally.
    std::function<void(const report::Report&)> preview;
};
ListPrintContext ListPrintContextOf(TMainForm& main);

// ---- The frame ---------------------------------------------------------------------------

// The list logo: "logozw.jpg" of the start folder, else "logozw.bmp"; a
// null image when neither is there or can be read.
QImage LoadListLogo(const std::string& startFolder);
// The report page of a sheet: its size, 10 mm margins, one column.
report::PageSetup ListPageSetup(const ListPaper& paper);
// A label as a report item (black text, clipped to its box).
report::TextItem ListTextItem(const ListLabel& label);
// The heading texts of a list: its title, the centre, the date and time.
ListHeadingTexts ListHeadingTextsOf(const ListPrintContext& ctx, std::string title);
// Lays the heading on a page-header band `width` wide: the logo at the top
// left, then the labels of LayOutListHeading.
void AddListHeading(report::Band& band, const ListHeadingTexts& texts, const QImage& logo, double width);

// The report of a list: on every page the heading, the column titles and a
// line along the bottom of the header band; then one band per row with the
// row's texts (and its line when the list draws one). Columns that pass the
// band's right edge are cut there. No rows: no pages.
std::unique_ptr<report::Report> RenderListReport(const ListLayout& layout, const ListRows& rows, const ListPaper& paper,
                                                 const ListHeadingTexts& heading, const QImage& logo);

// The report of a list that may be wider than its band: its columns go on
// column pages (ListColumnPages), each printing every row under the
// heading and its own column titles, the leading `fixed` columns on each;
// every column page starts a page. No rows: no pages.
std::unique_ptr<report::Report> RenderColumnPagedList(const ListLayout& layout, size_t fixed, const ListCells& cells,
                                                      const ListPaper& paper, const ListHeadingTexts& heading,
                                                      const QImage& logo);

// The list form as the print command runs it: the paper dialog, then the
// report that `make` lays out on the sheet chosen, previewed. False, with
// nothing made, when the dialog was cancelled.
using ListMaker = std::function<std::unique_ptr<report::Report>(const ListPaper&)>;
bool RunListForm(ListPrintContext& ctx, const ListMaker& make);
// The list form of a list over `table`, which is opened when it is closed
// (no report when it cannot be).
using TableListMaker = std::function<std::unique_ptr<report::Report>(dbf::Cursor&, const ListPaper&)>;
bool RunTableList(ListPrintContext& ctx, dbf::Cursor& table, const TableListMaker& make);

// ---- The lists ---------------------------------------------------------------------------
// Each list is named after its report form (TFormListas, TFormListasd,
// TFormListasE, and in data_reports.h TFormListasb, TFormListasc,
// TFormConexPrint, TFormEstructPr): the form's paper dialog is RunListForm,
// its layout the list's layout function (DataListLayout, SessionListLayout,
// ResourceListLayout ...), and MakeForm<name> lays its report out.

// TFormListas: a data list of `table`: its fields with the grid's column list applied
// (`columnList`, empty for the lists with a column list of their own), in
// the table's order and under its filter. `alternativeRooms` keeps the
// lines' four other rooms.
std::unique_ptr<report::Report> MakeFormListas(ListPrintContext& ctx, DataListKind kind, dbf::Cursor& table,
                                             const std::vector<ColumnListLine>& columnList, const ListPaper& paper);
// TFormListasd: a session state list of its table, the day and period as
// wide as its longest text.
std::unique_ptr<report::Report> MakeFormListasd(ListPrintContext& ctx, const SessionListInfo& list,
                                                dbf::Cursor& table, const ListPaper& paper);
// TFormListasE: the teachers' report or an availability list of its table.
std::unique_ptr<report::Report> MakeFormListasE(ListPrintContext& ctx, ResourceListKind kind, dbf::Cursor& table,
                                                 const ListPaper& paper);

// The print command's runners of the incidences list (inciden.dbf, while
// the incidences window is the active one) and of the errors list.
void PrintIncidencesList(TMainForm& main);
void PrintErrorsList(TMainForm& main);

} // namespace zw
