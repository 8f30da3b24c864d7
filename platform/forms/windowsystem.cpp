/*
 * Talks to the X11 window manager over the toolkit's own connection, and falls back on plain
 * QWindow calls where there is none. Activation reads the window's desktop and state first, sends
 * the requests that undo what hides it, and asks for the focus last. The same state lookup tells
 * whether a window is rolled up. WindowSystemEvents asks once for the input extension's opcode,
 * which it then needs to recognise that extension's presses and touches among the native events.
 */
#include "forms/windowsystem.h"

#include <QGuiApplication>
#include <QWindow>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#if KDOR_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace platform {

#if KDOR_HAVE_XCB
namespace {

// Null before the application object exists and on a platform other than X11. The connection
// belongs to the toolkit, so callers must not close it.
xcb_connection_t* x11Connection() {
    auto* app = qGuiApp;
    if (app == nullptr)
        return nullptr;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_atom_t atomNamed(xcb_connection_t* c, const char* name) {
    // The 0 has the server create a missing atom, so XCB_ATOM_NONE means that the request failed,
    // not that the name is unknown. The reply is allocated with malloc, hence the free.
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The first value of a window's CARDINAL property, if it has one.
std::optional<std::uint32_t> cardinal(xcb_connection_t* c, xcb_window_t window, const char* name) {
    const xcb_atom_t property = atomNamed(c, name);
    if (property == XCB_ATOM_NONE)
        return std::nullopt;
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_ATOM_CARDINAL, 0, 1),
                               nullptr),
        &std::free);
    // A property that is not set comes back with format 0. The length is in bytes, so 4 is one
    // whole value.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return std::nullopt;
    return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
}

// Whether the window's _NET_WM_STATE holds the state named.
bool inState(xcb_connection_t* c, xcb_window_t window, const char* name) {
    const xcb_atom_t states = atomNamed(c, "_NET_WM_STATE");
    const xcb_atom_t wanted = atomNamed(c, name);
    if (states == XCB_ATOM_NONE || wanted == XCB_ATOM_NONE)
        return false;
    // Reads at most 64 atoms; a state beyond them would not be found.
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, states, XCB_ATOM_ATOM, 0, 64),
                               nullptr),
        &std::free);
    if (!reply || reply->format != 32)
        return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes: 12 bytes are three atoms.
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    return std::find(atoms, atoms + count, wanted) != atoms + count;
}

// A request to the window manager about `window`, as EWMH has them sent to the root window.
void askManager(xcb_connection_t* c, xcb_window_t root, xcb_window_t window, xcb_atom_t type,
                std::uint32_t first, std::uint32_t second, std::uint32_t third = 0,
                std::uint32_t fourth = 0) {
    // Zeroed first, so that the fifth data word, which no parameter fills, goes out as 0.
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    event.data.data32[0] = first;
    event.data.data32[1] = second;
    event.data.data32[2] = third;
    event.data.data32[3] = fourth;
    // The mask picks the receivers: clients that selected either event on the root window, which a
    // window manager does to manage its children.
    xcb_send_event(c, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
}

} // namespace
#endif

void activateAsAsked(QWindow* window) {
    if (window == nullptr)
        return;
#if KDOR_HAVE_XCB
    // The handle is checked before winId(), which would otherwise create the native window as a
    // side effect.
    if (xcb_connection_t* c = x11Connection(); c != nullptr && window->handle() != nullptr) {
        const xcb_atom_t active = atomNamed(c, "_NET_ACTIVE_WINDOW");
        if (active != XCB_ATOM_NONE) {
            const auto id = static_cast<xcb_window_t>(window->winId());
            const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
            // A window on another desktop is brought to the one shown, where the technician is.
            constexpr std::uint32_t AllDesktops = 0xFFFFFFFF;
            const auto shown = cardinal(c, root, "_NET_CURRENT_DESKTOP");
            const auto own = cardinal(c, id, "_NET_WM_DESKTOP");
            // Sends the new desktop's number and source 2. With the window on desktop 3 and
            // desktop 1 shown, the data is 1, 2. A window on all desktops is already on the one
            // shown and stays as it is.
            if (shown && own && *own != AllDesktops && *own != *shown)
                askManager(c, root, id, atomNamed(c, "_NET_WM_DESKTOP"), *shown, 2);
            const xcb_atom_t state = atomNamed(c, "_NET_WM_STATE");
            const xcb_atom_t shaded = atomNamed(c, "_NET_WM_STATE_SHADED");
            // The data words are the action (0 removes), the state, no second state, and source 2.
            if (state != XCB_ATOM_NONE && shaded != XCB_ATOM_NONE &&
                inState(c, id, "_NET_WM_STATE_SHADED"))
                askManager(c, root, id, state, 0, shaded, 0, 2); // removed, for the technician
            // Source 2: a request made for the technician (EWMH), which the manager's focus
            // stealing prevention lets through.
            askManager(c, root, id, active, 2, XCB_CURRENT_TIME);
            // The requests may still sit in xcb's buffer; without the flush they could wait there
            // until something else is sent.
            xcb_flush(c);
            return;
        }
    }
#endif
    // Reached without X11, for a window with no native handle yet, or when the atom request
    // failed.
    window->requestActivate();
}

