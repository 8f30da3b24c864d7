/*
 * Holds the rules of a custom PTO screen apart from its widgets: option box locks, speed
 * corrections, requirement combos and the words a save builds. The functions work on plain state
 * the caller passes in (OptionBoxes, PairValues, Selections, control words) and read what differs
 * between screens from a PtoPair table. Loaded words are decoded into boxes and combo positions,
 * edits run through the lock, correction and conflict rules, and the custom functions then merge
 * the result back into the loaded words. The two tables at the end, one for PTO 1-2 and one for
 * PTO 3-4, also fix the order in which values are settled and combos are resolved. A pto argument
 * is the index 0 or 1 within the pair, not the PTO's number.
 */
#include "ptocustom/ptopair.h"

#include "session/dalformdlldeclarations.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ptocustom {

namespace {

using dc::Group;
namespace Input = dc::Input;
namespace OptionBit = dc::OptionBit;

// The at() helpers turn an enumerator into an array index, so the box and combo lists in the
// tables below must be written in the order of their enum.
constexpr std::size_t at(OptionBox b) {
    return static_cast<std::size_t>(b);
}
constexpr std::size_t at(ValueRow r) {
    return static_cast<std::size_t>(r);
}
constexpr std::size_t at(Group g) {
    return static_cast<std::size_t>(g);
}

void setEnabled(OptionBoxes& boxes, OptionBox b, bool on) {
    boxes.enabled[at(b)] = on;
}

// Text of a whole or fractional value as a correction writes it, with a point whatever the
// user's locale: the box's text is read back.
std::string valueText(double v) {
    // The 1e15 limit keeps the cast to long long in range. Larger values and fractions take the
    // fixed decimals path instead.
    if (v == std::floor(v) && std::abs(v) < 1e15)
        return std::to_string(static_cast<long long>(v));
    std::string s = session::FixedDecimalsText(v, 6);
    // Trailing zeros go first and then a bare point, so 37.500000 becomes 37.5. The loop stops at
    // the point and so cannot eat zeros of the whole part.
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.')
        s.pop_back();
    return s;
}

// Only empty text is blank. Spaces count as text and read as 0 in fieldValue.
bool blank(const std::string& text) {
    return text.empty();
}

} // namespace

// ---- Option boxes ------------------------------------------------------------------------

void setOption(OptionBoxes& boxes, OptionBox box, bool checked, bool singleSpeed) {
    // An unchanged box runs no rule. This ends the recursion between setOption and runOptionRule,
    // where Autoset and DropoutAboveMax each clear the other. It also means the enabled flags are
    // not refreshed when nothing changes.
    if (boxes.checked[at(box)] == checked)
        return;
    // The new state is stored before the rule runs, because the rule reads it to choose its
    // branch.
    boxes.checked[at(box)] = checked;
    runOptionRule(boxes, box, singleSpeed);
}

// Three things exclude HoldMinimum: single speed control, JumpToMinimum and Autoset. Clearing one
// of the two boxes therefore frees it only if the other is clear as well.
bool holdMinimumUsable(const OptionBoxes& boxes, bool singleSpeed) {
    return !singleSpeed && !boxes.isChecked(OptionBox::JumpToMinimum) &&
           !boxes.isChecked(OptionBox::Autoset);
}

// Applies the locks that follow from the box's current state. Autoset and JumpToMinimum each clear
// and lock HoldMinimum; Autoset and DropoutAboveMax clear and lock each other. Unlocking only
// enables a box and never restores a check that was lost.
void runOptionRule(OptionBoxes& boxes, OptionBox box, bool singleSpeed) {
    const auto holdOff = [&] {
        setEnabled(boxes, OptionBox::HoldMinimum, false);
        setOption(boxes, OptionBox::HoldMinimum, false, singleSpeed);
    };
    switch (box) {
    case OptionBox::Autoset:
        if (boxes.isChecked(OptionBox::Autoset))
            holdOff();
        else if (holdMinimumUsable(boxes, singleSpeed))
            setEnabled(boxes, OptionBox::HoldMinimum, true);
        if (boxes.isChecked(OptionBox::Autoset)) {
            // If DropoutAboveMax was checked, clearing it runs its own rule, which enables Autoset
            // again. That is harmless here, as Autoset is the box just checked.
            setOption(boxes, OptionBox::DropoutAboveMax, false, singleSpeed);
            setEnabled(boxes, OptionBox::DropoutAboveMax, false);
        } else {
            setEnabled(boxes, OptionBox::DropoutAboveMax, true);
        }
        break;
    case OptionBox::JumpToMinimum:
        if (boxes.isChecked(OptionBox::JumpToMinimum))
            holdOff();
        else if (holdMinimumUsable(boxes, singleSpeed))
            setEnabled(boxes, OptionBox::HoldMinimum, true);
        break;
    case OptionBox::DropoutAboveMax:
        if (boxes.isChecked(OptionBox::DropoutAboveMax)) {
            // Clearing Autoset runs its rule first, which can free HoldMinimum. Autoset is locked
            // only afterwards.
            setOption(boxes, OptionBox::Autoset, false, singleSpeed);
            setEnabled(boxes, OptionBox::Autoset, false);
        } else {
            setEnabled(boxes, OptionBox::Autoset, true);
        }
        break;
    // HoldMinimum locks no other box; it is only acted on by the others.
    case OptionBox::HoldMinimum:
        break;
    }
}

