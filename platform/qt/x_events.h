#pragma once

// What the X server tells a window of the program, as Qt's native event
// filters receive it.

#include <QByteArray>

#include <xcb/xcb.h>

namespace zw {

// The property change that `message` tells, or null when it tells anything
// else (or comes from another window system than X).
inline const xcb_property_notify_event_t* PropertyChangeOf(const QByteArray& type, void* message)
{
    if (type != "xcb_generic_event_t")
        return nullptr;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return nullptr;
    return static_cast<const xcb_property_notify_event_t*>(message);
}

} // namespace zw
