#pragma once

#include <QString>

#include <string>
#include <vector>

class QWidget;

namespace platform {

// The width a window needs for its whole title in the title bar the window manager draws: the
// title in a bold face at least as wide as the common window managers' title faces, with room
// for the window's icon and its minimize, maximize and close buttons beside it.
int titleBarWidth(const QString& title);

// A window of a fixed size made as wide as its title needs, when it is narrower, with what it
// holds moved to keep its place in the middle.
void widenForTitle(QWidget* window);

// "cut" when a window under its title is narrower than titleBarWidth of the title; none for a
// widget that is not a window or has no title.
std::vector<std::string> titleFaults(const QWidget* window);

} // namespace platform
