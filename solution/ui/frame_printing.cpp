// The solution frame's entries into the printing windows: the cell-layout
// designer and the copy of timetables to the clipboard.

#include "printing/report_rows.h"
#include "printing/ui/form_conf_celda.h"
#include "printing/ui/form_selec_clip.h"
#include "shell/settings.h"
#include "shell/ui/main_form.h"
#include "solution/ui/marco_soluc.h"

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

} // namespace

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
