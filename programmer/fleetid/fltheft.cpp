/*
 * Edits the security settings by building controls from a static table and tying each box to bytes
 * of FleetData with a decode for reading and an encode for writing. The constructor registers
 * these fields and readFields runs the base read, then derives the speed box's bounds from the
 * hand throttle value it read. applyRules sets which power limits are enabled for the state
 * loaded, and the click handlers keep that up to date afterwards. Leaving a box and saving both go
 * through correct, so the same limits hold either way. The two mode check boxes share one byte,
 * and ticking one unticks the other.
 */
#include "fleetid/fltheft.h"

#include "fleet/fltdisprules.h"

#include "tables/featurespeeddata.h"
#include "tables/fleetdata.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace qwl3::fleetid {

namespace {

namespace FD = tables::FleetData;
namespace FS = tables::FeatureSpeedData;
using enum ControlKind;

// Row tops inside a frame are 360 apart and a box is 315 high, which leaves a gap of 45 between
// boxes.
constexpr int RowA = 300;
constexpr int RowB = 660;
constexpr int RowC = 1020;

// A row's caption is 255 high beside a box of 315, so the offset of 30 centres it: 30 free above
// and 30 below.
ControlSpec caption(const char* name, const char* text, const char* parent, int left, int top,
                    int width, const char* help = nullptr, int topic = NoTopic) {
    return {.kind = Label,
            .name = name,
            .caption = text,
            .parent = parent,
            .rect = {left, top + 30, width, 255},
            .help = {help, topic, OnMouse}};
}
// Uses the same offset of 30 as caption but carries no help. Label7, Label9 and Label21 pass an
// empty text because their unit names are known only when the constructor asks units().
ControlSpec unit(const char* name, const char* text, const char* parent, int left, int top,
                 int width = 615) {
    return {.kind = Label,
            .name = name,
            .caption = text,
            .parent = parent,
            .rect = {left, top + 30, width, 255}};
}
// The rule passed here is a starting point for Text1, Text2 and Text5: their limits are replaced
// later through numberRule, once the units, the shutdown distance or the hand throttle speed are
// known.
ControlSpec box(const char* name, const char* parent, int left, int top, const char* help,
                int topic, NumberRule rule) {
    return {.kind = NumberBox,
            .name = name,
            .parent = parent,
            .rect = {left, top, 855, 315},
            .help = {help, topic},
            .number = rule};
}

// Both are defined above TheftControls because that table copies them while it is initialised. The
// length of 3 leaves room for 100, while 2 is enough for 50.
const NumberRule Percent100{KeyRule::Digits, 3, 10, 100, "10", {}};
const NumberRule Percent50{KeyRule::Digits, 2, 10, 50, "10", {}};

// Frames stand before the controls that name them as parent. Text1, Text2 and Text5 have empty
// hints here, since theirs quote limits and units worked out at run time: the constructor sets the
// first, a change of Text1 the second and showSpeedBounds the third. Combo2 is also empty until
// the constructor fills it.
const ControlSpec TheftControls[] = {
    {.kind = Label,
     .name = "lblHeading",
     .caption = "Fleet Theft Deterrence Parameters:",
     .rect = {120, 0, 4000, 255}, // above the frame's line at 240
     .font = {"Arial", 9, true}},
    {.kind = Frame,
     .name = "Frame3",
     .caption = "Driver ID:",
     .rect = {120, 600, 3495, 975},
     .flags = ClearsHelp},
    caption("Label4", "Number of ID attempts:", "Frame3", 120, RowA, 2000,
            "Number of attempts the Theft Deterence algorithm will make to receive a valid "
            "Driver ID.",
            105),
    {.kind = ComboBox, .name = "Combo2", .parent = "Frame3", .rect = {2160, RowA, 1095, 315}},
    {.kind = Frame,
     .name = "Frame1",
     .caption = "Security Mode:",
     .rect = {120, 1800, 8655, 1575},
     .flags = ClearsHelp},
    {.kind = CheckBox,
     .name = "Check1",
     .caption = "Demand driver ID to operate:",
     .parent = "Frame1",
     .rect = {120, 360, 4200, 315},
     .help = {"If checked, the engine is power limited to the Power Limit if NO ID entered value "
              "until a valid ID is entered.",
              29}},
    {.kind = CheckBox,
     .name = "Check2",
     .caption = "Demand ID to continue to run beyond 30 secs:",
     .parent = "Frame1",
     .rect = {120, 960, 4200, 315},
     .help = {"If checked, the engine will shutdown in 30 seconds unless a valid ID is entered.",
              28}},
    caption("Label27", "% power limit if no ID entered:", "Frame1", 4440, 360, 2800,
            "This power limit is applied if Theft Deterence is set in the Demand ID for Power "
            "Mode.",
            256),
    box("Text7", "Frame1", 7260, 360, "The valid range for this parameter is 10 to 50 %.", 256,
        Percent50),
    unit("Label28", "%", "Frame1", 8160, 360, 375),
    caption("Label23", "% power limit before shutdown:", "Frame1", 4440, 960, 2800,
            "This power limit is applied if Theft Deterence is set in the Demand ID for "
            "Continued Running Mode.",
            255),
    box("Text6", "Frame1", 7260, 960, "The valid range for this parameter is 10 to 50 %.", 255,
        Percent50),
    unit("Label26", "%", "Frame1", 8160, 960, 375),
    {.kind = Frame,
     .name = "Frame2",
     .caption = "Access Restriction Level T (Theft):",
     .rect = {120, 3600, 8655, 1455},
     .flags = ClearsHelp},
    caption("Label6", "Distance before shutdown:", "Frame2", 120, RowA, 3600,
            "Distance threshold used by the Theft Deterence algorithm to shut down the vehicle "
            "when operating in Theft Access Mode.",
            143),
    box("Text1", "Frame2", 3780, RowA, "", 143, {KeyRule::Decimal, 4, 0, 50, "0", {}}),
    unit("Label7", "", "Frame2", 4700, RowA),
    caption("Label8", "Distance remaining after shutdown lamp on:", "Frame2", 120, RowB, 3600,
            "Distance threshold used by the Theft Deterence algorithm to turn ON the shutdown "
            "warning lamp.",
            144),
    box("Text2", "Frame2", 3780, RowB, "", 144, {KeyRule::Decimal, 4, 0, 50, "0", {}}),
    unit("Label9", "", "Frame2", 4700, RowB),
    caption("Label11", "Time before shutdown:", "Frame2", 120, RowC, 3600,
            "Time threshold used by the Theft Deterence algorithm to shut down the vehicle when "
            "operating in Theft Access Mode.",
            145),
    box("Text3", "Frame2", 3780, RowC, "This valid range for this parameter is 0 to 99.9 minutes.",
        145, {KeyRule::Decimal, 4, 0, TimeLimit, "0", {}}),
    unit("Label13", "mins", "Frame2", 4700, RowC),
    {.kind = Frame,
     .name = "Frame4",
     .caption = "Access Restriction Level P (Power Limited):",
     .rect = {120, 5400, 4215, 855},
     .flags = ClearsHelp},
    caption("Label15", "Mechanic % power limit:", "Frame4", 120, 360, 2200,
            "This parameter is the percentage of power available for Driver ID with Limited "
            "Power Access.",
            254),
    box("Text4", "Frame4", 2400, 360, "The valid range for this parameter is 10 to 100 %.", 254,
        Percent100),
    unit("Label17", "%", "Frame4", 3300, 360),
    {.kind = Frame,
     .name = "Frame5",
     .caption = "Access Restriction Level S (Speed Limited):",
     .rect = {4560, 5400, 4215, 855},
     .flags = ClearsHelp},
    caption("Label19", "Mechanic road speed limit:", "Frame5", 120, 360, 2200,
            "This parameter is the maximum road speed for Driver ID with Speed Limit Access.", 141),
    box("Text5", "Frame5", 2400, 360, "", 141, {KeyRule::Digits, 2, 0, 50, "0", {}}),
    unit("Label21", "", "Frame5", 3300, 360),
    {.kind = Label, .name = "lblSpeedConflict", .rect = {4560, 6300, 4215, 255}, .flags = Hidden},
};

// Distance and time boxes and the distance hints share this format, so a limit quoted in a hint
// looks the same as that value in the box.
QString text(double value) {
    return QString::fromStdString(fleet::shortText(value));
}

// The corrections and the encodes both parse box text here, so the number compared with a limit is
// the number that gets stored.
double valueOf(const QLineEdit* box) {
    return fleet::leadingNumber(box->text().toStdString());
}

} // namespace

