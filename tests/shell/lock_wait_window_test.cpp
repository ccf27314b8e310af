// A wait for another program's lock in the main window: the window keeps
// painting while it lasts, and nothing that runs from the event loop
// meanwhile (the idle handler's backup, a queued action, a close asked of
// the window) starts inside it.

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QColor>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "message_boxes.h"
#include "model/data_file.h"
#include "model/data_file_builder.h"
#include "model/host.h"
#include "platform/dbf_test_util.h"
#include "platform/files.h"
#include "platform/lock_elsewhere.h"
#include "qt_app.h"
#include "shell/program.h"
#include "shell/ui/main_form.h"
#include "shell/ui/qt_host.h"
#include "window_fixture.h"
#include "window_waits.h"

namespace zw {
namespace {

namespace fs = std::filesystem;

// A plain area of one colour that counts its paints, and those made while a
// wait for a lock lasts.
class Probe : public QWidget {
public:
    Probe(QWidget* parent, QColor colour) : QWidget(parent), colour_(colour) {}
    int paints = 0, paintsInWait = 0;
    std::function<void()> onPaintInWait;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), colour_);
        ++paints;
        if (InLockWait()) {
            ++paintsInWait;
            if (onPaintInWait)
                onPaintInWait();
        }
    }

private:
    QColor colour_;
};

// Runs `react` when `watched` gets an event of `type` (before it is handled).
class OnEvent : public QObject {
public:
    OnEvent(QObject* watched, QEvent::Type type, std::function<void()> react)
        : watched_(watched), type_(type), react_(std::move(react))
    {
        watched_->installEventFilter(this);
    }
    ~OnEvent() override
    {
        if (watched_)
            watched_->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == type_ && react_)
            react_();
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QObject> watched_;
    QEvent::Type type_;
    std::function<void()> react_;
};

// Runs `act` from the event loop, at its next turn.
void Later(QObject* context, std::function<void()> act)
{
    QMetaObject::invokeMethod(context, std::move(act), Qt::QueuedConnection);
}

struct LockWaitWindow : test::WindowFixture {
    std::string school;
    int64_t now = 1000;

    void SetUp() override
    {
        MakeWindow(dir.path(), [] {});
        main->SetClock([this] { return now; });
        main->Backup() = BackupClock(now);
        school = dir.File("Centro.DAT");
        ASSERT_TRUE(AtomicWriteFile(school, test::SmallSchool().Bytes()));
        ASSERT_EQ(Leer(program->model, school), 1);
        // Long enough that a wait that never paints fails as such; one that
        // paints ends as soon as the other program lets go.
        program->dataFile.SetLockWait(std::chrono::seconds(15));
        zw::testing::FitOnScreen(*main, {900, 600});
    }
};

