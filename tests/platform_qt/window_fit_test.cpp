// Windows that fit the screen: a size cut to the free area, exactly at it
// and one pixel past it; a frame moved back inside from every side; a
// window sized for its screen with its frame; a shown window past the
// screen brought back whole. The windows are shown on an X server with a
// window manager, which frames them as on a desktop.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include <QApplication>
#include <QGuiApplication>
#include <QWindow>
#include <QScreen>
#include <QTest>
#include <QDialog>
#include <QWidget>

#include "platform/qt/window_fit.h"
#include "shell/frame_told.h"
#include "shell/qt_app.h"
#include "shell/window_waits.h"

#include <xcb/xcb.h>

namespace zw {
namespace {

TEST(SizeWithin, CutsOnlyWhatPassesTheArea)
{
    const QRect area(0, 0, 1366, 768);
    struct Case {
        QSize wanted, expected;
    } cases[] = {
        {{900, 768}, {900, 768}},    // exactly the height
        {{900, 769}, {900, 768}},    // one past
        {{1366, 700}, {1366, 700}},  // exactly the width
        {{1367, 700}, {1366, 700}},  // one past
        {{2000, 2000}, {1366, 768}}, // past both
    };
    for (const Case& c : cases)
        EXPECT_EQ(SizeWithin(c.wanted, area), c.expected) << c.wanted.width() << "x" << c.wanted.height();
    // Without a screen the size stays.
    EXPECT_EQ(SizeWithin({2000, 2000}, QRect()), QSize(2000, 2000));
}

TEST(PlacedWithin, MovesAFrameBackInsideWithoutResizingIt)
{
    const QRect area(0, 24, 1366, 744); // a panel on top
    struct Case {
        QRect frame;
        QPoint expected;
    } cases[] = {
        {{100, 100, 400, 300}, {100, 100}},  // inside
        {{966, 468, 400, 300}, {966, 468}},  // its bottom right corner at the area's
        {{967, 469, 400, 300}, {966, 468}},  // one past
        {{-5, 10, 400, 300}, {0, 24}},       // past the left and the top
        {{200, 100, 900, 800}, {200, 24}},   // taller than the area: its top inside
        {{800, 300, 2000, 900}, {0, 24}},    // larger than the area
    };
    for (const Case& c : cases) {
        const QRect placed = PlacedWithin(c.frame, area);
        EXPECT_EQ(placed.topLeft(), c.expected) << c.frame.x() << "," << c.frame.y();
        EXPECT_EQ(placed.size(), c.frame.size());
    }
}

struct ScreenTest : ::testing::Test {
    static void SetUpTestSuite()
    {
        zw::testing::QtApp();
    }
    static QRect Area() { return QGuiApplication::primaryScreen()->availableGeometry(); }
    // Whether a window manager frames the windows (not on the offscreen
    // platform).
    static bool Framed() { return QGuiApplication::platformName() == "xcb"; }
};

TEST_F(ScreenTest, AWindowIsSizedForItsScreen)
{
    const QRect area = Area();
    ASSERT_FALSE(area.isEmpty());
    QWidget window;
    ResizeWithinScreen(window, area.width() + 1, area.height() + 1);
    EXPECT_EQ(window.size(), area.size());
    ResizeWithinScreen(window, area.width(), area.height() - 1);
    EXPECT_EQ(window.size(), QSize(area.width(), area.height() - 1));
    // A dialog over a shown window leaves room for a frame like its own,
    // and shown, it fits with the frame the window manager gives it.
    QWidget main;
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main, zw::testing::kWindowWait));
    if (Framed()) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return zw::testing::FrameOf(main).height() > main.height(); },
                                    zw::testing::kWindowWait));
    }
    QWidget dialog(&main, Qt::Dialog);
    const QSize frame = FrameExtent(dialog);
    if (Framed()) {
        EXPECT_GT(frame.height(), 0);
    }
    ResizeWithinScreen(dialog, area.width() + 100, area.height() + 100);
    EXPECT_EQ(dialog.size() + frame, area.size());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, zw::testing::kWindowWait));
    if (Framed()) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return zw::testing::FrameOf(dialog).size() != dialog.size(); },
                                    zw::testing::kWindowWait));
    }
    EXPECT_LE(zw::testing::FrameOf(dialog).width(), area.width());
    EXPECT_LE(zw::testing::FrameOf(dialog).height(), area.height());
}

