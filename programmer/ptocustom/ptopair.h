#pragma once

// The custom PTO switch screens as data: one PtoPair table per screen (PTO 1-2, PTO 3-4) gives
// everything that differs between the pairs, and the rules below work on it without widgets:
// the requirement combo map and its codec, the presence gates, the option box lock rules, the
// value corrections, the save's settling passes and the words the save builds.

#include "drivectl/featuretables.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ptocustom {

namespace dc = ::drivectl;

// ---- Option boxes ------------------------------------------------------------------------

enum class OptionBox { Autoset = 0, JumpToMinimum = 1, HoldMinimum = 2, DropoutAboveMax = 3 };
inline constexpr int OptionBoxCount = 4;

// The four option boxes of one PTO: ticks and enabled states.
struct OptionBoxes {
    std::array<bool, OptionBoxCount> checked{};
    std::array<bool, OptionBoxCount> enabled{true, true, true, true};
    bool isChecked(OptionBox b) const { return checked[static_cast<std::size_t>(b)]; }
    bool isEnabled(OptionBox b) const { return enabled[static_cast<std::size_t>(b)]; }
    bool operator==(const OptionBoxes&) const = default;
};

// Sets a box's tick; a change runs that box's lock rule at once (rules nest: a tick changed by
// a rule runs the other box's rule to its end first). Setting the tick it has runs nothing.
void setOption(OptionBoxes& boxes, OptionBox box, bool checked, bool singleSpeed);
// The lock rule of a box whose tick just changed.
void runOptionRule(OptionBoxes& boxes, OptionBox box, bool singleSpeed);
// Hold minimum speed's enabled state when the PTO is put in custom mode.
bool holdMinimumUsable(const OptionBoxes& boxes, bool singleSpeed);

// The opening's fill from a stored option word, in the screen's order (Autoset, Jump,
// Hold, Dropout), each tick running its rule; Hold minimum speed is decoded only for a custom
// word without autoset, jump to minimum or single speed, else disabled with its tick kept.
void fillOptions(OptionBoxes& boxes, std::uint16_t option);

// ---- Values ------------------------------------------------------------------------------

enum class ValueRow { AccelBump = 0, DecelBump = 1, Hold = 2, AccelRamp = 3, DecelRamp = 4 };
inline constexpr int ValueRowCount = 5;

// The number a text begins with (an optional sign, digits, a fraction); 0 when none. Values
// beyond 32 bits saturate, so pasted text never fails.
double fieldValue(std::string_view text);

// The corrections a box gets when it loses the focus: the text as it stays.
std::string correctedRamp(const std::string& text);
std::string correctedHold(const std::string& text);
std::string correctedBump(const std::string& text, const std::string& holdText);

// The value texts of both PTOs of a pair, [pto][row].
using PairValues = std::array<std::array<std::string, ValueRowCount>, 2>;

struct PtoPair;

// LostFocus of one box: a hold box corrects itself and then every bump box of the pair, in
// the pair's order.
void leaveValue(const PtoPair& pair, PairValues& values, int pto, ValueRow row);

// The bump hint of a PTO, from its hold box's text.
std::string bumpHint(const std::string& holdText);

// ---- Requirement combos ------------------------------------------------------------------

// What enables an input's rows besides custom mode.
enum class Gate { None, Pto3Present, Pto4Present, Control1Present, Control2Present };

struct Presence {
    bool pto3 = false;
    bool pto4 = false;
    bool control1 = false;
    bool control2 = false;
    bool driveshaftPto2 = false;
    bool holds(Gate gate) const;
};
Presence presenceFrom(std::uint8_t byte164, std::uint8_t byte165, bool driveshaftPto2);

// One input row of a PTO's switch frame: its bit, captions and the combo index of each group
// (engagement, dropout, temporary dropout).
struct InputRow {
    std::uint16_t input;
    const char* caption;       // label caption in the engagement and dropout groups
    const char* tempCaption;   // in the temporary dropout group
    const char* signal;        // the signal word of the label hint
    std::array<int, 3> combos; // by dc::Group
    Gate gate = Gate::None;
};
inline constexpr int InputRowCount = 8;

// ---- One PTO of a pair -------------------------------------------------------------------

struct PtoSide {
    int number;                 // PTO n
    Gate present;               // its own input's presence: absent, it is neither read,
                                // shown as custom, checked nor written
    dc::Feature slot;           // its slot in the rows of tables 240 and 242
    std::uint16_t ownBit;       // its own switch: no combo, set in the engagement words
    std::uint16_t otherPtoBits; // the other PTOs' bits, cleared in the engagement words
                                // before the combos are encoded
    const char* enableBox;      // "Check1"
    const char* enableCaption;  // "Enable Custom PTO 1:"
    const char* settingsFrame;  // "Frame2"
    const char* switchFrame;    // "Frame6"
    std::array<int, OptionBoxCount> optionBoxes;  // Cstmcheck index by OptionBox
    std::array<int, ValueRowCount> valueBoxes;    // CstmText index by ValueRow
    std::array<int, ValueRowCount> captionLabels; // CstmLabel index of each row's caption
    std::array<int, ValueRowCount> unitLabels;    // CstmLabel index of each row's unit
    std::array<InputRow, InputRowCount> rows;     // in screen order
    int left;                                     // the frames' left edge in the content panel
    int enableLeft;                               // the enable box's left in the selection frame
    // Standard words: the option word without and with single speed, the six requirement
    // words in table order.
    std::uint16_t standardOption;
    std::uint16_t standardSingleSpeedOption;
    dc::ControlWords standardRequirements;
    // The driveshaft gate: this group's park brake row is disabled while the driveshaft PTO 2
    // option is set.
    std::optional<dc::Group> driveshaftGated;
};

