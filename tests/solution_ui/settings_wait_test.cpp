// A change of the settings alone that waits for another program's save of
// the school, given on the desktop as a user gives it: its wait shows on the
// main window's status line for as long as it lasts, as a save's does.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "generation/run.h"
#include "model/host.h"
#include "platform/lock_elsewhere.h"
#include "printing/ui/form_conf_celda.h"
#include "shell/message_boxes.h"
#include "shell/qt_app.h"
#include "shell/server_input.h"
#include "shell/ui/language_forms.h"
#include "shell/window_waits.h"
#include "solution/ui/timetable_view.h"
#include "solution_ui/main_window_fixture.h"

namespace zw {
namespace {

// The roads to a write of the settings alone: a cell layout chosen with the
// "Celda" button of a solution frame, and the language editor left with
// "Salir" (it covers the whole screen while it shows).
enum class SettingsRoad { CellLayout, LanguageEditor };
void PrintTo(SettingsRoad road, std::ostream* out)
{
    *out << (road == SettingsRoad::CellLayout ? "CellLayout" : "LanguageEditor");
}

// Whether another window of the program covers `w` on the screen.
bool Covered(const QWidget& w)
{
    const QRect at(w.mapToGlobal(QPoint(0, 0)), w.size());
    for (const QWidget* top : QApplication::topLevelWidgets()) {
        if (top != w.window() && top->isVisible() && top->windowType() != Qt::ToolTip
            && zw::testing::FrameOf(*top).intersects(at))
            return true;
    }
    return false;
}

// The school open in the main window on the desktop, a timetable made, the
// data frame and a solution frame docked, the user working in the solution
// frame. Clicks go through the X server.
struct SettingsWaitTest : test::MainWindowTest, ::testing::WithParamInterface<SettingsRoad> {
    void SetUp() override
    {
        StartWithExampleSchool();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(GenerateUnattended(program->model, 11), 1);
        // Long enough that a wait for the window system's moves never ends
        // for want of time; the test ends it once they came.
        program->dataFile.SetLockWait(std::chrono::milliseconds(zw::testing::kWindowWait));
        zw::testing::FitOnScreen(*main, {1280, 800});
        ASSERT_TRUE(zw::testing::ShowActive(*main));
        main->ShowDataFrame(0);
        main->OpenSolutionFrame();
        frame = qobject_cast<TMarcoSoluc*>(main->MarcoSoluc.data());
        ASSERT_NE(frame, nullptr);
        frame->PageControl->setCurrentWidget(frame->TabProfe);
        input = std::make_unique<zw::testing::ServerInput>();
        ASSERT_TRUE(input->Ready("the clicks of a change of the settings"));
        // The frames laid out in the window, then a click on the headings'
        // corner of the teachers' timetable.
        QWidget* grid = frame->DrawGrids[0]->viewport();
        ASSERT_TRUE(QTest::qWaitFor([&] { return grid->isVisible(); }, zw::testing::kWindowWait));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        input->Click(*grid, QPoint(3, 3));
        cell = main->findChild<QAbstractButton*>(QStringLiteral("SpeedButtonConfCelda"));
        ASSERT_NE(cell, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return cell->isVisible() && frame->isAncestorOf(QApplication::focusWidget()); },
                                    zw::testing::kWindowWait));
    }

    // Gives the change on `road`, with the dialog it opens confirmed.
    void Give(SettingsRoad road)
    {
        if (road == SettingsRoad::CellLayout) {
            zw::testing::OnNextModalOf<TFormConfCelda>([this](TFormConfCelda* d) {
                ASSERT_TRUE(QTest::qWaitForWindowActive(d, zw::testing::kWindowWait));
                input->Click(*d->BOK);
            });
            input->Click(*cell);
            return;
        }
        zw::testing::OnNextModalOf<TFormCambioIdioma2>([this](TFormCambioIdioma2* d) {
            // Once the window manager has made it as large as the screen.
            const QRect area = d->screen()->availableGeometry();
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return d->isActiveWindow() && zw::testing::FrameOf(*d).size() == area.size(); },
                zw::testing::kWindowWait));
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            input->Click(*d->BSalir);
        });
        ASSERT_TRUE(main->Commands().Run("MCambioIdiomaClick"));
    }

    TMarcoSoluc* frame = nullptr;
    QAbstractButton* cell = nullptr;
    std::unique_ptr<zw::testing::ServerInput> input;
};

