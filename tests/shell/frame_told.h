#pragma once

// A frame told for a shown window the way a window manager that is slow to
// frame it tells it: in the window's _NET_FRAME_EXTENTS property, after the
// window's last move, with no move following. The window system's window
// takes the new frame in; the widget's own frameGeometry() keeps the one it
// knew before. Only on the X server.

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QMargins>
#include <QWidget>
#include <QWindow>
#include <QtCore/qtestsupport_core.h>

#include <cstdint>
#include <cstdlib>

#include "window_waits.h"

namespace zw::testing {

// Tells `frame` (the borders and title bar around `w`) for the shown window
// `w`, and waits until the window system has it. False where there is no X
// server, or it never came.
inline bool TellFrame(QWidget& w, QMargins frame)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c || !w.windowHandle())
        return false;
    static constexpr char name[] = "_NET_FRAME_EXTENTS";
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
    if (!reply)
        return false;
    const xcb_atom_t extents = reply->atom;
    std::free(reply);
    // Left, right, top, bottom.
    const uint32_t told[] = {uint32_t(frame.left()), uint32_t(frame.right()), uint32_t(frame.top()),
                             uint32_t(frame.bottom())};
    // The window manager, still at its own work on the window, may tell its
    // frame again after this one: told again until the window has it.
    return QTest::qWaitFor([&] {
        if (w.windowHandle()->frameMargins() == frame)
            return true;
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(w.winId()), extents,
                            XCB_ATOM_CARDINAL, 32, 4, told);
        xcb_flush(c);
        return false;
    }, kWindowWait);
}

} // namespace zw::testing
