#pragma once

// A display of its own with a real window manager (Xvfb and openbox), for the cases that watch
// what the window system does with the programs' windows: minimising and restoring them as a
// task bar does, and what it keeps above what. The test talks to the display over a connection
// of its own, as a task bar or pager does.
#include <QByteArray>
#include <QProcess>
#include <QString>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class WindowManagerDisplay {
public:
    // Starts the display and the window manager; why not when they cannot run (display() empty).
    WindowManagerDisplay() {
        server_.setProgram("Xvfb");
        // The server writes the number of a free display once it takes connections.
        server_.setArguments(
            {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-dpi", "100", "-nolisten", "tcp"});
        server_.start();
        if (!server_.waitForStarted(10000)) {
            why_ = "Xvfb could not be started (scripts/install-deps installs it)";
            return;
        }
        QByteArray number;
        const auto start = std::chrono::steady_clock::now();
        while (!number.contains('\n') && server_.state() == QProcess::Running &&
               std::chrono::steady_clock::now() - start < std::chrono::seconds(30)) {
            server_.waitForReadyRead(200);
            number += server_.readAllStandardOutput();
        }
        if (!number.contains('\n')) {
            why_ = "Xvfb gave no display";
            return;
        }
        display_ = ":" + QString::fromLatin1(number.trimmed());
        connection_ = xcb_connect(display_.toLatin1().constData(), nullptr);
        if (xcb_connection_has_error(connection_)) {
            why_ = "no connection to the display";
            display_.clear();
            return;
        }
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display_);
        manager_.setProcessEnvironment(env);
        manager_.setProgram("openbox");
        manager_.start();
        if (!manager_.waitForStarted(10000)) {
            why_ = "openbox could not be started (scripts/install-deps installs it)";
            display_.clear();
            return;
        }
        // The manager is up once it names its check window on the root window.
        // (Started before the program's application, which connects to the display.)
        const auto started = std::chrono::steady_clock::now();
        while ((!windowProperty(root_, "_NET_SUPPORTING_WM_CHECK") ||
                property(root_, "_NET_NUMBER_OF_DESKTOPS", XCB_ATOM_CARDINAL).empty()) &&
               std::chrono::steady_clock::now() - started < std::chrono::seconds(30))
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // The desktops are named last in its start; the windows it finds then, just after.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (!windowProperty(root_, "_NET_SUPPORTING_WM_CHECK")) {
            why_ = "openbox did not take the display";
            display_.clear();
        }
    }
    ~WindowManagerDisplay() {
        if (connection_ != nullptr)
            xcb_disconnect(connection_);
        for (QProcess* p : {&manager_, &server_}) {
            p->terminate();
            if (!p->waitForFinished(5000)) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
    }
    WindowManagerDisplay(const WindowManagerDisplay&) = delete;
    WindowManagerDisplay& operator=(const WindowManagerDisplay&) = delete;

    QString display() const { return display_; }
    const std::string& whyNot() const { return why_; }

    // A task bar's "minimise" of a window (ICCCM's iconic state asked of the manager).
    void minimise(xcb_window_t window) {
        clientMessage(window, atom("WM_CHANGE_STATE"), {3, 0, 0, 0, 0});
    }
    // "Show desktop" (minimise all windows), as a task bar asks it.
    // (Out of the mode first: a window activated in it may have left it only for that window.)
    void showDesktop() {
        clientMessage(root_, atom("_NET_SHOWING_DESKTOP"), {0, 0, 0, 0, 0});
        clientMessage(root_, atom("_NET_SHOWING_DESKTOP"), {1, 0, 0, 0, 0});
    }
    // A client message of one value to the root window, as a task bar sends it.
    void clientMessageToRoot(const char* type, std::uint32_t value) {
        clientMessage(root_, atom(type), {value, 0, 0, 0, 0});
    }
    // A window rolled up to its title bar, as its title bar's double click does; or rolled down.
    void shade(xcb_window_t window, bool shaded) {
        clientMessage(window, atom("_NET_WM_STATE"),
                      {shaded ? 1u : 0u, atom("_NET_WM_STATE_SHADED"), 0, 2, 0});
    }
    // The desktop shown switched to the one numbered (from 0), as a pager asks it.
    void switchDesktop(std::uint32_t desktop) {
        clientMessage(root_, atom("_NET_CURRENT_DESKTOP"), {desktop, XCB_CURRENT_TIME, 0, 0, 0});
    }
    // The desktop shown, from 0.
    std::uint32_t currentDesktop() {
        const std::vector<std::uint32_t> values =
            property(root_, "_NET_CURRENT_DESKTOP", XCB_ATOM_CARDINAL);
        return values.empty() ? 0 : values[0];
    }
    // A click of the mouse's first button at a point of the screen, as the technician's hand makes
    // it (the pointer moved there, the button pressed and released).
    void click(int x, int y) {
        xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_,
                            static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0);
        xcb_test_fake_input(connection_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(connection_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                            0);
        xcb_flush(connection_);
    }
    // Whether the window is in sight: mapped, in a mapped frame.
    bool viewable(xcb_window_t window) {
        const std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> reply(
            xcb_get_window_attributes_reply(
                connection_, xcb_get_window_attributes(connection_, window), nullptr),
            &std::free);
        return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    }
    // A click on a window's task-bar entry: activation asked by a pager.
    void activateFromTaskBar(xcb_window_t window) {
        clientMessage(window, atom("_NET_ACTIVE_WINDOW"), {2, XCB_CURRENT_TIME, 0, 0, 0});
    }
    // A click on a window's close button.
    void close(xcb_window_t window) {
        clientMessage(window, atom("_NET_CLOSE_WINDOW"), {XCB_CURRENT_TIME, 2, 0, 0, 0});
    }

    // The window's ICCCM state as the manager set it: 1 normal, 3 iconic, 0 none (withdrawn).
    std::uint32_t state(xcb_window_t window) {
        const std::vector<std::uint32_t> values = property(window, "WM_STATE", atom("WM_STATE"));
        return values.empty() ? 0 : values[0];
    }
    bool shownNormal(xcb_window_t window) { return state(window) == 1; }
    bool minimised(xcb_window_t window) { return state(window) == 3; }

    // The window a window is transient for; 0 for none.
    xcb_window_t transientFor(xcb_window_t window) {
        return windowProperty(window, "WM_TRANSIENT_FOR").value_or(0);
    }
    // The active window as the manager tells it.
    xcb_window_t activeWindow() { return windowProperty(root_, "_NET_ACTIVE_WINDOW").value_or(0); }
    // The managed windows, bottom to top.
    std::vector<xcb_window_t> stacking() {
        return property(root_, "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW);
    }
    // Whether the window's _NET_WM_STATE or _NET_WM_WINDOW_TYPE holds the atom named.
    bool has(xcb_window_t window, const char* list, const char* name) {
        const std::vector<std::uint32_t> atoms = property(window, list, XCB_ATOM_ATOM);
        return std::find(atoms.begin(), atoms.end(), atom(name)) != atoms.end();
    }
    // The window that has the keyboard (the X input focus); 0 for none.
    xcb_window_t inputFocus() {
        const std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> reply(
            xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr),
            &std::free);
        return reply ? reply->focus : xcb_window_t{0};
    }
    // The Return key pressed and released, as the keyboard sends it: to the window that has the
    // keyboard.
    void typeReturn() {
        const xcb_keycode_t key = keycodeOf(0xff0d); // the Return keysym
        const xcb_window_t focus = inputFocus();
        for (const std::uint8_t type : {XCB_KEY_PRESS, XCB_KEY_RELEASE}) {
            xcb_key_press_event_t event{};
            event.response_type = type;
            event.detail = key;
            event.time = XCB_CURRENT_TIME;
            event.root = root_;
            event.event = focus;
            event.child = XCB_NONE;
            event.same_screen = 1;
            xcb_send_event(connection_, 0, focus,
                           type == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS
                                                 : XCB_EVENT_MASK_KEY_RELEASE,
                           reinterpret_cast<const char*>(&event));
        }
        xcb_flush(connection_);
    }
    // The process that shows the window, as it names itself; 0 when it does not.
    std::uint32_t pidOf(xcb_window_t window) {
        const std::vector<std::uint32_t> values =
            property(window, "_NET_WM_PID", XCB_ATOM_CARDINAL);
        return values.empty() ? 0 : values[0];
    }
    // The managed window titled so; 0 for none.
    xcb_window_t windowTitled(const std::string& title) {
        for (xcb_window_t w : property(root_, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW))
            if (text(w, "_NET_WM_NAME") == title)
                return w;
        return 0;
    }

private:
    xcb_keycode_t keycodeOf(std::uint32_t keysym) {
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        const std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> reply(
            xcb_get_keyboard_mapping_reply(
                connection_,
                xcb_get_keyboard_mapping(connection_, setup->min_keycode,
                                         static_cast<std::uint8_t>(count)),
                nullptr),
            &std::free);
        if (!reply)
            return 0;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply.get());
        const int per = reply->keysyms_per_keycode;
        for (int i = 0; i < count * per; ++i)
            if (syms[i] == keysym)
                return static_cast<xcb_keycode_t>(setup->min_keycode + i / per);
        return 0;
    }

    xcb_atom_t atom(const char* name) {
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(connection_,
                                  xcb_intern_atom(connection_, 0,
                                                  static_cast<std::uint16_t>(std::strlen(name)),
                                                  name),
                                  nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    std::vector<std::uint32_t> property(xcb_window_t window, const char* name, xcb_atom_t type) {
        const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(
                connection_, xcb_get_property(connection_, 0, window, atom(name), type, 0, 1024),
                nullptr),
            &std::free);
        if (!reply || reply->format != 32)
            return {};
        const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
        return {values, values + xcb_get_property_value_length(reply.get()) / 4};
    }

    std::optional<xcb_window_t> windowProperty(xcb_window_t window, const char* name) {
        const std::vector<std::uint32_t> values = property(window, name, XCB_ATOM_WINDOW);
        if (values.empty())
            return std::nullopt;
        return values[0];
    }

    std::string text(xcb_window_t window, const char* name) {
        const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(
                connection_,
                xcb_get_property(connection_, 0, window, atom(name), atom("UTF8_STRING"), 0, 1024),
                nullptr),
            &std::free);
        if (!reply)
            return {};
        return {static_cast<const char*>(xcb_get_property_value(reply.get())),
                static_cast<std::size_t>(xcb_get_property_value_length(reply.get()))};
    }

    void clientMessage(xcb_window_t window, xcb_atom_t type, std::vector<std::uint32_t> data) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = type;
        std::copy(data.begin(), data.end(), event.data.data32);
        xcb_send_event(connection_, 0, root_,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(connection_);
    }

    QProcess server_;
    QProcess manager_;
    QString display_;
    std::string why_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
};

} // namespace testsupport