// Over a maximised window, whose frame has no borders, a dialog sized for
// the screen still fits it whole with the borders its own frame has.
TEST_F(ScreenTest, ADialogOverAMaximisedWindowFitsWithItsOwnFrame)
{
    if (!zw::testing::OnDesktop("a maximised window's frame"))
        return;
    const QRect area = Area();
    QWidget main;
    main.showMaximized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.isVisible() && main.windowState().testFlag(Qt::WindowMaximized); },
                                zw::testing::kWindowWait));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main, zw::testing::kWindowWait));
    ASSERT_TRUE(QTest::qWaitFor([&] { return zw::testing::FrameOf(main).height() > main.height(); },
                                zw::testing::kWindowWait));
    QDialog dialog(&main);
    ResizeWithinScreen(dialog, area.width() + 100, area.height() + 100);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, zw::testing::kWindowWait));
    EXPECT_TRUE(QTest::qWaitFor([&] { return area.contains(zw::testing::FrameOf(dialog)); }, zw::testing::kWindowWait))
        << zw::testing::FrameOf(dialog).width() << " x " << zw::testing::FrameOf(dialog).height() << " on "
        << area.width() << " x " << area.height();
}

TEST_F(ScreenTest, AShownWindowPastTheScreenComesBackWhole)
{
    const QRect area = Area();
    QWidget window;
    KeepWithinScreen(window);
    window.resize(area.width() / 2, area.height() / 2);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, zw::testing::kWindowWait));
    // Past the bottom right corner, then larger than the screen: brought
    // back once the window manager has moved or resized it.
    window.move(area.right() - 10, area.bottom() - 10);
    EXPECT_TRUE(QTest::qWaitFor([&] { return area.contains(zw::testing::FrameOf(window)); }, zw::testing::kWindowWait));
    EXPECT_EQ(window.size(), QSize(area.width() / 2, area.height() / 2));
    window.resize(area.width() + 50, area.height() + 50);
    EXPECT_TRUE(QTest::qWaitFor([&] { return zw::testing::FrameOf(window).size() == area.size(); },
                                zw::testing::kWindowWait));
    EXPECT_TRUE(area.contains(zw::testing::FrameOf(window)));
}

