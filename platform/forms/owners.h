#pragma once

class QWindow;

namespace platform {

// The window a modal window about to show blocks: the modal window shown before it and still
// shown, else the active window, else the program's shown main window (a window that is not a
// dialog); none when the program shows no other window.
QWindow* blockedWindow(const QWindow* modal);

// From now on every modal window (message boxes and the kernel's dialogs included) shows owned
// by (transient for) the window it blocks, so that the window system minimises, restores and
// raises them together; the window its caller made it over stays its owner while shown (a
// window of another program it was made over, always). One shown while the program shows no
// other window blocks nothing but itself: it shows as a window of its own, which the window
// system lists, minimises and restores by itself, not as a dialog of the program's group that no
// listed window brings back. Programs call it once at start-up.
void installDialogOwners();

} // namespace platform
