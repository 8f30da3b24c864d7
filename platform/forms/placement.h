#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

namespace platform {

// The window a box or dialog opens over when its caller names none: the modal window up, else
// the active window, else the program's visible main window (a window that is not a dialog);
// none when none is.
QWidget* dialogParent();

// Where a window of `size` opens: its client area centred on `over` (the parent window's, or
// the screen's available area without one), then moved so that its whole frame (`frame` around
// the client area, the title bar included) lies within `available`; the top left corner wins
// when the window is larger than the area.
QRect centredPlacement(QSize size, const QRect& over, const QRect& available,
                       const QMargins& frame);

// From now on every dialog (message boxes included) that the program does not place itself
// opens centred on its parent window, or on the screen without one, at its final size (a box
// widened for its title included) and with its title bar on the screen. Programs call it once at
// start-up.
void installDialogPlacement();

} // namespace platform
