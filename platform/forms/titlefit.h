#pragma once

#include <QString>

#include <string>
#include <vector>

class QWidget;

namespace platform {

// The width a window needs for its whole title in the title bar the window manager draws: the
// title in a bold face of the system's title font, with room for the window's icon and its
// three buttons beside it.
int titleBarWidth(const QString& title);

// "cut" when a window under its title is narrower than titleBarWidth of the title; none for a
// widget that is not a window or has no title.
std::vector<std::string> titleFaults(const QWidget* window);

} // namespace platform
