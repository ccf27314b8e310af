#pragma once

// What a window test waits for before it drives a window on a desktop: the
// window sized to fit the screen with the window manager's frame, shown,
// placed, exposed and active, with what the window system sent on the way
// handled. Each wait ends as soon as it happens; its limit only catches a
// hang, far above what a busy machine takes.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QSize>
#include <QWidget>
#include <QWindow>
#include <QtCore/qtestsupport_core.h>
#include <QtGui/qtestsupport_gui.h>
#include <QtWidgets/qtestsupport_widgets.h>

#include <cstdlib>
#include <cstring>

namespace zw::testing {

// Whether the windows are on the X server with its window manager, as on a
// user's desktop (the test command's; offscreen otherwise). Under CI
// (CI=true) the window tests always are: there a test that drives what only
// a desktop shows fails where it is not, naming `what`, rather than pass
// without having tried it.
inline bool OnDesktop(const char* what)
{
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return true;
    const char* ci = std::getenv("CI");
    if (ci && std::strcmp(ci, "true") == 0)
        ADD_FAILURE() << what << " needs the X server of the test command, and the windows are on \""
                      << QGuiApplication::platformName().toStdString() << "\"";
    return false;
}

// Where `w` lies on the screen with the frame the window manager gives it,
// as the window system knows it now. A widget's own frameGeometry() keeps
// the frame it knew at its last move or resize, which on a busy machine can
// come before the window manager framed it.
inline QRect FrameOf(const QWidget& w)
{
    const QWindow* handle = w.windowHandle();
    return handle && w.isVisible() ? handle->frameGeometry() : w.frameGeometry();
}

// How long a test waits for the window system, in milliseconds.
constexpr int kWindowWait = 60000;

// Room a window manager's frame takes around a window: borders and a title
// bar, with some to spare for a theme's larger font.
inline QSize FrameRoom() { return {24, 64}; }

// The largest size whose window, framed, fits the screen's available area.
inline QSize ScreenRoom()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize area = screen ? screen->availableGeometry().size() : QSize(1366, 768);
    return area - FrameRoom();
}

// Sizes the window `w` to `wanted`, less what would not fit the screen.
inline void FitOnScreen(QWidget& w, QSize wanted) { w.resize(wanted.boundedTo(ScreenRoom())); }

// Shows the window `w` and waits until it is exposed, the active window and
// at the size it was given (by FitOnScreen, say), and what the window
// manager sent on the way (its placement, the focus) is handled. False when
// that does not happen.
//
// A window resized while the window manager has yet to take it on is first
// exposed at the size it was mapped with: the window manager reports that
// size, and grants the one asked for only when it comes to the request, on
// a busy machine well after the window is exposed and active. Until then
// the window and everything in it are smaller than the test asked for.
inline bool ShowActive(QWidget& w)
{
    w.show();
    const QSize asked = w.size();
    w.raise();
    w.activateWindow();
    if (!QTest::qWaitForWindowExposed(&w, kWindowWait) || !QTest::qWaitForWindowActive(&w, kWindowWait)
        || !QTest::qWaitFor([&] { return w.size() == asked; }, kWindowWait))
        return false;
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return w.isActiveWindow() && w.size() == asked;
}

} // namespace zw::testing
