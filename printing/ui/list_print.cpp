/*
 * Turns list layouts and table rows into paged reports and shows them to the user. RunListForm
 * leads the way: it gets the paper, lets a maker build the report, then shows it. The makers read
 * the rows, build the layout and pass both to RenderListReport, or to RenderColumnPagedList for
 * lists too wide for one page; both lay their bands through AddListSection. ListPrintContext
 * carries what the steps share, and its choosePaper and preview callbacks can stand in for the two
 * windows.
 */
#include "printing/ui/list_print.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <algorithm>

#include "model/model.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/qt/report_preview.h"
#include "printing/ui/form_conf_imp.h"
#include "printing/ui/weekly_print.h"
#include "shell/file_commands.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "shell/ui/about_form.h"
#include "shell/ui/incidences_form.h"
#include "shell/ui/main_form.h"
#include "tables/data_module.h"
#include "tables/incidences_table.h"

namespace zw {

namespace {

QString Text(std::string_view cp1252)
{
    return QString::fromStdString(Cp1252ToUtf8(cp1252));
}

// The report of a list shown to the user.
void Show(ListPrintContext& ctx, const report::Report& rep)
{
    // A preview callback takes the report in place of the window, so lists can be made without any
    // user interface.
    if (ctx.preview) {
        ctx.preview(rep);
        return;
    }
    report::ReportPreview window(rep, ctx.parent);
    Host& host = ctx.host;
    // exec returns only when the window closes, so the references to the report and the host held
    // meanwhile stay valid.
    window.translate = [&host](const char* key, const char* utf8Default) {
        return QString::fromStdString(Cp1252ToUtf8(host.Translate(key, utf8Default)));
    };
    window.exec();
}

} // namespace

// Leaves choosePaper and preview alone, so the real dialogs are used, with the main window as
// their parent. A caller that prints from another modal window has to change the parent itself.
ListPrintContext ListPrintContextOf(TMainForm& main)
{
    Program& p = main.program;
    ListPrintContext ctx(p.model, p.dm, main.host());
    ctx.startFolder = p.app.StartFolder;
    ctx.centreName = ReadCentreName(ProgramIniPath(p.app));
    ctx.screenFont = p.settings.ScreenFont;
    ctx.language = p.app.LanguageFile.File();
    ctx.parent = &main;
    return ctx;
}

// ---- The frame ---------------------------------------------------------------------------

QImage LoadListLogo(const std::string& startFolder)
{
    // The folder gets its slash only when it has none; "/zw" and "/zw/" both lead to
    // "/zw/logozw.jpg".
    std::string folder = startFolder;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    // The JPEG is preferred and the bitmap is tried only when the first cannot be loaded. With
    // neither, a null image is returned, which AddListHeading takes as no logo.
    for (const char* name : {"logozw.jpg", "logozw.bmp"}) {
        QImage image = report::LoadPicture(QString::fromStdString(FindPathNoCase(folder + name)));
        if (!image.isNull())
            return image;
    }
    return {};
}

report::PageSetup ListPageSetup(const ListPaper& paper)
{
    const ListSheetSize size = ListSheetSizeOf(paper);
    report::PageSetup setup;
    setup.widthMm = size.widthMm;
    setup.heightMm = size.heightMm;
    // One margin serves all four sides.
    setup.marginTopMm = setup.marginLeftMm = setup.marginBottomMm = setup.marginRightMm = kListMarginMm;
    setup.columns = 1;
    return setup;
}

report::TextItem ListTextItem(const ListLabel& l)
{
    report::TextItem t;
    // A rectangle of negative size would be turned inside out, so width and height stop at 0.
    t.rect = QRectF(l.left, l.top, std::max(0.0, l.width), std::max(0.0, l.height));
    QString text = Text(l.text);
    // Line ends are reduced to a single newline so that no carriage return reaches the drawn text.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.text = text;
    FontRecord font = l.font;
    t.font = ReportFontOf(font);
    t.colour = Qt::black;
    t.align = (l.rightAligned ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop;
    t.wrap = l.wrap;
    return t;
}

ListHeadingTexts ListHeadingTextsOf(const ListPrintContext& ctx, std::string title)
{
    ListHeadingTexts t;
    t.title = std::move(title);
    t.centre = ctx.centreName;
    // A time set in the context fixes the heading, which makes the output repeatable; otherwise
    // the moment of printing is used.
    const QDateTime when = ctx.printed.isValid() ? ctx.printed : QDateTime::currentDateTime();
    t.dateTime = Utf8ToCp1252(when.toString(QStringLiteral("dd/MM/yyyy  HH:mm")).toStdString());
    t.font = ctx.screenFont;
    return t;
}

// Used for every page header, so it must not change its inputs: the labels are copied before they
// are clipped to the band.
void AddListHeading(report::Band& band, const ListHeadingTexts& texts, const QImage& logo, double width)
{
    if (!logo.isNull())
        band.items.push_back(report::ImageItem{QRectF(0, 0, kListLogoWidth, kListLogoHeight), logo});
    const ListHeading h = LayOutListHeading(texts, width);
    // A label is left out when it lies outside the band or has no text.
    for (ListLabel label : {h.title, h.centre, h.dateTime, h.product}) {
        if (ClipToBand(label, width) && !label.text.empty())
            band.items.push_back(ListTextItem(label));
    }
    // The page's number, appended when the band is laid on its page.
    if (ListLabel page = h.page; ClipToBand(page, width)) {
        // Unlike the labels above, this one is not dropped for an empty text, because its number
        // is only added later.
        report::TextItem t = ListTextItem(page);
        t.pageNumber = true;
        band.items.push_back(std::move(t));
    }
}

namespace {

// Lays `rows` rows of `layout` on `rep` under a page header of their own (the
// heading, the column titles, a line along the bottom), on a new page when
// `newPage` and there are rows; `text(row, i)` is the text of column i.
// Columns that pass the band's right edge are cut there.
void AddListSection(report::Report& rep, const ListLayout& layout, size_t rows,
                    const std::function<std::string(size_t, size_t)>& text, const ListHeadingTexts& heading,
                    const QImage& logo, bool newPage)
{
    const double width = rep.ColumnWidth();
    // The caller's heading gives the centre, the date and the font; the title is always that of
    // the layout being laid.
    ListHeadingTexts texts = heading;
    texts.title = layout.title;
    QtTextMeasure measure;
    std::vector<ListLabel> titles;
    for (const ListColumn& c : layout.columns) {
        ListLabel title = c.title;
        // Clipping comes before fitting, so the text is fitted to the width that is really left
        // within the band.
        if (!ClipToBand(title, width) || title.text.empty())
            continue;
        FitListLabel(measure, title);
        titles.push_back(std::move(title));
    }
    // Everything is captured by value, since the report calls this for later pages, when the
    // locals of this function are gone. It is set before NewPage so that the new page already
    // opens with this section's header.
    rep.SetPageHeader([layout, titles, texts, logo, width](report::Band& band, int) {
        band.height = layout.headerHeight;
        AddListHeading(band, texts, logo, width);
        for (const ListLabel& title : titles)
            band.items.push_back(ListTextItem(title));
        // Drawn one unit above the lower edge, so the line stays inside the band: a header 60 high
        // has it at 59.
        band.items.push_back(report::LineItem{QPointF(0, layout.headerHeight - 1), QPointF(width, layout.headerHeight - 1)});
    });
    // An empty list keeps its page header but gets no page break, note or rows.
    if (rows == 0)
        return;
    if (newPage)
        rep.NewPage();
    // The note takes a band of its own ahead of the first row, as high as a row and starting 5
    // units from the left.
    if (!layout.note.empty()) {
        report::Band band;
        band.height = layout.detailHeight;
        ListLabel note = MakeListLabel(layout.note, layout.font, 5, 2, std::max(0.0, width - 5), layout.detailHeight - 2);
        FitListLabel(measure, note);
        band.items.push_back(ListTextItem(note));
        rep.Add(band);
    }
    for (size_t row = 0; row < rows; ++row) {
        report::Band band;
        band.height = layout.detailHeight;
        for (size_t i = 0; i < layout.columns.size(); ++i) {
            // The column's data label serves as a template: position and font come from the
            // layout, and only the copy receives the cell's text. Empty cells add no item to the
            // band.
            ListLabel data = layout.columns[i].data;
            data.text = text(row, i);
            if (data.text.empty() || !ClipToBand(data, width))
                continue;
            FitListLabel(measure, data);
            band.items.push_back(ListTextItem(data));
        }
        if (layout.lineUnderDetail)
            band.items.push_back(report::LineItem{QPointF(0, layout.detailHeight - 1), QPointF(width, layout.detailHeight - 1)});
        rep.Add(band);
    }
}

std::unique_ptr<report::Report> NewListReport(const ListLayout& layout, const ListPaper& paper)
{
    auto rep = std::make_unique<report::Report>(ListPageSetup(paper));
    rep->SetTitle(Text(layout.title));
    return rep;
}

} // namespace

std::unique_ptr<report::Report> RenderListReport(const ListLayout& layout, const ListRows& rows, const ListPaper& paper,
                                                 const ListHeadingTexts& heading, const QImage& logo)
{
    auto rep = NewListReport(layout, paper);
    // A row with fewer cells than the layout has columns is allowed; the missing cells come out
    // empty.
    AddListSection(*rep, layout, rows.size(),
                   [&rows](size_t row, size_t column) {
                       return column < rows[row].size() ? rows[row][column] : std::string();
                   },
                   heading, logo, false);
    return rep;
}

std::unique_ptr<report::Report> RenderColumnPagedList(const ListLayout& layout, size_t fixed, const ListCells& cells,
                                                      const ListPaper& paper, const ListHeadingTexts& heading,
                                                      const QImage& logo)
{
    auto rep = NewListReport(layout, paper);
    if (!cells.text)
        return rep;
    // Splits the columns into groups that fit the band, the first `fixed` ones being repeated, and
    // lays all the rows once for each group.
    for (const ListColumnPage& page : ListColumnPages(layout, fixed, ListBandWidth(paper))) {
        const ListLayout pageLayout = ColumnPageLayout(layout, page);
        AddListSection(*rep, pageLayout, cells.rows,
                       [&cells, &page](size_t row, size_t column) {
                           // Translates a column of this page into one of the whole list. If a
                           // page holds columns 0, 1, 2 and 7, its column 3 reads cell 7.
                           return column < page.columns.size() ? cells.text(row, page.columns[column]) : std::string();
                       },
                       heading, logo, rep->PageCount() > 0);
    }
    return rep;
}

// Returns false only when no paper was chosen. A maker that fails returns null; nothing is shown
// then, but the result is still true.
bool RunListForm(ListPrintContext& ctx, const ListMaker& make)
{
    const std::optional<ListPaper> paper = ctx.choosePaper ? ctx.choosePaper() : RunConfImp(ctx.language, ctx.parent);
    if (!paper)
        return false;
    // Lets the closed paper dialog disappear from the screen before the report is built, which may
    // keep the program busy.
    QCoreApplication::processEvents();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    std::unique_ptr<report::Report> rep = make(*paper);
    // The normal cursor returns before Show, or the preview would stand under the wait cursor.
    QGuiApplication::restoreOverrideCursor();
    if (rep)
        Show(ctx, *rep);
    return true;
}

bool RunTableList(ListPrintContext& ctx, dbf::Cursor& table, const TableListMaker& make)
{
    return RunListForm(ctx, [&](const ListPaper& paper) -> std::unique_ptr<report::Report> {
        // A table that is already open is used as it is; one opened here stays open afterwards. If
        // it cannot be opened, no report is shown.
        if (!table.Active() && !table.Open())
            return nullptr;
        return make(table, paper);
    });
}

// ---- The lists ---------------------------------------------------------------------------

std::unique_ptr<report::Report> MakeFormListas(ListPrintContext& ctx, DataListKind kind, dbf::Cursor& table,
                                             const std::vector<ColumnListLine>& columnList, const ListPaper& paper)
{
    std::vector<ListField> fields = TableListFields(table);
    std::vector<ColumnListLine> lines = columnList;
    // A column list from the caller wins; an empty one means the default columns of this kind of
    // list.
    if (lines.empty())
        lines = kind == DataListKind::Errors       ? ErrorsColumnList()
                : kind == DataListKind::Incidences ? IncidencesColumnList()
                                                   : DataListColumnList(kind);
    ApplyColumnList(fields, lines);
    const std::vector<DataListColumn> columns = DataListColumns(kind, fields, ctx.m.AulasAlter != 0, ctx.host);
    QtTextMeasure measure;
    ListLayout layout = DataListLayout(kind, columns, ctx.screenFont, measure, ctx.host);
    // Columns that do not fit the paper are taken out of the layout here and named in the note.
    // This has to come before the rows are read, because ColumnFields takes the columns that
    // remain and a cell is matched to its column by position.
    layout.note = LeftOutColumnsNote(LeaveOutColumnsPastBand(layout, ListBandWidth(paper)), ctx.host);
    const ListRows rows = ReadListRows(table, ColumnFields(layout));
    return RenderListReport(layout, rows, paper, ListHeadingTextsOf(ctx, layout.title), LoadListLogo(ctx.startFolder));
}

std::unique_ptr<report::Report> MakeFormListasd(ListPrintContext& ctx, const SessionListInfo& list,
                                                dbf::Cursor& table, const ListPaper& paper)
{
    // The rows are read before the layout is made, since the layout needs the widest text of their
    // last field.
    const std::vector<std::string> fields = SessionListFields();
    const ListRows rows = ReadListRows(table, fields);
    QtTextMeasure measure;
    double dayHour = 0;
    const FontRecord data = SessionListDataFont();
    for (const std::vector<std::string>& row : rows)
        dayHour = std::max(dayHour, measure.Width(data, row.back()));
    const ListLayout layout = SessionListLayout(list, ctx.screenFont, ctx.host, ListBandWidth(paper), dayHour);
    return RenderListReport(layout, rows, paper, ListHeadingTextsOf(ctx, layout.title), LoadListLogo(ctx.startFolder));
}

std::unique_ptr<report::Report> MakeFormListasE(ListPrintContext& ctx, ResourceListKind kind, dbf::Cursor& table,
                                                 const ListPaper& paper)
{
    QtTextMeasure measure;
    const ListLayout layout =
        ResourceListLayout(kind, ResourceListFields(kind), ctx.m, ctx.screenFont, measure, ctx.host, ListBandWidth(paper));
    // The fields follow the order of the layout's columns, so the column numbers of a page also
    // index the cells of a row.
    const ListRows rows = ReadListRows(table, ColumnFields(layout));
    // The number, abbreviation and name of a row on every column page.
    const ListCells cells{rows.size(), [&rows](size_t row, size_t column) {
                              return column < rows[row].size() ? rows[row][column] : std::string();
                          }};
    return RenderColumnPagedList(layout, 3, cells, paper, ListHeadingTextsOf(ctx, layout.title),
                                 LoadListLogo(ctx.startFolder));
}

void PrintIncidencesList(TMainForm& main)
{
    ListPrintContext ctx = ListPrintContextOf(main);
    // The dialogs stand over the incidences window, which is modal.
    if (TFormIncidencias* window = CurrentIncidencesForm())
        ctx.parent = window;
    RunListForm(ctx, [&](const ListPaper& paper) -> std::unique_ptr<report::Report> {
        // A table object of its own is opened for the report and closed once the report is made.
        // The report holds copies of the texts, so the preview does not need the table.
        IncidencesTable incidences(ctx.dm);
        if (!incidences.Open())
            return nullptr;
        auto rep = MakeFormListas(ctx, DataListKind::Incidences, incidences.Cursor(), {}, paper);
        incidences.Close();
        return rep;
    });
}

void PrintErrorsList(TMainForm& main)
{
    ListPrintContext ctx = ListPrintContextOf(main);
    // Works on the shared errors table of the data module, which RunTableList opens when needed.
    // The empty column list below selects the default columns.
    RunTableList(ctx, ctx.dm.TablaErrores, [&](dbf::Cursor& table, const ListPaper& paper) {
        return MakeFormListas(ctx, DataListKind::Errors, table, {}, paper);
    });
}

} // namespace zw
