// Choosing the timetable a solution frame shows: the navigators and searches
// of the single views' top panels, a click or a key in an overview, the
// session search; the frames painted again after a run in the generation
// window; the permutation list forgotten with the sessions.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <string>
#include <tuple>
#include <vector>

#include "model/data_file.h"
#include "model/text.h"
#include "platform/codepage.h"
#include "shell/file_commands.h"
#include "solution/frame_state.h"
#include "solution/ui/info_sesion_form.h"
#include "solution/ui/resource_navigator.h"
#include "solution_ui/frame_edit_fixture.h"
#include "shell/window_waits.h"

namespace zw {
namespace {

using test::FrameEditTest;
using zw::testing::OnNextModal;

std::string Abbrev(const ResourceTable& t, int32_t i) { return std::string(TextOf(t[static_cast<size_t>(i)].ABREV)); }

struct ChooseTest : FrameEditTest {
    const ResourceTable& Resources(int kind)
    {
        return kind == 1 ? M().Teachers : kind == 2 ? M().Groups : M().Rooms;
    }
    // The single view shows resource r: the frame, its grid and its top
    // panel agree.
    void ExpectShown(int kind, int32_t r)
    {
        EXPECT_EQ(frame->ResourceIndex, r);
        EXPECT_EQ(frame->DrawGrids[static_cast<size_t>(kind - 1)]->State().ResourceIndex, r);
        QLabel* abbrev = kind == 1 ? frame->LabelProf : kind == 2 ? frame->LabelGrup : frame->LabelAula;
        EXPECT_EQ(abbrev->text().toStdString(), Cp1252ToUtf8(Abbrev(Resources(kind), r)));
    }
    // The grid point of the first data box of overview row `row`.
    QPoint OverviewPoint(TimetableGrid& grid, int row)
    {
        const GridGeometry& g = grid.Geometry();
        return grid.ViewportPointOf(g.ColumnLeft(1) + 4, g.RowTop(row) + 4);
    }
};

TEST_F(ChooseTest, NavigatorsAndSearchesChooseTheShownResource)
{
    struct Case {
        QWidget* tab;
        int kind;
        ResourceNavigator* navigator;
    } cases[] = {{frame->TabProfe, 1, frame->wwDBNavigatorProf},
                 {frame->TabGrupo, 2, frame->wwDBNavigatorGrup},
                 {frame->TabAula, 3, frame->wwDBNavigatorAula}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        frame->PageControl->setCurrentWidget(c.tab);
        ASSERT_NE(c.navigator, nullptr);
        EXPECT_TRUE(c.navigator->isVisibleTo(frame));
        auto press = [&](NavigatorStep step) { QTest::mouseClick(c.navigator->Button(step), Qt::LeftButton); };

        press(NavigatorStep::First);
        const int32_t first = frame->ResourceIndex;
        ExpectShown(c.kind, first);
        press(NavigatorStep::Next);
        const int32_t second = frame->ResourceIndex;
        EXPECT_NE(second, first);
        ExpectShown(c.kind, second);
        press(NavigatorStep::Prior);
        ExpectShown(c.kind, first);
        press(NavigatorStep::Last);
        EXPECT_NE(Abbrev(Resources(c.kind), frame->ResourceIndex), "*");
        const int32_t last = frame->ResourceIndex;
        EXPECT_NE(last, first);
        // Stepping back from the last never stops on the "*" row.
        press(NavigatorStep::Prior);
        EXPECT_NE(frame->ResourceIndex, last);
        EXPECT_NE(Abbrev(Resources(c.kind), frame->ResourceIndex), "*");

        // The search finds a resource by the start of its abbreviation.
        const int32_t wanted = Resources(c.kind).Count / 2;
        const std::string abbrev = Abbrev(Resources(c.kind), wanted);
        std::string title;
        OnNextModal([&](QWidget* w) {
            auto* d = qobject_cast<ResourceSearchDialog*>(w);
            if (!d) {
                w->close();
                return;
            }
            title = d->windowTitle().toStdString();
            QTest::keyClicks(d->EdBuscar, QString::fromStdString(Cp1252ToUtf8(abbrev)));
            d->BOK->click();
        });
        press(NavigatorStep::Search);
        EXPECT_EQ(title, c.kind == 1 ? "Buscar profesor" : c.kind == 2 ? "Buscar grupo" : "Buscar aula");
        ExpectShown(c.kind, ResourceIndexOfAbbrev(Resources(c.kind), abbrev));
    }
}

TEST_F(ChooseTest, AClickOrAKeyInAnOverviewShowsThatResourceInTheSingleView)
{
    struct Case {
        QWidget* overview;
        QWidget* single;
        int kind;
    } cases[] = {{frame->TabProfes, frame->TabProfe, 1}, {frame->TabGrupos, frame->TabGrupo, 2},
                 {frame->TabAulas, frame->TabAula, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        frame->PageControl->setCurrentWidget(c.overview);
        TimetableGrid& grid = *frame->CurrentTimetable();
        const auto& rows = OverviewRowList();
        ASSERT_GT(rows.count, 4);
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, OverviewPoint(grid, 3));
        EXPECT_EQ(frame->ResourceIndex, rows.rows[2]);
        frame->PageControl->setCurrentWidget(c.single);
        ExpectShown(c.kind, rows.rows[2]);

        // A key moves to the next row.
        frame->PageControl->setCurrentWidget(c.overview);
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, OverviewPoint(grid, 3));
        QTest::keyClick(&grid, Qt::Key_Down);
        EXPECT_EQ(frame->ResourceIndex, rows.rows[3]);
        frame->PageControl->setCurrentWidget(c.single);
        ExpectShown(c.kind, rows.rows[3]);
    }
}

TEST_F(ChooseTest, TheSessionSearchShowsTheFoundSessionsTimetable)
{
    // A placed session of a teacher other than the one on show.
    const int32_t shownTeacher = frame->ResourceIndex;
    int32_t wanted = -1;
    for (int32_t s = 0; s <= M().LastSession && wanted < 0; ++s) {
        const Session& x = S(s);
        if (x.cell >= 0 && IsRealMember(x) && x.next == s && IsRealIndex(x.teacher) && x.teacher != shownTeacher &&
            IsRealIndex(x.group))
            wanted = s;
    }
    ASSERT_GE(wanted, 0);
    const int32_t own = PlainSessionOfShownTeacher();
    ASSERT_GE(own, 0);
    Click(S(own).cell);
    TFormInfoSesion* panel = SessionInfoPanel(*main);
    ASSERT_NE(panel, nullptr);

    const Session& x = S(wanted);
    const std::string subject(TextOf(M().SubjectNames[static_cast<size_t>(x.subjectName)].ABREV));
    OnNextModal([&](QWidget* w) {
        auto set = [w](const char* name, const std::string& text) {
            if (auto* box = w->findChild<QComboBox*>(name))
                box->setEditText(QString::fromStdString(Cp1252ToUtf8(text)));
        };
        set("wwDBLookupComboDlgNomAsg", subject);
        set("wwDBLookupComboDlgProfes", Abbrev(M().Teachers, x.teacher));
        set("wwDBLookupComboDlgGrupos", Abbrev(M().Groups, x.group));
        if (auto* ok = w->findChild<QPushButton*>("BOK"))
            ok->click();
    });
    panel->BBuscaSesionClick();
    // The panel ends on a member of the ring of a session that matched;
    // the view shows its teacher.
    const int32_t found = M().EditedSession;
    ASSERT_GE(found, 0);
    EXPECT_EQ(S(found).subjectName, x.subjectName);
    ASSERT_NE(EffectiveTeacher(M(), S(found)), shownTeacher);
    ExpectShown(1, EffectiveTeacher(M(), S(found)));

    // In the groups' overview the group's row is the one shown.
    frame->PageControl->setCurrentWidget(frame->TabGrupos);
    frame->ShowSessionTimetable(found);
    EXPECT_EQ(frame->ResourceIndex, S(found).group);
    EXPECT_EQ(frame->CurrentTimetable()->State().ResourceIndex, S(found).group);
}

TEST_F(ChooseTest, ThePermutationListIsForgottenWithANewFrameAndTheSessionsAndFollowsARegeneration)
{
    MultiMoves& moves = SolutionToolsOf(*main).Moves();
    auto mark = [&] {
        int n = 0;
        for (int32_t s = 0; s <= M().LastSession && n < 2; ++s) {
            if (S(s).cell >= 0 && IsRealMember(S(s)) && S(s).next == s)
                n += moves.MarkForPermutation(s, S(s).cell) ? 1 : 0;
        }
        ASSERT_EQ(moves.ListedCount(), 2);
    };
    mark();
    main->OpenSolutionFrame();
    EXPECT_EQ(moves.ListedCount(), 0);

    // A regeneration numbers the sessions again: the marks stay on the
    // same sessions of the same lines, at the same cells.
    mark();
    auto listed = [&] {
        std::vector<std::tuple<int32_t, int32_t, int32_t>> out;
        for (int e = 1; e <= moves.ListedCount(); ++e) {
            const PermutationEntry& p = moves.PermutationList[static_cast<size_t>(e)];
            out.emplace_back(S(p.session).assignment, S(p.session).cell, p.cell);
        }
        return out;
    };
    const auto before = listed();
    main->Commands().Run("MReorganizarSistemaClick");
    EXPECT_EQ(listed(), before);
    moves.ClearPermutation();

    mark();
    ASSERT_EQ(Leer(M(), std::string(ZW_SOURCE_DIR) + "/data/example/ejemplo.dat"), 1);
    EXPECT_EQ(moves.ListedCount(), 0);

    ASSERT_EQ(GenerateUnattended(M(), 11), 1);
    mark();
    NewDataSet(M(), program->settings);
    EXPECT_EQ(moves.ListedCount(), 0);
}

TEST_F(ChooseTest, ExtraFramesOpenCascadedBelowTheMainWindowsBars)
{
    main->move(40, 30);
    main->resize(QSize(1400, 900).boundedTo(zw::testing::ScreenRoom() - QSize(40, 30)));
    ASSERT_TRUE(zw::testing::ShowActive(*main));
    main->OpenSolutionFrame();
    SolutionFrame* second = main->MarcoSoluc;
    main->OpenSolutionFrame();
    SolutionFrame* third = main->MarcoSoluc;
    ASSERT_EQ(second->Tag, 2);
    ASSERT_EQ(third->Tag, 3);
    const QPoint work = main->centralWidget()->mapToGlobal(QPoint(0, 0));
    const QRect bars = QRect(main->mapToGlobal(QPoint(0, 0)), QSize(main->width(), work.y() - main->y()));
    for (SolutionFrame* f : {second, third}) {
        EXPECT_GE(f->y(), work.y());
        EXPECT_GE(f->x(), work.x());
        EXPECT_FALSE(bars.intersects(f->geometry()));
        EXPECT_LE(f->geometry().right(), work.x() + main->centralWidget()->width());
    }
    EXPECT_EQ(third->pos() - second->pos(), QPoint(28, 28));
}

// The school is generated in the generation window, with the frames open.
struct RunInWindowTest : ChooseTest {
    RunInWindowTest() { generate = false; }
};

// Counts the paints of a widget.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        paints += e->type() == QEvent::Paint;
        return false;
    }
};

