// A wait for another program's lock in the main window: the window keeps
// painting while it lasts, nothing that runs from the event loop meanwhile
// (the idle handler's backup, a queued action, a close asked of the window)
// starts inside it, and the clicks and keys the user makes meanwhile are
// dropped, never acted on after it.

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QCloseEvent>
#include <QColor>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSpinBox>
#include <QWindow>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>

#include "message_boxes.h"
#include "model/data_file.h"
#include "model/data_file_builder.h"
#include "model/host.h"
#include "platform/dbf_test_util.h"
#include "platform/files.h"
#include "platform/lock_elsewhere.h"
#include "qt_app.h"
#include "server_input.h"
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

// A place that opens its editor on a double click, as a grid's cell does.
class EditorPlace : public QWidget {
public:
    using QWidget::QWidget;
    int opened = 0;

protected:
    void mouseDoubleClickEvent(QMouseEvent*) override { ++opened; }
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
// runs after the wait. On a desktop, what a user does during the wait
// through the window system is dropped: a click on a command's button, the
// release of the space bar held down on another button as the wait began
// (a button acts on the release), the key of a shortcut, a turn of the
// wheel over a number box and a double click on a place that opens an
// editor. None of them acts, during the wait or after it, while the same
// click, keys, wheel and double click made after the wait are acted on.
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

    // The commands a user may give meanwhile: a button clicked ("Abrir"),
    // a button that has the focus pressed with the space bar, a shortcut, a
    // number changed with the wheel, an editor opened with a double click;
    // and a button clicked once the wait is over.
    int clicked = 0, keyed = 0, shortcut = 0, clickedAfter = 0;
    const auto button = [&](const char* text, QPoint at, int& count) {
        auto* b = new QPushButton(QString::fromUtf8(text), main.get());
        b->setGeometry(QRect(at, QSize(120, 30)));
        QObject::connect(b, &QPushButton::clicked, [&count] { ++count; });
        b->show();
        b->raise();
        return b;
    };
    QPushButton* open = button("Abrir", {400, 200}, clicked);
    QPushButton* keyTarget = button("Teclado", {400, 260}, keyed);
    QPushButton* later = button("Después", {400, 320}, clickedAfter);
    open->setFocusPolicy(Qt::NoFocus);
    later->setFocusPolicy(Qt::NoFocus);
    auto* key = new QShortcut(QKeySequence(Qt::Key_F12), main.get());
    QObject::connect(key, &QShortcut::activated, [&] { ++shortcut; });
    auto* number = new QSpinBox(main.get());
    number->setRange(0, 100);
    number->setValue(50);
    number->setGeometry(QRect(QPoint(560, 200), QSize(100, 30)));
    number->setFocusPolicy(Qt::NoFocus);   // the wheel alone changes it
    number->show();
    auto* editor = new EditorPlace(main.get());
    editor->setGeometry(QRect(QPoint(560, 260), QSize(120, 60)));
    editor->show();
    ASSERT_TRUE(zw::testing::ShowActive(*main));
    keyTarget->setFocus();
    ASSERT_TRUE(keyTarget->hasFocus());
    zw::testing::ServerInput input;
    const bool desktop = input.Ready("the clicks, keys and wheel made during a wait");
    // The space bar held down on the focused button as the wait begins:
    // the button is down, and acts when the key is let go.
    if (desktop) {
        input.KeyDown(*main, zw::testing::ServerInput::kSpace);
        const int pressed = input.Mark(*main);
        ASSERT_TRUE(QTest::qWaitFor([&] { return input.Seen(pressed); }, zw::testing::kWindowWait));
        ASSERT_TRUE(keyTarget->isDown());
    }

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
    bool released = false, sent = false;
    const auto release = [&] {
        if (!released) {
            released = true;
            EXPECT_TRUE(saving.Release());
        }
    };
    // Once the pending paint is done, the click and the keys; the other
    // program lets go once the window system has handed on everything sent
    // before the mark (what the wait does with it is done by then).
    probe->onPaintInWait = [&] {
        if (!desktop) {
            release();
            return;
        }
        if (sent)
            return;
        sent = true;
        input.Click(*open);
        input.KeyUp(*main, zw::testing::ServerInput::kSpace);
        input.Key(*main, zw::testing::ServerInput::kF12);
        input.Wheel(*number, true);
        input.DoubleClick(*editor, editor->rect().center());
        input.Mark(*main);
    };
    input.onMark = [&] {
        if (InLockWait())
            release();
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
    EXPECT_EQ(std::make_tuple(clicked, keyed, shortcut), std::make_tuple(0, 0, 0)) << "a command ran inside the wait";
    EXPECT_EQ(number->value(), 50) << "the wheel changed the number inside the wait";
    EXPECT_EQ(editor->opened, 0) << "a double click opened the editor inside the wait";

    // After the wait: the queued action, and the copy at the next tick.
    EXPECT_TRUE(QTest::qWaitFor([&] { return queuedRan; }, zw::testing::kWindowWait));
    EXPECT_FALSE(queuedRanInWait);
    main->AppIdle();   // unless its timer has made it already
    EXPECT_TRUE(fs::exists(backup));

    if (desktop) {
        // A click made now is acted on, after whatever the window system
        // still held from before it: nothing of the wait's.
        input.Click(*later);
        ASSERT_TRUE(QTest::qWaitFor([&] { return clickedAfter > 0; }, zw::testing::kWindowWait));
        EXPECT_EQ(std::make_tuple(clicked, keyed, shortcut), std::make_tuple(0, 0, 0))
            << "the click or the keys made during the wait were acted on after it";
        EXPECT_EQ(number->value(), 50);
        EXPECT_EQ(editor->opened, 0);
        // So are the same keys, wheel and double click.
        input.Key(*main, zw::testing::ServerInput::kSpace);
        input.Key(*main, zw::testing::ServerInput::kF12);
        input.Wheel(*number, true);
        input.DoubleClick(*editor, editor->rect().center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return keyed > 0 && shortcut > 0 && number->value() != 50 && editor->opened > 0; },
                                    zw::testing::kWindowWait));
        EXPECT_EQ(std::make_tuple(clicked, keyed, shortcut, clickedAfter), std::make_tuple(0, 1, 1, 1));
        EXPECT_GT(number->value(), 50);
        EXPECT_EQ(editor->opened, 1);
    }
}