// Sets the boxes from a loaded option word through setOption, so the locks follow as if the boxes
// had been clicked. The boxes passed in matter: a box already in the decoded state triggers no
// rule and keeps its enabled flag.
void fillOptions(OptionBoxes& boxes, std::uint16_t option) {
    const bool single = option & OptionBit::SingleSpeedControl;
    setOption(boxes, OptionBox::Autoset, option & OptionBit::Autoset, single);
    setOption(boxes, OptionBox::JumpToMinimum, option & OptionBit::JumpToMinimum, single);
    // The HoldMinimum bit has a meaning only in a custom word without any of the three excluding
    // bits. In other words the box is locked and the bit is not read.
    const bool holdDecoded =
        (option & OptionBit::Custom) &&
        !(option & (OptionBit::Autoset | OptionBit::JumpToMinimum | OptionBit::SingleSpeedControl));
    // Set outright rather than left to the rules, since none of them runs when Autoset and
    // JumpToMinimum are already in their decoded state.
    setEnabled(boxes, OptionBox::HoldMinimum, holdDecoded);
    // The bit is inverted: a clear HoldMinimumOff means the box is checked.
    if (holdDecoded)
        setOption(boxes, OptionBox::HoldMinimum, !(option & OptionBit::HoldMinimumOff), single);
    // Coming last, this wins over Autoset if the word has both bits. For a multi-speed word
    // without JumpToMinimum, Autoset is then cleared and locked again, and HoldMinimum ends
    // enabled but unchecked.
    setOption(boxes, OptionBox::DropoutAboveMax, option & OptionBit::DropoutAboveMax, single);
}

// ---- Values ------------------------------------------------------------------------------

double fieldValue(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    constexpr double Limit = std::numeric_limits<std::int32_t>::max();
    double value = 0;
    bool digits = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // The whole part is capped at 2147483647 on each digit, so a very long entry stays finite
        // and still compares as above the limits.
        value = std::min(Limit, value * 10 + (text[i] - '0'));
        digits = true;
    }
    if (i < text.size() && text[i] == '.') {
        double scale = 0.1;
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            value += (text[i] - '0') * scale;
            scale /= 10;
            digits = true;
        }
    }
    if (!digits)
        return 0;
    return negative ? -value : value;
}

// Keeps a ramp within 50 to 2000, with 50 for an empty box. Text already in range is returned as
// typed, not reformatted.
std::string correctedRamp(const std::string& text) {
    if (blank(text))
        return "50";
    const double v = fieldValue(text);
    if (v > 2000)
        return "2000";
    if (v < 50)
        return "50";
    return text;
}

// A corrected hold reads as 0 or as 5 to 2000. Values between 0 and 5 drop to 0 instead of rising
// to 5, so 4 gives "0" while 5 stays.
std::string correctedHold(const std::string& text) {
    if (blank(text))
        return "0";
    const double v = fieldValue(text);
    if (v > 2000)
        return "2000";
    if (v > 0 && v < 5)
        return "0";
    if (v < 0)
        return "0";
    return text;
}

