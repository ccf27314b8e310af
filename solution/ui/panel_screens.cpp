/*
 * Builds the session panel, the permutation dialog and the swap dialog ready filled, without a
 * user's click. PanelScreen picks a session, describes its cell through a ScreenWindow standing in
 * for a real timetable, and then refreshes the panel. The panel keeps a pointer to that
 * ScreenWindow, so it has to be deleted first.
 */
#include "solution/ui/panel_screens.h"

#include <QVBoxLayout>

#include <memory>

#include "model/placement.h"
#include "shell/program.h"
#include "shell/ui/main_form.h"
#include "solution/editing_helpers.h"
#include "solution/solution_editor.h"
#include "solution/ui/info_sesion_form.h"
#include "solution/ui/move_check.h"
#include "solution/ui/permutar_form.h"

namespace zw {

namespace {

// The first teacher's timetable with its first session selected.
class ScreenWindow : public PanelWindow {
public:
    explicit ScreenWindow(Model& m) : m_(m) {}
    bool TimetableTab() const override { return true; }
    const ResourceTable* Resources() const override { return &m_.Teachers; }
    bool SelectedCell(GridCell& cell) override
    {
        cell = selected;
        // A null table means that nothing is selected, as when the chosen session has no cell.
        return selected.table != nullptr;
    }
    GridCell selected;

private:
    Model& m_;
};

class PanelScreen : public QWidget {
public:
    explicit PanelScreen(TMainForm& main) : window_(main.model())
    {
        Model& m = main.model();
        SolutionEditor& editor = SolutionToolsOf(main).Editor();
        auto* box = new QVBoxLayout(this);
        box->setContentsMargins(0, 0, 0, 0);
        panel_ = new TFormInfoSesion(main, editor, this);
        box->addWidget(panel_);
        panel_->SetWindow(&window_, this);
        // A placed session of several periods, else one of several periods,
        // else any.
        int32_t shown = -1;
        // Each pass drops one demand: pass 0 wants a cell and several pieces, pass 1 only several
        // pieces, pass 2 any real member. If none qualifies, `shown` stays -1.
        for (int pass = 0; pass < 3 && shown < 0; ++pass) {
            for (int32_t i = 0; i <= m.LastSession && shown < 0; ++i) {
                const Session& s = m.Sessions[static_cast<size_t>(i)];
                if (IsRealMember(s) && (s.cell >= 0 || pass > 0) && (s.pieces > 1 || pass > 1))
                    shown = i;
            }
        }
        if (shown >= 0 && m.Sessions[static_cast<size_t>(shown)].cell >= 0) {
            const Session& s = m.Sessions[static_cast<size_t>(shown)];
            // A cell number counts half slots through the week: with 12 per day, cell 29 is day 2,
            // half slot 5.
            window_.selected = GridCell{&m.Teachers, s.teacher, 0, s.cell / m.HalfSlotsPerDay(),
                                        s.cell % m.HalfSlotsPerDay()};
            SessionPanel& p = panel_->Panel();
            p.CellResourceIndex = s.teacher;
            p.CellDay = window_.selected.day;
            p.CellHalfSlot = window_.selected.halfSlot;
        }
        panel_->Panel().CellResourceTable = &m.Teachers;
        // The edited session must be set before the refresh below.
        m.EditedSession = shown;
        m.EditedCellText = -1;
        panel_->SetPanelLookupCaptions();
        panel_->RefreshSessionPanel();
        panel_->ShowStats(QString::fromUtf8("Puestas: 18.0  Sin poner: 0.0  Huecos: 2.0  Permanencia: 20.0"));
        resize(300, 640);
    }
    ~PanelScreen() override
    {
        // QWidget would delete its children only after window_ is gone, leaving the panel with a
        // dangling pointer meanwhile.
        delete panel_;
        panel_ = nullptr;
    }

private:
    ScreenWindow window_;
    TFormInfoSesion* panel_ = nullptr;
};

} // namespace

QWidget* MakeSessionPanelScreen(TMainForm& main) { return new PanelScreen(main); }

QWidget* MakePermutarScreen(TMainForm& main) { return new TFormPermutar(2, &main); }

QWidget* MakeIntercambiarScreen(TMainForm& main)
{
    Model& m = main.model();
    auto* form = new TFormIntercambiar(m, SwapDialogStart(m, &m.Teachers, 0), &main);
    form->SetLookupCaptions(main.host());
    return form;
}

} // namespace zw
