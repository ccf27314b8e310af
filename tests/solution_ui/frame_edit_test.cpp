// The solution frame over a generated school: the timetable tabs, a drag
// through the manual-move check, the edit commands on the selected cell and
// on a report row, and what closing a frame forgets.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QTableView>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "generation/run.h"
#include "model/data_file.h"
#include "model/placement.h"
#include "platform/codepage.h"
#include "platform/dbf_test_util.h"
#include "shell/program.h"
#include "shell/qt_app.h"
#include "shell/ui/main_form.h"
#include "solution/editing_fixture.h"
#include "solution/frame_state.h"
#include "solution/report_tables.h"
#include "solution/session_flags.h"
#include "solution/stats.h"
#include "solution/ui/editar_sesion_form.h"
#include "solution/ui/info_sesion_form.h"
#include "solution/ui/marco_soluc.h"
#include "solution/ui/permutar_form.h"
#include "solution/ui/move_check.h"
#include "solution/ui/timetable_view.h"
#include "solution_ui/frame_edit_fixture.h"
#include "shell/window_waits.h"

namespace zw {
namespace {

using test::FrameEditTest;
using test::ModelImage;
using zw::testing::OnNextModal;

TEST_F(FrameEditTest, EveryTimetableTabShowsItsViewOfTheFrame)
{
    struct Case {
        QWidget* tab;
        int kind;
    } cases[] = {{frame->TabProfe, 1}, {frame->TabGrupo, 2}, {frame->TabAula, 3},
                 {frame->TabProfes, 4}, {frame->TabGrupos, 5}, {frame->TabAulas, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        frame->PageControl->setCurrentWidget(c.tab);
        TimetableGrid* grid = frame->CurrentTimetable();
        ASSERT_EQ(grid, frame->DrawGrids[static_cast<size_t>(c.kind - 1)]);
        EXPECT_EQ(grid->State().ViewKind, c.kind);
        EXPECT_EQ(grid->State().CurrentLayout, frame->CurrentLayout);
        EXPECT_EQ(grid->State().ResourceIndex, frame->ResourceIndex);
        if (c.kind >= 4) {
            EXPECT_EQ(static_cast<int>(grid->State().OverviewRowList.size()), OverviewRowList().count);
        }
        EXPECT_GT(grid->Geometry().Width(), 300);
    }
    // Moving the teacher list moves the teacher on show.
    frame->PageControl->setCurrentWidget(frame->TabProfe);
    frame->TablaProf.Last();
    EXPECT_EQ(Grid().State().ResourceIndex, frame->ResourceIndex);
    frame->PageControl->setCurrentWidget(frame->TabComent);
    EXPECT_EQ(frame->CurrentTimetable(), nullptr);
}

TEST_F(FrameEditTest, ADragMovesThroughTheCheckAndARefusedMoveChangesNothing)
{
    const int32_t s = PlainSessionOfShownTeacher();
    ASSERT_GE(s, 0);
    const int from = S(s).cell;
    const int day = from / (M().Periods * 2), slot = from % (M().Periods * 2);
    // A free period of the teacher on another day.
    int target = -1;
    for (int d = 0; d < M().Days && target < 0; ++d)
        for (int h = 0; h < M().Periods * 2 && target < 0; h += 2)
            if (d != day && TeacherFree(Cell(d, h)) && TeacherFree(Cell(d, h + 1)) && h + S(s).length <= M().Periods * 2)
                target = Cell(d, h);
    ASSERT_GE(target, 0);

    // "&No poner" in the window (when the move has something to tell) or no
    // window at all: either way the check decided.
    windowAnswer = kChangesDontPut;
    const ModelImage before(M());
    Drag(day, slot, target / (M().Periods * 2), target % (M().Periods * 2));
    if (windowsShown > 0) {
        EXPECT_EQ(ModelImage(M()), before);
        windowAnswer = kChangesPut;
        Drag(day, slot, target / (M().Periods * 2), target % (M().Periods * 2));
    }
    EXPECT_EQ(S(s).cell, target);
    EXPECT_TRUE(TeacherFree(from));

    // Onto another session of the teacher, fixed: impossible.
    const int32_t other = PlainSessionOfShownTeacher(s);
    ASSERT_GE(other, 0);
    S(other).flags = kFixed;
    const int otherCell = S(other).cell;
    const ModelImage fixed(M());
    windowAnswer = kChangesPut;
    const int shownBefore = windowsShown;
    Drag(target / (M().Periods * 2), target % (M().Periods * 2), otherCell / (M().Periods * 2),
         otherCell % (M().Periods * 2));
    EXPECT_EQ(windowsShown, shownBefore + 1);
    EXPECT_TRUE(SolutionToolsOf(*main).MoveCheck().LastCheck().MoveBlocked);
    EXPECT_EQ(ModelImage(M()), fixed);
}

TEST_F(FrameEditTest, EditCommandsActOnTheSelectedCell)
{
    Model& m = M();
    const int32_t s = PlainSessionOfShownTeacher();
    ASSERT_GE(s, 0);
    const int cell = S(s).cell;

    // The keys of the timetable menu act in the grid. The frame is the
    // active window before the click: an activation after it would select
    // the stored session again.
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame, zw::testing::kWindowWait));
    Grid().setFocus();
    Click(cell);
    ASSERT_EQ(M().EditedSession, s);
    QTest::keyClick(&Grid(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(S(s).flags, kFixed);
    frame->MMarcarClick();
    EXPECT_EQ(S(s).flags, kMarked);
    frame->MMarcarClick();
    EXPECT_EQ(S(s).flags, 0);

    // The whole timetable takes the state of the selected session.
    auto teacherFlags = [&](uint8_t flag) {
        int with = 0, without = 0;
        for (int32_t i = 0; i <= m.LastSession; ++i)
            if (S(i).cell >= 0 && S(i).teacher == frame->ResourceIndex)
                (S(i).flags & flag ? with : without)++;
        return std::pair{with, without};
    };
    frame->MFijarClick();
    frame->MFijartodoClick();
    EXPECT_EQ(teacherFlags(kFixed).second, 0);
    frame->MMarcarClick();
    frame->MMarcartodoClick();
    EXPECT_EQ(teacherFlags(kMarked).second, 0);
    frame->MFijarClick();
    frame->MFijarhorarioClick();
    int plainPlaced = 0;
    for (int32_t i = 0; i <= m.LastSession; ++i)
        plainPlaced += S(i).cell >= 0 && IsRealMember(S(i)) && !(S(i).flags & kFixed);
    EXPECT_EQ(plainPlaced, 0);
    frame->MFijarClick();
    frame->MFijartodoClick();
    EXPECT_EQ(S(s).flags, 0);

    // Copy, cut, and paste back onto the same cell.
    frame->MCopiarClick();
    EXPECT_EQ(m.StoredSession, s);
    EXPECT_FALSE(SolutionToolsOf(*main).SelectionLabel()->text().isEmpty());
    frame->MQuitarClick();
    EXPECT_EQ(S(s).cell, -1);
    EXPECT_EQ(m.StoredSession, s);
    Click(cell);
    frame->MPonerClick();
    EXPECT_EQ(S(s).cell, cell);

    // The generation on the selected session; never from the unplaced list's tab.
    frame->MMoverGenerarClick();
    EXPECT_EQ(generations, std::vector<std::string>{"MoverEditada"});
    frame->PageControl->setCurrentWidget(frame->TabSinColocar);
    frame->MMoverGenerarClick();
    EXPECT_EQ(generations.size(), 1u);
}

TEST_F(FrameEditTest, AReportRowShowsItsSessionAndItsCommandsTakeIt)
{
    // Showing the list fills it from the timetable and shows its first row.
    frame->PageControl->setCurrentWidget(frame->TabColocadas);
    QTableView* view = frame->ReportGridOf("colocadas");
    ASSERT_GT(view->model()->rowCount(), 3);
    EXPECT_EQ(M().EditedSession, program->dm.TablaColocadas.FieldByName("POSICION").AsInteger());
    view->setCurrentIndex(view->model()->index(2, 0));
    const int32_t row = frame->ReportRowSession();
    ASSERT_GE(row, 0);
    EXPECT_EQ(program->dm.TablaColocadas.FieldByName("POSICION").AsInteger(), row);
    EXPECT_EQ(M().EditedSession, row);
    // So does the focus entering the list.
    M().EditedSession = -1;
    QFocusEvent focusIn(QEvent::FocusIn);
    QCoreApplication::sendEvent(view, &focusIn);
    EXPECT_EQ(M().EditedSession, row);

    frame->MCopiar1Click();
    EXPECT_EQ(M().StoredSession, row);
    frame->MMoverGenerarClick();
    EXPECT_EQ(generations, std::vector<std::string>{"MoverEditada"});
    // "Poner (Generar)" only on the unplaced list.
    frame->MPonerGenerarClick();
    EXPECT_EQ(generations.size(), 1u);
    const int32_t s = PlainSessionOfShownTeacher();
    ASSERT_GE(s, 0);
    UnplaceRing(M(), s);
    frame->PageControl->setCurrentWidget(frame->TabSinColocar);
    ASSERT_EQ(frame->ReportRowSession(), s);
    frame->MPonerGenerarClick();
    EXPECT_EQ(generations.back(), "PonerEditada");
    EXPECT_EQ(M().StoredSession, s);
}

TEST_F(FrameEditTest, ClosingAFrameForgetsTheSelection)
{
    const int32_t s = PlainSessionOfShownTeacher();
    ASSERT_GE(s, 0);
    Click(S(s).cell);
    frame->MCopiarClick();
    SolutionEditor& editor = frame->Editor();
    ASSERT_FALSE(editor.CurrentSessionNames.subject.empty());
    frame->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(editor.CurrentSessionNames.subject.empty());
    EXPECT_TRUE(SolutionToolsOf(*main).SelectionLabel()->text().isEmpty());
    EXPECT_TRUE(main->ListaMarcoSoluc[1].isNull());
    EXPECT_EQ(&SolutionToolsOf(*main).Editor(), &editor);   // the editor outlives its frames
}

TEST_F(FrameEditTest, ActivationRebuildsStaleSessionsKeepingTheTimetable)
{
    auto placed = [&] {
        int n = 0;
        for (int32_t i = 0; i <= M().LastSession; ++i)
            n += S(i).cell >= 0;
        return n;
    };
    const int before = placed();
    ASSERT_GT(before, 0);
    program->settings.AutoReorganize = 0;
    M().SessionsUpToDate = 0;
    main->FrameActivated(frame);
    EXPECT_EQ(M().SessionsUpToDate, 0);
    program->settings.AutoReorganize = 1;
    main->FrameActivated(frame);
    EXPECT_EQ(M().SessionsUpToDate, 1);
    EXPECT_EQ(placed(), before);
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// "Quitar" of the toolbar and of the timetable menu takes the session out of
// the drawing and the figures at once, as the panel's button does.
TEST_F(FrameEditTest, CutFromTheToolbarRepaintsTheTimetableAndTheFiguresAtOnce)
{
    const int32_t s = PlainSessionOfShownTeacher();
    ASSERT_GE(s, 0);
    Grid().setFocus();
    Click(S(s).cell);
    ASSERT_EQ(M().EditedSession, s);
    TFormInfoSesion* panel = SessionInfoPanel(*main);
    ASSERT_NE(panel, nullptr);
    auto* figures = panel->findChild<QLabel*>("labHoras");
    ASSERT_NE(figures, nullptr);
    auto figuresNow = [&] {
        const auto text = StatsPanelText(M(), static_cast<StatsView>(frame->ViewKind - 1), frame->ResourceIndex);
        return text ? QString::fromStdString(Cp1252ToUtf8(*text)) : QString();
    };
    frame->RefreshStatsPanel();
    const QString before = figures->text();
    ASSERT_EQ(before, figuresNow());

    PaintCounter counter;
    Grid().viewport()->installEventFilter(&counter);
    QApplication::processEvents();
    counter.paints = 0;
    ASSERT_TRUE(main->Commands().Run("SpeedButtonQuitarClick"));
    EXPECT_EQ(S(s).cell, -1);
    EXPECT_NE(figures->text(), before);
    EXPECT_EQ(figures->text(), figuresNow());
    QApplication::processEvents();
    EXPECT_GT(counter.paints, 0) << "the cell still shows the session";
    Grid().viewport()->removeEventFilter(&counter);
}

// The frame's editor, permutation and swap entries open their windows on
// the selected cell, and a click in a timetable shows the docked panel.
TEST_F(FrameEditTest, EditPermuteSwapAndPanelEntriesOpenTheirWindows)
{
    const int32_t s = PlainSessionOfShownTeacher();
    ASSERT_GE(s, 0);
    Click(S(s).cell);
    TFormInfoSesion* panel = SessionInfoPanel(*main);
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->isHidden());   // docked in the main window, which is not on show here
    EXPECT_EQ(panel->parentWidget(), main->PanelInfo);
    EXPECT_EQ(M().EditedSession, s);

    struct Case {
        const char* command;
        const char* window;
    };
    for (const Case& c : {Case{"SpeedButtonEditarClick", "TFormEditarSesion1"},
                          Case{"SpeedButtonPermutarClick", "TFormPermutar"},
                          Case{"SpeedButtonIntercambiarClick", "TFormIntercambiar"}}) {
        SCOPED_TRACE(c.command);
        ASSERT_TRUE(main->Commands().IsEnabled(c.command));
        std::string opened;
        OnNextModal([&](QWidget* w) {
            opened = w->metaObject()->className();
            w->close();
        });
        EXPECT_TRUE(main->Commands().Run(c.command));
        EXPECT_EQ(opened, std::string("zw::") + c.window);
    }
    // Nothing moved on the way.
    EXPECT_GE(S(s).cell, 0);
    EXPECT_TRUE(Grid().isEnabled());
}

// The marks of the permutation list are painted as the list stands after
// each command that changes it, in every open frame: marked, unmarked,
// marked again, kept by "No poner", gone with "Poner" and "Limpiar", and
// kept through a swap of days.
TEST_F(FrameEditTest, PermutationMarksFollowEveryCommandInEveryFrame)
{
    // Two sessions of one line of the teacher on show, on different days,
    // each of which can take the other's period; and one of another group
    // whose period a's group is busy in, so that permuting a with it
    // displaces a session and asks.
    const int halves = M().Periods * 2;
    auto groupBusy = [&](int32_t group, int cell) {
        for (int l = 0; l < M().Groups.Layers(); ++l)
            if (SessionInCell(M(), M().Groups, group, l, cell / halves, cell % halves) >= 0)
                return true;
        return false;
    };
    int32_t a = -1, b = -1, c = -1;
    for (int32_t x = 0; x <= M().LastSession && c < 0; ++x) {
        b = c = -1;
        for (int32_t y = 0; y <= M().LastSession && IsPlainSessionOfShownTeacher(x); ++y) {
            if (y == x || !IsPlainSessionOfShownTeacher(y) || S(x).cell / halves == S(y).cell / halves)
                continue;
            if (b < 0 && S(x).assignment == S(y).assignment)
                b = y;
            if (c < 0 && S(x).group != S(y).group && groupBusy(S(x).group, S(y).cell))
                c = y;
        }
        if (b >= 0 && c >= 0)
            a = x;
        else
            c = -1;
    }
    ASSERT_GE(a, 0);
    const int cellA = S(a).cell, cellB = S(b).cell, cellC = S(c).cell;
    auto* other = qobject_cast<TMarcoSoluc*>(main->ListaMarcoSoluc[0].data());
    ASSERT_NE(other, nullptr);
    other->PageControl->setCurrentWidget(other->TabProfe);
    other->ShowResource(1, frame->ResourceIndex);
    ASSERT_NE(other->CurrentTimetable(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame, zw::testing::kWindowWait));
    Grid().setFocus();
    int answer = kChangesPut, asked = 0;
    SolutionToolsOf(*main).ManyMoves().SetShow([&](Model&, CombinationTable&, ChangesState&) {
        ++asked;
        return answer;
    });

    auto permute = [&](int cell, const char* button) {
        Click(cell);
        OnNextModal([button](QWidget* w) { w->findChild<QPushButton*>(button)->click(); });
        frame->MPermutarClick();
    };
    auto marksAre = [&](std::vector<int32_t> sessions) {
        std::array<int32_t, 10> expected;
        expected.fill(-1);
        for (size_t e = 0; e < sessions.size(); ++e)
            expected[e + 1] = sessions[e];
        for (TMarcoSoluc* f : {frame, other}) {
            SCOPED_TRACE(f == frame ? "the frame used" : "the other frame");
            EXPECT_EQ(f->CurrentTimetable()->State().PermutationList, expected);
        }
    };
    permute(cellA, "BMarcar");
    marksAre({a});
    permute(cellC, "BMarcar");
    marksAre({a, c});
    permute(cellA, "BMarcar");   // unmarked
    marksAre({c});
    permute(cellA, "BMarcar");
    marksAre({c, a});
    answer = kChangesDontPut;
    permute(cellA, "BPermutar");
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(S(a).cell, cellA);
    EXPECT_EQ(S(c).cell, cellC);
    marksAre({c, a});
    permute(cellA, "BLimpiar");
    marksAre({});
    permute(cellA, "BMarcar");
    permute(cellB, "BMarcar");
    marksAre({a, b});
    answer = kChangesPut;
    permute(cellA, "BPermutar");
    ASSERT_EQ(S(a).cell, cellB);
    EXPECT_EQ(S(b).cell, cellA);
    marksAre({});

    // A swap of two days moves the marked session; its mark goes with it.
    permute(cellB, "BMarcar");
    const int day = cellB / halves, otherDay = day == 0 ? 1 : 0;
    Click(cellB);
    OnNextModal([&](QWidget* w) {
        auto* form = qobject_cast<TFormIntercambiar*>(w);
        ASSERT_NE(form, nullptr);
        form->EdDia1->setValue(day + 1);
        form->EdDia2->setValue(otherDay + 1);
        form->BOKdh->click();
    });
    frame->MIntercambiarClick();
    marksAre({a});
}

// What a view paints: at each paint of its viewport, the marks its state
// holds then are the ones drawn.
class MarksPainted : public QObject {
public:
    explicit MarksPainted(TimetableGrid& grid) : grid_(grid) { grid_.viewport()->installEventFilter(this); }
    ~MarksPainted() override { grid_.viewport()->removeEventFilter(this); }
    MarksPainted(const MarksPainted&) = delete;
    MarksPainted& operator=(const MarksPainted&) = delete;
    int paints = 0;
    std::array<int32_t, 10> last{};
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) {
            ++paints;
            last = grid_.State().PermutationList;
        }
        return false;
    }

private:
    TimetableGrid& grid_;
};

// Two marks, then "Nuevo marco de Soluciones": the list is emptied and no
// frame paints a mark any more, the docked one included; a mark painted
// shows in the pixels.
TEST_F(FrameEditTest, ANewFrameEmptiesThePaintedMarksInEveryFrame)
{
    auto* other = qobject_cast<TMarcoSoluc*>(main->ListaMarcoSoluc[0].data());
    ASSERT_NE(other, nullptr);
    ASSERT_NE(other, frame);
    other->PageControl->setCurrentWidget(other->TabProfe);
    other->ShowResource(1, frame->ResourceIndex);
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get(), zw::testing::kWindowWait));
    ASSERT_TRUE(zw::testing::ShowActive(*frame));
    const int32_t a = PlainSessionOfShownTeacher();
    const int32_t b = PlainSessionOfShownTeacher(a);
    ASSERT_GE(b, 0);
    const int cellA = S(a).cell, cellB = S(b).cell;
    MultiMoves& moves = SolutionToolsOf(*main).Moves();
    for (const int cell : {cellA, cellB}) {
        Click(cell);
        OnNextModal([](QWidget* w) { w->findChild<QPushButton*>("BMarcar")->click(); });
        frame->MPermutarClick();
    }
    ASSERT_EQ(moves.ListedCount(), 2);

    std::array<int32_t, 10> none;
    none.fill(-1);
    std::array<int32_t, 10> two = none;
    two[1] = a;
    two[2] = b;
    std::vector<std::unique_ptr<MarksPainted>> painted;
    for (TMarcoSoluc* f : {frame, other}) {
        TimetableGrid& grid = *f->CurrentTimetable();
        painted.push_back(std::make_unique<MarksPainted>(grid));
        grid.viewport()->update();
        QTRY_VERIFY_WITH_TIMEOUT(painted.back()->paints > 0, zw::testing::kWindowWait);
        EXPECT_EQ(painted.back()->last, two);
        // The marks are in the pixels: without them the view looks otherwise.
        const QImage marked = grid.viewport()->grab().toImage();
        grid.State().PermutationList = none;
        EXPECT_NE(grid.viewport()->grab().toImage(), marked);
        grid.State().PermutationList = two;
    }

    for (auto& p : painted)
        p->paints = 0;
    ASSERT_TRUE(main->Commands().Run("MMarcoSolucionesClick"));
    EXPECT_EQ(moves.ListedCount(), 0);
    for (size_t i = 0; i < painted.size(); ++i) {
        SCOPED_TRACE(i == 0 ? "the frame used" : "the docked frame");
        QTRY_VERIFY_WITH_TIMEOUT(painted[i]->paints > 0, zw::testing::kWindowWait);
        EXPECT_EQ(painted[i]->last, none);
    }
    // "Permutar" agrees: nothing listed, nothing to permute.
    QString listedInDialog;
    Click(cellA);
    OnNextModal([&](QWidget* w) {
        listedInDialog = w->findChild<QLabel*>("LMarcadas")->text();
        w->findChild<QPushButton*>("BCerrar")->click();
    });
    frame->MPermutarClick();
    EXPECT_EQ(listedInDialog, "0 / 9");
    EXPECT_EQ(moves.ListedCount(), 0);
}

// F6 goes from a floating frame to the next frame on show, in the main
// window, and Shift+F6 comes back, as from the main window.
TEST_F(FrameEditTest, F6AndShiftF6GoFromAFloatingFrameAndBack)
{
    ASSERT_TRUE(frame->isWindow());
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get(), zw::testing::kWindowWait));
    ASSERT_TRUE(zw::testing::ShowActive(*frame));
    Grid().setFocus();
    auto focusIn = [](QWidget* w) {
        QWidget* focus = QApplication::focusWidget();
        return focus && (focus == w || w->isAncestorOf(focus));
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return focusIn(frame); }, zw::testing::kWindowWait));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() && !focusIn(frame); },
                                zw::testing::kWindowWait))
        << "F6 left the focus in the floating frame";
    EXPECT_EQ(QApplication::focusWidget()->window(), main.get());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6, Qt::ShiftModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return focusIn(frame); }, zw::testing::kWindowWait))
        << "Shift+F6 did not come back to the floating frame";
    EXPECT_EQ(main->ActiveFrame(), frame);
}

} // namespace
} // namespace zw
