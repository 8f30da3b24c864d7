#pragma once

// A screen's controls as a constant table (ControlSpec), the number box rules and the check
// of a table against the frame's layout.

#include "framelayout.h"

#include "tables/parameter.h"

#include <QString>
#include <Qt>

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qwl3 {

// Text of a number for a box: whole numbers without decimals, others with up to four.
QString numberText(double value);

enum class KeyRule { Digits, Decimal, SignedDigits };

// A numeric text box's validator.
struct NumberRule {
    KeyRule keys = KeyRule::Digits;
    int maxLength = 4;
    double minimum = 0;
    double maximum = 0;
    QString emptyValue = QStringLiteral("0"); // an empty (or unparsable) box takes this, then
                                              // is clamped
    // The text of a bound a value is clamped to; empty: numberText.
    std::function<QString(double)> boundText;
    // The screen's own rule reads and corrects the text (a pasted "205abc" as the number it
    // starts with): the frame only filters the keys.
    bool screenReads = false;
};

// The events on which a control shows its help text.
enum HelpEvents { OnFocus = 1, OnMouse = 2, OnFocusAndMouse = 3 };

// ---- Controls from tables ----------------------------------------------------------------

enum class ControlKind {
    Label,       // QLabel
    CheckBox,    // QCheckBox, its caption on the left
    RadioButton, // QRadioButton
    NumberBox,   // QLineEdit (give it a NumberRule)
    ComboBox,    // QComboBox, no typing
    Frame,       // QGroupBox: a frame that holds other controls of the table
    Note,        // a borderless read-only multi-line text used as a label (QPlainTextEdit)
};

// A place in twips: from the parent's top left corner (top-level controls: from the
// window's on a fixed screen, from PictureContent's on a scrolled one).
struct Twips {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// The help topic of a help text that leaves the window's help context as it is.
inline constexpr int KeepTopic = 0;
// No topic given (a table check flags a text without one).
inline constexpr int NoTopic = -1;

struct HelpSpec {
    const char* text = nullptr; // null: no help rule
    int topic = NoTopic;        // the topic F1 opens; KeepTopic: unchanged
    HelpEvents on = OnFocusAndMouse;
};

struct FontSpec {
    const char* family = nullptr; // null: the default font
    double points = 0;
    bool bold = false;
};

enum ControlFlag : unsigned {
    NoF9 = 0x01,       // F9 does not run Save/Exit from this control
    ClearsHelp = 0x02, // moving the mouse over it empties the help line
    Disabled = 0x04,   // disabled when the window is created
    Hidden = 0x08,     // hidden when the window is created
    WordWrap = 0x10,   // a label's caption wraps
};

// One control of a screen's control table. Declare the table as a constant array with
// designated initialisers (members in this order), parents before their children:
//     {.kind = ControlKind::CheckBox, .name = "Check2",
//      .caption = "Allow fan override when moving:", .parent = "Frame2",
//      .rect = {120, 360, 3015, 315}, .help = {MovingHelp, 6, OnMouse}},
struct ControlSpec {
    ControlKind kind = ControlKind::Label;
    const char* name = "";         // the objectName tests and help rules find it by
    const char* caption = nullptr; // UTF-8
    const char* parent = nullptr;  // the objectName of an earlier Frame; null: the working area
    Twips rect{};
    HelpSpec help{};      // on the events help.on
    HelpSpec mouseHelp{}; // when given: the mouse rule instead of help's (text or topic differ)
    std::optional<NumberRule> number{}; // NumberBox: key filter, length, clamp range, empty value
    // A unit label: when the screen is built its caption becomes this parameter's unit name in
    // the technician's unit system ("secs", "mph/sec", the temperature unit).
    const tables::Parameter* unitOf = nullptr;
    Qt::Alignment align = {}; // Label
    FontSpec font{};
    unsigned flags = 0; // ControlFlag values
};

// The area top-level controls lie in: the working area's box on a fixed screen (window
// coordinates), the scrolled content on a scrolled one (its own coordinates).
Twips workingArea(const FrameLayout& layout);
// The objectNames the frame gives its own controls.
std::vector<QString> frameControlNames(const FrameLayout& layout);
// The faults of a control table, one text each (empty: none): an objectName given twice or
// taken by the frame; a parent that is not an earlier Frame; a control outside its parent
// (top-level controls outside workingArea); a help text without a topic or a topic without a
// text; a number rule on a control that is not a NumberBox; a unit label on one that is not a
// Label.
std::vector<std::string> checkControlTable(std::span<const ControlSpec> table,
                                           const FrameLayout& layout);

} // namespace qwl3
