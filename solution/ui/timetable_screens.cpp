/*
 * Builds two widgets that work without the main window's frames: a timetable grid with its own
 * editor, selection and events, and the teacher search with text already entered. The grid gets
 * its layout and rows first, as the window's size is taken from the resulting geometry.
 */
#include "solution/ui/timetable_screens.h"

#include <QLineEdit>
#include <QVBoxLayout>

#include <memory>

#include "platform/qt/window_fit.h"
#include "shell/settings.h"
#include "solution/solution_editor.h"
#include "shell/ui/main_form.h"
#include "solution/ui/resource_navigator.h"
#include "solution/ui/timetable_view.h"

namespace zw {

namespace {

class TimetableScreen : public QWidget {
public:
    TimetableScreen(Model& m, Settings& settings, int viewKind, QWidget* parent)
        : QWidget(parent), editor_(std::make_unique<SolutionEditor>(m))
    {
        // View kinds count from 1 and the array from 0, so `viewKind` must have been checked, as
        // MakeTimetableScreen does.
        const int model = settings.CellLayoutModel[static_cast<size_t>(viewKind - 1)];
        CellLayout* layout = LayoutAt(settings.CellLayouts, viewKind, model);
        if (!layout)
            layout = LayoutAt(settings.CellLayouts, viewKind, 0);
        auto* grid = new TimetableGrid(*editor_, selection_, events_, this);
        auto* box = new QVBoxLayout(this);
        box->setContentsMargins(0, 0, 0, 0);
        box->addWidget(grid);
        const std::vector<int32_t> rows = OverviewRows(ViewResources(m, viewKind));
        // With no rows to show, resource 0 is passed.
        grid->SetView(viewKind, layout, rows.empty() ? 0 : rows.front(), rows);
        // A grid 1500 wide and 640 high asks for 1200 by 660.
        ResizeWithinScreen(*this, std::min(1200, grid->Geometry().Width() + 20), std::min(768, grid->Geometry().Height() + 20));
    }

private:
    std::unique_ptr<SolutionEditor> editor_;
    GridSelection selection_;
    TimetableViewEvents events_;
};

} // namespace

QWidget* MakeTimetableScreen(Model& m, Settings& settings, int viewKind, QWidget* parent)
{
    if (!IsViewKind(viewKind))
        viewKind = ViewTeacher;
    return new TimetableScreen(m, settings, viewKind, parent);
}

QWidget* MakeResourceSearchScreen(TMainForm& main)
{
    auto* dialog = new ResourceSearchDialog(main.program.dm.Engine(), main.program.dm.TablaProf, "wwSearchDialogProf",
                                            "Buscar profesor", {"ABREV", "NOMBRE"});
    // setText does not set off the dialog's search, hence the direct call after it.
    dialog->EdBuscar->setText("FYQ");
    dialog->SearchFor("FYQ");
    return dialog;
}

} // namespace zw