// Limits the bump to 0 to 2000, then rounds it down to a whole multiple of the hold. With a hold
// of 30, a bump of 100 becomes 90 (3 x 30), and 2500 is first cut to 2000 and then becomes 1980
// (66 x 30). A bump smaller than the hold becomes 0.
std::string correctedBump(const std::string& text, const std::string& holdText) {
    std::string out = text;
    if (blank(out))
        out = "0";
    const double v = fieldValue(out);
    if (v > 2000)
        out = "2000";
    else if (v < 0)
        out = "0";
    const double h = fieldValue(holdText);
    // Returning here also keeps a zero hold out of the division below.
    if (h <= 1)
        return "0";
    const double value = fieldValue(out);
    const double q = std::floor(value / h);
    // Only a value that is not already a multiple is rewritten. With a hold of 12.5, a bump of 40
    // becomes "37.5", while 100 keeps its typed text.
    if (value != h * q)
        return valueText(h * q);
    return out;
}

// Applies the correction due when one value box is left, changing values in place. The ramps stand
// alone, but a bump depends on the hold of its own PTO, so that hold must be corrected first.
void leaveValue(const PtoPair& pair, PairValues& values, int pto, ValueRow row) {
    auto& own = values[static_cast<std::size_t>(pto)];
    std::string& text = own[at(row)];
    switch (row) {
    case ValueRow::AccelRamp:
    case ValueRow::DecelRamp:
        text = correctedRamp(text);
        break;
    case ValueRow::AccelBump:
    case ValueRow::DecelBump:
        text = correctedBump(text, own[at(ValueRow::Hold)]);
        break;
    case ValueRow::Hold:
        text = correctedHold(text);
        // The recursion goes one level deep because bumpOrder lists only bump rows. It covers both
        // PTOs of the pair, each bump being checked against its own PTO's hold, which for the
        // other PTO is taken as it stands.
        for (const auto& [p, bump] : pair.bumpOrder)
            leaveValue(pair, values, p, bump);
        break;
    }
}

// The hold's text goes into the hint as it is, so it should be the text currently shown in the
// hold box.
std::string bumpHint(const std::string& holdText) {
    if (fieldValue(holdText) > 0)
        return "The valid range for this parameter is " + holdText + " to 2000 RPM.";
    return "The valid range for this parameter is 0 RPM.";
}

// Corrects the whole pair as a save needs it. Suppose the second PTO has hold 3000 and accel bump
// 2000: leaving the first PTO's hold would round that bump down to 0, whereas with the hold
// already cut to 2000 the bump stays. Running correctedHold again in the second loop changes
// nothing.
void settleValues(const PtoPair& pair, PairValues& values) {
    // A hold's correction re-corrects the bumps of both PTOs, so every hold of the pair is
    // corrected before any bump is checked against it.
    for (auto& own : values)
        own[at(ValueRow::Hold)] = correctedHold(own[at(ValueRow::Hold)]);
    for (const auto& [pto, row] : pair.settleOrder)
        leaveValue(pair, values, pto, row);
}

// ---- Requirement combos ------------------------------------------------------------------

bool Presence::holds(Gate gate) const {
    switch (gate) {
    case Gate::None:
        return true;
    case Gate::Pto3Present:
        return pto3;
    case Gate::Pto4Present:
        return pto4;
    case Gate::Control1Present:
        return control1;
    case Gate::Control2Present:
        return control2;
    }
    // Reached only for a value that is none of the enumerators; it then counts as ungated.
    return true;
}

// The four assignment flags come from the two input assignment bytes; the driveshaft flag is the
// caller's and passes through. The values are positional, so their order must match the members of
// Presence.
Presence presenceFrom(std::uint8_t byte164, std::uint8_t byte165, bool driveshaftPto2) {
    const dc::InputAssignment a = dc::decodeInputAssignment(byte164, byte165);
    return {a.pto3Assigned(), a.pto4Assigned(), a.control1Assigned(), a.control2Assigned(),
            driveshaftPto2};
}

// Finds the PTO index, group and row that own a combo by searching the pair's table. A combo of
// the other pair gives nullopt: 38, for example, belongs to PTO 3-4 and is not found in PTO 1-2.
std::optional<ComboPlace> comboPlace(const PtoPair& pair, int combo) {
    for (std::size_t p = 0; p < pair.ptos.size(); ++p) {
        const auto& rows = pair.ptos[p].rows;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            for (const Group g : {Group::Engagement, Group::Dropout, Group::TempDropout}) {
                if (rows[r].combos[at(g)] == combo)
                    return ComboPlace{static_cast<int>(p), g, static_cast<int>(r)};
            }
        }
    }
    return std::nullopt;
}