// Static because the constructor needs the result to build its base, before any member of FltTheft
// exists.
FrameLayout FltTheft::frameLayout() {
    FrameLayout layout;
    layout.caption = "Fleet Theft Deterrence Parameters";
    layout.saveTitle = "Fleet Theft Deterence Parameters";
    layout.dataType = 3;
    layout.cancelHelp = "Return to the Fleet Menu";
    // The content is as wide as the panel but 6615 high against 3135, so it only overflows
    // downwards. The lowest control, lblSpeedConflict, ends at 6300 + 255 = 6555; a control placed
    // below that needs a larger contentHeight.
    layout.panel = FramePanel{.left = 120,
                              .top = 2400,
                              .width = 8775,
                              .height = 3135,
                              .contentWidth = 8775,
                              .contentHeight = 6615};
    return layout;
}

std::span<const ControlSpec> FltTheft::controlTable() {
    return TheftControls;
}

QLineEdit* FltTheft::box(int n) const {
    return control<QLineEdit>(QString("Text%1").arg(n));
}

QCheckBox* FltTheft::check(int n) const {
    return control<QCheckBox>(QString("Check%1").arg(n));
}

// The controls have to be built first: the cached pointers, the number rules and the fields below
// all refer to them.
FltTheft::FltTheft(QWidget* mainWindow, QWidget* hub)
    : ParameterScreenFrame(mainWindow, hub, frameLayout()) {
    setObjectName("FltTheft");
    buildControls(TheftControls);
    operate_ = check(1);
    run_ = check(2);
    attempts_ = control<QComboBox>("Combo2");
    speedConflict_ = control<QLabel>("lblSpeedConflict");
    // The index is the stored count minus 1, so index 0 shows 1 and index 19 shows 20. The encode
    // further down depends on these twenty entries coming first.
    for (int n = 1; n <= 20; ++n)
        attempts_->addItem(QString::number(n));
    const tables::Units u = units();
    const QString distance = QString::fromStdString(u.names.Distance);
    control<QLabel>("Label7")->setText(distance);
    control<QLabel>("Label9")->setText(distance);
    control<QLabel>("Label21")->setText(QString::fromStdString(u.names.Speed));
    // Both distance boxes start with the full limit for the units in use; the second is narrowed
    // whenever the text of Text1 changes.
    const double limit = distanceLimit(u);
    numberRule(box(1)).maximum = limit;
    numberRule(box(2)).maximum = limit;
    setHelp(box(1), "This parameter has a valid range of 0 to " + text(limit) + " " + distance,
            143);
    for (int n = 1; n <= 7; ++n)
        box(n)->installEventFilter(this);

    // The hand throttle's maximum road speed, the floor of the mechanic road speed.
    readParameter(FS::HandThrottleDropoutSpeed);
    // The flags byte: both mode bits and bits 2-7 go back as read while the boxes are as
    // loaded.
    TableField flags;
    // One field covers both check boxes because their bits lie in the same byte. With a field
    // each, the two encodes would both write that whole byte.
    flags.table = FD::Entry;
    flags.offset = FD::TheftDemandIdToRun.offset;
    flags.length = 1;
    // setChecked does not emit clicked, so loading the byte leaves the click handlers out of it
    // and both boxes can end up ticked if both bits are set. applyRules settles which limit is
    // enabled then.
    flags.decode = [this](const std::string& b) {
        const TheftModes m = theftModes(static_cast<std::uint8_t>(b[0]));
        operate_->setChecked(m.operate);
        run_->setChecked(m.run);
    };
    // The byte as read is the starting point, so the bits that have no check box are carried over.
    // With nothing read it starts from 0.
    flags.encode = [this](const std::string& read) {
        const auto was = static_cast<std::uint8_t>(read.empty() ? 0 : read[0]);
        const TheftModes boxes{operate_->isChecked(), run_->isChecked()};
        return std::string(1, static_cast<char>(theftFlags(was, boxes, true)));
    };
    flags.controls = {operate_, run_};
    addField(std::move(flags));
    // Attempts outside 1-20 are shown as their number and kept.
    TableField count;
    count.table = FD::Entry;
    count.offset = FD::DriverIdAttempts.offset;
    count.length = 1;
    count.decode = [this](const std::string& b) {
        const int stored = static_cast<std::uint8_t>(b[0]);
        if (const auto index = attemptsIndex(stored)) {
            attempts_->setCurrentIndex(*index);
        } else {
            attempts_->addItem(QString::number(stored));
            attempts_->setCurrentIndex(20);
        }
    };
    // Indexes 0 to 19 store 1 to 20, so index 4, shown as 5, stores 5. Anything else, such as the
    // entry added for an unusual count or no choice at all (-1), returns the byte as read.
    count.encode = [this](const std::string& read) {
        const int index = attempts_->currentIndex();
        return index >= 0 && index < 20 ? std::string(1, static_cast<char>(index + 1)) : read;
    };
    count.controls = {attempts_};
    addField(std::move(count));

    // The two lambdas are a pair for reading and writing, and must undo each other. Both ask
    // units() at each call instead of keeping a copy.
    const auto distanceText = [this](int raw) { return text(distanceShown(raw, units())); };
    const auto distanceRaw = [this](double v) { return distanceStored(v, units()); };
    wordField(FD::TheftShutdownDistance, box(1), distanceText, distanceRaw);
    wordField(FD::TheftLampDistance, box(2), distanceText, distanceRaw);
    wordField(
        FD::TheftShutdownTime, box(3), [](int raw) { return text(timeShown(raw)); }, timeStored);
    // Power limits are whole percentages without scaling: the word 45 is shown as 45 and goes back
    // as 45.
    const auto plain = [](int raw) { return QString::number(raw); };
    const auto whole = [](double v) { return static_cast<int>(fleet::nearestEven(v)); };
    wordField(FD::MechanicPowerLimit, box(4), plain, whole);
    wordField(
        FD::MechanicRoadSpeedLimit, box(5),
        [this](int raw) { return QString::number(speedShown(raw, units())); },
        [this](double v) { return speedStored(v, units()); });
    wordField(FD::PreShutdownPowerLimit, box(6), plain, whole);
    wordField(FD::NoIdPowerLimit, box(7), plain, whole);

    // clicked is used and not toggled, because each handler unticks the other box with setChecked.
    // With toggled, that call and the decode above would start the handlers too.
    connect(operate_, &QCheckBox::clicked, this, &FltTheft::operate_Click);
    connect(run_, &QCheckBox::clicked, this, &FltTheft::run_Click);
    for (int n = 1; n <= 7; ++n)
        setExitRule(box(n), [this, n] { correct(box(n)); });
    // The lamp distance's bound and hint follow the shutdown distance.
    connect(box(1), &QLineEdit::textChanged, this, [this, distance] {
        // textChanged fires on each keystroke, before correct has run, so the number may still be
        // out of range: with a limit of 50, typing 80 gives a bound of 50. It also fires when the
        // decode sets a new text, so a loaded distance sets the bound as well.
        const double bound = std::clamp(valueOf(box(1)), 0.0, distanceLimit(units()));
        numberRule(box(2)).maximum = bound;
        setHelp(box(2),
                "The valid range for this parameter is 0 to " +
                    text(fleet::roundToDecimals(valueOf(box(1)), 1)) + " " + distance,
                144);
    });
}