// A save waits for another program's save of the school: the paint of
// another window that was pending when it began (the main window's own
// status line is painted at once as the wait shows itself) is done before
// the wait ends, and then the other program lets go; the backup copy due
// meanwhile is not made inside the wait but at the idle handler's first
// tick after it; a close asked of the window meanwhile (as its title bar's
// button asks) closes nothing and asks nothing; an action queued for later
// runs after the wait.
TEST_F(LockWaitWindow, AWaitPaintsWhatIsPendingAndStartsNothing)
{
    ASSERT_TRUE(zw::testing::ShowActive(*main));
    Probe other(nullptr, Qt::darkGreen);
    Probe* probe = &other;
    other.setGeometry(QRect(main->geometry().topLeft() + QPoint(40, 120), QSize(160, 100)));
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other, zw::testing::kWindowWait));
    ASSERT_TRUE(QTest::qWaitFor([&] { return probe->paints > 0; }, zw::testing::kWindowWait));
    zw::testing::MessageBoxes boxes;   // answers what an old wait would say
    const std::string backup = dir.File("RESPALDO.DAT");

    zw::testing::LockHeldElsewhere saving(school);
    ASSERT_TRUE(saving.Held());
    std::optional<BackupTickResult> tickInWait;
    bool backupInWait = false, queuedRanInWait = false, queuedRan = false;
    // As the idle handler's timer would, once the copy is due.
    Later(main.get(), [&] {
        now += 601;
        main->AppIdle();
        tickInWait = main->LastBackupTick();
        backupInWait = fs::exists(backup);
    });
    Later(main.get(), [&] {
        RunOutsideLockWait(main.get(), [&] {
            queuedRan = true;
            queuedRanInWait = InLockWait();
        });
    });
    QCoreApplication::postEvent(main->windowHandle(), new QCloseEvent);
    bool released = false;
    probe->onPaintInWait = [&] {
        if (!released) {
            released = true;
            EXPECT_TRUE(saving.Release());
        }
    };
    probe->update();

    EXPECT_EQ(SaveDataFile(program->model, school), 1);
    EXPECT_GE(probe->paintsInWait, 1) << "the pending paint waited for the end of the wait";
    EXPECT_FALSE(InLockWait());
    ASSERT_TRUE(tickInWait.has_value()) << "nothing ran during the wait";
    EXPECT_NE(*tickInWait, BackupTickResult::Written);
    EXPECT_FALSE(backupInWait) << "the backup copy was made inside the wait";
    EXPECT_TRUE(main->isVisible()) << "a close asked during the wait closed the window";
    EXPECT_TRUE(boxes.texts.empty()) << ::testing::PrintToString(boxes.texts);

    // After the wait: the queued action, and the copy at the next tick.
    EXPECT_TRUE(QTest::qWaitFor([&] { return queuedRan; }, zw::testing::kWindowWait));
    EXPECT_FALSE(queuedRanInWait);
    main->AppIdle();   // unless its timer has made it already
    EXPECT_TRUE(fs::exists(backup));
}

// The colour the screen shows at `point` (global coordinates).
QColor ScreenColour(QPoint point)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    return screen->grabWindow(0, point.x(), point.y(), 1, 1).toImage().pixelColor(0, 0);
}

// On a desktop: a window over the main window goes away while a save waits
// for another program (as a menu closes, or a window moved across): the
// part it covered shows the main window again before the wait ends, not
// the picture of the window that went.
TEST_F(LockWaitWindow, AWindowThatGoesAwayDuringAWaitLeavesNoPictureBehind)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "only a window system's screen keeps a picture behind";
    const QColor green(0, 160, 0), red(200, 0, 0);
    auto* probe = new Probe(main.get(), green);
    probe->setGeometry(40, 120, 240, 160);
    ASSERT_TRUE(zw::testing::ShowActive(*main));
    ASSERT_TRUE(QTest::qWaitFor([&] { return probe->paints > 0; }, zw::testing::kWindowWait));
    const QPoint middle = probe->mapToGlobal(probe->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return ScreenColour(middle) == green; }, zw::testing::kWindowWait));

    // A window of another colour over the probe, placed by nobody but the
    // test (as a menu is).
    QWidget cover(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    cover.setAutoFillBackground(true);
    QPalette palette = cover.palette();
    palette.setColor(QPalette::Window, red);
    cover.setPalette(palette);
    cover.setGeometry(QRect(middle - QPoint(40, 30), QSize(80, 60)));
    cover.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cover, zw::testing::kWindowWait));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ScreenColour(middle) == red; }, zw::testing::kWindowWait));

    zw::testing::MessageBoxes boxes;
    zw::testing::LockHeldElsewhere saving(school);
    ASSERT_TRUE(saving.Held());
    bool gone = false, lookedInWait = false;
    QColor seen;
    // Once the window system has told the main window what to show again,
    // what the screen shows there; then the other program lets go.
    const OnEvent exposed(main->windowHandle(), QEvent::Expose, [&] {
        if (!gone || !InLockWait())
            return;
        Later(main.get(), [&] {
            if (lookedInWait || !InLockWait())
                return;
            seen = ScreenColour(middle);
            lookedInWait = seen != red;
            if (lookedInWait) {
                EXPECT_TRUE(saving.Release());
            }
        });
    });
    Later(main.get(), [&] {
        cover.hide();
        gone = true;
    });

    EXPECT_EQ(SaveDataFile(program->model, school), 1);
    EXPECT_TRUE(lookedInWait) << "the window that went left its picture for the whole wait";
    EXPECT_EQ(seen, green);
    EXPECT_TRUE(boxes.texts.empty()) << ::testing::PrintToString(boxes.texts);
}

} // namespace
} // namespace zw