// The reverse of comboPlace. It gives -1 if the PTO has no row for the input, as with its own
// input, and at() throws for a PTO index outside the pair.
int comboAt(const PtoPair& pair, int pto, Group group, std::uint16_t input) {
    for (const InputRow& row : pair.ptos.at(static_cast<std::size_t>(pto)).rows) {
        if (row.input == input)
            return row.combos[at(group)];
    }
    return -1;
}

// A combo outside the pair counts as closed. Otherwise the row's gate must hold, and the
// driveshaft condition must not apply.
bool comboGateOpen(const PtoPair& pair, int combo, const Presence& presence) {
    const auto place = comboPlace(pair, combo);
    if (!place)
        return false;
    const PtoSide& side = pair.ptos[static_cast<std::size_t>(place->pto)];
    const InputRow& row = side.rows[static_cast<std::size_t>(place->row)];
    if (!presence.holds(row.gate))
        return false;
    // In the tables below this can close just one combo: 37, the Park Brake engagement combo of
    // PTO 2.
    if (side.driveshaftGated && *side.driveshaftGated == place->group &&
        row.input == Input::ParkBrake && presence.driveshaftPto2)
        return false;
    return true;
}

// Fills in positions for each row of this PTO, gated or not, and leaves the other PTO's entries in
// selections alone.
void decodeSwitches(const PtoPair& pair, int pto, const dc::ControlWords& words,
                    Selections& selections) {
    for (const InputRow& row : pair.ptos.at(static_cast<std::size_t>(pto)).rows) {
        for (const Group g : {Group::Engagement, Group::Dropout, Group::TempDropout})
            selections[row.combos[at(g)]] =
                static_cast<int>(dc::decodeRequirement(words.group(g), row.input));
    }
}

// Works on its own copy of the words and folds one combo after another into them. Without a taken
// set every combo of the PTO is encoded; with one, a combo outside it leaves the bits as they came
// in.
dc::ControlWords encodeSwitches(const PtoPair& pair, int pto, dc::ControlWords words,
                                const Selections& selections,
                                const std::optional<ComboSet>& taken) {
    for (const InputRow& row : pair.ptos.at(static_cast<std::size_t>(pto)).rows) {
        for (const Group g : {Group::Engagement, Group::Dropout, Group::TempDropout}) {
            const int combo = row.combos[at(g)];
            if (taken && !taken->contains(combo))
                continue;
            const auto it = selections.find(combo);
            // A combo with no entry is passed on as position -1, which is distinct from position
            // 0.
            const int position = it == selections.end() ? -1 : it->second;
            words.group(g) = dc::encodeRequirement(words.group(g), row.input, position);
        }
    }
    return words;
}

// Applies the conflict rule to the three combos that share the row, with the given combo as the
// one just changed. Combos that lose are set to position 0 in selections, and the resets are
// returned so the caller can report them.
std::vector<dc::RequirementReset> resolveCombo(const PtoPair& pair, int combo,
                                               Selections& selections) {
    const auto place = comboPlace(pair, combo);
    if (!place)
        return {};
    const InputRow& row =
        pair.ptos[static_cast<std::size_t>(place->pto)].rows[static_cast<std::size_t>(place->row)];
    dc::RequirementRow positions;
    for (const Group g : {Group::Engagement, Group::Dropout, Group::TempDropout})
        positions.at(g) = selections[row.combos[at(g)]];
    auto resets = dc::ResolveRequirementConflict(place->group, row.input, positions);
    for (const auto& r : resets)
        selections[row.combos[at(r.group)]] = 0;
    return resets;
}

// Runs the conflict rule for each combo in the table's order and returns the indexes of the combos
// it reset. A later combo sees the resets made before it, so changing conflictOrder can change
// which requirement survives. The resets argument may be null if the details are not wanted.
std::vector<int> resolveAll(const PtoPair& pair, Selections& selections,
                            std::vector<dc::RequirementReset>* resets) {
    std::vector<int> reset;
    for (const int combo : pair.conflictOrder) {
        for (auto& r : resolveCombo(pair, combo, selections)) {
            // The place is known to exist here, since resolveCombo returns no resets for a combo
            // it cannot find.
            const auto place = comboPlace(pair, combo);
            reset.push_back(comboAt(pair, place->pto, r.group, r.input));
            if (resets)
                resets->push_back(std::move(r));
        }
    }
    return reset;
}

