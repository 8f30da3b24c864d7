/*
 * Shows and saves one screen of customer data: cruise and PTO options as check boxes, and four
 * switch inputs as combos. The constructor builds the controls from a table and binds them to
 * parameters; readFields then fills the assignment combos from the nibbles just read, and
 * applyRules sets what may be edited. For a save, the bound rules turn the controls back into
 * field bytes, in the write order set by bindFields. A combo index has meaning only against the
 * list chosen at the last read, so list_ and the loaded indexes must be set before a nibble is
 * encoded.
 */
#include "vocation.h"

#include "drivectl/featuretables.h"

#include "tables/customerdata.h"
#include "tables/featurecontroldata.h"
#include "tables/optiondata.h"

#include <QCheckBox>
#include <QComboBox>

#include <cmath>

namespace qwl3 {

namespace {

namespace CD = tables::CustomerData;
namespace FC = tables::FeatureControlData;
namespace OD = tables::OptionData;
using enum ControlKind;

// The air suspension input that leaves the spare wire out of the switch assignment lists.
constexpr std::int64_t AirSuspensionWithoutSpare = 4;

// Only the top differs between the option rows, which step by 360; the last, at 1740 with height
// 315, ends at 2055, inside the frame's 2175.
constexpr Twips GeneralOption(int top) {
    return {120, top, 3735, 315};
}
constexpr Twips AssignmentCaption(int top) {
    return {120, top, 975, 315};
}
// Given the same top as its caption, the combo lines up with it: the caption ends at 120 + 975 =
// 1095 and the combo starts at 1200.
constexpr Twips AssignmentCombo(int top) {
    return {1200, top, 3015, 315};
}
constexpr Qt::Alignment CaptionAlign = Qt::AlignRight | Qt::AlignVCenter;

// The names are the keys by which the constructor fetches the controls, so a rename here must be
// made there too. A row with a parent is placed relative to that frame, not to the screen.
const ControlSpec VocationControls[] = {
    {.kind = Label,
     .name = "Label3",
     .caption = "Set/Resume switch state:",
     .rect = {360, 2880, 2055, 315},
     .help = {"Specifies Set/Resume button functions.", 137, OnMouse}},
    {.kind = ComboBox, .name = "Combo1", .rect = {2520, 2880, 2295, 315}},
    {.kind = Frame,
     .name = "Frame2",
     .caption = "General options:",
     .rect = {360, 3240, 4455, 2175},
     .flags = ClearsHelp},
    {.kind = Frame,
     .name = "Frame1",
     .caption = "Switch assignments:",
     .rect = {4920, 2880, 4335, 2535},
     .flags = ClearsHelp},
    {.kind = CheckBox,
     .name = "Check1",
     .caption = "Inhibit cruise with PTO on:",
     .parent = "Frame2",
     .rect = GeneralOption(300),
     .help = {"When enabled, cruise control will drop out and can not be set if a PTO is "
              "engaged.",
              96}},
    {.kind = CheckBox,
     .name = "Check2",
     .caption = "Single press of resume to accel:",
     .parent = "Frame2",
     .rect = GeneralOption(660),
     .help = {"Resume and continue acceleration with single press (Set/Resume switch state "
              "MUST be Set/Decel Resume/Accel)",
              138}},
    {.kind = CheckBox,
     .name = "Check3",
     .caption = "Initial set using resume switch:",
     .parent = "Frame2",
     .rect = GeneralOption(1020),
     .help = {"When enabled the RESUME button can be pressed to SET speed control.", 97},
     .flags = Disabled},
    {.kind = CheckBox,
     .name = "Check4",
     .caption = "Driveshaft PTO2 option:",
     .parent = "Frame2",
     .rect = GeneralOption(1380),
     .help = {"When enabled, PTO 2 will be treated as a driveshaft PTO.", 43}},
    {.kind = CheckBox,
     .name = "Check5",
     .caption = "Set/Resume fault diagnostic:",
     .parent = "Frame2",
     .rect = GeneralOption(1740),
     .help = {"When enabled, a fault will be logged if the Set or Resume button is shorted to "
              "12 volts.",
              136}},
    {.kind = Label,
     .name = "lblPto3",
     .caption = "PTO3:",
     .parent = "Frame1",
     .rect = AssignmentCaption(360),
     .align = CaptionAlign},
    {.kind = ComboBox, .name = "Combo2", .parent = "Frame1", .rect = AssignmentCombo(360)},
    {.kind = Label,
     .name = "lblPto4",
     .caption = "PTO4:",
     .parent = "Frame1",
     .rect = AssignmentCaption(840),
     .align = CaptionAlign},
    {.kind = ComboBox, .name = "Combo3", .parent = "Frame1", .rect = AssignmentCombo(840)},
    {.kind = Label,
     .name = "lblControl1",
     .caption = "Control 1:",
     .parent = "Frame1",
     .rect = AssignmentCaption(1320),
     .align = CaptionAlign},
    {.kind = ComboBox, .name = "Combo4", .parent = "Frame1", .rect = AssignmentCombo(1320)},
    {.kind = Label,
     .name = "lblControl2",
     .caption = "Control 2:",
     .parent = "Frame1",
     .rect = AssignmentCaption(1800),
     .align = CaptionAlign},
    {.kind = ComboBox, .name = "Combo5", .parent = "Frame1", .rect = AssignmentCombo(1800)},
};

} // namespace

// The order of the bits is the order of the combo rows, so an index from one list may mean another
// switch in the next: index 1 is bit 2 in the full list, 4 without the spare and 8 in the short
// one. Each list ends with 0, the default row, which the other functions find as size minus one.
const std::vector<std::uint8_t>& switchListBits(SwitchList list) {
    static const std::vector<std::uint8_t> full{1, 2, 4, 8, 0};
    static const std::vector<std::uint8_t> noSpare{1, 4, 8, 0};
    static const std::vector<std::uint8_t> shortList{1, 8, 0};
    switch (list) {
    case SwitchList::NoSpare:
        return noSpare;
    case SwitchList::Short:
        return shortList;
    case SwitchList::Full:
        break;
    }
    return full;
}

// The first listed bit that is set wins, so with the full list nibble 6 gives index 1 (bit 2) and
// bit 4 goes unseen. A nibble with no listed bit gives the last row: 2 in the short list shows as
// index 2.
int decodeSwitchNibble(SwitchList list, std::uint8_t nibble) {
    const auto& bits = switchListBits(list);
    const int last = static_cast<int>(bits.size()) - 1;
    // The closing 0 is left out of the search, as no nibble can match it; it is the answer when
    // the loop finds nothing.
    for (int i = 0; i < last; ++i) {
        if (nibble & bits[static_cast<std::size_t>(i)])
            return i;
    }
    return last;
}

// Replaces only the bits the list offers and keeps the others of the old nibble. Without the spare
// the offered bits are 1, 4 and 8, so index 0 over an old nibble of 2 gives 3. An index outside
// the list, such as -1 for no selection, chooses 0 and so clears the offered bits.
std::uint8_t encodeSwitchNibble(SwitchList list, int index, std::uint8_t was) {
    const auto& bits = switchListBits(list);
    std::uint8_t offered = 0;
    for (const std::uint8_t b : bits)
        offered |= b;
    const std::uint8_t chosen = index >= 0 && index < static_cast<int>(bits.size())
                                    ? bits[static_cast<std::size_t>(index)]
                                    : 0;
    return static_cast<std::uint8_t>(((was & 0x0F) & ~offered) | chosen);
}

// Runs while the base class is still being constructed, so it must not depend on any member of the
// screen.
FrameLayout Vocation::frameLayout() {
    FrameLayout layout;
    layout.caption = "Customer Data Vocational Features";
    layout.heading = "Customer Data Vocational Features:";
    layout.headingName = "Label2";
    layout.saveTitle = "Vocational Features";
    layout.dataType = 2;
    return layout;
}

std::span<const ControlSpec> Vocation::controlTable() {
    return VocationControls;
}

Vocation::Vocation(QWidget* mainWindow, QWidget* menu)
    : ParameterScreenFrame(mainWindow, menu, frameLayout()) {
    setObjectName("Vocation");
    buildControls(VocationControls);
    switchState_ = control<QComboBox>("Combo1");
    inhibitCruise_ = control<QCheckBox>("Check1");
    singlePress_ = control<QCheckBox>("Check2");
    initialSet_ = control<QCheckBox>("Check3");
    driveshaftPto2_ = control<QCheckBox>("Check4");
    faultDiagnostic_ = control<QCheckBox>("Check5");
    // Pairs each input's parameter with its combo; filling, the duplicate check and encoding all
    // walk this one list.
    assignments_ = {{{&FC::Pto3Input, control<QComboBox>("Combo2")},
                     {&FC::Pto4Input, control<QComboBox>("Combo3")},
                     {&FC::Control1Input, control<QComboBox>("Combo4")},
                     {&FC::Control2Input, control<QComboBox>("Combo5")}}};

    connect(switchState_, &QComboBox::currentIndexChanged, this, &Vocation::singlePressRule);
    for (const SwitchAssignment& a : assignments_) {
        // The lambda keeps a reference to the element inside assignments_, and assignment_Click
        // tells combos apart by that address, so the elements must not be moved or copied
        // elsewhere after this.
        connect(a.combo, &QComboBox::currentIndexChanged, this,
                [this, &a] { assignment_Click(a); });
    }
    // Comes last because the bindings take the control pointers fetched above.
    bindFields();
}

void Vocation::bindFields() {
    // Read in this order at the opening.
    const int option = bind({{FC::SetResumeSwitchState, switchState_},
                             {FC::InhibitCruiseWithPto, inhibitCruise_},
                             {FC::InitialSetByResume, initialSet_},
                             {FC::SinglePressResume, singlePress_}},
                            {.rule = [this](FieldBytes& field) {
                                // Once the byte is edited single press is written as its box
                                // shows it: Set/Accel Resume/Decel cleared the box, not the
                                // bit, at the opening.
                                if (setResumeEdited())
                                    field.setOn(FC::SinglePressResume, singlePress_->isChecked());
                            }});
    // Both bytes of the general feature word are read; the byte of the two options alone is
    // written.
    const int customer = bind({{CD::DriveshaftPto2, driveshaftPto2_},
                               {CD::SetResumeFaultDiagnostic, faultDiagnostic_},
                               {CD::GeneralFeatures2}},
                              {.writeLength = tables::width(CD::DriveshaftPto2)});
    // Read only to choose the switch list in fillSwitchLists; it gets no control and no place in
    // the write order.
    readParameter(OD::RestrictedInput);
    // The combos are filled once the lists are known (fillSwitchLists), so the nibbles are
    // shown and written by the screen's rules.
    std::vector<QWidget*> switches;
    for (const SwitchAssignment& a : assignments_)
        switches.push_back(a.combo);
    const int assignment =
        bind({{FC::Pto3Input}, {FC::Pto4Input}, {FC::Control1Input}, {FC::Control2Input}},
             {.rule = [this](FieldBytes& field) { encodeAssignments(field); },
              .from = std::move(switches)});
    readParameter(OD::AirSuspensionInput, {.length = OD::AirSuspensionInputReadLength});

    // PTO 2's words are only written; the dropout speeds are read at the opening as well, so
    // that a save writes only what could be read.
    const std::vector<int> pto2 = bindDriveshaftPto2();
    const std::vector<int> speeds = bindDropoutSpeeds();

    // The write order differs from the order of binding: PTO 2's words and the dropout speeds go
    // ahead of the customer data byte that holds the PTO 2 option itself, and the switch
    // assignments go last.
    std::vector<int> order{option};
    order.insert(order.end(), pto2.begin(), pto2.end());
    order.insert(order.end(), speeds.begin(), speeds.end());
    order.push_back(customer);
    order.push_back(assignment);
    setWriteOrder(std::move(order));
}

// Binds one write-only field for each word of the pattern, filled with that word's fixed inputs.
// The condition looks at the box when it is called, so the words are written only if the box is
// ticked then.
std::vector<int> Vocation::bindDriveshaftPto2() {
    std::vector<int> fields;
    for (const drivectl::PatternWord& word : drivectl::driveshaftPto2Pattern()) {
        // The word is captured by value, so the rule does not depend on the loop's reference when
        // it runs later.
        const auto rule = [word](FieldBytes& field) { field.setRaw(*word.parameter, word.inputs); };
        const auto on = [this] { return driveshaftPto2_->isChecked(); };
        fields.push_back(
            bind(*word.parameter, nullptr, {.writeWhen = on, .rule = rule, .writeOnly = true}));
    }
    return fields;
}

// Binds each dropout speed so that a save can bring it down to the limit, and never up: the write
// needs the PTO 2 box clear and a read value above the limit. A speed equal to the limit or below
// it stays as it is.
std::vector<int> Vocation::bindDropoutSpeeds() {
    std::vector<int> fields;
    for (const tables::Parameter* speed : drivectl::ptoDropoutSpeeds()) {
        const auto lowered = [this, speed] {
            return !driveshaftPto2_->isChecked() &&
                   readValue(*speed) > drivectl::PtoDropoutSpeedLimitMph;
        };
        const auto rule = [speed](FieldBytes& field) {
            // Turns the limit into raw counts by the parameter's own scale; rounding to the
            // nearest count avoids the loss that plain truncation would bring.
            field.setRaw(*speed, std::lround(drivectl::PtoDropoutSpeedLimitMph * speed->scale));
        };
        fields.push_back(bind(*speed, nullptr, {.writeWhen = lowered, .rule = rule}));
    }
    return fields;
}

// Builds the table's name from the number: 1 is the Set/Resume state, 2 to 5 are the switch
// assignments.
QComboBox* Vocation::Combo(int n) const {
    return control<QComboBox>(QString("Combo%1").arg(n));
}

QCheckBox* Vocation::Check(int n) const {
    return control<QCheckBox>(QString("Check%1").arg(n));
}

bool Vocation::readFields() {
    // Mutes assignment_Click while the combos are filled, since Qt signals index changes made by
    // code too. Otherwise, if two inputs were read with the same switch, showing the second would
    // push the first back to the default, and a save would then write that change.
    filling_ = true;
    // The base class must read first, as fillSwitchLists works on the raw values it brings in. If
    // the read fails, the lists stay as they were, and the flag is still dropped.
    const bool ok = ParameterScreenFrame::readFields();
    if (ok)
        fillSwitchLists();
    filling_ = false;
    return ok;
}

void Vocation::applyRules() {
    initialSet_->setEnabled(tables::existsAt(FC::InitialSetByResume, step()));
    // Called directly because the combo signals only a change of index; a value read equal to the
    // one already shown would not trigger the rule.
    singlePressRule();
}

void Vocation::fillSwitchLists() {
    // The air suspension value is tested first, so it settles the list even when the restricted
    // input is on as well.
    if (readRaw(OD::AirSuspensionInput) == AirSuspensionWithoutSpare)
        list_ = SwitchList::NoSpare;
    else
        list_ = readOn(OD::RestrictedInput) ? SwitchList::Short : SwitchList::Full;
    QStringList items;
    // The row texts for all four combos come from the PTO3 parameter's code table, in the same
    // order as the bits, which keeps row number and bit index equal.
    for (const std::uint8_t bit : switchListBits(list_)) {
        const std::string_view text = tables::codeText(FC::Pto3Input, bit);
        items << QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }
    for (SwitchAssignment& a : assignments_) {
        // Without clearing, a second read would append the rows again and the indexes would no
        // longer match the list.
        a.combo->clear();
        a.combo->addItems(items);
        // The decoded index is kept as the baseline that encodeAssignments compares with, so it
        // has to be renewed at each fill, together with the list.
        a.loaded = decodeSwitchNibble(list_, static_cast<std::uint8_t>(readRaw(*a.parameter)));
        a.combo->setCurrentIndex(a.loaded);
    }
}

// Any index but 0 disables and clears the box, -1 included. Going back to 0 enables it again but
// does not bring back a tick that was cleared.
void Vocation::singlePressRule() {
    // "Single press of resume to accel:" only with "Set/Decel Resume/Accel".
    if (switchState_->currentIndex() != 0) {
        singlePress_->setEnabled(false);
        singlePress_->setChecked(false);
    } else {
        singlePress_->setEnabled(true);
    }
}

// Covers the four controls that share the Set/Resume option field. The rule in bindFields asks
// this before it touches the single press bit, so without an edit that rule leaves the bit as
// read.
bool Vocation::setResumeEdited() const {
    return changedSinceOpening(switchState_) || changedSinceOpening(inhibitCruise_) ||
           changedSinceOpening(singlePress_) || changedSinceOpening(initialSet_);
}

void Vocation::assignment_Click(const SwitchAssignment& clicked) {
    if (filling_)
        return;
    const int factory = static_cast<int>(switchListBits(list_).size()) - 1;
    const int index = clicked.combo->currentIndex();
    // The default row may be held by several combos at once, and -1 means nothing is selected, so
    // neither can clash.
    if (index < 0 || index == factory)
        return;
    // One wire serves one function: the first other combo holding it goes back to the default.
    for (const SwitchAssignment& other : assignments_) {
        if (&other != &clicked && other.combo->currentIndex() == index) {
            // This call signals again and enters the handler for the other combo, which returns at
            // once because its index is now the default. With the full list, picking row 1 for
            // Control 1 while PTO3 holds it moves PTO3 to row 4.
            other.combo->setCurrentIndex(factory);
            return;
        }
    }
}

// Works from the index rather than the nibble, because decoding can drop bits: a nibble of 6 shows
// as row 1 in the full list and would become 2 if encoded again untouched. Only when the row
// differs from the loaded one is the nibble rebuilt, so picking row 2 there gives 4.
void Vocation::encodeAssignments(FieldBytes& field) const {
    for (const SwitchAssignment& a : assignments_) {
        const int index = a.combo->currentIndex();
        if (index == a.loaded)
            continue; // a switch the technician left as it was keeps its nibble as read
        // The old nibble is taken from the field being written, so bits that the current list does
        // not offer carry over into the new value.
        const auto was = static_cast<std::uint8_t>(field.raw(*a.parameter));
        field.setRaw(*a.parameter, encodeSwitchNibble(list_, index, was));
    }
}

} // namespace qwl3
