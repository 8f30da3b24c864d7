#pragma once

#include "screens/hub.h"
#include "screens/registry.h"

#include <QPixmap>
#include <QSize>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace qwl3 {

// Builds the screen a hub button opens, as a child of the main window; the screen shows the
// hub again when it is left. A button without a screen stays disabled.
using ScreenFactory = std::function<QWidget*(QWidget* mainWindow, QWidget* hub)>;

// The program's screens by the command of the hub button that opens them.
using ScreenRegistry = screens::ScreenRegistry<ScreenFactory>;

// The font of the hubs' function buttons.
inline constexpr screens::Font HubButtonFont{9, true};

// A hub button as the menus lay it out: bold 9 pt, placed and sized in twips.
QPushButton* hubButton(QWidget* parent, const char* name, const QString& caption, int left, int top,
                       int width, int height);

// A bordered box (a label), placed and sized in twips.
QLabel* boxLabel(QWidget* parent, const char* name, int left, int top, int width, int height);

// A hub's help line: read-only, never focused, placed and sized in twips.
QLineEdit* hubHelpLine(QWidget* hub, int left, int top, int width, int height);

// A hub's keys: Esc runs onEscape while escapeButton is enabled; Enter chooses the focused
// button, or defaultButton when no button has the focus, while it is enabled and visible.
void hubKeys(QWidget* hub, QPushButton* escapeButton, std::function<void()> onEscape,
             QPushButton* defaultButton);

// The tools' own logo in Picture1 of the hubs: the name on a plate, drawn at the size given.
QPixmap toolLogo(QSize size);

// The hubs' title "K-DOR(R) III OMBRELL".
QString hubTitle();

// The top of a hub: the title box "Label1", the centred bold 12 pt title (its object name and
// text), the picture "Picture1" (its size in twips) and the bordered frame "Label2" of the
// buttons, frameHeight twips high, which is returned.
QLabel* hubBanner(QWidget* hub, const char* titleName, const QString& title, int pictureWidth,
                  int pictureHeight, int frameHeight);

// A hub's bold 9.75 pt section heading at (240, 1200), sized in twips, with the line "Line1"
// under it.
QLabel* hubHeading(QWidget* hub, const char* name, const QString& text, int width, int height);

} // namespace qwl3