TEST_F(RunInWindowTest, AfterARunInTheWindowTheDockedGridIsPaintedAgain)
{
    auto* docked = qobject_cast<TMarcoSoluc*>(main->ListaMarcoSoluc[0].data());
    ASSERT_NE(docked, nullptr);
    zw::testing::FitOnScreen(*main, {1400, 900});
    ASSERT_TRUE(zw::testing::ShowActive(*main));
    main->FrameActivated(docked);
    docked->PageControl->setCurrentWidget(docked->TabProfe);
    TimetableGrid* grid = docked->CurrentTimetable();
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(grid->isVisible());
    PaintCounter counter;
    grid->viewport()->installEventFilter(&counter);
    QTest::qWait(50);
    counter.paints = 0;

    // The window runs the generation, letting the messages through all the
    // while (whatever the frames paint then is painted before the run
    // ends), and closes with "Salir".
    int windows = 0;
    Windows().generationWindow = [&](TMainForm&, Model& m, GenerationRun&, bool) {
        ++windows;
        GenerateUnattended(m, 11);
        QTest::qWait(50);
        counter.paints = 0;
    };
    OpenGeneration(M(), program->run, kModePlaceAll);
    unsetenv("ZWDBG");
    ASSERT_EQ(windows, 1);
    int placed = 0;
    for (int32_t s = 0; s <= M().LastSession; ++s)
        placed += S(s).cell >= 0;
    ASSERT_GT(placed, 0);
    QTest::qWait(50);
    EXPECT_GT(counter.paints, 0);
    grid->viewport()->removeEventFilter(&counter);
}

} // namespace
} // namespace zw
