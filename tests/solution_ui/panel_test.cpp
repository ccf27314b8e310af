// The session panel docked in the main window: it follows the session of
// the selected cell, is hidden where there is nothing to describe, pastes
// through the move check and reassigns from its fields.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "model/placement.h"
#include "model/school_builder.h"
#include "platform/dbf_test_util.h"
#include "platform/ini.h"
#include "solution/cell_texts.h"
#include "shell/program.h"
#include "shell/qt_app.h"
#include "shell/ui/main_form.h"
#include "shell/ui/translate_form.h"
#include "solution/ui/info_sesion_form.h"
#include "solution/ui/marco_soluc.h"
#include "solution/ui/move_check.h"
#include "solution_ui/main_window_fixture.h"

namespace zw {
namespace {

using dbf::testing::TempDir;

// Drives the docked session panel with clicks and typed text, then checks both its widgets and the
// model behind it. SetUp places two single sessions, MAT and LEN; a test opens the solution frame,
// shows the panel for a session or an empty cell, and only then looks the panel up. The fake
// window below stands in for the grid: changing its selected cell between clicks decides where the
// panel's buttons act. The changes window is replaced by a canned answer, so a paste onto an
// occupied cell never waits for a user.
class FakeWindow : public PanelWindow {
public:
    bool timetable = true;
    const ResourceTable* table = nullptr;
    GridCell selected;
    bool TimetableTab() const override { return timetable; }
    const ResourceTable* Resources() const override { return table; }
    bool SelectedCell(GridCell& cell) override
    {
        // The cell is copied out even when none is selected; only the return value tells whether
        // it can be used. A null table means no selection, which is how a default GridCell starts.
        cell = selected;
        return selected.table != nullptr;
    }
};

// MAT and LEN have different teachers but share group 1A and room AU1. They therefore clash in the
// same cell even though each teacher is free there, which the paste test relies on.
struct SessionPanelTest : test::MainWindowTest {
    SolutionEditor* editor = nullptr;
    int windowAnswer = kChangesPut;
    int windowShown = 0;
    FakeWindow window;
    int32_t g1 = 0, ana = 0, bea = 0, au1 = 0, mat = 0, len = 0, one = 0, two = 0;