#if KDOR_HAVE_XCB
namespace {

// The head of the input extension's device events (its protocol's layout).
struct InputDeviceEvent {
    std::uint8_t responseType;
    std::uint8_t extension;
    std::uint16_t sequence;
    std::uint32_t length;
    std::uint16_t eventType;
    std::uint16_t deviceId;
    std::uint32_t time;
    std::uint32_t detail;
    std::uint32_t root;
    std::uint32_t event;
};
constexpr std::uint16_t InputButtonPress = 4;
constexpr std::uint16_t InputTouchBegin = 18;

} // namespace
#endif

WindowSystemEvents::WindowSystemEvents() {
#if KDOR_HAVE_XCB
    // The server assigns the opcode at run time, so it has to be asked for. It stays -1 without a
    // connection or the extension, also when this object is built before the application.
    if (xcb_connection_t* c = x11Connection()) {
        constexpr char name[] = "XInputExtension";
        const std::unique_ptr<xcb_query_extension_reply_t, decltype(&std::free)> reply(
            xcb_query_extension_reply(c, xcb_query_extension(c, sizeof name - 1, name), nullptr),
            &std::free);
        if (reply && reply->present)
            inputExtension_ = reply->major_opcode;
    }
#endif
}

bool keptOutOfSight(QWindow* window) {
    if (window == nullptr || !window->isVisible())
        return false;
    // Visible only means that the program has shown the window; not exposed means that nothing of
    // it is on the screen.
    if (!window->isExposed())
        return true;
#if KDOR_HAVE_XCB
    // An exposed window can still be rolled up, so the manager's own state is asked as well.
    if (xcb_connection_t* c = x11Connection(); c != nullptr && window->handle() != nullptr)
        return inState(c, static_cast<xcb_window_t>(window->winId()), "_NET_WM_STATE_SHADED");
#endif
    return false;
}

unsigned long WindowSystemEvents::pressOrFocusWindow(const char* eventType, void* message,
                                                     bool& focusIn) const {
    // Cleared first, so each return of 0 and each press leaves it false.
    focusIn = false;
#if KDOR_HAVE_XCB
    if (message == nullptr || std::strcmp(eventType, "xcb_generic_event_t") != 0)
        return 0;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks an event sent by another client; masking it makes 0x84 count as 4, a
    // button press.
    switch (event->response_type & 0x7f) {
    case XCB_BUTTON_PRESS:
        return reinterpret_cast<const xcb_button_press_event_t*>(event)->event;
    case XCB_GE_GENERIC: {
        const auto* device = static_cast<const InputDeviceEvent*>(message);
        // Other extensions use generic events too, and their type numbers overlap, so the opcode
        // must match before eventType means anything.
        if (inputExtension_ < 0 || device->extension != inputExtension_ ||
            (device->eventType != InputButtonPress && device->eventType != InputTouchBegin))
            return 0;
        return device->event;
    }
    case XCB_FOCUS_IN: {
        const auto* focus = reinterpret_cast<const xcb_focus_in_event_t*>(event);
        // This detail reports focus that a window has only because the pointer is inside it, not
        // the keyboard's arrival.
        if (focus->detail == XCB_NOTIFY_DETAIL_POINTER)
            return 0;
        focusIn = true;
        return focus->event;
    }
    default:
        return 0;
    }
#else
    (void)eventType;
    (void)message;
    return 0;
#endif
}

} // namespace platform
