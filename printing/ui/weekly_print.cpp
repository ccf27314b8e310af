/*
 * Renders the weekly timetables of teachers, groups or rooms into a report, and previews it or
 * writes it as a PDF. The entry points first fill the selection and the current layout in the
 * shared print state; RenderWeeklyTimetables then feeds the rows one by one to a WeeklyReport and
 * turns its labels and shapes into drawing items. Rendering works on a copy of the stored layout,
 * while StorePageResult writes the dialog's page values into the stored one. Texts arrive in
 * Windows-1252 and become QString on the way to Qt.
 */
#include "printing/ui/weekly_print.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>

#include <algorithm>

#include "model/text.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/qt/report_preview.h"
#include "printing/report_rows.h"
#include "shell/app_state.h"
#include "shell/language.h"
#include "shell/settings.h"
#include "shell/ui/fonts.h"

namespace zw {

namespace {

QString Text(std::string_view cp1252)
{
    return QString::fromStdString(Cp1252ToUtf8(cp1252));
}

QColor ColourOf(uint32_t colour)
{
    return ToQColor(colour);
}

Qt::BrushStyle BrushOf(int style)
{
    static constexpr Qt::BrushStyle kStyles[] = {Qt::SolidPattern, Qt::NoBrush, Qt::HorPattern,
                                                 Qt::VerPattern, Qt::FDiagPattern, Qt::BDiagPattern,
                                                 Qt::CrossPattern, Qt::DiagCrossPattern};
    // The order is that of the stored style numbers, so it must not change. Out-of-range values go
    // to the nearest end: -1 gives SolidPattern and 9 gives DiagCrossPattern.
    return kStyles[std::clamp(style, 0, 7)];
}




std::string Translated(const PrintContext& ctx, std::string_view key, std::string_view utf8Default)
{
    // The default is converted so that both branches return Windows-1252, which the callers
    // expect.
    return ctx.language ? ctx.language->Translate(key, utf8Default) : Utf8ToCp1252(utf8Default);
}

// The detail band of the timetable the report has just filled.
void FillBand(const WeeklyReport& w, const std::array<QImage, 4>& logos, report::Band& band)
{
    band.height = w.BandHeight();
    // Items are collected with their depth first, since the band keeps no depth of its own here
    // and takes them in order.
    std::vector<std::pair<int, report::Item>> items;
    for (const ReportShape& s : w.Shapes())
        if (s.on)
            items.emplace_back(s.z, ReportBoxItem(s));
    for (const ReportLabel& l : w.Labels())
        if (l.on && (l.opaque || !l.text.empty()))
            items.emplace_back(l.z, ReportTextItem(l));
    for (int p = 0; p < HeaderPartCount; ++p) {
        const ReportLabel& h = w.Header(static_cast<HeaderPart>(p));
        if (!h.on)
            continue;
        if (p >= HeaderLogo1) {
            // Parts from HeaderLogo1 on are pictures: HeaderLogo1 + 2 takes logos[2]. A logo that
            // was not loaded is a null image and is left out.
            const QImage& image = logos[static_cast<size_t>(p - HeaderLogo1)];
            if (!image.isNull())
                items.emplace_back(5, report::ImageItem{QRectF(h.left, h.top, h.width, h.height), image});
            continue;
        }
        report::TextItem t = ReportTextItem(h);
        t.rect.setWidth(std::max(t.rect.width(), 0.0));
        t.pageNumber = p == HeaderPage;
        items.emplace_back(5, std::move(t));
    }
    // Stable, so items of equal depth keep the order they were added in: shapes, labels, header
    // parts. A shape and a header text both at 5 go into the band in that order.
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [z, item] : items)
        band.items.push_back(std::move(item));
}

} // namespace

report::TextItem ReportTextItem(const ReportLabel& l)
{
    report::TextItem t;
    // Negative sizes become 0, so the rectangle can't turn inside out.
    t.rect = QRectF(l.left, l.top, std::max(0.0, l.width), std::max(0.0, l.height));
    t.text = Text(l.text);
    t.font = ReportFontOf(l.font);
    t.colour = ColourOf(l.colour);
    if (l.opaque)
        t.background = ColourOf(l.background);
    return t;
}

