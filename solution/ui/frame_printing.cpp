// The solution frame's entries into the printing windows: the cell-layout
// designer, the copy of timetables to the clipboard, and the print
// command's reports of the frame's pages (the overview timetables, the
// session state lists, the teachers' report and the availability lists).

#include "printing/report_rows.h"
#include "printing/ui/form_conf_celda.h"
#include "printing/ui/form_selec_clip.h"
#include "printing/ui/form_selec_imprimir.h"
#include "printing/ui/list_print.h"
#include "printing/ui/overview_print.h"
#include "printing/ui/print_command.h"
#include "shell/settings.h"
#include "shell/ui/main_form.h"
#include "solution/frame_state.h"
#include "solution/ui/marco_soluc.h"
#include "tables/data_module.h"

namespace zw {

namespace {

ClipboardContext ClipboardContextOf(TMarcoSoluc& f)
{
    TMainForm& main = f.Main();
    Program& program = main.program;
    const ResourceTable* shown = f.ResourceTableShown;
    const int32_t index = shown && f.ResourceIndex >= 0 && f.ResourceIndex < shown->Count ? f.ResourceIndex : -1;
    ClipboardContext ctx{program.model, &program.dm, LanguagePath(program.app, program.settings), f.ViewKind, index,
                         f.CurrentLayout, {}};
    if (f.ViewKind == ViewTeacher || f.ViewKind == ViewAllTeachers)
        ctx.departments = DepartmentNames(program.dm);
    return ctx;
}

// The overview timetables of the page shown, over the frame's rows.
void PrintOverviewTimetables(TMainForm& main, const PrintPlace& place)
{
    auto* frame = qobject_cast<TMarcoSoluc*>(main.MarcoSoluc.data());
    const int kind = place.solutionPage == "TabProfes"   ? ViewAllTeachers
                     : place.solutionPage == "TabGrupos" ? ViewAllGroups
                     : place.solutionPage == "TabAulas"  ? ViewAllRooms
                                                         : 0;
    if (!frame || kind == 0)
        return;
    // The rows as the page shows them: the frame's list in its order.
    OverviewRows overview;
    if (dbf::Cursor* list = frame->ResourceList(kind - 3))
        BuildOverviewRows(*list, kind == ViewAllGroups ? MaxGroups : kind == ViewAllTeachers ? MaxTeachers : MaxRooms,
                          kind != ViewAllGroups, overview);
    const std::vector<int32_t> rows(overview.rows.begin(), overview.rows.begin() + std::clamp(overview.count, 0, kOverviewRowLimit));
    PrintContext ctx = SolutionPrintContext(main, frame);
    QtPrintSelectionDialog dialog(ctx, &main);
    PrintTimetables(ctx, kind, rows, dialog, &main);
}

// The session list of the page shown (its table was filled when the page
// was shown).
void PrintSessionStateList(TMainForm& main, const PrintPlace& place)
{
    auto* frame = qobject_cast<TMarcoSoluc*>(main.MarcoSoluc.data());
    std::string name(SessionListPage(place.solutionPage, place.innerPage));
    if (name.empty() && frame)
        name = frame->ReportName;
    const std::optional<SessionListInfo> list = SessionListOf(name);
    dbf::Cursor* table = list ? main.program.dm.TableByName(list->table) : nullptr;
    if (!table)
        return;
    ListPrintContext ctx = ListPrintContextOf(main);
    RunTableList(ctx, *table, [&](dbf::Cursor& t, const ListPaper& paper) { return MakeFormListasd(ctx, *list, t, paper); });
}

// The teachers' report or an availability list of the inner page shown.
void PrintResourceList(TMainForm& main, const PrintPlace& place)
{
    const std::optional<ResourceListInfo> list = ResourceListOf(place.innerPage);
    dbf::Cursor* table = list ? main.program.dm.TableByName(list->table) : nullptr;
    if (!table)
        return;
    ListPrintContext ctx = ListPrintContextOf(main);
    RunTableList(ctx, *table, [&](dbf::Cursor& t, const ListPaper& paper) { return MakeFormListasE(ctx, list->kind, t, paper); });
}

} // namespace

void RegisterSolutionPrints()
{
    auto& reports = PrintReports();
    reports[static_cast<size_t>(PrintTarget::OverviewTimetables)] = PrintOverviewTimetables;
    reports[static_cast<size_t>(PrintTarget::SessionStateList)] = PrintSessionStateList;
    reports[static_cast<size_t>(PrintTarget::TeacherReportList)] = PrintResourceList;
}

void TMarcoSoluc::ConfigureCellLayout()
{
    TMainForm& main = Main();
    Settings& s = main.program.settings;
    if (!RunConfCelda(s.CellLayouts, s.CellLayoutModel, ViewKind, main.model().Periods,
                      &main.program.app.LanguageFile, &main))
        return;
    CurrentLayout = s.CurrentLayout(ViewKind);
    ShowCurrentView();
}

void TMarcoSoluc::CopyTimetablesToClipboard()
{
    ClipboardContext ctx = ClipboardContextOf(*this);
    (void)zw::CopyTimetablesToClipboard(ctx, &Main());
}

void TMarcoSoluc::CopyOverviewToClipboard()
{
    ClipboardContext ctx = ClipboardContextOf(*this);
    (void)zw::CopyOverviewToClipboard(ctx, &Main());
}

} // namespace zw
