/*
 * Prepares the model and builds the two windows: a missing solution is generated, the stored
 * session or free text is chosen in the model, and the editor is then made over the main window
 * with a fixed cell and size.
 */
#include "solution/ui/editor_screens.h"

#include <QTabWidget>

#include "generation/run.h"
#include "model/host.h"
#include "shell/ui/main_form.h"
#include "solution/ui/buscar_sesion_form.h"
#include "solution/ui/editar_sesion_form.h"
#include "solution/ui/move_check.h"

namespace zw {

namespace {

int32_t ConnectionSession(const Model& m)
{
    for (int32_t i = 0; i <= m.LastSession && static_cast<size_t>(i) < m.Sessions.size(); ++i) {
        const Session& s = m.Sessions[static_cast<size_t>(i)];
        if (s.assignment >= 0 && s.assignment < MaxSubjectAssignments && s.NCON != kNone)
            return i;
    }
    // Without a connection, session 0 stands in; -1 means that the model holds no session at all.
    return m.LastSession >= 0 ? 0 : -1;
}

// A school read without a solution is generated first (quietly, with a
// fixed seed), so that the editor has placed sessions to show.
void EnsureSolution(Model& m)
{
    if (m.SolutionExists && m.LastSession >= 0)
        return;
    GenerateUnattended(m, 11);
}

} // namespace

QWidget* MakeSessionEditorScreen(TMainForm& main, bool textPage)
{
    Model& m = main.program.model;
    EnsureSolution(m);
    // These fields select what the editor loads on activation, so they are set before it is shown;
    // -1 in both leaves it the empty text of the cell.
    m.StoredSession = textPage ? -1 : ConnectionSession(m);
    m.StoredCellText = -1;
    EditorCell cell{&m.Teachers, 0, 0, 0, true};
    auto* form = new TFormEditarSesion1(SolutionToolsOf(main).Editor(), main.program.dm, cell,
                                        main.program.app.LanguageFile.File(), &main);
    form->resize(760, 480);
    return form;
}

QWidget* MakeSessionSearchScreen(TMainForm& main)
{
    return new TFormBuscarSesion(main.program.model, &main);
}

} // namespace zw