// The column count is an argument apart from l.Columns, so the caller can bring it into range
// first.
report::PageSetup ReportPageOf(const CellLayout& l, int columns)
{
    report::PageSetup page;
    page.widthMm = l.PaperWidth;
    page.heightMm = l.PaperHeight;
    page.marginTopMm = l.MarginTop;
    page.marginLeftMm = l.MarginLeft;
    page.marginBottomMm = l.MarginBottom;
    page.marginRightMm = l.MarginRight;
    page.columns = columns;
    return page;
}

report::BoxItem ReportBoxItem(const ReportShape& s)
{
    report::BoxItem b;
    b.rect = QRectF(s.left, s.top, std::max(0.0, s.width), std::max(0.0, s.height));
    b.brush = ColourOf(s.brush);
    b.brushStyle = BrushOf(s.brushStyle);
    b.pen = ColourOf(s.pen);
    b.penStyle = s.penStyle == PenStyle::Clear ? Qt::NoPen : s.penStyle == PenStyle::Dotted ? Qt::DotLine : Qt::SolidLine;
    return b;
}

std::array<QImage, 4> LoadTimetableLogos(const AppState& app)
{
    std::array<QImage, 4> logos;
    for (int i = 0; i < 4; ++i) {
        // The first file that loads wins, .jpg before .bmp: the first logo is logo1.jpg, or
        // logo1.bmp when that one gives no image. A logo with neither stays null.
        for (const char* ext : {".jpg", ".bmp"}) {
            const std::string path = FindPathNoCase(app.StartFolder + "logo" + std::to_string(i + 1) + ext);
            QImage image = report::LoadPicture(QString::fromStdString(path));
            if (!image.isNull()) {
                logos[static_cast<size_t>(i)] = std::move(image);
                break;
            }
        }
    }
    return logos;
}

QFont ReportFontOf(const FontRecord& f)
{
    return report::ReportFont(Text(FaceName(f)), f.size, f.style & FontBold, f.style & FontItalic,
                              f.style & FontUnderline, f.style & FontStrikeOut);
}

double QtTextMeasure::Height(const FontRecord& font)
{
    // Measured on a fixed letter, so the height depends on the font alone and not on the text.
    return report::TextHeight(ReportFontOf(font), QStringLiteral("O"));
}

double QtTextMeasure::Width(const FontRecord& font, std::string_view text)
{
    return report::TextWidth(ReportFontOf(font), Text(text));
}

