#pragma once

// What a window test waits for before it drives a window on a desktop: the
// window sized to fit the screen with the window manager's frame, shown,
// placed, exposed and active, with what the window system sent on the way
// handled. Each wait ends as soon as it happens; its limit only catches a
// hang, far above what a busy machine takes.

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QSize>
#include <QWidget>
#include <QtCore/qtestsupport_core.h>
#include <QtGui/qtestsupport_gui.h>
#include <QtWidgets/qtestsupport_widgets.h>

namespace zw::testing {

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

// Shows the window `w` and waits until it is exposed and the active window,
// and what the window manager sent on the way (its placement, the focus) is
// handled. False when that does not happen.
inline bool ShowActive(QWidget& w)
{
    w.show();
    w.raise();
    w.activateWindow();
    if (!QTest::qWaitForWindowExposed(&w, kWindowWait) || !QTest::qWaitForWindowActive(&w, kWindowWait))
        return false;
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return w.isActiveWindow();
}

} // namespace zw::testing
