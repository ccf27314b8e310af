/*
 * Runs the print selection for an overview page and turns the accepted rows into a banded report.
 * PrintTimetables fills a dialog result from the settings' layout, writes the confirmed values
 * back and hands a selection to MakeFormHorarios, which works on its own copy of the layout. There
 * one OverviewReport is built, then asked row by row for the labels and shapes of a band, which
 * AddItems puts in z order. The page header callback reads the same OverviewReport and a shared
 * column page index, so the index must be set before a page or band is added.
 */
#include "printing/ui/overview_print.h"

#include <QCoreApplication>

#include <algorithm>

#include "model/text.h"
#include "shell/language.h"
#include "shell/settings.h"

namespace zw {

namespace {

void AddItems(report::Band& band, const std::vector<ReportLabel>& labels, const std::vector<ReportShape>& shapes)
{
    std::vector<std::pair<int, report::Item>> items;
    for (const ReportShape& s : shapes)
        if (s.on)
            items.emplace_back(s.z, ReportBoxItem(s));
    // An empty label is kept when it is opaque, since its box can still cover items beneath it.
    for (const ReportLabel& l : labels)
        if (l.on && (l.opaque || !l.text.empty()))
            items.emplace_back(l.z, ReportTextItem(l));
    // The sort is stable and shapes were collected first, so at equal z a shape comes before a
    // label. Shape z 1, label z 1 and label z 0 end up as label 0, shape 1, label 1.
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [z, item] : items)
        band.items.push_back(std::move(item));
}

} // namespace

std::unique_ptr<report::Report> MakeFormHorarios(PrintContext& ctx, int viewKind, const CellLayout& stored,
                                                         const std::vector<int32_t>& rows,
                                                         OverviewPrintSelection& selection)
{
    if (viewKind < ViewAllTeachers || viewKind > ViewAllRooms)
        return nullptr;
    // The report puts the layout's values in range for this print only.
    CellLayout layout = stored;
    ValidatePrintLayout(layout);
    // The report prints in one column.
    auto rep = std::make_unique<report::Report>(ReportPageOf(layout, 1));
    rep->SetTitle(QStringLiteral("Horarios"));

    const Settings& s = ctx.settings;
    OverviewReportSetup setup;
    setup.viewKind = viewKind;
    setup.rows = rows;
    setup.teacherFrames = ctx.teacherFrames;
    setup.roomFrames = ctx.roomFrames;
    setup.centreName = ctx.centreName;
    setup.timetableWord = std::string(TextOf(s.TimetableWord));
    setup.kindWord = std::string(TextOf(viewKind == ViewAllTeachers ? s.TeacherWord
                                        : viewKind == ViewAllGroups ? s.GroupWord
                                                                    : s.RoomWord));
    setup.periodsNote = ctx.language ? ctx.language->Translate("SHorasImpresas", "Se imprimen las horas %d a %d de %d")
                                     : std::string(kPeriodsNoteDefault);
    QtTextMeasure measure;
    OverviewReport overview(ctx.m, layout, selection, std::move(setup), measure, rep->ColumnWidth());
    overview.Build();

    const std::array<QImage, 4> logos = LoadTimetableLogos(ctx.app);
    int columnPage = 0;
    rep->SetPageHeader([&](report::Band& band, int) {
        band.height = overview.HeaderBandHeight();
        for (int p = 0; p < OverviewHeaderParts; ++p) {
            const ReportLabel& h = overview.HeaderPart(static_cast<OverviewHeaderPart>(p));
            if (!h.on)
                continue;
            // Header parts from OverviewLogo1 on are pictures: their offset from it is the index
            // into `logos`, so at most four such parts may exist.
            if (p >= OverviewLogo1) {
                const QImage& image = logos[static_cast<size_t>(p - OverviewLogo1)];
                if (!image.isNull())
                    band.items.push_back(report::ImageItem{QRectF(h.left, h.top, h.width, h.height), image});
                continue;
            }
            report::TextItem t = ReportTextItem(h);
            t.pageNumber = p == OverviewPage;
            band.items.push_back(std::move(t));
        }
        AddItems(band, overview.ColumnHeaderLabels(columnPage), {});
    });

    // Every row for the first columns, then every row again for the next.
    for (int p = 0; p < overview.ColumnPageCount(); ++p) {
        overview.BeginColumnPage();
        // Stays true until a row of this column page prints, so a column page whose rows are all
        // skipped causes no page break.
        bool first = true;
        for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
            if (!overview.DetailBeforePrint(row, p))
                continue;
            report::Band band;
            band.height = overview.DetailBandHeight();
            AddItems(band, overview.Labels(), overview.Shapes());
            // With two column pages, the first row of p = 0 finds no pages and breaks nothing; the
            // first row of p = 1 starts a new page.
            if (first && rep->PageCount() > 0) {
                // Set before NewPage, and again before Add, so that a header requested during
                // either call gets the column titles of `p`.
                columnPage = p;
                rep->NewPage();
            }
            columnPage = p;
            first = false;
            rep->Add(band);
        }
    }
    // The pages are laid: the header's references go no further.
    rep->SetPageHeader({});
    return rep;
}

void PrintTimetables(PrintContext& ctx, int viewKind, const std::vector<int32_t>& rows,
                     PrintSelectionDialog& dialog, QWidget* parent,
                     const std::function<void(const report::Report&)>& preview)
{
    if (viewKind < ViewAllTeachers || viewKind > ViewAllRooms)
        return;
    CellLayout* layout = ctx.settings.CurrentLayout(viewKind);
    if (!layout)
        return;
    OverviewPrintSelection selection;
    PrintDialogResult r = PageResultOf(*layout);
    if (!dialog.Run(*layout, viewKind, r))
        return;
    // Tests the bit of value 2: flags 3 print in colour, flags 1 do not.
    selection.PrintInColour = (layout->ColourFlags & 2) != 0;
    // Writes into the settings' own layout, so a confirmed choice outlasts this print; a cancelled
    // dialog has already returned.
    StorePageResult(*layout, r);
    selection.FirstNumber = LeadingInteger(r.from);
    selection.LastNumber = LeadingInteger(r.to);
    selection.AbbreviationList = WrapAbbreviationList(r.list);
    selection.DepartmentFilter = viewKind == ViewAllTeachers ? TrimmedSelectionText(r.department) : std::string();
    QCoreApplication::processEvents();

    RenderAndPreview([&] { return MakeFormHorarios(ctx, viewKind, *layout, rows, selection); }, ctx.language,
                     parent, preview);
}

} // namespace zw
