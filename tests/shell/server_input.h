#pragma once

// Clicks and keys sent to the program's windows through the X server, the
// way a user's own arrive: each goes into the program's queue of window
// events behind whatever is already there, and is acted on whenever the
// program next takes input from that queue, not when it is sent. A mark
// sent after them tells when the program has taken everything before it
// from the queue. A turn of the wheel is made by the server's own pointer
// (its XTEST extension): the program reads the wheel through XInput 2,
// which an event sent to a window never reaches. Only where the program
// runs on an X server (Ready()).

#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPoint>
#include <QWidget>

#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

namespace zw::testing {

class ServerInput : private QAbstractNativeEventFilter {
public:
    // X's symbols of the keys the tests press, and the state of Alt held.
    static constexpr uint32_t kSpace = 0x0020, kF12 = 0xffc9, kReturn = 0xff0d, kA = 0x0061, kI = 0x0069;
    static constexpr uint32_t kF6 = 0xffc3, kEscape = 0xff1b;
    static constexpr uint16_t kAlt = XCB_MOD_MASK_1, kShift = XCB_MOD_MASK_SHIFT;

    ServerInput()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return;
        int screenNumber = 0;
        xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            return;
        }
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
            xcb_screen_next(&screens);
        if (screens.rem == 0) {
            xcb_disconnect(c);
            return;
        }
        connection_ = c;
        root_ = screens.data->root;
        markAtom_ = Atom("_ZENTAWIN_TEST_MARK");
        timeAtom_ = Atom("_ZENTAWIN_TEST_TIME");
        // A window of its own, whose property changes tell the server's time.
        own_ = xcb_generate_id(c);
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, own_, root_, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~ServerInput() override
    {
        if (!connection_)
            return;
        QCoreApplication::instance()->removeNativeEventFilter(this);
        xcb_destroy_window(connection_, own_);
        xcb_disconnect(connection_);
    }
    ServerInput(const ServerInput&) = delete;
    ServerInput& operator=(const ServerInput&) = delete;

    bool Ready() const { return connection_ != nullptr; }
    // Ready(); where it is not, under CI (CI=true), where the window tests
    // always run on an X server, the test that wanted to send `what` fails
    // rather than pass without having sent it.
    bool Ready(const char* what) const
    {
        if (Ready())
            return true;
        const char* ci = std::getenv("CI");
        if (ci && std::strcmp(ci, "true") == 0)
            ADD_FAILURE() << "no connection to the X server to send " << what << " through";
        return false;
    }

    // A press and a release of the left button at the middle of `w`, or at
    // `at` in it.
    void Click(QWidget& w) { Click(w, w.rect().center()); }
    void Click(QWidget& w, QPoint at) { Clicks(w, at, 1); }
    // Two clicks at `at` in `w`, at one time: a double click.
    void DoubleClick(QWidget& w, QPoint at) { Clicks(w, at, 2); }

    // A press and a release of the key of `keysym`, with the modifiers of
    // `state` (kAlt) held, to the window that has the keyboard's focus
    // (`top`, the active one). KeyDown and KeyUp send one each: a key held.
    void Key(QWidget& top, uint32_t keysym, uint16_t state = 0)
    {
        const xcb_timestamp_t time = ServerTime();
        SendKey(top, XCB_KEY_PRESS, keysym, state, time);
        SendKey(top, XCB_KEY_RELEASE, keysym, state, time);
        xcb_flush(connection_);
    }
    // Each character of `text` (printable ASCII, whose symbols are their
    // codes) typed as its key, with Shift where the character needs it.
    void Type(QWidget& top, const std::string& text)
    {
        const xcb_timestamp_t time = ServerTime();
        for (const char c : text) {
            SendKey(top, XCB_KEY_PRESS, static_cast<unsigned char>(c), 0, time);
            SendKey(top, XCB_KEY_RELEASE, static_cast<unsigned char>(c), 0, time);
        }
        xcb_flush(connection_);
    }
    void KeyDown(QWidget& top, uint32_t keysym)
    {
        SendKey(top, XCB_KEY_PRESS, keysym, 0, ServerTime());
        xcb_flush(connection_);
    }
    void KeyUp(QWidget& top, uint32_t keysym)
    {
        SendKey(top, XCB_KEY_RELEASE, keysym, 0, ServerTime());
        xcb_flush(connection_);
    }

    // One notch of the wheel, away from the user (`up`) or towards, with
    // the server's pointer moved to the middle of `w` first, as a user's
    // hand would: the server makes the events of a real mouse's.
    void Wheel(QWidget& w, bool up)
    {
        const QPoint global = w.mapToGlobal(w.rect().center());
        const uint8_t button = up ? 4 : 5;
        xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_,
                            static_cast<int16_t>(global.x()), static_cast<int16_t>(global.y()), 0);
        xcb_test_fake_input(connection_, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(connection_, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(connection_);
    }

    // Asks, from outside the program, for its window `top` to be moved to
    // `at` on the screen, as a window manager that places a window late
    // does: the window manager moves it, and the program learns it only as
    // the server tells it.
    void MoveFromOutside(QWidget& top, QPoint at)
    {
        // The window manager's move asked of it as a pager asks it
        // (_NET_MOVERESIZE_WINDOW: x and y given, north-west gravity, from
        // a pager), which it does as its own.
        xcb_client_message_event_t e;
        std::memset(&e, 0, sizeof e);
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = Window(top);
        e.type = Atom("_NET_MOVERESIZE_WINDOW");
        e.data.data32[0] = 1u | (1u << 8) | (1u << 9) | (2u << 12);
        e.data.data32[1] = static_cast<uint32_t>(at.x());
        e.data.data32[2] = static_cast<uint32_t>(at.y());
        xcb_send_event(connection_, 0, root_,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&e));
        xcb_flush(connection_);
    }