// Registers a 16-bit value stored low byte first. The function shown turns the raw word into box
// text and stored turns the box's number back into a word. The lambdas copy both, since they run
// long after this call has returned.
int FltTheft::wordField(const tables::Parameter& p, QLineEdit* target,
                        std::function<QString(int raw)> shown,
                        std::function<int(double value)> stored) {
    TableField f;
    f.table = p.entry;
    f.offset = p.offset;
    f.length = 2;
    // Ties the field to the software step from which the parameter exists. Only the step is
    // copied, so the lambda does not depend on the lifetime of p.
    f.when = [this, first = p.firstStep] { return fromStep(first); };
    f.decode = [target, shown](const std::string& b) {
        // The casts to an unsigned byte keep values from 0x80 up from turning negative: 0x2C
        // followed by 0x01 gives 0x012C, which is 300.
        target->setText(
            shown(static_cast<std::uint8_t>(b[0]) | static_cast<std::uint8_t>(b[1]) << 8));
    };
    f.encode = [target, stored](const std::string&) {
        // Splits the word the opposite way, so 300 becomes 0x2C, 0x01. The raw value must lie
        // within 0 to 65535, as bits above the sixteenth are lost; the limits on the box have to
        // ensure that.
        const int raw = stored(valueOf(target));
        return std::string{static_cast<char>(raw & 0xFF), static_cast<char>(raw >> 8)};
    };
    f.controls = {target};
    return addField(std::move(f));
}

