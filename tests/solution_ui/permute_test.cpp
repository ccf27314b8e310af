// The permutation and swap dialogs driven as the user drives them: marking
// two sessions and permuting them, and swapping two days of a teacher.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <functional>
#include <memory>

#include "model/placement.h"
#include "model/school_builder.h"
#include "platform/dbf_test_util.h"
#include "shell/program.h"
#include "shell/qt_app.h"
#include "shell/ui/main_form.h"
#include "solution/ui/move_check.h"
#include "solution/ui/permutar_form.h"
#include "solution_ui/main_window_fixture.h"

namespace zw {
namespace {

using dbf::testing::TempDir;

using zw::testing::OnNextModal;

// Runs the permutation and swap commands against the model while canned handlers answer their
// modal dialogs. A handler has to be armed before the command that opens the dialog, because the
// command does not return until the dialog has been answered. Marks gather in the shared
// MultiMoves object from one command to the next until a permutation uses them up. The results are
// read from the sessions' cells, numbered day * 12 + half-slot.
void Press(const char* button)
{
    OnNextModal([button](QWidget* w) { w->findChild<QPushButton*>(button)->click(); });
}

// The two sessions differ in group, teacher and room, so they can stand in the same cell and each
// can take the other's place without a clash.
struct MultiMoveDialogsTest : test::MainWindowTest {
    SolutionEditor* editor = nullptr;
    MultiMoves* moves = nullptr;
    int windowShown = 0;
    int32_t g1 = 0, g2 = 0, ana = 0, bea = 0, au1 = 0, au2 = 0, mat = 0, len = 0, one = 0, two = 0;

    void SetUp() override
    {
        Start();
        if (HasFatalFailure())
            return;
        Model& m = program->model;
        test::SchoolBuilder b(m);
        g1 = b.Group("1A");
        g2 = b.Group("1B");
        ana = b.Teacher("ANA");
        bea = b.Teacher("BEA");
        au1 = b.Room("AU1");
        au2 = b.Room("AU2");
        for (int32_t t : {ana, bea})
            m.Teachers[static_cast<size_t>(t)].MAXHDIA = 6;
        mat = b.Assignment("MAT", g1, ana, au1);
        len = b.Assignment("LEN", g2, bea, au2);
        one = b.Single(mat);
        two = b.Single(len);
        // The program's editor and many-move check; the changes window
        // places.
        SolutionTools& tools = SolutionToolsOf(*main);
        editor = &tools.Editor();
        moves = &tools.Moves();
        // The answer is converted to int explicitly, which makes int the lambda's return type.
        tools.ManyMoves().SetShow([this](Model&, CombinationTable&, ChangesState&) {
            ++windowShown;
            return int(kChangesPut);
        });
    }
    Session& S(int32_t i) { return program->model.Sessions[static_cast<size_t>(i)]; }
    // Day and half-slot count from zero: At(t, i, 1, 2) names cell 14 of row i.
    GridCell At(const ResourceTable& t, int32_t index, int day, int halfSlot) { return {&t, index, 0, day, halfSlot}; }
};

TEST_F(MultiMoveDialogsTest, MarkingTwoSessionsAndPermutingThem)
{
    Model& m = program->model;
    ASSERT_EQ(PlaceRing(m, one, 0), 1);
    ASSERT_EQ(PlaceRing(m, two, 14), 1);

    // Each command opens one dialog, so every mark needs its own Press and its own selected cell:
    // first ANA's cell 0, then BEA's cell 14.
    Press("BMarcar");
    PermutationCommand(*main, *moves, *editor, At(m.Teachers, ana, 0, 0));
    Press("BMarcar");
    PermutationCommand(*main, *moves, *editor, At(m.Teachers, bea, 1, 2));
    EXPECT_EQ(moves->ListedCount(), 2);
    // Closing the dialog changes nothing.
    Press("BCerrar");
    PermutationCommand(*main, *moves, *editor, At(m.Teachers, ana, 0, 0));
    EXPECT_EQ(moves->ListedCount(), 2);

    // The two marked sessions exchange cells, 0 and 14, and the list is emptied, ready for a new
    // set of marks.
    Press("BPermutar");
    EXPECT_EQ(PermutationCommand(*main, *moves, *editor, At(m.Teachers, ana, 0, 0)), kMultiDone);
    EXPECT_EQ(S(one).cell, 14);
    EXPECT_EQ(S(two).cell, 0);
    EXPECT_EQ(moves->ListedCount(), 0);
}

TEST_F(MultiMoveDialogsTest, SwappingTwoDaysOfTheViewsTeacher)
{
    Model& m = program->model;
    ASSERT_EQ(PlaceRing(m, one, 1 * 12 + 2), 1);   // day 2
    ASSERT_EQ(PlaceRing(m, two, 1 * 12 + 2), 1);   // BEA's, also on day 2
    OnNextModal([](QWidget* w) {
        auto* form = qobject_cast<TFormIntercambiar*>(w);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->wwDBLookupComboDlgProfes->currentText(), "ANA");
        EXPECT_EQ(form->wwDBLookupComboDlgGrupos->currentText(), "*");
        EXPECT_EQ(form->EdDia1->maximum(), 5);
        // The dialog counts days from one. Days 2 and 4 are indexes 1 and 3, so ANA's session goes
        // from 1 * 12 + 2 = 14 to 3 * 12 + 2 = 38, keeping its half-slot.
        form->EdDia1->setValue(2);
        form->EdDia2->setValue(4);
        form->BOKdh->click();
    });
    EXPECT_EQ(SwapCommand(*main, *moves, At(m.Teachers, ana, 1, 2)), kMultiDone);
    EXPECT_EQ(S(one).cell, 3 * 12 + 2);
    EXPECT_EQ(S(two).cell, 1 * 12 + 2);            // another teacher's: left alone

    // The teachers page with one line missing: "Datos incompletos".
    OnNextModal([](QWidget* w) {
        auto* form = qobject_cast<TFormIntercambiar*>(w);
        form->PageControl->setCurrentWidget(form->TabTextoLibre);
        form->wwDBLookupComboDlgNomAsg1->setEditText("MAT");
        form->BOKProfes->click();
        OnNextModal([](QWidget* box) { box->close(); });
    });
    // The selected cell is where the first swap left MAT. The incomplete request reports that
    // nothing was done, and the session stays at 38.
    EXPECT_EQ(SwapCommand(*main, *moves, At(m.Teachers, ana, 3, 2)), kMultiNothing);
    EXPECT_EQ(S(one).cell, 3 * 12 + 2);
}

} // namespace
} // namespace zw