    // Returns once the server has done everything sent so far: what was
    // sent to the program is in its queue, ahead of whatever the program
    // asks of the server from now on.
    void Sync()
    {
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

    // Holds the server for this connection alone, as a busy server keeps a
    // program waiting: what the program asks of it from now on (a change of
    // a property, and its notice) is done only after Release(), behind
    // whatever this connection sends meanwhile (clicks, keys, marks). Hold()
    // returns once the server holds; Release() may come from another thread.
    void Hold()
    {
        xcb_grab_server(connection_);
        Sync();
    }
    void Release()
    {
        xcb_ungrab_server(connection_);
        xcb_flush(connection_);
    }

    // A mark behind everything sent so far: its number, which Seen() tells
    // once the program has handled it.
    int Mark(QWidget& top)
    {
        const uint32_t n = static_cast<uint32_t>(++sent_);
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, Window(top), markAtom_, XCB_ATOM_INTEGER, 32, 1, &n);
        xcb_flush(connection_);
        return sent_;
    }
    bool Seen(int mark) const { return seen_ >= mark; }
    // Called as the program handles each mark.
    std::function<void()> onMark;

private:
    xcb_atom_t Atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return atom;
    }

    static xcb_window_t Window(QWidget& top) { return static_cast<xcb_window_t>(top.winId()); }

    // The server's time now, as the events it makes carry it: an event
    // sent with a later time would make the program's own later requests
    // (an activation) look early to the server, which ignores them.
    xcb_timestamp_t ServerTime()
    {
        const uint32_t value = 0;
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, own_, timeAtom_, XCB_ATOM_INTEGER, 32, 1, &value);
        xcb_flush(connection_);
        xcb_timestamp_t time = XCB_CURRENT_TIME;
        while (xcb_generic_event_t* e = xcb_wait_for_event(connection_)) {
            const bool told = (e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY
                              && reinterpret_cast<xcb_property_notify_event_t*>(e)->window == own_;
            if (told)
                time = reinterpret_cast<xcb_property_notify_event_t*>(e)->time;
            std::free(e);
            if (told)
                break;
        }
        return time;
    }

    void Clicks(QWidget& w, QPoint at, int count)
    {
        QWidget* top = w.window();
        const QPoint local = w.mapTo(top, at);
        const QPoint global = w.mapToGlobal(at);
        const xcb_timestamp_t time = ServerTime();
        for (int i = 0; i < count; ++i) {
            SendButton(*top, XCB_BUTTON_PRESS, local, global, time, 0);
            SendButton(*top, XCB_BUTTON_RELEASE, local, global, time, XCB_BUTTON_MASK_1);
        }
        xcb_flush(connection_);
    }

    void SendKey(QWidget& top, uint8_t type, uint32_t keysym, uint16_t state, xcb_timestamp_t time)
    {
        bool shifted = false;
        const xcb_keycode_t code = Keycode(keysym, shifted);
        if (shifted)
            state |= XCB_MOD_MASK_SHIFT;
        if (code == 0) {
            ADD_FAILURE() << "no key of the server's keyboard gives the symbol " << keysym;
            return;
        }
        xcb_key_press_event_t e;
        std::memset(&e, 0, sizeof e);
        e.response_type = type;
        e.detail = code;
        e.time = time;
        e.root = root_;
        e.event = Window(top);
        e.state = state;
        e.same_screen = 1;
        Send(e.event, &e);
    }

    // The key that gives `keysym`, with Shift held where it is the key's
    // second symbol (`shifted`).
    xcb_keycode_t Keycode(uint32_t keysym, bool& shifted)
    {
        shifted = false;
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
            connection_, xcb_get_keyboard_mapping(connection_, setup->min_keycode, static_cast<uint8_t>(count)),
            nullptr);
        xcb_keycode_t code = 0;
        if (reply && reply->keysyms_per_keycode > 0) {
            const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(reply);
            const int n = xcb_get_keyboard_mapping_keysyms_length(reply);
            for (int level = 0; level < std::min<int>(2, reply->keysyms_per_keycode) && code == 0; ++level) {
                for (int i = level; i < n && code == 0; i += reply->keysyms_per_keycode) {
                    if (symbols[i] == keysym) {
                        code = static_cast<xcb_keycode_t>(setup->min_keycode + i / reply->keysyms_per_keycode);
                        shifted = level == 1;
                    }
                }
            }
        }
        std::free(reply);
        return code;
    }

    void SendButton(QWidget& top, uint8_t type, QPoint local, QPoint global, xcb_timestamp_t time, uint16_t state)
    {
        xcb_button_press_event_t e;
        std::memset(&e, 0, sizeof e);
        e.response_type = type;
        e.detail = 1;
        e.time = time;
        e.root = root_;
        e.event = Window(top);
        e.root_x = static_cast<int16_t>(global.x());
        e.root_y = static_cast<int16_t>(global.y());
        e.event_x = static_cast<int16_t>(local.x());
        e.event_y = static_cast<int16_t>(local.y());
        e.state = state;
        e.same_screen = 1;
        Send(e.event, &e);
    }

    // To the program that made `window`, whatever events it asked for.
    template <typename Event>
    void Send(xcb_window_t window, const Event* e)
    {
        static_assert(sizeof(Event) == 32);
        xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(e));
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* e = static_cast<const xcb_generic_event_t*>(message);
        if ((e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY
            && reinterpret_cast<const xcb_property_notify_event_t*>(e)->atom == markAtom_) {
            ++seen_;
            if (onMark)
                onMark();
        }
        return false;
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0, own_ = 0;
    xcb_atom_t markAtom_ = 0, timeAtom_ = 0;
    int sent_ = 0, seen_ = 0;
};

} // namespace zw::testing