// The base read must succeed first, because the bounds come from a value it fetches. When it
// fails, the earlier bounds stay, which are 0 to 50 before the first read.
bool FltTheft::readFields() {
    if (!ParameterScreenFrame::readFields())
        return false;
    // The hand throttle speed is converted to the displayed unit, as the bounds are compared with
    // the box's text and not with the raw word.
    const int floor = speedShown(static_cast<int>(readRaw(FS::HandThrottleDropoutSpeed)), units());
    speedBounds_ = speedBounds(floor, units());
    showSpeedBounds();
    return true;
}

// Passes speedBounds_ on to the box's rule, its hint and the conflict label. The number in the box
// is left alone here, so a value read from outside the bounds stays visible until correct runs.
void FltTheft::showSpeedBounds() {
    NumberRule& rule = numberRule(box(5));
    rule.minimum = speedBounds_.minimum;
    rule.maximum = speedBounds_.maximum;
    rule.emptyValue = "0";
    const QString speed = QString::fromStdString(units().names.Speed);
    setHelp(box(5),
            QString("The valid range for this parameter is %1 to %2 %3.")
                .arg(speedBounds_.minimum)
                .arg(speedBounds_.maximum)
                .arg(speed),
            141);
    speedConflict_->setText(QString("The hand throttle's maximum road speed lies above %1 %2.")
                                .arg(speedBounds_.maximum)
                                .arg(speed));
    speedConflict_->setVisible(speedBounds_.conflict);
}

