/*
 * Builds the printing dialogs and report previews and returns each one without calling show or
 * exec, which is left to the caller. The dialogs take their data from the arguments or from the
 * main window's settings and model. A maker that lacks what it needs, such as a cell layout, a
 * valid view kind or a report, returns null, so callers have to test the pointer.
 */
#include "printing/ui/printing_screens.h"

#include <memory>

#include "platform/qt/report_preview.h"
#include "printing/ui/form_conf_celda.h"
#include "printing/ui/form_conf_imp.h"
#include "printing/ui/form_selec_clip.h"
#include "printing/ui/form_selec_imprimir.h"
#include "printing/ui/print_command.h"
#include "shell/ui/main_form.h"

namespace zw {

namespace {

// The report a preview window shows, owned by the window.
class ReportHolder : public QObject {
public:
    ReportHolder(std::unique_ptr<report::Report> r, QObject* parent) : QObject(parent), report(std::move(r)) {}
    std::unique_ptr<report::Report> report;
};

} // namespace

QDialog* MakeFormSelecClipScreen(QWidget* parent)
{
    return new TFormSelecClip(ViewTeacher, {"Lengua castellana y Literatura", "Matem\xE1ticas"}, parent);
}

QDialog* MakeSelecImprimirScreen(TMainForm& main, int viewKind)
{
    const PrintContext ctx = SolutionPrintContext(main, nullptr);
    const CellLayout* layout = ctx.settings.CurrentLayout(viewKind);
    if (!layout)
        return nullptr;
    return new TFormSelecImprimir(*layout, SelecImprimirSetupOf(ctx, viewKind), &main);
}

QDialog* MakeConfCeldaScreen(TMainForm& main, int viewKind)
{
    Settings& s = main.program.settings;
    if (!IsViewKind(viewKind))
        return nullptr;
    // View kinds count from 1 and the array from 0: kind 3 reads element 2. The check above keeps
    // the index from wrapping below zero.
    return new TFormConfCelda(s.CellLayouts, viewKind, s.CellLayoutModel[static_cast<size_t>(viewKind - 1)],
                              main.model().Periods, &main.program.app.LanguageFile, &main);
}

QDialog* MakeConfImpScreen(QWidget* parent)
{
    return new TFormConfImp(parent);
}

QDialog* MakeReportScreen(TMainForm& main, std::unique_ptr<report::Report> report)
{
    if (!report)
        return nullptr;
    auto* preview = new report::ReportPreview(*report, &main);
    // The preview was built on *report before this move; moving the unique_ptr leaves the Report
    // at the same address. As a child of the preview, the holder is deleted with it and takes the
    // report along.
    new ReportHolder(std::move(report), preview);
    return preview;
}

QDialog* MakeReportPreviewScreen(TMainForm& main, const std::string& pdfPath)
{
    PrintContext ctx = SolutionPrintContext(main, nullptr);
    CellLayout* layout = ctx.settings.CurrentLayout(ViewTeacher);
    if (!layout)
        return nullptr;
    ClearPrintSelection(ctx.state.Selection);
    ctx.state.Selection.FirstNumber = 1;
    ctx.state.Selection.LastNumber = 3;
    ctx.state.PrintInColour = (layout->ColourFlags & 2) != 0;
    std::unique_ptr<report::Report> rep = RenderWeeklyTimetables(ctx, ViewTeacher, *layout);
    if (!rep)
        return nullptr;
    // A failed write is ignored: the preview is still returned.
    if (!pdfPath.empty())
        (void)report::WritePdf(*rep, pdfPath);
    auto* preview = new report::ReportPreview(*rep, &main);
    new ReportHolder(std::move(rep), preview);
    return preview;
}

} // namespace zw