    void SetUp() override
    {
        Start();
        // A fatal failure inside Start returns only from Start, so it is tested here before
        // program and main are dereferenced.
        if (HasFatalFailure())
            return;
        RegisterSessionPanel();
        Model& m = program->model;
        test::SchoolBuilder b(m);
        g1 = b.Group("1A");
        ana = b.Teacher("ANA");
        bea = b.Teacher("BEA");
        au1 = b.Room("AU1");
        for (int32_t t : {ana, bea})
            m.Teachers[static_cast<size_t>(t)].MAXHDIA = 6;
        mat = b.Assignment("MAT", g1, ana, au1);
        len = b.Assignment("LEN", g1, bea, au1);
        one = b.Single(mat);
        two = b.Single(len);
        // A cell number is day * 12 + half-slot, both counted from zero. MAT at 0 is day 0,
        // half-slot 0; LEN at 14 is 1 * 12 + 2, so day 1, half-slot 2.
        ASSERT_EQ(PlaceRing(m, one, 0), 1);
        ASSERT_EQ(PlaceRing(m, two, 14), 1);
        // The program's editor with the real move check; the changes
        // window answers as told.
        SolutionTools& tools = SolutionToolsOf(*main);
        editor = &tools.Editor();
        // The answer is read at each call through the captured fixture, so a test can change
        // windowAnswer between two clicks without installing a new callback.
        tools.MoveCheck().SetShow([this](Model&, CombinationTable&, ChangesState&) {
            ++windowShown;
            return windowAnswer;
        });
        window.table = &m.Teachers;
    }
    void TearDown() override
    {
        // Both pointers are tested because TearDown also runs when SetUp stopped early. The child
        // windows are closed before the base class tears down the rest.
        if (program)
            program->model.DataLoaded = 0;
        if (main)
            main->CloseChildWindows();
        MainWindowTest::TearDown();
    }
    // The null check is an EXPECT because gtest's ASSERT macros cannot be used in a function that
    // returns a value.
    TMarcoSoluc& Frame()
    {
        main->OpenSolutionFrame();
        auto* f = qobject_cast<TMarcoSoluc*>(main->MarcoSoluc.data());
        EXPECT_NE(f, nullptr);
        return *f;
    }
    // Looked up at each use instead of being cached; the panel is expected only after
    // ShowSessionInfoPanel has run.
    TFormInfoSesion* Panel() { return SessionInfoPanel(*main); }
    QString Text(const char* label) { return Panel()->findChild<QLabel*>(label)->text(); }
};

TEST_F(SessionPanelTest, FollowsTheSelectedSessionAndHidesWhereThereIsNone)
{
    TMarcoSoluc& f = Frame();
    // Supplies no selected cell, so in this test the labels have to come from the session number
    // passed in.
    auto noCell = [] { return std::optional<GridCell>(); };
    ShowSessionInfoPanel(f, noCell, one, -1);
    ASSERT_NE(Panel(), nullptr);
    EXPECT_EQ(Panel()->parentWidget(), main->PanelInfo);
    EXPECT_FALSE(Panel()->isHidden());
    EXPECT_EQ(Text("labNomAsg"), "MAT");
    EXPECT_EQ(Text("labProf"), "ANA");
    EXPECT_EQ(Text("labdh"), QString::fromUtf8("Día: 1, Hora: 1.0"));
    EXPECT_TRUE(Panel()->BQuitar->isEnabled());

    ShowSessionInfoPanel(f, noCell, two, -1);
    EXPECT_EQ(Text("labNomAsg"), "LEN");
    EXPECT_EQ(Text("labProf"), "BEA");
    // The label counts from one and shows whole hours: 14 / 12 gives day index 1, shown as 2, and
    // the remaining half-slot 2 gives 2 / 2 + 1 = 2.0.
    EXPECT_EQ(Text("labdh"), QString::fromUtf8("Día: 2, Hora: 2.0"));

    // An empty cell of an overview, and the comments page, hide the panel.
    f.PageControl->setCurrentWidget(f.TabProfes);
    ShowSessionInfoPanel(f, noCell, -1, -1);
    EXPECT_TRUE(Panel()->isHidden());
    // The panel is brought back first, so that the hiding checked next comes from the comments
    // page and is not left over from the empty cell.
    ShowSessionInfoPanel(f, noCell, two, -1);
    EXPECT_FALSE(Panel()->isHidden());
    f.PageControl->setCurrentWidget(f.TabComent);
    ShowSessionInfoPanel(f, noCell, two, -1);
    EXPECT_TRUE(Panel()->isHidden());

    // A report row: the free-text tab is disabled and nothing can be placed.
    f.PageControl->setCurrentWidget(f.TabColocadas);
    ShowSessionInfoPanel(f, noCell, two, -1);
    EXPECT_FALSE(Panel()->isHidden());
    EXPECT_FALSE(Panel()->PageControl->isTabEnabled(Panel()->PageControl->indexOf(Panel()->TabTextoLibre)));
    EXPECT_FALSE(Panel()->BPoner->isEnabled());
    EXPECT_TRUE(Panel()->BCopiar->isEnabled());
}

TEST_F(SessionPanelTest, CutAndPasteMoveTheSessionThroughTheCheck)
{
    Model& m = program->model;
    TMarcoSoluc& f = Frame();
    window.selected = GridCell{&m.Teachers, ana, 0, 0, 0};
    ShowSessionInfoPanel(f, *editor, window, one, -1);
    QTest::mouseClick(Panel()->BQuitar, Qt::LeftButton);
    // Cutting takes the session off the grid, cell -1, but keeps its number in StoredSession,
    // which is what the next paste places.
    EXPECT_EQ(m.Sessions[static_cast<size_t>(one)].cell, -1);
    EXPECT_EQ(m.StoredSession, one);

    window.selected = GridCell{&m.Teachers, ana, 0, 3, 4};
    QTest::mouseClick(Panel()->BPoner, Qt::LeftButton);
    // Day index 3, half-slot 4 is cell 40, shown as day 4, hour 4 / 2 + 1 = 3.0. The session's own
    // cell and the teacher's occupancy table must both agree on it.
    EXPECT_EQ(m.Sessions[static_cast<size_t>(one)].cell, 3 * 12 + 4);
    EXPECT_EQ(m.Teachers.Occ(static_cast<size_t>(ana), 0, 3 * 12 + 4), one);
    EXPECT_EQ(Text("labdh"), QString::fromUtf8("Día: 4, Hora: 3.0"));
    EXPECT_FALSE(Text("LSesEditada").isEmpty());
    // Nothing occupied the target, so the check places the session without asking.
    EXPECT_EQ(windowShown, 0);

    // Onto LEN's cell: the window shows the displaced ring, and "&No poner"
    // leaves everything as it was.
    QTest::mouseClick(Panel()->BQuitar, Qt::LeftButton);
    windowAnswer = kChangesDontPut;
    window.selected = GridCell{&m.Teachers, ana, 0, 1, 2};
    QTest::mouseClick(Panel()->BPoner, Qt::LeftButton);
    EXPECT_EQ(windowShown, 1);
    // The refused paste leaves MAT cut, and the same button can be clicked again below without
    // another cut.
    EXPECT_EQ(m.Sessions[static_cast<size_t>(one)].cell, -1);
    EXPECT_EQ(m.Sessions[static_cast<size_t>(two)].cell, 14);

    // Only the answer differs from the previous click. MAT now takes cell 14, and the displaced
    // LEN ends up unplaced instead of moved elsewhere.
    windowAnswer = kChangesPut;
    QTest::mouseClick(Panel()->BPoner, Qt::LeftButton);
    EXPECT_EQ(m.Sessions[static_cast<size_t>(one)].cell, 14);
    EXPECT_EQ(m.Sessions[static_cast<size_t>(two)].cell, -1);
}

// A language that translates every caption the panel records changes its
// designed texts and none of what it shows of the session.
TEST_F(SessionPanelTest, ATranslationOfItsRecordedCaptionsLeavesTheShownSessionAlone)
{
    Model& m = program->model;
    TMarcoSoluc& f = Frame();
    window.selected = GridCell{&m.Teachers, ana, 0, 0, 0};
    ShowSessionInfoPanel(f, *editor, window, one, -1);
    QTest::mouseClick(Panel()->BQuitar, Qt::LeftButton);   // the stored session's line is filled
    Panel()->ShowStats("Puestas: 1.0");
    const char* shown[] = {"labHoras", "LSesEditada", "labNomAsg", "labProf", "labGrup", "labAula", "labdh", "labses"};
    // The texts are saved after the cut and the statistics have filled the panel, so the
    // comparison is against what a user would be reading.
    std::vector<std::string> before;
    for (const char* name : shown)
        before.push_back(Text(name).toStdString());
    ASSERT_FALSE(Text("LSesEditada").isEmpty());

    IniFile language;
    // Each recorded caption gets the prefix "T ", so a session label wrongly recorded as a caption
    // would show up as changed in the loop below.
    for (const auto& [key, caption] : DesignedCaptions(*Panel()))
        language.WriteString("InfoSesion", key, "T " + caption);
    TranslateForm(*Panel(), language);
    // Proves that the translation really ran; otherwise the unchanged labels would prove nothing.
    EXPECT_EQ(Text("LReasignar"), "T Reasignar a:");
    for (size_t i = 0; i < std::size(shown); ++i)
        EXPECT_EQ(Text(shown[i]).toStdString(), before[i]) << shown[i];
}

TEST_F(SessionPanelTest, AReassignmentTypedInThePanelIsPlacedWhereTheSessionStands)
{
    Model& m = program->model;
    TMarcoSoluc& f = Frame();
    window.selected = GridCell{&m.Teachers, ana, 0, 0, 0};
    ShowSessionInfoPanel(f, *editor, window, one, -1);
    ASSERT_TRUE(Panel()->wwDBLookupComboDlgProfesLib->isEnabled());
    Panel()->wwDBLookupComboDlgProfesLib->setEditText("BEA");
    // Typing another teacher is enough to make the session the stored one; no cut is needed before
    // placing.
    EXPECT_EQ(m.StoredSession, one);
    QTest::mouseClick(Panel()->BPoner, Qt::LeftButton);
    const Session& s = m.Sessions[static_cast<size_t>(one)];
    EXPECT_EQ(s.reassignedTeacher, bea);
    EXPECT_EQ(s.cell, 0);
    // The cell stays 0 while the occupancy passes from ANA to BEA, so both tables are checked: BEA
    // holds the session and ANA's cell is free again.
    EXPECT_EQ(m.Teachers.Occ(static_cast<size_t>(bea), 0, 0), one);
    EXPECT_EQ(m.Teachers.Occ(static_cast<size_t>(ana), 0, 0), -1);
    EXPECT_EQ(Panel()->wwDBLookupComboDlgProfesLib->currentText(), "BEA");
}

// A click on the free-text tab on an empty cell, with nothing edited or
// stored, keeps that tab shown in every kind of timetable: five lines, the
// first a single blank, the timetable's resource as owner; what is typed is
// placed by "Poner", and a click on "Sesión" goes back.
TEST_F(SessionPanelTest, TheTextTabOpensOnAnEmptyCellAndPlacesATextThere)
{
    Model& m = program->model;
    struct Case {
        const ResourceTable* table;
        int32_t index;
        const char* owner;
    };
    for (const Case c : {Case{&m.Teachers, ana, "ANA"}, Case{&m.Groups, g1, "1A"}}) {
        SCOPED_TRACE(c.owner);
        // The first pass leaves a stored text behind, so both indexes and all texts are reset
        // before each kind of timetable.
        m.EditedCellText = m.StoredCellText = -1;
        for (CellText& t : m.CellTexts)
            t = CellText{};
        TMarcoSoluc& f = Frame();
        window.table = c.table;
        window.selected = GridCell{c.table, c.index, 0, 2, 2};
        ShowSessionInfoPanel(f, *editor, window, -1, -1);
        TFormInfoSesion& p = *Panel();
        ASSERT_EQ(p.PageControl->currentWidget(), p.TabSesion);
        QTabBar* bar = p.PageControl->tabBar();
        // The click goes to the middle of the tab itself, so the page change passes through the
        // tab bar as it would for a user.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(p.PageControl->indexOf(p.TabTextoLibre)).center());
        ASSERT_EQ(p.PageControl->currentWidget(), p.TabTextoLibre);
        EXPECT_EQ(p.DBLookupComboDlgTexto[0]->currentText(), " ");
        for (int i = 1; i < 5; ++i)
            EXPECT_EQ(p.DBLookupComboDlgTexto[static_cast<size_t>(i)]->currentText(), "") << i;
        const QComboBox* owner =
            c.table == &m.Teachers ? p.wwDBLookupComboDlgProfesTexto : p.wwDBLookupComboDlgGruposTexto;
        EXPECT_EQ(owner->currentText(), c.owner);

        p.DBLookupComboDlgTexto[0]->setEditText("Guardia");
        QTest::mouseClick(p.BPonerTexto, Qt::LeftButton);
        EXPECT_EQ(p.PageControl->currentWidget(), p.TabTextoLibre);
        // After placing, StoredCellText is the index of the new text. It is copied because the
        // same entry is read again once the text has been removed.
        const int t = m.StoredCellText;
        ASSERT_GE(t, 0);
        const CellText& placed = m.CellTexts[static_cast<size_t>(t)];
        // Day index 2, half-slot 2 is cell 26. The owner is recorded in the field that matches the
        // timetable's kind, teacher or group.
        EXPECT_EQ(placed.cell, 2 * 12 + 2);
        EXPECT_EQ(CellTextLine(placed, 0), "Guardia");
        EXPECT_EQ(c.table == &m.Teachers ? placed.teacher : placed.group, c.index);
        EXPECT_TRUE(p.BQuitarTexto->isEnabled());
        QTest::mouseClick(p.BQuitarTexto, Qt::LeftButton);
        // Removing the text clears its position to -1, the same mark an unplaced session carries.
        EXPECT_EQ(m.CellTexts[static_cast<size_t>(t)].cell, -1);

        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(p.PageControl->indexOf(p.TabSesion)).center());
        EXPECT_EQ(p.PageControl->currentWidget(), p.TabSesion);
    }
}

} // namespace
} // namespace zw