// Sets up the report for one kind (1 teachers, 2 groups, 3 rooms), fetches the rows, and drives
// the weekly report through the callbacks of a DetailRun. What is printed also depends on
// ctx.state, so the selection has to be filled before the call.
std::unique_ptr<report::Report> RenderWeeklyTimetables(PrintContext& ctx, int kind, const CellLayout& stored)
{
    if (kind < 1 || kind > 3)
        return nullptr;
    // The report puts the layout's values in range for this print only: the
    // stored layout keeps them (a period range from a longer week, say).
    CellLayout layout = stored;
    Settings& s = ctx.settings;
    WeeklyReportSetup setup;
    setup.kind = kind;
    setup.teacherPage = ctx.activePage == 1;
    setup.teacherFrames = ctx.teacherFrames;
    setup.roomFrames = ctx.roomFrames;
    setup.centreName = ctx.centreName;
    setup.timetableWord = std::string(TextOf(s.TimetableWord));
    setup.kindWord = std::string(TextOf(kind == 1 ? s.TeacherWord : kind == 2 ? s.GroupWord : s.RoomWord));
    setup.departmentLabel = ctx.language ? ctx.language->TranslateSection("Datos", "LDeparProf", "Departamento:")
                                         : std::string("Departamento:");
    setup.tutorLabel = Translated(ctx, "STutor", "Tutor:");
    setup.periodsNote = Translated(ctx, "SHorasImpresas", "Se imprimen las horas %d a %d de %d");
    // The tutor's name, from the working tables where the print has them
    // and from the model's teachers (which they mirror) where it has not.
    if (ctx.tables)
        setup.tutorName = [&ctx](const std::string& abbrev) { return TutorNameFromTable(*ctx.tables, abbrev); };
    else
        setup.tutorName = [&ctx](const std::string& abbrev) { return TutorNameFromModel(ctx.m, abbrev); };

    const ResourceKind resourceKind = kind == 1 ? ResourceKind::Teacher : kind == 2 ? ResourceKind::Group : ResourceKind::Room;
    std::vector<ReportRow> rows = ctx.tables ? ReadReportRows(*ctx.tables, resourceKind) : std::vector<ReportRow>{};
    // Covers both cases without rows: no working tables at all, and tables that hold none for this
    // kind.
    if (rows.empty())
        rows = ReportRowsFromModel(ctx.m, resourceKind);

    QtTextMeasure measure;
    WeeklyReport w(ctx.m, layout, ctx.state, setup, measure);
    w.BuildTimetableGrid();

    // The page comes from the local copy, after the weekly report has worked on it, and has at
    // least one column even if the layout says 0.
    auto rep = std::make_unique<report::Report>(ReportPageOf(layout, std::max(1, layout.Columns)));
    rep->SetTitle(QStringLiteral("Horarios"));

    const std::array<QImage, 4> logos = LoadTimetableLogos(ctx.app);
    size_t next = 0;
    w.BeginRun();
    report::DetailRun run;
    // `next` is already one past the current row when detail runs, hence rows[next - 1] there.
    // With 3 rows, detail sees 0, 1 and 2; the fourth call returns false.
    run.next = [&] { return next++ < rows.size(); };
    run.detail = [&](report::Band& band, report::BandBreak& brk) {
        TimetableBreak tb = TimetableBreak::None;
        // The report decides whether a row is printed; a false leaves the band unfilled.
        if (!w.DetailBeforePrint(rows[next - 1], tb))
            return false;
        brk = tb == TimetableBreak::NewColumn ? report::BandBreak::NewColumn
              : tb == TimetableBreak::NewPage ? report::BandBreak::NewPage
                                              : report::BandBreak::None;
        FillBand(w, logos, band);
        return true;
    };
    run.needData = [&] { return w.SubDetailNeedData(); };
    run.subDetail = [&](report::Band& band) {
        // Has to come first: the height and the labels read below are those of the sub-band it
        // prepares.
        w.SubDetailBeforePrint();
        band.height = w.SubBandHeight();
        for (const ReportLabel& l : w.SubLabels()) {
            if (!l.on)
                continue;
            report::TextItem t = ReportTextItem(l);
            // Only labels taller than half the band wrap: in a band 40 high, one of 30 wraps and
            // one of 20 doesn't.
            t.wrap = l.height > w.SubBandHeight() / 2;
            band.items.push_back(std::move(t));
        }
    };
    // The callbacks hold references to locals of this function, so the whole run has to finish
    // before it returns.
    rep->Run(run);
    return rep;
}

// Prints without a dialog: the selection is the list of abbreviations given, and the result goes
// straight to a PDF. Returns false for an unknown kind, a missing layout, a failed rendering or a
// failed write.
bool PrintTimetablesOfKind(PrintContext& ctx, int kind, std::string_view list, const std::string& pdfPath)
{
    if (kind < 1 || kind > 3)
        return false;
    ClearPrintSelection(ctx.state.Selection);
    // Both texts are cut to a fixed length, the list to kSelectionTextLimit and the current
    // abbreviation to 19 characters. Kind 1 reads element 0 of the abbreviations.
    ctx.state.Selection.AbbreviationList = std::string(list.substr(0, kSelectionTextLimit));
    ctx.state.Selection.CurrentAbbreviation = ctx.currentAbbreviation[static_cast<size_t>(kind - 1)].substr(0, 19);
    CellLayout* layout = ctx.settings.CurrentLayout(kind);
    if (!layout)
        return false;
    ctx.state.CurrentPrintLayout = layout;
    auto rep = RenderWeeklyTimetables(ctx, kind, *layout);
    return rep && report::WritePdf(*rep, pdfPath);
}

