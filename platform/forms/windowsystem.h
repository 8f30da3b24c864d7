#pragma once

class QWindow;

namespace platform {

// Asks the window manager to show `window` and give it the keyboard as a task bar does when the
// technician picks it: from the minimised state, from "show desktop" and from another desktop
// alike, rolled down when it was rolled up to its title bar, whatever the technician clicked a
// moment before. Where the window system is not X11
// (the offscreen platform), the window's own activation request is made instead.
void activateAsAsked(QWindow* window);

// Whether the window manager keeps `window` out of sight although the program shows it and it is
// not minimised: unmapped ("show desktop", another desktop) or rolled up to its title bar.
bool keptOutOfSight(QWindow* window);

// Reads the window system's events as the application's native event filters see them.
class WindowSystemEvents {
public:
    WindowSystemEvents();

    // The X11 window that a mouse button press (or a touch) or the keyboard's arrival is for, when
    // `message` is one of them; 0 otherwise. `focusIn` tells which of the two it is.
    unsigned long pressOrFocusWindow(const char* eventType, void* message, bool& focusIn) const;

private:
    int inputExtension_ = -1; // the major opcode of X11's input extension, which the toolkit uses
};

} // namespace platform