// Looks at the Dropout group only; a TempDropout requirement does not count.
bool hasDropoutRequirement(const PtoPair& pair, int pto, const Selections& selections,
                           const Presence& presence) {
    for (const InputRow& row : pair.ptos.at(static_cast<std::size_t>(pto)).rows) {
        // A requirement left on an input that is not present must not satisfy the check.
        if (!presence.holds(row.gate))
            continue;
        const auto it = selections.find(row.combos[at(Group::Dropout)]);
        if (it != selections.end() && it->second != 0)
            return true;
    }
    return false;
}

// ---- Words the save builds ---------------------------------------------------------------

std::uint16_t customOption(std::uint16_t loaded, const OptionBoxes& boxes) {
    std::uint16_t option = loaded;
    // These bits are cleared before the boxes are applied. Bits outside this mask that no later
    // line writes keep their loaded values. The cast brings the result of ~, an int, back to 16
    // bits.
    option &= static_cast<std::uint16_t>(~(0x0008 | 0x0020 | 0x0080 | 0x7E00));
    option |= OptionBit::Fixed0040 | OptionBit::Custom;
    const auto put = [&option](std::uint16_t bit, bool on) {
        option = on ? static_cast<std::uint16_t>(option | bit)
                    : static_cast<std::uint16_t>(option & ~bit);
    };
    put(OptionBit::Autoset, boxes.isChecked(OptionBox::Autoset));
    put(OptionBit::JumpToMinimum, boxes.isChecked(OptionBox::JumpToMinimum));
    // Single speed control has no option box, so it is read from the word itself.
    const bool holdExcluded = (option & OptionBit::SingleSpeedControl) ||
                              boxes.isChecked(OptionBox::Autoset) ||
                              boxes.isChecked(OptionBox::JumpToMinimum);
    // The off bit is written only where HoldMinimum is a real choice, matching how fillOptions
    // reads it. With Autoset checked the bit stays clear although the box is unchecked; with none
    // of the exclusions, an unchecked box sets it.
    put(OptionBit::HoldMinimumOff, !holdExcluded && !boxes.isChecked(OptionBox::HoldMinimum));
    put(OptionBit::DropoutAboveMax, boxes.isChecked(OptionBox::DropoutAboveMax));
    return option;
}

// Only the single speed bit of the loaded word is used, to choose between the two fixed words. The
// rest of it is dropped.
std::uint16_t standardOption(const PtoSide& side, std::uint16_t loaded) {
    return (loaded & OptionBit::SingleSpeedControl) ? side.standardSingleSpeedOption
                                                    : side.standardOption;
}

dc::ControlWords customRequirements(const PtoPair& pair, int pto, dc::ControlWords loaded,
                                    const Selections& selections,
                                    const std::optional<ComboSet>& taken) {
    const PtoSide& side = pair.ptos.at(static_cast<std::size_t>(pto));
    // Applied to both mask and state of the engagement group: the PTO's own bit is set and the
    // bits of the other three PTOs are cleared. This has to come before encodeSwitches, or it
    // would wipe the selections made in the rows for those PTOs. A PTO row outside the taken set
    // therefore loses its loaded engagement bits.
    for (std::uint16_t* word : {&loaded.engagement.mask, &loaded.engagement.state}) {
        *word |= side.ownBit;
        *word &= static_cast<std::uint16_t>(~side.otherPtoBits);
    }
    return encodeSwitches(pair, pto, loaded, selections, taken);
}

// The number is shown to the user as it is, so the caller passes the side's number (1 to 4), not
// its index.
std::string dropoutMessage(int number) {
    return "You must select AT LEAST ONE Dropout Requirement for PTO " + std::to_string(number) +
           "!";
}

std::string dropoutTitle(int number) {
    return "PTO " + std::to_string(number) + " Dropout Requirements";
}

std::string standardQuestion(int number) {
    const std::string n = std::to_string(number);
    return "You have selected Standard PTO " + n + " settings.  Your custom settings for PTO " + n +
           " will be lost!  Do you wish to continue?";
}

// ---- PTO 1-2 -----------------------------------------------------------------------------