// The counterpart of StorePageResult: a page value added to one has to be added to the other, or
// the dialog would lose it.
PrintDialogResult PageResultOf(const CellLayout& l)
{
    PrintDialogResult r;
    r.orientation = l.Orientation;
    r.paperWidth = l.PaperWidth;
    r.paperHeight = l.PaperHeight;
    r.columns = l.Columns;
    r.marginTop = l.MarginTop;
    r.marginLeft = l.MarginLeft;
    r.marginBottom = l.MarginBottom;
    r.marginRight = l.MarginRight;
    return r;
}

void PrepareTimetableReport(PrintContext& ctx, PrintSelectionDialog& dialog, QWidget* parent,
                            const std::function<void(const report::Report&)>& preview)
{
    // Cleared before the checks, so a cancelled dialog leaves an empty selection and not that of
    // the print before.
    ClearPrintSelection(ctx.state.Selection);
    const int kind = ctx.activePage;
    if (kind < 1 || kind > 3)
        return;
    CellLayout* layout = ctx.settings.CurrentLayout(kind);
    if (!layout)
        return;
    PrintDialogResult r = PageResultOf(*layout);
    if (!dialog.Run(*layout, kind, r))
        return;
    // Read after the dialog, which is handed the layout itself.
    ctx.state.PrintInColour = (layout->ColourFlags & 2) != 0;
    // Goes into the stored layout, so the page values entered are there for the next print too. A
    // cancelled dialog doesn't get this far.
    StorePageResult(*layout, r);
    PrintSelection& sel = ctx.state.Selection;
    sel.OnlyCurrent = r.onlyCurrent;
    sel.FirstNumber = LeadingInteger(r.from);
    sel.LastNumber = LeadingInteger(r.to);
    sel.AbbreviationList = WrapAbbreviationList(r.list);
    // Only teachers are filtered by department; the other kinds get an empty filter.
    sel.DepartmentFilter = kind == 1 ? TrimmedSelectionText(r.department) : std::string();
    sel.CurrentAbbreviation = ctx.currentAbbreviation[static_cast<size_t>(kind - 1)].substr(0, 19);
    // Lets pending repaints run, so the closed dialog is gone from the screen before the rendering
    // blocks the event loop.
    QCoreApplication::processEvents();

    ctx.state.CurrentPrintLayout = layout;
    RenderAndPreview([&] { return RenderWeeklyTimetables(ctx, kind, *layout); }, ctx.language, parent, preview);
}

void RenderAndPreview(const std::function<std::unique_ptr<report::Report>()>& render, const Language* language,
                      QWidget* parent, const std::function<void(const report::Report&)>& preview)
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    std::unique_ptr<report::Report> rep = render();
    // Override cursors are stacked, so each set needs its restore. It comes before the preview,
    // which would otherwise open under the wait cursor.
    QGuiApplication::restoreOverrideCursor();
    if (!rep)
        return;
    if (preview)
        preview(*rep);
    else
        ShowReportPreview(*rep, language, parent);
}

void StorePageResult(CellLayout& layout, const PrintDialogResult& r)
{
    layout.Orientation = r.orientation;
    layout.PaperWidth = static_cast<float>(r.paperWidth);
    layout.PaperHeight = static_cast<float>(r.paperHeight);
    layout.Columns = r.columns;
    layout.MarginTop = static_cast<float>(r.marginTop);
    layout.MarginLeft = static_cast<float>(r.marginLeft);
    layout.MarginRight = static_cast<float>(r.marginRight);
    layout.MarginBottom = static_cast<float>(r.marginBottom);
}

void ShowReportPreview(const report::Report& report, const Language* language, QWidget* parent)
{
    report::ReportPreview window(report, parent);
    if (language) {
        window.translate = [language](const char* key, const char* utf8Default) {
            return QString::fromStdString(Cp1252ToUtf8(language->Translate(key, utf8Default)));
        };
    }
    // Blocks until the window is closed, so the caller's report has to live only as long as this
    // call.
    window.exec();
}

} // namespace zw