// A window manager that frames a window only after its last move (a busy
// one does) tells the frame in a property of the window, and nothing moves
// afterwards: the window kept within the screen still comes back within it
// with that frame, placed there at once: no move puts it, even for a moment,
// where the frame the widget knew before would (a move of the frame is made
// with that older frame; the window manager's next move would then mend
// it). Here the frame told grows 40 pixels taller than the room above the
// window, as the window manager tells frames.
TEST_F(ScreenTest, AFrameToldAfterTheLastMoveBringsTheWindowBackWithin)
{
    if (!zw::testing::OnDesktop("the frame a window manager tells"))
        return;
    const QRect area = Area();
    QWidget window;
    KeepWithinScreen(window);
    // In the middle of the screen, well below its top, wherever the window
    // manager would have put it.
    const QSize half(area.width() / 2, area.height() / 2);
    window.setGeometry(QRect(area.center() - QPoint(half.width() / 2, half.height() / 2), half));
    const QPoint asked = window.geometry().topLeft();
    ASSERT_TRUE(zw::testing::ShowActive(window));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const QRect frame = zw::testing::FrameOf(window);
        return frame.height() > window.height() && area.contains(frame) && window.geometry().topLeft() == asked;
    }, zw::testing::kWindowWait)) << "not placed where asked";
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_NE(x11, nullptr);
    xcb_connection_t* c = x11->connection();
    static constexpr char name[] = "_NET_FRAME_EXTENTS";
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
    ASSERT_NE(reply, nullptr);
    const xcb_atom_t extents = reply->atom;
    std::free(reply);
    const QMargins before = window.windowHandle()->frameMargins();
    const int top = window.geometry().top() - area.top() + 40;
    // Left, right, top, bottom.
    const uint32_t told[] = {uint32_t(before.left()), uint32_t(before.right()), uint32_t(top),
                             uint32_t(before.bottom())};
    const auto tell = [&] {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window.winId()), extents,
                            XCB_ATOM_CARDINAL, 32, 4, told);
        xcb_flush(c);
    };
    // Where each move puts the window: never where the frame it had before
    // would have put it, even for a moment.
    (void)window.frameGeometry();   // the widget knows the frame of before
    std::vector<int> moves;
    struct Moves : QObject {
        QWidget& window;
        std::vector<int>& tops;
        Moves(QWidget& w, std::vector<int>& t) : window(w), tops(t) { window.installEventFilter(this); }
        ~Moves() override { window.removeEventFilter(this); }
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Move)
                tops.push_back(window.geometry().top());
            return false;
        }
    } recorder(window, moves);
    tell();
    // The window manager, still at its own work on the window, may tell its
    // frame again after this one: told again until the window has come.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        if (window.geometry().top() >= area.top() + top)
            return true;
        if (window.windowHandle()->frameMargins().top() != top)
            tell();
        return false;
    }, zw::testing::kWindowWait)) << window.geometry().top() << " below " << area.top() + top;
    EXPECT_EQ(window.size(), QSize(area.width() / 2, area.height() / 2));
    ASSERT_FALSE(moves.empty());
    for (const int moved : moves)
        EXPECT_GE(moved, area.top() + top) << "a move put the window where an older frame puts it";
}

// A window centred on its parent window (the find window on the main
// window) is centred on the parent's frame as the window system knows it,
// also where that frame was told after the parent's last move and the
// widget still holds the one of before; the frame it will have itself is
// taken to be its parent's (it is not shown yet).
TEST_F(ScreenTest, AWindowIsCentredOnTheFrameItsParentHasNow)
{
    if (!zw::testing::OnDesktop("the frame a window manager tells"))
        return;
    const QRect area = Area();
    QWidget parent;
    const QRect asked(area.center() - QPoint(300, 100), QSize(600, 300));
    parent.setGeometry(asked);
    ASSERT_TRUE(zw::testing::ShowActive(parent));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return zw::testing::FrameOf(parent).height() > parent.height() && parent.geometry() == asked;
    }, zw::testing::kWindowWait)) << "not placed where asked";
    const QRect before = parent.frameGeometry();   // as the widget knows it
    // A title bar 150 pixels taller and a bottom border 30 thicker, told
    // with no move.
    const QMargins told = parent.windowHandle()->frameMargins() + QMargins(0, 150, 0, 30);
    ASSERT_TRUE(zw::testing::TellFrame(parent, told));
    const QRect now = parent.geometry().marginsAdded(told);
    ASSERT_EQ(parent.frameGeometry(), before) << "the widget took the new frame in: nothing here is stale";
    ASSERT_TRUE(area.contains(now));

    QWidget child(&parent, Qt::Tool);
    child.resize(200, 100);
    CentreOnParent(child);
    const QRect framed(child.pos(), child.size() + QSize(told.left() + told.right(), told.top() + told.bottom()));
    EXPECT_LE((framed.center() - now.center()).manhattanLength(), 1)
        << framed.center().x() << "," << framed.center().y() << " over " << now.center().x() << ","
        << now.center().y();
    EXPECT_TRUE(area.contains(framed));
}

} // namespace
} // namespace zw
