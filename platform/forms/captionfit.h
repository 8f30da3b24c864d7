#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QStyleOptionGroupBox>

#include <optional>
#include <string>
#include <vector>

class QGroupBox;
class QLabel;
class QWidget;

namespace platform {

// What a control needs to show its whole caption in its own font, and the size it has, in
// pixels: the caption's text size plus the margins the style and the control put around it.
struct CaptionFit {
    QString caption;
    QSize needed;
    QSize given;
    QRect text; // where the caption is drawn, in the control's coordinates
    bool fits() const {
        return needed.width() <= given.width() && needed.height() <= given.height();
    }
};

// The fit of a push button's, check box's, radio button's, label's or group box's caption, or
// of a borderless read-only text without scroll bars; none for other controls and for an
// empty caption. A word-wrapped text fits when its wrapped lines fit the control's height.
std::optional<CaptionFit> captionFit(const QWidget* control);

// One text for each control under root (root included) whose caption does not fit
// (objectName, caption, the size needed against the size given) or, while shown, is drawn
// partly under a shown sibling above it that paints over it (a box, a button, a list, a filled
// control).
// Controls a layout places while they or a widget between them and root are hidden are left
// out: the layout has not placed them. Starts with a text
// naming the font families that are missing, when one is.
std::vector<std::string> captionFaults(const QWidget* root);

// A frame's style option, as the frame paints itself with it (its title, its border, flat or
// checkable).
QStyleOptionGroupBox groupBoxOption(const QGroupBox* g);

// Whether a control paints its whole place, hiding what lies under it (a box, a button, a
// list, a scroll bar, a filled control).
bool paintsOver(const QWidget* w);

// The texts a label is given while the program runs (a state, a reading's wording), besides
// the one it is built with: layoutFaults measures the label with the widest of them.
void setRunTimeTexts(QLabel* label, const QStringList& texts);
QStringList runTimeTexts(const QWidget* w);

// The families the form faces are mapped to that are not installed, as one text (empty when
// all are).
std::string missingFontFamilies();

} // namespace platform