// ---- The pair ----------------------------------------------------------------------------

// What F9 does in a value box.
enum class ValueBoxF9 { Saves, FocusesSave };

struct PtoPair {
    const char* screenName; // "PTOCust1"
    const char* caption;
    const char* heading;
    const char* saveTitle;
    const char* cancelHelp; // Cancel's hint
    std::array<PtoSide, 2> ptos;
    // The pair rows of table 240 (the first PTO's offset, read and written as 4 bytes).
    std::array<int, 7> pairRows;
    // The order the save settles the value boxes: (pto, row).
    std::vector<std::pair<int, ValueRow>> settleOrder;
    // The order a hold box re-corrects the bump boxes of the pair: (pto, row).
    std::vector<std::pair<int, ValueRow>> bumpOrder;
    // The order the save runs the conflict rule over the combos.
    std::vector<int> conflictOrder;
    // Every combo shows Ignore from the screen's creation (else nothing until read).
    bool combosStartIgnore;
    // Whether F9 on an enable box runs Save/Exit, and what F9 in a value box does.
    bool enableBoxF9;
    ValueBoxF9 valueBoxF9;
};

const PtoPair& pto12();
const PtoPair& pto34();

// Whether the pair reads the driveshaft PTO 2 option (a side has its gate).
bool usesDriveshaft(const PtoPair& pair);

// Where a combo index lies in the pair.
struct ComboPlace {
    int pto; // 0 or 1
    dc::Group group;
    int row; // into PtoSide::rows
};
std::optional<ComboPlace> comboPlace(const PtoPair& pair, int combo);
int comboAt(const PtoPair& pair, int pto, dc::Group group, std::uint16_t input);

// Whether a combo is usable while its PTO is custom.
bool comboGateOpen(const PtoPair& pair, int combo, const Presence& presence);

// Combo positions by index.
using Selections = std::map<int, int>;

// The PTO's combos from its six words (a state bit without its mask bit: Ignore).
void decodeSwitches(const PtoPair& pair, int pto, const dc::ControlWords& words,
                    Selections& selections);
// Combo indexes: the combos whose bits a save takes from the screen.
using ComboSet = std::set<int>;

// The PTO's words with each of its combos encoded (only those of `taken`, when given); every
// other bit kept.
dc::ControlWords encodeSwitches(const PtoPair& pair, int pto, dc::ControlWords words,
                                const Selections& selections,
                                const std::optional<ComboSet>& taken = std::nullopt);

// The conflict rule of one combo, its resets applied to `selections`.
std::vector<dc::RequirementReset> resolveCombo(const PtoPair& pair, int combo,
                                               Selections& selections);
// The save's pass: the rule for every combo in the pair's order.
std::vector<int> resolveAll(const PtoPair& pair, Selections& selections,
                            std::vector<dc::RequirementReset>* resets = nullptr);

// Whether a custom PTO has a dropout requirement on an input that is present.
bool hasDropoutRequirement(const PtoPair& pair, int pto, const Selections& selections,
                           const Presence& presence);

// The save's value pass: both holds corrected, then each box in the pair's settle order.
void settleValues(const PtoPair& pair, PairValues& values);

// ---- Words the save builds ---------------------------------------------------------------

// A custom PTO's option word from the loaded word and its boxes.
std::uint16_t customOption(std::uint16_t loaded, const OptionBoxes& boxes);
// A standard PTO's option word.
std::uint16_t standardOption(const PtoSide& side, std::uint16_t loaded);
// A custom PTO's six requirement words: own bit set and the other PTOs' bits cleared in the
// engagement words, then the combos encoded (only those of `taken`, when given).
dc::ControlWords customRequirements(const PtoPair& pair, int pto, dc::ControlWords loaded,
                                    const Selections& selections,
                                    const std::optional<ComboSet>& taken = std::nullopt);

// The standard speed words: bumps 0, hold to nearest 1 rpm.
inline constexpr std::uint16_t StandardBump = 0;
inline constexpr std::uint16_t StandardHold = 8;

// Message texts.
std::string dropoutMessage(int number);
std::string dropoutTitle(int number);
std::string standardQuestion(int number);
inline constexpr std::string_view SettingsChangeTitle = "PTO Settings Change";

} // namespace ptocustom