namespace {

// Builds the otherPtoBits of PTO 1 and PTO 2: the partner passed in plus PTO 3 and 4. The PTO's
// own bit must stay out, because customRequirements clears these bits after setting its own.
constexpr std::uint16_t Pto34AndOther(std::uint16_t other) {
    return static_cast<std::uint16_t>(other | Input::Pto3 | Input::Pto4);
}

// Builds the PTO 1-2 table. The box lists are indexed by OptionBox and ValueRow, so PTO 1's hold
// is value box 2 and PTO 2's is box 7. Combo indexes are unique across both tables, which
// comboPlace relies on.
PtoPair makePto12() {
    PtoPair p{};
    p.screenName = "PTOCust1";
    p.caption = "Program PTO 1-2 Control (Custom)";
    p.heading = "Program PTO 1 - 2 Control (Custom):";
    p.saveTitle = "Custom PTO Control";
    p.cancelHelp = "Return to Customer Data/Vehicle ECU menu.";
    p.ptos[0] = PtoSide{
        .number = 1,
        .present = Gate::None,
        .slot = dc::Feature::Pto1,
        .ownBit = Input::Pto1,
        .otherPtoBits = Pto34AndOther(Input::Pto2),
        .enableBox = "Check1",
        .enableCaption = "Enable Custom PTO 1:",
        .settingsFrame = "Frame2",
        .switchFrame = "Frame6",
        .optionBoxes = {0, 1, 2, 3},
        .valueBoxes = {0, 1, 2, 3, 4},
        .captionLabels = {0, 1, 2, 3, 4},
        .unitLabels = {5, 6, 7, 8, 9},
        .rows = {{
            {Input::ParkBrake, "Park Brake:", "Park Brake:", "Park Brake", {0, 7, 78}},
            {Input::ServiceBrake,
             "Ravoror Brake:",
             "Ravoror Brake:",
             "Ravoror Brake",
             {76, 77, 79}},
            {Input::Clutch, "Clutch:", "Clutch:", "Clutch", {1, 8, 80}},
            {Input::Pto2, "PTO 2 :", "PTO 2:", "PTO 2", {4, 11, 14}},
            {Input::Pto3, "PTO 3:", "PTO 3:", "PTO 3", {5, 12, 15}, Gate::Pto3Present},
            {Input::Pto4, "PTO 4:", "PTO 4:", "PTO 4", {6, 13, 16}, Gate::Pto4Present},
            {Input::Control1,
             "Control 1:",
             "Control 1:",
             "Control 1",
             {2, 9, 17},
             Gate::Control1Present},
            {Input::Control2,
             "Control 2:",
             "Control 2:",
             "Control 2",
             {3, 10, 18},
             Gate::Control2Present},
        }},
        .left = 240,
        .enableLeft = 120,
        .standardOption = 0x0042,
        .standardSingleSpeedOption = 0x0044,
        .standardRequirements = {0x0042, {0x0012, 0x0010}, {0x001A, 0x000A}, {0x0010, 0x0000}},
        .driveshaftGated = std::nullopt,
    };
    p.ptos[1] = PtoSide{
        .number = 2,
        .present = Gate::None,
        .slot = dc::Feature::Pto2,
        .ownBit = Input::Pto2,
        .otherPtoBits = Pto34AndOther(Input::Pto1),
        .enableBox = "Check2",
        .enableCaption = "Enable Custom PTO 2:",
        .settingsFrame = "Frame3",
        .switchFrame = "Frame7",
        .optionBoxes = {7, 6, 5, 4},
        .valueBoxes = {9, 8, 7, 6, 5},
        .captionLabels = {15, 19, 18, 17, 16},
        .unitLabels = {14, 13, 12, 11, 10},
        .rows = {{
            {Input::ParkBrake, "Park Brake:", "Park Brake:", "Park Brake", {37, 30, 83}},
            {Input::ServiceBrake,
             "Ravoror Brake:",
             "Ravoror Brake:",
             "Ravoror Brake",
             {81, 82, 84}},
            {Input::Clutch, "Clutch:", "Clutch:", "Clutch", {36, 29, 85}},
            {Input::Pto1, "PTO 1 :", "PTO 1:", "PTO 1", {33, 26, 23}},
            {Input::Pto3, "PTO 3:", "PTO 3:", "PTO 3", {32, 25, 22}, Gate::Pto3Present},
            {Input::Pto4, "PTO 4:", "PTO 4:", "PTO 4", {31, 24, 21}, Gate::Pto4Present},
            {Input::Control1,
             "Control 1:",
             "Control 1:",
             "Control 1",
             {35, 28, 20},
             Gate::Control1Present},
            {Input::Control2,
             "Control 2:",
             "Control 2:",
             "Control 2",
             {34, 27, 19},
             Gate::Control2Present},
        }},
        .left = 4560,
        .enableLeft = 2880,
        .standardOption = 0x0042,
        .standardSingleSpeedOption = 0x0046,
        .standardRequirements = {0x0042, {0x0022, 0x0020}, {0x002A, 0x000A}, {0x0020, 0x0000}},
        .driveshaftGated = Group::Engagement,
    };
    p.pairRows = dc::ControlWordRows;
    // Each PTO's hold to nearest before its bumps, then its ramps.
    for (int pto = 0; pto < 2; ++pto) {
        for (const ValueRow r : {ValueRow::Hold, ValueRow::AccelBump, ValueRow::DecelBump,
                                 ValueRow::AccelRamp, ValueRow::DecelRamp})
            p.settleOrder.emplace_back(pto, r);
    }
    // A hold box re-corrects each PTO's accel bump before its decel bump.
    for (int pto = 0; pto < 2; ++pto) {
        for (const ValueRow r : {ValueRow::AccelBump, ValueRow::DecelBump})
            p.bumpOrder.emplace_back(pto, r);
    }
    // Together the two ranges name each of the pair's 48 combos once; 38 to 75 belong to PTO 3-4.
    // The combos of one row are visited far apart: for PTO 1's clutch they are 1, 8 and finally
    // 80.
    for (int i = 0; i <= 37; ++i)
        p.conflictOrder.push_back(i);
    for (int i = 76; i <= 85; ++i)
        p.conflictOrder.push_back(i);
    p.combosStartIgnore = false;
    p.enableBoxF9 = false;
    p.valueBoxF9 = ValueBoxF9::Saves;
    return p;
}

// ---- PTO 3-4 -----------------------------------------------------------------------------

// Both sides are numbered the way PTO 2 is: option and value box indexes fall from top to
// bottom, so the save's pass (indexes ascending) takes each PTO's ramps, then its hold, then
// its decel and accel bumps.
PtoPair makePto34() {
    PtoPair p{};
    p.screenName = "PTOCust2";
    p.caption = "Program PTO 3-4 Control (Custom)";
    p.heading = "Program PTO 3 - 4 Control (Custom):";
    p.saveTitle = "Custom PTO Control";
    p.cancelHelp = "Return to Customer Data/Vehicle ECU menu";
    constexpr std::uint16_t Pto12 = Input::Pto1 | Input::Pto2;
    p.ptos[0] = PtoSide{
        .number = 3,
        .present = Gate::Pto3Present,
        .slot = dc::Feature::Pto3,
        .ownBit = Input::Pto3,
        .otherPtoBits = Pto12 | Input::Pto4,
        .enableBox = "Check3",
        .enableCaption = "Enable Custom PTO 3:",
        .settingsFrame = "Frame4",
        .switchFrame = "Frame8",
        .optionBoxes = {11, 10, 9, 8},
        .valueBoxes = {14, 13, 12, 11, 10},
        .captionLabels = {25, 29, 28, 27, 26},
        .unitLabels = {24, 23, 22, 21, 20},
        .rows = {{
            {Input::ParkBrake, "Park Brake:", "Park Brake:", "Park Brake", {56, 49, 88}},
            {Input::ServiceBrake,
             "Ravoror Brake:",
             "Ravoror Brake:",
             "Ravoror Brake",
             {86, 87, 89}},
            {Input::Clutch, "Clutch:", "Clutch:", "Clutch", {55, 48, 90}},
            {Input::Pto1, "PTO 1:", "PTO 1:", "PTO 1", {52, 45, 42}},
            {Input::Pto2, "PTO 2:", "PTO 2:", "PTO 2", {51, 44, 41}},
            {Input::Pto4, "PTO 4:", "PTO 4:", "PTO 4", {50, 43, 40}, Gate::Pto4Present},
            {Input::Control1,
             "Control 1:",
             "Control 1:",
             "Control 1",
             {54, 47, 39},
             Gate::Control1Present},
            {Input::Control2,
             "Control 2:",
             "Control 2:",
             "Control 2",
             {53, 46, 38},
             Gate::Control2Present},
        }},
        .left = 240,
        .enableLeft = 120,
        .standardOption = 0x0042,
        .standardSingleSpeedOption = 0x0046,
        .standardRequirements = {0x0042, {0x0042, 0x0040}, {0x004A, 0x000A}, {0x0040, 0x0000}},
        .driveshaftGated = std::nullopt,
    };
    p.ptos[1] = PtoSide{
        .number = 4,
        .present = Gate::Pto4Present,
        .slot = dc::Feature::Pto4,
        .ownBit = Input::Pto4,
        .otherPtoBits = Pto12 | Input::Pto3,
        .enableBox = "Check4",
        .enableCaption = "Enable Custom PTO 4:",
        .settingsFrame = "Frame5",
        .switchFrame = "Frame9",
        .optionBoxes = {15, 14, 13, 12},
        .valueBoxes = {19, 18, 17, 16, 15},
        .captionLabels = {35, 39, 38, 37, 36},
        .unitLabels = {34, 33, 32, 31, 30},
        .rows = {{
            {Input::ParkBrake, "Park Brake:", "Park Brake:", "Park Brake", {75, 68, 93}},
            {Input::ServiceBrake,
             "Ravoror Brake:",
             "Ravoror Brake:",
             "Ravoror Brake",
             {91, 92, 94}},
            {Input::Clutch, "Clutch:", "Clutch:", "Clutch", {74, 67, 95}},
            {Input::Pto1, "PTO 1 :", "PTO 1:", "PTO 1", {71, 64, 61}},
            {Input::Pto2, "PTO 2:", "PTO 2:", "PTO 2", {70, 63, 60}},
            {Input::Pto3, "PTO 3:", "PTO 3:", "PTO 3", {69, 62, 59}, Gate::Pto3Present},
            {Input::Control1,
             "Control 1:",
             "Control 1:",
             "Control 1",
             {73, 66, 58},
             Gate::Control1Present},
            {Input::Control2,
             "Control 2:",
             "Control 2:",
             "Control 2",
             {72, 65, 57},
             Gate::Control2Present},
        }},
        .left = 4560,
        .enableLeft = 2880,
        .standardOption = 0x0042,
        .standardSingleSpeedOption = 0x0046,
        .standardRequirements = {0x0042, {0x0082, 0x0080}, {0x008A, 0x000A}, {0x0080, 0x0000}},
        .driveshaftGated = std::nullopt,
    };
    p.pairRows = dc::ControlWordRows;
    // Value boxes 10-19 ascending, and a hold box's bumps: 13, 14, 18, 19.
    for (int pto = 0; pto < 2; ++pto) {
        for (const ValueRow r : {ValueRow::DecelRamp, ValueRow::AccelRamp, ValueRow::Hold,
                                 ValueRow::DecelBump, ValueRow::AccelBump})
            p.settleOrder.emplace_back(pto, r);
        for (const ValueRow r : {ValueRow::DecelBump, ValueRow::AccelBump})
            p.bumpOrder.emplace_back(pto, r);
    }
    // These are the 48 combos of PTO 3 and 4, again with the higher range last. A combo added to a
    // row must be listed here too, or resolveAll will not start a check from it.
    for (int i = 38; i <= 75; ++i)
        p.conflictOrder.push_back(i);
    for (int i = 86; i <= 95; ++i)
        p.conflictOrder.push_back(i);
    // All three of these settings differ from the PTO 1-2 table.
    p.combosStartIgnore = true;
    p.enableBoxF9 = true;
    p.valueBoxF9 = ValueBoxF9::FocusesSave;
    return p;
}

} // namespace

// The table is built on the first call and lives until the program ends, so a reference to it,
// such as the screen's pair_ member, stays valid.
const PtoPair& pto12() {
    static const PtoPair pair = makePto12();
    return pair;
}

const PtoPair& pto34() {
    static const PtoPair pair = makePto34();
    return pair;
}

// True for PTO 1-2, through PTO 2, and false for PTO 3-4. comboGateOpen looks at the driveshaft
// flag only for a side that has this gate.
bool usesDriveshaft(const PtoPair& pair) {
    return std::any_of(pair.ptos.begin(), pair.ptos.end(),
                       [](const PtoSide& side) { return side.driveshaftGated.has_value(); });
}

} // namespace ptocustom