// The dialog closes and the window system gives the main window its focus
// back while the write waits: the wait's line stays on the status line, not
// covered by any window, with nothing else put there, until the other
// program lets go; the move of the focus is followed after the wait (the
// data checked as the solution frame is entered, " - Trabajando . . ."),
// and the settings are written, with nothing to tell.
TEST_P(SettingsWaitTest, TheWaitShowsOnTheStatusLineForAsLongAsItLasts)
{
    const SettingsRoad road = GetParam();
    zw::testing::MessageBoxes boxes;
    zw::testing::LockHeldElsewhere saving(dir.File("ejemplo.dat"));
    ASSERT_TRUE(saving.Held());
    const QString line = QStringLiteral("Esperando a que otro programa termine de guardar el horario ejemplo . . .");

    std::vector<QString> shownInWait, shownAfter;
    const auto status = QObject::connect(main->StatusLine, &QStatusBar::messageChanged, [&](const QString& text) {
        (InLockWait() ? shownInWait : shownAfter).push_back(text);
    });
    int movesInWait = 0;
    const auto focus = QObject::connect(qApp, &QApplication::focusChanged, [&] {
        if (InLockWait())
            ++movesInWait;
    });
    // Inside the wait, once the window system has given the main window
    // back (or at once, where a window covers the status line): what the
    // status line shows; then the other program lets go. On a busy machine
    // the window system can give it back before the write begins to wait:
    // then a small window of the test's own, away from the status line,
    // takes the focus and closes within the wait, and the window system
    // gives it back there.
    bool released = false, covered = true, firstLook = true;
    QWidget other;
    QString shown;
    QTimer look;
    look.setInterval(10);
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (released || !InLockWait())
            return;
        covered = Covered(*main->StatusLine);
        if (std::exchange(firstLook, false) && !covered && main->isActiveWindow() && movesInWait == 0
            && main->isAncestorOf(QApplication::focusWidget())) {
            const QRect area = main->screen()->availableGeometry();
            other.setGeometry(area.left() + 40, area.top() + 40, 60, 60);
            other.show();
            other.activateWindow();
            return;
        }
        if (other.isVisible()) {
            if (other.isActiveWindow())
                other.hide();
            return;
        }
        if (!covered && (!main->isActiveWindow() || movesInWait == 0))
            return;
        released = true;
        shown = main->StatusLine->currentMessage();
        EXPECT_TRUE(saving.Release());
    });
    look.start();

    Give(road);
    ASSERT_TRUE(QTest::qWaitFor([&] { return released && !InLockWait(); }, 2 * zw::testing::kWindowWait))
        << "the wait never saw the main window given back";
    ASSERT_FALSE(covered) << "another window covers the status line during the wait";
    EXPECT_EQ(shown.toStdString(), line.toStdString());
    EXPECT_TRUE(shownInWait.empty()) << "the status line changed during the wait, to \""
                                     << shownInWait.front().toStdString() << "\"";
    // Then the move of the focus is followed.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return std::find(shownAfter.begin(), shownAfter.end(), QStringLiteral(" - Trabajando . . .")) != shownAfter.end();
        },
        zw::testing::kWindowWait));
    EXPECT_TRUE(QTest::qWaitFor([&] { return main->StatusLine->currentMessage().isEmpty(); }, zw::testing::kWindowWait));
    EXPECT_TRUE(boxes.texts.empty()) << ::testing::PrintToString(boxes.texts);
    QObject::disconnect(status);
    QObject::disconnect(focus);
}

INSTANTIATE_TEST_SUITE_P(BothRoads, SettingsWaitTest,
                         ::testing::Values(SettingsRoad::CellLayout, SettingsRoad::LanguageEditor),
                         [](const ::testing::TestParamInfo<SettingsRoad>& info) {
                             return std::string(info.param == SettingsRoad::CellLayout ? "CellLayout"
                                                                                        : "LanguageEditor");
                         });

} // namespace
} // namespace zw
