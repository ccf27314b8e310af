/*
 * Decides what the print command prints and runs it. CurrentPrintPlace reads the window's state,
 * AvailablePrint matches that place against the registered runners, and FilePrint calls the runner
 * in the slot of the resulting target. The same match drives the command's enabled state, so the
 * two agree as long as both go through PrintReports. RegisterPrintCommand fills the slots still
 * empty and connects the window; the weekly runner builds its context from the solution frame and
 * the state kept with the window.
 */
#include "printing/ui/print_command.h"

#include <QApplication>
#include <QCheckBox>
#include <QTabWidget>

#include "model/host.h"
#include "shell/file_commands.h"
#include "shell/ui/about_form.h"
#include "shell/ui/incidences_form.h"
#include "shell/ui/main_form.h"
#include "printing/ui/form_selec_imprimir.h"
#include "printing/ui/list_print.h"

namespace zw {

namespace {

// The print state of a main window lives in an object the window owns.
class PrintStateHolder : public QObject {
public:
    // The object name is the key MainPrintState searches by, so the two strings must stay equal;
    // otherwise each call would create a new holder and lose the state.
    explicit PrintStateHolder(QObject* parent) : QObject(parent) { setObjectName(QStringLiteral("PrintState")); }
    PrintState state;
};

// Gives the object name of the current tab page, or an empty string when the frame, the tab widget
// or a current page is missing.
std::string PageName(QWidget* frame, const char* pageControl)
{
    if (!frame)
        return {};
    auto* pages = frame->findChild<QTabWidget*>(QString::fromLatin1(pageControl));
    QWidget* page = pages ? pages->currentWidget() : nullptr;
    return page ? page->objectName().toStdString() : std::string();
}

void PrintWeeklyTimetables(TMainForm& main, const PrintPlace&)
{
    SolutionFrame* frame = main.MarcoSoluc;
    if (!frame)
        return;
    PrintContext ctx = SolutionPrintContext(main, frame);
    QtPrintSelectionDialog dialog(ctx, &main);
    PrepareTimetableReport(ctx, dialog, &main);
}

} // namespace

std::array<PrintReport, kPrintTargets>& PrintReports()
{
    // Built on the first call, so a runner can be registered from another unit's static
    // initialisation. An empty function marks a target without a report.
    static std::array<PrintReport, kPrintTargets> reports;
    return reports;
}

PrintTargetSet ExistingPrintReports()
{
    PrintTargetSet set{};
    for (size_t i = 0; i < set.size(); ++i)
        set[i] = static_cast<bool>(PrintReports()[i]);
    return set;
}

PrintPlace CurrentPrintPlace(TMainForm& main)
{
    PrintPlace p;
    // The data panel is tested first and wins if both are shown; with neither, `frame` keeps its
    // default.
    if (main.PanelShown(main.PanelSBDatos))
        p.frame = WorkingFrame::Data;
    else if (main.PanelShown(main.PanelSBSoluc))
        p.frame = WorkingFrame::Solution;
    TFormIncidencias* incidences = CurrentIncidencesForm();
    // A visible incidences window is not enough: once the user clicks back into the main window,
    // it is no longer the active one and this turns false.
    p.incidencesActive = incidences && incidences->isVisible() && QApplication::activeWindow() == incidences;
    if (DataEntryFrame* data = main.MarcoDatos) {
        p.dataPage = PageName(data, "PageControl");
        auto* errors = data->findChild<QWidget*>(QStringLiteral("gridErrores"));
        p.errorsGridFocused = errors && errors->hasFocus();
    }
    // Page names are read from both frames whichever panel is shown; `p.frame` tells which of them
    // counts.
    if (SolutionFrame* solution = main.MarcoSoluc) {
        p.solutionPage = PageName(solution, "PageControl");
        p.innerPage = PageName(solution, "PageControlOtros");
    }
    return p;
}

PrintState& MainPrintState(TMainForm& main)
{
    auto* holder = main.findChild<PrintStateHolder*>(QStringLiteral("PrintState"), Qt::FindDirectChildrenOnly);
    // Created on first use with the window as parent, which deletes it, so the returned reference
    // is valid until the window is destroyed.
    if (!holder)
        holder = new PrintStateHolder(&main);
    return holder->state;
}

PrintContext SolutionPrintContext(TMainForm& main, SolutionFrame* frame)
{
    Program& program = main.program;
    // The values are matched by position, so their order must follow PrintContext. Page 0, no
    // abbreviations and all frames on are what a null `frame` returns.
    PrintContext ctx{program.model,
                     program.settings,
                     program.app,
                     MainPrintState(main),
                     &program.dm,
                     &program.app.LanguageFile,
                     0,
                     {},
                     {true, true},
                     {true, true},
                     ReadCentreName(ProgramIniPath(program.app)),
                     &main.host()};
    if (!frame)
        return ctx;
    const int view = frame->ViewCode();
    ctx.activePage = IsSingleView(view) ? view : 0;
    for (int kind = 1; kind <= 3; ++kind) {
        dbf::Cursor* list = frame->ResourceList(kind);
        // A kind whose list is missing, closed or at its end keeps an empty abbreviation.
        if (!list || !list->Active() || list->Eof())
            continue;
        std::string abbreviation = list->FieldByName("ABREV").AsString();
        // Trailing blanks are cut, so "MAT  " becomes "MAT" and an all-blank field becomes empty.
        while (!abbreviation.empty() && abbreviation.back() == ' ')
            abbreviation.pop_back();
        ctx.currentAbbreviation[static_cast<size_t>(kind - 1)] = abbreviation;
    }
    auto box = [frame](const char* name) {
        auto* b = frame->findChild<QCheckBox*>(QString::fromLatin1(name));
        // A check box that is not found counts as checked, so its frame is drawn.
        return !b || b->isChecked();
    };
    ctx.teacherFrames = {box("CBVerMarco0Prof"), box("CBVerMarco1Prof")};
    ctx.roomFrames = {box("CBVerMarco0Aula"), box("CBVerMarco1Aula")};
    return ctx;
}

void FilePrint(TMainForm& main)
{
    const PrintPlace place = CurrentPrintPlace(main);
    PrintTarget target = AvailablePrint(place, ExistingPrintReports());
    if (target == PrintTarget::StructureOrList) {
        Host& host = main.host();
        const int answer = host.ShowMessage(MessageText(host, "SIncluirListAsig", "¿Incluir lista de asignaturas?"),
                                            CaptionAtencion(host), MessageButtons::YesNo, MessageIcon::Question);
        // Any answer but Yes, closing the box included, prints the data list.
        target = answer == IDYES ? PrintTarget::Structure : PrintTarget::DataList;
    }
    if (target == PrintTarget::None)
        return;
    const PrintReport& report = PrintReports()[static_cast<size_t>(target)];
    // Calling an empty std::function would throw, so a target without a runner does nothing.
    if (report)
        report(main, place);
}

void RegisterPrintCommand(TMainForm& main)
{
    PrintReport& weekly = PrintReports()[static_cast<size_t>(PrintTarget::WeeklyTimetables)];
    // Only empty slots are filled: a runner registered earlier is kept, and registering a second
    // window changes nothing here.
    if (!weekly)
        weekly = PrintWeeklyTimetables;
    // The two lists the command prints whatever frame is registered.
    PrintReport& incidences = PrintReports()[static_cast<size_t>(PrintTarget::Incidences)];
    if (!incidences)
        incidences = [](TMainForm& m, const PrintPlace&) {
            PrintIncidencesList(m);
            // The data frame's docked editor follows its page again.
            if (DataEntryFrame* data = m.MarcoDatos)
                data->UpdatePreferencePanel();
        };
    PrintReport& errors = PrintReports()[static_cast<size_t>(PrintTarget::Errors)];
    if (!errors)
        errors = [](TMainForm& m, const PrintPlace&) { PrintErrorsList(m); };
    (void)MainPrintState(main);
    main.Commands().Define("FilePrint", [&main] { FilePrint(main); });
    main.PrintAvailable = [&main] {
        return AvailablePrint(CurrentPrintPlace(main), ExistingPrintReports()) != PrintTarget::None;
    };
    main.IncidencesPrintAvailable = [] { return ExistingPrintReports()[static_cast<size_t>(PrintTarget::Incidences)]; };
    // Comes last, when the runners and the PrintAvailable test are in place.
    main.UpdatePrintCommand();
}

} // namespace zw
