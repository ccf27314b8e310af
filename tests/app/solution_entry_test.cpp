// From the data pages into the solution frame as a user goes, with a data
// set that has unsaved changes: the sessions are brought up to date as the
// timetable is entered, not later, when the window is activated again after
// a dialog; and what the user marked for a permutation stays marked on its
// session, through the dialog and through the regeneration of the next
// entry.

#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

#include <QPushButton>
#include <QTest>

#include "dataentry/ui/data_grid.h"
#include "dataentry/ui/marco_datos.h"
#include "dataentry_ui/grid_cells.h"
#include "solution_ui/grid_points.h"
#include "generation/run.h"
#include "program_fixture.h"
#include "shell/qt_app.h"
#include "solution/permutation.h"
#include "solution/solution_editor.h"
#include "solution/ui/marco_soluc.h"
#include "solution/ui/move_check.h"
#include "solution/ui/timetable_view.h"

namespace zw::test {
namespace {

using zw::testing::OnNextModal;

struct SolutionEntryTest : ProgramTest {
    TMarcoSoluc* Solution() { return qobject_cast<TMarcoSoluc*>(main->MarcoSoluc.data()); }
    Model& M() { return program->model; }

    // A click on a cell (day x periods x 2 + half-slot) of the teacher's
    // timetable.
    void ClickCell(TimetableGrid& view, int cell)
    {
        const int halves = M().Periods * 2;
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, CellPoint(view, cell / halves, cell % halves));
        Settle();
    }
    // A placed one-period session of the teacher, alone in its ring.
    int32_t SessionOf(int32_t teacher)
    {
        for (int32_t s = 0; s <= M().LastSession; ++s) {
            const Session& x = M().Sessions[static_cast<size_t>(s)];
            if (x.cell >= 0 && x.cell % 2 == 0 && x.teacher == teacher && x.next == s && x.length == 2)
                return s;
        }
        return -1;
    }
};

TEST_F(SolutionEntryTest, EnteringTheTimetableRegeneratesAtOnceAndTheMarksStayOnTheirSessions)
{
    Start();
    OpenExampleSchool();
    ASSERT_EQ(GenerateUnattended(M(), 11), 1);
    main->Commands().Run("LayoutClick", main->Commands().Button("SBLayout1"));
    Settle();
    TMarcoDatos* data = Data();
    TMarcoSoluc* sol = Solution();
    ASSERT_NE(data, nullptr);
    ASSERT_NE(sol, nullptr);
    ASSERT_TRUE(program->settings.AutoReorganize);
    // Every regeneration, as the solution view hears of it.
    int regenerations = 0;
    auto heard = std::make_shared<SolutionEditor::SessionsListener>([&](const std::vector<int32_t>* newOfOld) {
        regenerations += newOfOld ? 1 : 0;
    });
    SolutionToolsOf(*main).Editor().AddSessionsListener(heard);
    MultiMoves& moves = SolutionToolsOf(*main).Moves();

    // A subject's name edited in the data pages: the data set is unsaved.
    Activate();
    data->PageControl->setCurrentWidget(data->Page(DataPage::NomAsg));
    Settle();
    DataGridView* names = data->DBGridNomAsg;
    QLineEdit* editor = EditCell(names, 0, "NOMBRE", "Nombre nuevo");
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Return);
    Settle();
    ASSERT_EQ(M().DataModified, 1);
    ASSERT_TRUE(data->PageControl->isAncestorOf(QApplication::focusWidget()));

    // A click on a session of the teacher's timetable: the data pages are
    // left, the sessions regenerated, once, as the timetable is entered.
    sol->PageControl->setCurrentWidget(sol->TabProfe);
    Settle();
    TimetableGrid& view = *sol->DrawGrids[0];
    const int32_t s = SessionOf(sol->ResourceIndex);
    ASSERT_GE(s, 0);
    const int cell = M().Sessions[static_cast<size_t>(s)].cell;
    const auto session = std::make_tuple(M().Sessions[static_cast<size_t>(s)].assignment, cell, cell);
    ClickCell(view, cell);
    ASSERT_TRUE(sol->isAncestorOf(QApplication::focusWidget()));
    EXPECT_EQ(M().SessionsUpToDate, 1);
    EXPECT_EQ(regenerations, 1);

    // Marked in the permutation window; the window closes and the main
    // window is active again: nothing is regenerated, the mark stands.
    OnNextModal([](QWidget* w) {
        auto* button = w->findChild<QPushButton*>("BMarcar");
        ASSERT_NE(button, nullptr);
        button->click();
    });
    sol->MPermutarClick();
    Activate();
    EXPECT_EQ(regenerations, 1);
    // The line and cell of the marked session, and the entry's cell.
    auto listed = [&] {
        const PermutationEntry& e = moves.PermutationList[1];
        const Session& x = M().Sessions[static_cast<size_t>(e.session)];
        return std::make_tuple(x.assignment, x.cell, e.cell);
    };
    ASSERT_EQ(moves.ListedCount(), 1);
    EXPECT_EQ(listed(), session);

    // Back to the data pages and into the timetable again: the unsaved data
    // set has the sessions regenerated on entry, and the mark follows its
    // session.
    QTest::mouseClick(names->viewport(), Qt::LeftButton, {}, names->visualRect(names->model()->index(0, 0)).center());
    Settle();
    ASSERT_TRUE(data->PageControl->isAncestorOf(QApplication::focusWidget()));
    ClickCell(view, cell);
    EXPECT_EQ(M().SessionsUpToDate, 1);
    EXPECT_EQ(regenerations, 2);
    ASSERT_EQ(moves.ListedCount(), 1);
    EXPECT_EQ(listed(), session);
}

} // namespace
} // namespace zw::test