// A wait's paint takes everything the X server sent the program before the
// paint began, however late it reaches the program. The server is held here
// (as a busy one is slow to answer) from before the paint until well after
// it has begun: while it is held, a property of the window changes (a
// notice like the paint's own mark, but not its own), and once the paint
// has gone on for more turns of the event loop than it takes after its
// mark, a click on a button is sent; then the server is let go, and does
// what the paint asked of it only then, behind the click. The paint ends
// only once that is done, the click dropped, never acted on after it; the
// same click made after the paint is acted on.
TEST(WaitPaint, TakesWhatTheServerSentBeforeItsOwnMarkCameBack)
{
    zw::testing::QtApp();
    QWidget window;
    zw::testing::FitOnScreen(window, {400, 300});
    auto* button = new QPushButton(QStringLiteral("Abrir"), &window);
    button->setGeometry(QRect(40, 40, 120, 30));
    button->setFocusPolicy(Qt::NoFocus);
    int clicked = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicked; });
    ASSERT_TRUE(zw::testing::ShowActive(window));
    zw::testing::ServerInput input;
    if (!input.Ready("a click made while a wait's paint waits for the server"))
        GTEST_SKIP() << "only an X server sends what the program has yet to read";
    // Nothing pending from before, and the paint's own marks ready.
    PaintDroppingInput();
    const int before = input.Mark(window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return input.Seen(before); }, zw::testing::kWindowWait));

    // Should the program ask the server something and wait for its answer
    // while it is held, the server is let go after a while, so that the
    // test ends as a failure.
    std::mutex mutex;
    std::condition_variable over;
    bool released = false, watchdogReleased = false;
    const auto release = [&] {
        const std::lock_guard<std::mutex> hold(mutex);
        if (!released)
            input.Release();
        released = true;
        over.notify_all();
    };
    int turns = 0, turnsAtChange = -1, change = 0;
    bool painted = false, sent = false, sentInPaint = false;
    const auto send = [&] {
        if (sent)
            return;
        sent = true;
        sentInPaint = !painted;
        input.Click(*button);
        release();
    };
    input.onMark = [&] {
        if (turnsAtChange < 0 && change > 0 && input.Seen(change))
            turnsAtChange = turns;
    };
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    ASSERT_NE(dispatcher, nullptr);
    const auto counting = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [&] {
        ++turns;
        if (turnsAtChange >= 0 && turns - turnsAtChange > 2 * kPaintTurns)
            send();
    });

    input.Hold();
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> hold(mutex);
        if (!over.wait_for(hold, std::chrono::milliseconds(zw::testing::kWindowWait), [&] { return released; })) {
            input.Release();
            released = watchdogReleased = true;
        }
    });
    change = input.Mark(window);
    PaintDroppingInput();
    painted = true;
    send();   // where the paint ended first
    watchdog.join();
    QObject::disconnect(counting);
    ASSERT_FALSE(watchdogReleased) << "the program waited for the held server";

    const int after = input.Mark(window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return input.Seen(after); }, zw::testing::kWindowWait));
    input.onMark = nullptr;
    EXPECT_TRUE(sentInPaint) << "the paint ended before the server had done what it asked";
    EXPECT_EQ(clicked, 0) << "a click the server sent before the paint's mark was acted on after the paint";
    input.Click(*button);
    const int later = input.Mark(window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return input.Seen(later); }, zw::testing::kWindowWait));
    EXPECT_EQ(clicked, sentInPaint ? 1 : 2) << "a click made after the paint was not acted on";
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
    if (!zw::testing::OnDesktop("the picture a window leaves on the screen"))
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
