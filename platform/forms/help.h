#pragma once

#include <optional>

class QWidget;

namespace platform {

// Help topics: a widget (usually a window) carries the context id of its current topic.
// F1 shows "Help topic N is not installed." for the focused widget's id, or its nearest
// ancestor's, where a window without an id of its own stands for the screen it shows (F1 with
// no focus in the screen); nothing happens when none of them has one. There is no help file
// to show.

// Sets the widget's context id; 0 removes it.
void setHelpContextId(QWidget* widget, int contextId);

// The widget's own context id, 0 when it has none.
int helpContextId(const QWidget* widget);

// The screen whose own id is the window's topic while the window has no id of its own; null
// for none. The window does not keep the screen alive.
void setHelpScreen(QWidget* window, QWidget* screen);

// The context id of the widget or its nearest ancestor that has one, or of the screen such an
// ancestor shows.
std::optional<int> effectiveHelpContextId(const QWidget* widget);

// Shows the help box for the widget's topic, if any; true when one was shown.
bool showHelpFor(const QWidget* widget);

// Makes F1 show the help box throughout the application; installing twice is harmless.
void installHelpLayer();

} // namespace platform