// Works from the current state alone, unlike the click handlers, so it suits the moment after a
// read.
void FltTheft::applyRules() {
    const bool speed = fromStep(FD::MechanicRoadSpeedLimit.firstStep);
    for (const char* n : {"Text5", "Label19", "Label21"})
        control<QWidget>(n)->setEnabled(speed);
    const bool operate = operate_->isChecked();
    for (const char* n : {"Label27", "Label28", "Text7"})
        control<QWidget>(n)->setEnabled(operate);
    // With both modes set, the limit for the first one wins: Text7 is enabled and Text6 is not.
    for (const char* n : {"Label23", "Label26", "Text6"})
        control<QWidget>(n)->setEnabled(!operate && run_->isChecked());
}

// Qt has already toggled the box when clicked arrives, so isChecked gives the new state. Unticking
// leaves the other mode alone, so both can be off.
void FltTheft::operate_Click() {
    const bool on = operate_->isChecked();
    for (const char* n : {"Label27", "Label28", "Text7"})
        control<QWidget>(n)->setEnabled(on);
    if (on) {
        run_->setChecked(false);
        // Unticking run_ from code does not start run_Click, so its limit has to be disabled here.
        for (const char* n : {"Label23", "Label26", "Text6"})
            control<QWidget>(n)->setEnabled(false);
    }
}

// Mirrors operate_Click with the two groups swapped. The control names are repeated in applyRules,
// so a change to a group belongs in all three.
void FltTheft::run_Click() {
    const bool on = run_->isChecked();
    for (const char* n : {"Label23", "Label26", "Text6"})
        control<QWidget>(n)->setEnabled(on);
    if (on) {
        operate_->setChecked(false);
        for (const char* n : {"Label27", "Label28", "Text7"})
            control<QWidget>(n)->setEnabled(false);
    }
}

// Clamping comes first, so v is read from text already brought within the rule. Text3, Text4,
// Text6 and Text7 need nothing more.
void FltTheft::correct(QLineEdit* target) {
    clamp(target);
    const double v = valueOf(target);
    if (target == box(1)) {
        // The lamp distance may not exceed the shutdown distance. Lowering Text1 to 20 while Text2
        // holds 30 pulls Text2 down to 20.
        if (valueOf(box(2)) > v)
            box(2)->setText(text(v));
        target->setText(text(fleet::roundToDecimals(v, 1)));
    } else if (target == box(2)) {
        // The same rule from the other side: with 12 in Text1, entering 15 in Text2 gives 12. The
        // cap is applied before rounding, so the rounding works on the final number.
        if (v > valueOf(box(1)))
            target->setText(text(valueOf(box(1))));
        target->setText(text(fleet::roundToDecimals(valueOf(target), 1)));
    } else if (target == box(5)) {
        target->setText(QString::number(correctedSpeed(v, speedBounds_)));
    }
}

// Corrects values without refusing the save, so the result is always true. Going upwards matters:
// correcting Text1 may lower Text2, whose own turn comes next.
bool FltTheft::checkBeforeSave() {
    // A value the technician did not touch goes back as read, inside its bounds or not.
    for (int n = 1; n <= 7; ++n) {
        if (edited(box(n)))
            correct(box(n));
    }
    return true;
}

} // namespace qwl3::fleetid
