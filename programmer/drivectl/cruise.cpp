/*
 * Shows and edits a vehicle's cruise control settings on a screen built from one control table.
 * The opening reads the parameters bound in bindFields, decodeControls turns the stored words into
 * control values, and applyRules sets what is visible and enabled. While the screen is edited,
 * leaving a field or picking a list entry runs a rule from the dc namespace, and its corrections
 * go back into the controls. At save, checkBeforeSave repeats the rules for edited controls and
 * writeFields sends the words in an order chosen by the mode. Each word passes through
 * wordToWrite, which keeps the value read when nothing that feeds it has changed.
 */
#include "drivectl/cruise.h"

#include "drivectl/throttlefields.h"

#include "tables/featurecontroldata.h"
#include "tables/featurespeeddata.h"
#include "tables/fleetdata.h"
#include "tables/optiondata.h"
#include "tables/vehicledata.h"
#include "tables/vehiclelimitdata.h"

#include "forms/help.h"
#include "forms/msgbox.h"
#include "forms/twips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <cmath>

namespace qwl3 {

namespace {

namespace dc = ::drivectl;
namespace FC = tables::FeatureControlData;
namespace FS = tables::FeatureSpeedData;
namespace VD = tables::VehicleData;
using enum ControlKind;
using dc::CruiseField;
using dc::CruiseMode;
using dc::Group;
namespace Input = dc::Input;

// ---- The control table -------------------------------------------------------------------

NumberRule digits(const char* empty) {
    // The range 0 to 999 is wider than the 40 to 65 mph the help text names, so this rule alone
    // does not hold a road speed to those limits.
    return NumberRule{KeyRule::Digits, 3, 0, 999, empty, {}};
}
// The bump and hold boxes need this one rather than digits, as their values can be fractions such
// as .25 or 0.5.
NumberRule decimal(const char* empty) {
    return NumberRule{KeyRule::Decimal, 4, 0, 9999, empty, {}};
}

ControlSpec caption(const char* name, const char* text, const char* parent, Twips rect,
                    const char* help, int topic) {
    return {.kind = Label,
            .name = name,
            .caption = text,
            .parent = parent,
            .rect = rect,
            .help = {help, topic, OnMouse},
            .flags = WordWrap};
}

ControlSpec box(const char* name, const char* parent, int left, int top, const char* help,
                int topic, NumberRule rule, int height = 315) {
    return {.kind = NumberBox,
            .name = name,
            .parent = parent,
            .rect = {left, top, 735, height},
            .help = {help, topic},
            .number = rule};
}

// Ties the label to the parameter whose value sits beside it. Label5 and Label14 both name
// CruiseAccelBump, because Text2 and Text1 both show that one word.
ControlSpec unit(const char* name, const char* parent, int left, int top,
                 const tables::Parameter* unitOf) {
    return {.kind = Label,
            .name = name,
            .caption = "mph",
            .parent = parent,
            .rect = {left, top, 735, 255},
            .unitOf = unitOf};
}

ControlSpec frame(const char* name, const char* text, Twips rect, const char* help) {
    return {.kind = Frame,
            .name = name,
            .caption = text,
            .rect = rect,
            .help = {help, KeepTopic, OnMouse}};
}

// The three headings share top 3000 and height 495, so they end at 3495, just above the first row
// at 3600.
ControlSpec column(const char* name, const char* text, int left, int width, const char* help) {
    return {.kind = Label,
            .name = name,
            .caption = text,
            .rect = {left, 3000, width, 495},
            .help = {help, 21, OnMouse},
            .flags = WordWrap};
}

ControlSpec rowCaption(const char* name, const char* text, int left, int top) {
    return {.kind = Label, .name = name, .caption = text, .rect = {left, top, 855, 255}};
}

// The width of 1575 keeps the lists clear of the next column's captions: 1080 + 1575 = 2655
// against 3000, and 3840 + 1575 = 5415 against 5760. The last column ends at 8175, inside the
// content width of 9015.
ControlSpec rowCombo(const char* name, int left, int top) {
    return {.kind = ComboBox, .name = name, .rect = {left, top, 1575, 315}};
}

// Rows are 360 apart and the lists 315 high, which leaves 45 between them. Row 5 starts at 5400
// and ends at 5715, within the content height of 6015; one more row would end at 6075, so
// frameLayout would have to grow with it.
constexpr int rowTop(int row) {
    return 3600 + 360 * row;
}

constexpr const char* RoadSpeedHelp = "The valid range for this parameter is 40 to 65 mph.";
// Set by eventFilter for Text2 and Text3, whose table entries carry NoTopic.
constexpr int BumpTopic = 19;
// The two heights of Frame2, with and without the incentive controls. The lowest control ends at
// 2040 + 255 = 2295 with them and at 960 + 375 = 1335 without them, so either height leaves 120
// below it.
constexpr int FullStandardHeight = 2415;
constexpr int ShortStandardHeight = 1455;

// The help texts of the fields depend on other fields and are set when they show
// (Cruise::eventFilter); the table gives their topics.
const ControlSpec Controls[] = {
    {.kind = Label,
     .name = "lblCruiseOption",
     .caption = "Cruise Control Mode:",
     .rect = {240, 480, 2175, 255},
     .help = {"Allows you to choose the cruise control mode.", 45, OnMouse},
     .font = {"Arial", 8.25, true}},
    {.kind = ComboBox,
     .name = "cboCruiseOption",
     .rect = {2280, 480, 1935, 315},
     .help = {"Some settings may be lost when switching cruise control modes.", 45, OnFocus}},

    frame("Frame1", "Custom Cruise Control Options:", {120, 840, 4455, 2055},
          "Enables custom cruise control options to select."),
    {.kind = CheckBox,
     .name = "Check2",
     .caption = "Autoresume with clutch:",
     .parent = "Frame1",
     .rect = {240, 360, 2295, 255},
     .help = {"Pressing the clutch will cause cruise control to dropout temporarily until the "
              "clutch is released.",
              18}},
    caption("Label2", "Accel bump speed:", "Frame1", {480, 840, 1800, 375},
            "Increase in speed when Accel button is pushed.", 19),
    box("Text2", "Frame1", 2280, 840, nullptr, NoTopic, decimal("0")),
    unit("Label5", "Frame1", 3120, 840, &FS::CruiseAccelBump),
    caption("Label3", "Decel bump speed:", "Frame1", {480, 1200, 1800, 375},
            "Decrease in speed when Decel button is pushed.", 20),
    box("Text3", "Frame1", 2280, 1200, nullptr, NoTopic, decimal("0")),
    unit("Label6", "Frame1", 3120, 1200, &FS::CruiseDecelBump),
    caption("Label4", "Hold to nearest:", "Frame1", {480, 1560, 1800, 375},
            "Causes cruise accel, decel, and bump accel and decel to land on a fixed increment "
            "of vehicle speed.",
            22),
    box("Text6", "Frame1", 2280, 1560, "The valid values for this field are 0, .25, .5, or 1 mph.",
        22, decimal("0")),
    unit("Label7", "Frame1", 3120, 1560, &FS::CruiseHoldToNearest),

    frame("Frame2", "Standard Cruise Control Options:", {4800, 480, 3975, FullStandardHeight},
          "Enables standard cruise control options to select."),
    caption("Label9", "Cruise min road speed:", "Frame2", {240, 240, 1800, 375},
            "The minimum vehicle speed at which cruise control can be activated.", 24),
    // Clear of the frame's top line, a pixel shorter so that it stays clear of Text5.
    box("Text4", "Frame2", 2040, 300, RoadSpeedHelp, 24, digits("0"), 300),
    unit("Label12", "Frame2", 2880, 240, &FC::CruiseMinRoadSpeed),
    caption("Label10", "Cruise max road speed:", "Frame2", {240, 600, 1800, 375},
            "The maximum vehicle speed allowed while in cruise control.", 23),
    box("Text5", "Frame2", 2040, 600, RoadSpeedHelp, 23, digits("40")),
    unit("Label13", "Frame2", 2880, 600, &FC::CruiseMaxRoadSpeed),
    caption("Label11", "Bump speed:", "Frame2", {240, 960, 1800, 375},
            "Programs a set speed increase or decrease to coincide with one quick \"bump\" of "
            "the Accel or Decel switch.",
            19),
    box("Text1", "Frame2", 2040, 960, "The valid values for this field are 0, 0.5, 1, or 2 mph.",
        19, decimal("0")),
    unit("Label14", "Frame2", 2880, 960, &FS::CruiseAccelBump),
    caption("lblIncentInc", "Incentive Increase in Cruise Max Speed:", "Frame2",
            {240, 1320, 2040, 390}, "Programs the Driver Incentive set speed increase.", 241),
    box("txtIncentInc", "Frame2", 2280, 1440, "The valid range for this parameter is 0 to 20 mph.",
        241, decimal("")),
    unit("lblIncentIncUnits", "Frame2", 3120, 1560, &FC::CruiseIncentiveIncrease),
    caption("lblPenaltyDec", "Penalty Decrease in Cruise Max Speed:", "Frame2",
            {240, 1800, 2040, 390}, "Programs the Driver Incentive Penalty set speed decrease.",
            242),
    box("txtPenaltyDec", "Frame2", 2280, 1920, "The valid range for this parameter is 0 to 20 mph.",
        242, decimal("5")),
    unit("lblPenaltyDecUnits", "Frame2", 3120, 2040, &FC::CruisePenaltyDecrease),

    column("Label15", "Cruise engagement requirements:", 240, 2535,
           "Require cruise engagement to include the status of PTO 1, 2, 3 and/or 4, and Control "
           "1 or 2."),
    column("Label22", "Cruise dropout requirements:", 3120, 2535,
           "Specify whether PTO 1, 2, 3, and/or 4, and Control 1 or 2 cause cruise control to "
           "dropout permanently."),
    column("Label31", "Cruise temporary dropout requirements:", 5760, 3015,
           "Specify whether PTO 1, 2, 3, and/or 4, and Control 1 or 2 cause cruise control to "
           "dropout temporarily."),

    rowCaption("Label16", "PTO 1:", 240, rowTop(0)),
    rowCombo("Combo1_0", 1080, rowTop(0)),
    rowCaption("Label23", "PTO 1:", 3000, rowTop(0)),
    rowCombo("Combo1_6", 3840, rowTop(0)),
    rowCaption("Label32", "PTO 1:", 5760, rowTop(0)),
    rowCombo("Combo1_12", 6600, rowTop(0)),
    rowCaption("Label17", "PTO 2:", 240, rowTop(1)),
    rowCombo("Combo1_1", 1080, rowTop(1)),
    rowCaption("Label26", "PTO 2:", 3000, rowTop(1)),
    rowCombo("Combo1_7", 3840, rowTop(1)),
    rowCaption("Label33", "PTO 2:", 5760, rowTop(1)),
    rowCombo("Combo1_13", 6600, rowTop(1)),
    rowCaption("Label18", "PTO 3:", 240, rowTop(2)),
    rowCombo("Combo1_2", 1080, rowTop(2)),
    rowCaption("Label27", "PTO 3:", 3000, rowTop(2)),
    rowCombo("Combo1_8", 3840, rowTop(2)),
    rowCaption("Label34", "PTO 3:", 5760, rowTop(2)),
    rowCombo("Combo1_14", 6600, rowTop(2)),
    rowCaption("Label19", "PTO 4:", 240, rowTop(3)),
    rowCombo("Combo1_3", 1080, rowTop(3)),
    rowCaption("Label28", "PTO 4:", 3000, rowTop(3)),
    rowCombo("Combo1_9", 3840, rowTop(3)),
    rowCaption("Label35", "PTO 4:", 5760, rowTop(3)),
    rowCombo("Combo1_15", 6600, rowTop(3)),
    rowCaption("Label20", "Control 1:", 240, rowTop(4)),
    rowCombo("Combo1_4", 1080, rowTop(4)),
    rowCaption("Label30", "Control 1:", 3000, rowTop(4)),
    rowCombo("Combo1_10", 3840, rowTop(4)),
    rowCaption("Label37", "Control 1:", 5760, rowTop(4)),
    rowCombo("Combo1_16", 6600, rowTop(4)),
    rowCaption("Label21", "Control 2:", 240, rowTop(5)),
    rowCombo("Combo1_5", 1080, rowTop(5)),
    rowCaption("Label29", "Control 2:", 3000, rowTop(5)),
    rowCombo("Combo1_11", 3840, rowTop(5)),
    rowCaption("Label36", "Control 2:", 5760, rowTop(5)),
    rowCombo("Combo1_17", 6600, rowTop(5)),
};

// The caption of each requirement combo's row, in index order.
constexpr const char* ComboCaptions[] = {"Label16", "Label17", "Label18", "Label19", "Label20",
                                         "Label21", "Label23", "Label26", "Label27", "Label28",
                                         "Label30", "Label29", "Label32", "Label33", "Label34",
                                         "Label35", "Label37", "Label36"};

// The fields by CruiseField.
constexpr const char* FieldNames[] = {"Text1", "Text2", "Text3",        "Text4",
                                      "Text5", "Text6", "txtIncentInc", "txtPenaltyDec"};

// Frame2 is in this list and not in BumpControls because disabling a group box disables its
// children: it has to stay enabled in custom mode for the road speeds, while the bump controls
// inside it are switched off one by one.
constexpr const char* MinMaxControls[] = {"Frame2",  "Label9", "Text4",  "Label12",
                                          "Label10", "Text5",  "Label13"};
// Standard mode has this single bump field; its value is written to both the accel and the decel
// word.
constexpr const char* BumpControls[] = {"Label11", "Text1", "Label14"};
// The requirement lists and their row captions are left out, as they also depend on whether their
// input is assigned; enableByMode handles them separately.
constexpr const char* CustomControls[] = {"Frame1", "Check2",  "Label2",  "Label3", "Label4",
                                          "Label5", "Label6",  "Label7",  "Text2",  "Text3",
                                          "Text6",  "Label15", "Label22", "Label31"};
// These follow incentiveShown_ and not the mode. They are children of Frame2, though, so disabled
// mode greys them along with the frame.
constexpr const char* IncentiveControls[] = {"lblIncentInc",      "txtIncentInc",
                                             "lblIncentIncUnits", "lblPenaltyDec",
                                             "txtPenaltyDec",     "lblPenaltyDecUnits"};

// The option word and the six requirement words, in table order.
constexpr const tables::Parameter* ControlWordParameters[] = {
    &FC::CruiseOption,          &FC::CruiseInitialMask,  &FC::CruiseInitialState,
    &FC::CruiseDropoutMask,     &FC::CruiseDropoutState, &FC::CruiseTempDropoutMask,
    &FC::CruiseTempDropoutState};

// Written at Save/Exit in this order, per mode (the road speeds first in every mode).
constexpr const tables::Parameter* CustomWriteOrder[] = {
    &FC::CruiseMinRoadSpeed,    &FC::CruiseMaxRoadSpeed,     &FS::CruiseAccelBump,
    &FS::CruiseDecelBump,       &FS::CruiseHoldToNearest,    &FC::CruiseOption,
    &FC::CruiseTempDropoutMask, &FC::CruiseTempDropoutState, &FC::CruiseDropoutMask,
    &FC::CruiseDropoutState,    &FC::CruiseInitialMask,      &FC::CruiseInitialState};
// Disabling touches just two of the seven control words. The requirement states, the other masks,
// the bumps and the hold are not written and stay as they are.
constexpr const tables::Parameter* DisabledWriteOrder[] = {
    &FC::CruiseMinRoadSpeed, &FC::CruiseMaxRoadSpeed, &FC::CruiseOption, &FC::CruiseDropoutMask};
// The same twelve parameters as in custom mode, in another order: here the control words come
// before the hold and the bumps. In both lists a mask is written ahead of its state.
constexpr const tables::Parameter* StandardWriteOrder[] = {
    &FC::CruiseMinRoadSpeed,  &FC::CruiseMaxRoadSpeed,    &FC::CruiseOption,
    &FC::CruiseInitialMask,   &FC::CruiseInitialState,    &FC::CruiseDropoutMask,
    &FC::CruiseDropoutState,  &FC::CruiseTempDropoutMask, &FC::CruiseTempDropoutState,
    &FS::CruiseHoldToNearest, &FS::CruiseAccelBump,       &FS::CruiseDecelBump};
// Appended by writeFields after the mode's own list, when the incentive applies.
constexpr const tables::Parameter* IncentiveWrites[] = {&FC::CruiseIncentiveIncrease,
                                                        &FC::CruisePenaltyDecrease};

// Read at the opening in this order.
constexpr const tables::Parameter* SpeedReads[] = {
    &FS::CruiseAccelBump,      &FS::CruiseDecelBump,    &FS::CruiseHoldToNearest,
    &FC::CruiseMinRoadSpeed,   &FC::CruiseMaxRoadSpeed, &FC::CruiseIncentiveIncrease,
    &FC::CruisePenaltyDecrease};

// A string_view need not end in a NUL, so the length is passed along.
QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Rounds for display, so 0.4971 becomes 0.5. The shown text therefore may not convert back to the
// exact word read, one reason why wordToWrite leaves unchanged fields alone.
double twoDecimals(double v) {
    return std::round(v * 100) / 100;
}

} // namespace

// Called from the constructor's initializer list to feed the base class, before the members of
// this class exist, so it must not use any of them.
FrameLayout Cruise::frameLayout() {
    FrameLayout layout;
    layout.caption = "Program Cruise Control";
    layout.heading = "Program Cruise Control:";
    layout.headingName = "Label1";
    layout.saveTitle = "Cruise Control";
    layout.dataType = 2;
    layout.cancelHelp = "Return to Customer Data/Vehicle ECU Menu";
    FramePanel panel;
    panel.left = 120;
    panel.top = 2400;
    panel.width = 9015;
    // The panel shows 3135 of a content height of 6015. The bar starts at 9180, which is 45 past
    // the panel's right edge at 120 + 9015 = 9135.
    panel.height = 3135;
    panel.contentWidth = 9015;
    panel.contentHeight = 6015;
    panel.barLeft = 9180;
    layout.panel = panel;
    return layout;
}

std::span<const ControlSpec> Cruise::controlTable() {
    return Controls;
}

Cruise::Cruise(QWidget* mainWindow, QWidget* menu)
    : ParameterScreenFrame(mainWindow, menu, frameLayout()) {
    setObjectName("Cruise");
    // Has to come before the lookups below, which find the widgets by their names in the table.
    buildControls(Controls);
    modeBox_ = control<QComboBox>("cboCruiseOption");
    autoresumeBox_ = control<QCheckBox>("Check2");
    // FieldNames must stay in step with CruiseField: the position is cast to the enum here, and
    // the enum is cast back to a position in field().
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        fields_[i] = control<QLineEdit>(FieldNames[i]);
        setExitRule(fields_[i], [this, i] { leaveField(static_cast<CruiseField>(i)); });
    }

    // The first item added to an empty list moves its index from -1 to 0. The handlers are
    // connected only after their list is filled, and filling_ makes them return early until the
    // whole setup is done.
    filling_ = true;
    // The positions must equal the CruiseMode values, since mode() casts the list index straight
    // to the enum.
    for (const char* mode : {"Standard", "Custom", "Disabled"})
        modeBox_->addItem(mode);
    // Entry i of this order must describe the list named Combo1_i. ComboCaptions is read with the
    // same index and has 18 entries, so the order may not be longer than that.
    const auto order = dc::cruiseSaveOrder();
    for (std::size_t i = 0; i < order.size(); ++i) {
        QComboBox* combo = requirementCombo(static_cast<int>(i));
        for (const std::string_view item : dc::requirementItems(order[i].input))
            combo->addItem(qs(item));
        combo->setCurrentIndex(0);
        combos_.push_back(
            {combo, order[i].group, order[i].input, control<QLabel>(ComboCaptions[i])});
        // The handler captures the index and not a reference to the entry, because combos_ is
        // still growing and push_back may move its elements.
        connect(combo, &QComboBox::currentIndexChanged, this,
                [this, i] { combo_Click(static_cast<int>(i)); });
    }
    filling_ = false;
    connect(modeBox_, &QComboBox::currentIndexChanged, this, &Cruise::modeBox_Click);
    bindFields();
}

QComboBox* Cruise::requirementCombo(int index) const {
    return control<QComboBox>(QString("Combo1_%1").arg(index));
}

QLineEdit* Cruise::field(CruiseField f) const {
    return fields_.at(static_cast<std::size_t>(f));
}

// Registers every parameter the screen reads or writes. Parameters are told apart by address: the
// same pointers key fieldIndex_ and are compared in wordToWrite, so the write lists must point at
// the table objects themselves, not at copies.
void Cruise::bindFields() {
    const auto rule = [this](const tables::Parameter* p) {
        FieldOptions options;
        options.rule = [this, p](FieldBytes& bytes) {
            // The field starts as read: a word kept is written back so.
            if (const auto word = wordToWrite(*p))
                bytes.setRaw(*p, *word);
        };
        return options;
    };
    // Bound without a widget, because a word and a control do not match one to one: the autoresume
    // box alone touches four words. decodeControls and wordToWrite do the conversion in the two
    // directions instead.
    for (const tables::Parameter* p : ControlWordParameters)
        fieldIndex_[p] = bind(*p, nullptr, rule(p));
    // The input assignment word is only read.
    bind({{FC::Pto3Input}, {FC::Pto4Input}, {FC::Control1Input}, {FC::Control2Input}});
    // These three are not written by this screen. decodeControls keeps them in members, and
    // fieldTexts hands them to the field rules as limits.
    readParameter(FS::HandThrottleDropoutSpeed);
    readParameter(VD::CruiseButtonBonus);
    readParameter(VD::RoadSpeedLimit);
    // The incentive bytes from step 69; the incentive words only when they share a bit.
    readParameter(tables::OptionData::DriverIncentive,
                  FieldOptions{.when = [this] { return fromStep(69); }});
    readParameter(tables::FleetData::DriverIncentive);
    // Must stay after the two DriverIncentive reads above, as the condition on the incentive words
    // looks at the values those reads brought.
    for (const tables::Parameter* p : SpeedReads) {
        FieldOptions options = rule(p);
        if (p == &FC::CruiseIncentiveIncrease || p == &FC::CruisePenaltyDecrease) {
            options.when = [this] {
                return dc::driverIncentiveEnabled(
                    step(), static_cast<std::uint8_t>(readRaw(tables::OptionData::DriverIncentive)),
                    static_cast<std::uint8_t>(readRaw(tables::FleetData::DriverIncentive)));
            };
        }
        fieldIndex_[p] = bind(*p, nullptr, std::move(options));
    }
}

// Any answer other than Yes gives false.
bool Cruise::beforeReading() {
    const auto answer = platform::MsgBox(
        "You must make sure that PTO 2 is turned off via the dashboard control switch before "
        "programming.  If you do not, and you change Cruise settings, you could disable Cruise "
        "Control.  Press Yes to continue, No to cancel.",
        "Program Cruise Control", platform::MsgBoxButtons::YesNo);
    return answer == platform::MsgBoxResult::Yes;
}

// Decoding waits until the whole read has succeeded, because a control may depend on several
// words. After a failed read the controls are left untouched.
bool Cruise::readFields() {
    if (!ParameterScreenFrame::readFields())
        return false;
    decodeControls();
    return true;
}

// Builds the words from the bytes read, not from the controls, so callers get the state at the
// opening as their starting point. The order of ControlWordParameters has to match the one
// fromArray and toArray use.
dc::ControlWords Cruise::readControlWords() const {
    std::array<std::uint16_t, 7> words{};
    for (std::size_t k = 0; k < words.size(); ++k)
        words[k] = static_cast<std::uint16_t>(readRaw(*ControlWordParameters[k]));
    return dc::fromArray(words);
}

void Cruise::decodeControls() {
    const double distance = units().factors.Distance;
    const auto raw = [this](const tables::Parameter& p) {
        return static_cast<std::uint16_t>(readRaw(p));
    };
    // Road speeds are shown as whole numbers: 64.97 appears as 65. If the field is not changed,
    // the stored word goes back and not a word made from 65.
    const auto whole = [&](const tables::Parameter& p) {
        return static_cast<int>(std::round(dc::roadSpeedShown(raw(p), distance)));
    };
    // Packs two inputs into one byte, the first in the low four bits and the second in the high
    // four. Readings of 2 for PTO 3 and 5 for PTO 4 give 2 | 5 << 4 = 0x52. The second argument
    // does the same for Control 1 and Control 2.
    assignment_ = dc::decodeInputAssignment(
        static_cast<std::uint8_t>(readRaw(FC::Pto3Input) | readRaw(FC::Pto4Input) << 4),
        static_cast<std::uint8_t>(readRaw(FC::Control1Input) | readRaw(FC::Control2Input) << 4));
    handThrottleMax_ = whole(FS::HandThrottleDropoutSpeed);
    cruiseButtonBonus_ = raw(VD::CruiseButtonBonus) != 0;
    roadSpeedLimit_ = whole(VD::RoadSpeedLimit);

    const dc::ControlWords words = readControlWords();
    // Setting the lists fires their change signals. The flag stops the handlers from taking these
    // changes for the technician's own, which could bring up questions or reset stored
    // requirements that conflict.
    filling_ = true;
    modeBox_->setCurrentIndex(
        static_cast<int>(dc::decodeCruiseMode(words.option, words.dropout.mask)));
    const auto speed = [&](const tables::Parameter& p) {
        return numberText(twoDecimals(dc::roadSpeedShown(raw(p), distance)));
    };
    // The accel word fills both the standard and the custom field; wordToWrite later uses the one
    // that belongs to the selected mode.
    field(CruiseField::Bump)->setText(speed(FS::CruiseAccelBump));
    field(CruiseField::AccelBump)->setText(speed(FS::CruiseAccelBump));
    field(CruiseField::DecelBump)->setText(speed(FS::CruiseDecelBump));
    field(CruiseField::Hold)->setText(speed(FS::CruiseHoldToNearest));
    // True only for the exact pattern customWords writes for a checked box: the clutch bit set in
    // both temporary words and clear in both permanent ones. A mixed pattern shows as unchecked,
    // yet its bits stay as read until the box or the mode is changed.
    const bool clutchTemporary =
        (words.tempDropout.mask & Input::Clutch) && (words.tempDropout.state & Input::Clutch) &&
        !(words.dropout.mask & Input::Clutch) && !(words.dropout.state & Input::Clutch);
    autoresumeBox_->setChecked(clutchTemporary);
    for (const RequirementCombo& c : combos_)
        c.combo->setCurrentIndex(
            static_cast<int>(dc::decodeRequirement(words.group(c.group), c.input)));
    field(CruiseField::MinRoadSpeed)->setText(numberText(whole(FC::CruiseMinRoadSpeed)));
    field(CruiseField::MaxRoadSpeed)->setText(numberText(whole(FC::CruiseMaxRoadSpeed)));
    // The incentive words are read under a condition, so having bytes for the first one tells
    // whether that condition held. Both words share the condition, which is why one test serves
    // for the two fields.
    incentiveShown_ = bytesRead(FC::CruiseIncentiveIncrease).has_value();
    if (incentiveShown_) {
        field(CruiseField::Incentive)->setText(numberText(whole(FC::CruiseIncentiveIncrease)));
        field(CruiseField::Penalty)->setText(numberText(whole(FC::CruisePenaltyDecrease)));
    }
    filling_ = false;
}

// Sets the visible and enabled states from what decodeControls found, so it must run after it.
void Cruise::applyRules() {
    for (const char* name : IncentiveControls) {
        QWidget* w = control<QWidget>(name);
        w->setVisible(incentiveShown_);
        w->setEnabled(incentiveShown_);
    }
    // With its lower controls hidden, the frame shrinks to end just below the bump row.
    if (!incentiveShown_) {
        auto* standard = control<QGroupBox>("Frame2");
        standard->setFixedHeight(platform::twipsToPixels(ShortStandardHeight));
    }
    // The mode that modeBox_Click returns to when the technician answers No.
    shownMode_ = modeBox_->currentIndex();
    enableByMode(mode());
}

CruiseMode Cruise::mode() const {
    return static_cast<CruiseMode>(modeBox_->currentIndex());
}

// Inputs without a case, such as those of the PTO 1 and PTO 2 rows, need no assignment and are
// usable at once.
bool Cruise::rowUsable(std::uint16_t input) const {
    switch (input) {
    case Input::Pto3:
        return assignment_.pto3Assigned();
    case Input::Pto4:
        return assignment_.pto4Assigned();
    case Input::Control1:
        return assignment_.control1Assigned();
    case Input::Control2:
        return assignment_.control2Assigned();
    default:
        return true;
    }
}

// Standard leaves the road speeds and the single bump enabled, custom the road speeds and the
// custom group, and disabled none of these. It changes no values, so texts and list entries
// survive a switch of mode on the screen.
void Cruise::enableByMode(CruiseMode m) {
    const bool custom = m == CruiseMode::Custom;
    for (const char* name : MinMaxControls)
        control<QWidget>(name)->setEnabled(m != CruiseMode::Disabled);
    for (const char* name : BumpControls)
        control<QWidget>(name)->setEnabled(m == CruiseMode::Standard);
    for (const char* name : CustomControls)
        control<QWidget>(name)->setEnabled(custom);
    // A requirement row needs both custom mode and an assigned input. The caption follows its
    // list, so the row looks enabled or disabled as a whole.
    for (const RequirementCombo& c : combos_) {
        const bool on = custom && rowUsable(c.input);
        c.combo->setEnabled(on);
        c.caption->setEnabled(on);
    }
}

void Cruise::modeBox_Click() {
    const int index = modeBox_->currentIndex();
    if (filling_ || state() == State::Created || state() == State::Loading)
        return; // the opening sets the enable states once it has read everything
    // Going to custom loses nothing and needs no question. restoringMode_ marks the change this
    // method makes itself after a No, which comes back here through the signal.
    if (index == static_cast<int>(CruiseMode::Custom) || restoringMode_) {
        enableByMode(mode());
        shownMode_ = index;
        return;
    }
    const bool standard = index == static_cast<int>(CruiseMode::Standard);
    const auto answer = platform::MsgBox(
        standard ? "You have selected the Standard Cruise Settings.  Custom Settings will be "
                   "lost!  Are you sure you want to continue?"
                 : "You have selected to disable Cruise Control.  Any Custom Settings will be "
                   "lost!  Are you sure you want to continue?",
        standard ? "Switch to Standard Settings" : "Disable Cruise Control",
        platform::MsgBoxButtons::YesNo);
    // Accepting changes only the enabled states. The custom values remain in their greyed controls
    // until the save, so going back to custom before then finds them again.
    if (answer == platform::MsgBoxResult::Yes) {
        enableByMode(mode());
        shownMode_ = index;
        return;
    }
    // No: the mode shown before comes back, without a question.
    restoringMode_ = true;
    // The signal is delivered inside this call, so the flag must be up before it and down only
    // afterwards. With custom shown and disabled picked, No moves the index from 2 back to 1, and
    // the nested call enables the custom controls again.
    modeBox_->setCurrentIndex(shownMode_);
    restoringMode_ = false;
}

// Gives null when no list has that group and input. combo_Click uses the result without a test, so
// each input that has a list must have one in all three groups.
QComboBox* Cruise::comboOf(Group group, std::uint16_t input) const {
    for (const RequirementCombo& c : combos_) {
        if (c.group == group && c.input == input)
            return c.combo;
    }
    return nullptr;
}

void Cruise::combo_Click(int index) {
    if (filling_ || state() == State::Created || state() == State::Loading)
        return;
    const RequirementCombo& picked = combos_.at(static_cast<std::size_t>(index));
    dc::RequirementRow row;
    // A conflict is judged within one input, so the row gathers that input's entry from each of
    // the three groups, the picked one included.
    for (const Group g : {Group::Engagement, Group::Dropout, Group::TempDropout})
        row.at(g) = comboOf(g, picked.input)->currentIndex();
    // The message comes first and the list drops to its first entry after it. If that changes the
    // index, the signal runs this method again for the reset list, which then sees the row with
    // the reset already made.
    for (const dc::RequirementReset& r :
         dc::ResolveRequirementConflict(picked.group, picked.input, row)) {
        platform::MsgBox(QString::fromStdString(r.message), qs(dc::SwitchSettingsTitle));
        comboOf(r.group, r.input)->setCurrentIndex(0);
    }
}

// ---- Fields ------------------------------------------------------------------------------

std::pair<std::string, std::string> Cruise::incentiveInputs() const {
    // leaveField remembers this pair after running the incentive rule, and checkBeforeSave
    // compares it to avoid running the rule twice on the same texts.
    const dc::CruiseFields f = fieldTexts();
    return {f.incentive, f.maxRoadSpeed};
}

// Takes a copy of all the texts together with the unit factor and the limits, so that a rule can
// work without the screen. A rule changes just the copy; setFieldTexts carries the result back.
dc::CruiseFields Cruise::fieldTexts() const {
    const auto text = [this](CruiseField f) { return field(f)->text().toStdString(); };
    dc::CruiseFields f;
    f.bump = text(CruiseField::Bump);
    f.accelBump = text(CruiseField::AccelBump);
    f.decelBump = text(CruiseField::DecelBump);
    f.minRoadSpeed = text(CruiseField::MinRoadSpeed);
    f.maxRoadSpeed = text(CruiseField::MaxRoadSpeed);
    f.hold = text(CruiseField::Hold);
    f.incentive = text(CruiseField::Incentive);
    f.penalty = text(CruiseField::Penalty);
    f.distance = units().factors.Distance;
    f.handThrottleMaxRoadSpeed = handThrottleMax_;
    f.cruiseButtonBonus = cruiseButtonBonus_;
    f.roadSpeedLimit = roadSpeedLimit_;
    f.incentiveSpeedLimit = incentiveSpeedLimit_;
    return f;
}

void Cruise::setFieldTexts(const dc::CruiseFields& f) {
    const auto set = [this](CruiseField n, const std::string& text) {
        const QString t = QString::fromStdString(text);
        // QLineEdit::setText drops the selection and the undo history, so a text that the rule
        // left alone is not set again.
        if (field(n)->text() != t)
            field(n)->setText(t);
    };
    set(CruiseField::Bump, f.bump);
    set(CruiseField::AccelBump, f.accelBump);
    set(CruiseField::DecelBump, f.decelBump);
    set(CruiseField::MinRoadSpeed, f.minRoadSpeed);
    set(CruiseField::MaxRoadSpeed, f.maxRoadSpeed);
    set(CruiseField::Hold, f.hold);
    set(CruiseField::Incentive, f.incentive);
    set(CruiseField::Penalty, f.penalty);
}

std::optional<CruiseField> Cruise::fieldOf(const QObject* object) const {
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        if (fields_[i] == object)
            return static_cast<CruiseField>(i);
    }
    return std::nullopt;
}

// If the read fails, the limit known before stays in use.
void Cruise::refreshIncentiveSpeedLimit() {
    if (const auto bytes = readNow(tables::VehicleLimitData::RoadSpeedLimit)) {
        // The low byte comes first: bytes 0x10 0x27 give 0x2710. The casts to unsigned char keep a
        // byte of 0x80 or more from being sign-extended into the upper bits.
        const auto word = static_cast<std::uint16_t>(static_cast<unsigned char>((*bytes)[0]) |
                                                     static_cast<unsigned char>((*bytes)[1]) << 8);
        incentiveSpeedLimit_ = dc::incentiveSpeedLimit(word, units().factors.Distance);
    }
}

// The rule gets the texts of all the fields and not just the one left, as it may read or correct
// its neighbours; setFieldTexts then updates whichever boxes differ.
void Cruise::leaveField(CruiseField f) {
    // The field's rule, after the frame's bounds of the box.
    dc::CruiseFields t = fieldTexts();
    switch (f) {
    case CruiseField::Bump:
        dc::leaveBump(t);
        break;
    // The custom bumps are aligned to the hold text as it stands now. A later change of the hold
    // is caught in checkBeforeSave, which aligns both bumps again.
    case CruiseField::AccelBump:
        dc::alignBump(t.accelBump, t.hold);
        break;
    case CruiseField::DecelBump:
        dc::alignBump(t.decelBump, t.hold);
        break;
    case CruiseField::MinRoadSpeed:
        dc::leaveMinRoadSpeed(t);
        break;
    case CruiseField::MaxRoadSpeed:
        dc::leaveMaxRoadSpeed(t);
        break;
    case CruiseField::Hold:
        dc::leaveHold(t);
        break;
    case CruiseField::Incentive:
        // The copy was taken before this refresh, so the new limit has to be put into it by hand.
        // The inputs are remembered after the texts are set back, so that they hold the corrected
        // values, which is what checkBeforeSave will find in the boxes.
        refreshIncentiveSpeedLimit();
        t.incentiveSpeedLimit = incentiveSpeedLimit_;
        dc::leaveIncentive(t);
        setFieldTexts(t);
        incentiveChecked_ = incentiveInputs();
        return;
    case CruiseField::Penalty:
        dc::leavePenalty(t);
        break;
    }
    setFieldTexts(t);
}

bool Cruise::eventFilter(QObject* watched, QEvent* event) {
    const auto f = fieldOf(watched);
    // The frame's filter runs first, so that the hint set below replaces any help text it shows.
    // Its result is returned unchanged, as this method only adds a hint and consumes no events.
    const bool handled = ParameterScreenFrame::eventFilter(watched, event);
    if (!f || state() != State::Editing)
        return handled;
    switch (event->type()) {
    // Focus on the incentive field fetches the limit its hint may depend on, then falls through to
    // show the hint. Hovering uses the limit already held, so mouse moves cause no reads.
    case QEvent::FocusIn:
        if (*f == CruiseField::Incentive)
            refreshIncentiveSpeedLimit();
        [[fallthrough]];
    case QEvent::Enter:
    case QEvent::MouseMove:
        // The bump fields have no fixed hint: theirs follows the hold, and without one for
        // the hold the line keeps its text.
        if (*f == CruiseField::AccelBump || *f == CruiseField::DecelBump)
            platform::setHelpContextId(this, BumpTopic);
        // Built anew on each event from the current texts, so a hint follows edits made in other
        // fields. No hint leaves the line as it is.
        if (const auto hint = dc::cruiseFieldHint(fieldTexts(), *f,
                                                  tables::unitText(tables::Unit::Speed, units())))
            SSPanel1()->setText(QString::fromStdString(*hint));
        break;
    default:
        break;
    }
    return handled;
}

// ---- Save/Exit ---------------------------------------------------------------------------

bool Cruise::incentiveEnabledNow() {
    // Asks for both bytes again at save time instead of using those from the opening. An earlier
    // step or a failed read counts as not enabled, and the incentive words are then left out of
    // the write.
    if (!fromStep(69))
        return false;
    const auto option = readNow(tables::OptionData::DriverIncentive);
    const auto fleet = readNow(tables::FleetData::DriverIncentive);
    if (!option || !fleet)
        return false;
    return dc::driverIncentiveEnabled(step(), static_cast<std::uint8_t>((*option)[0]),
                                      static_cast<std::uint8_t>((*fleet)[0]));
}

// Corrects the controls rather than refusing the save: its one return gives true. It must run
// before writeFields, which converts whatever texts and entries the controls hold by then.
bool Cruise::checkBeforeSave() {
    // A field's rule runs when the technician edited the field, or a field its rule reads, or
    // changed the mode that has its word written; a value left as read goes back as read.
    const bool modeChanged = changedSinceOpening(modeBox_);
    const auto fieldEdited = [this](CruiseField f) { return edited(field(f)); };
    // A change of the hold counts as a change of both custom bumps, since they are aligned to it.
    // A change of mode counts too, because it alone makes wordToWrite send the bump and hold
    // words.
    const bool holdEdited = fieldEdited(CruiseField::Hold) || modeChanged;
    dc::CruiseFields f = fieldTexts();
    if (fieldEdited(CruiseField::Bump) || modeChanged)
        dc::leaveBump(f);
    if (fieldEdited(CruiseField::AccelBump) || holdEdited)
        dc::alignBump(f.accelBump, f.hold);
    if (fieldEdited(CruiseField::DecelBump) || holdEdited)
        dc::alignBump(f.decelBump, f.hold);
    if (fieldEdited(CruiseField::MinRoadSpeed))
        dc::leaveMinRoadSpeed(f);
    if (fieldEdited(CruiseField::MaxRoadSpeed))
        dc::leaveMaxRoadSpeed(f);
    if (holdEdited)
        dc::leaveHold(f);
    setFieldTexts(f);
    // The conflict rule of the lists the technician changed, in index order; requirements left
    // as read go back as read, conflicting or not.
    for (int i = 0; i < static_cast<int>(combos_.size()); ++i) {
        // The test is made at each turn and not up front, so a list reset by an earlier turn is
        // judged by its new entry.
        if (changedSinceOpening(combos_[static_cast<std::size_t>(i)].combo))
            combo_Click(i);
    }
    if (incentiveEnabledNow()) {
        // The room of the increase depends on the max road speed.
        if ((fieldEdited(CruiseField::Incentive) || fieldEdited(CruiseField::MaxRoadSpeed)) &&
            incentiveInputs() != incentiveChecked_) {
            // Reached only when the texts differ from those the rule last saw, for instance when
            // the max road speed was edited after the incentive field was left. The copy is taken
            // again here so that it includes the corrections made above and the fresh limit.
            refreshIncentiveSpeedLimit();
            f = fieldTexts();
            dc::leaveIncentive(f);
            setFieldTexts(f);
        }
        if (fieldEdited(CruiseField::Penalty)) {
            f = fieldTexts();
            dc::leavePenalty(f);
            setFieldTexts(f);
        }
        // Lets writeFields add the two incentive words; without it they are not sent, even if
        // their fields were edited.
        incentiveEnabled_ = true;
    }
    return true;
}

dc::ControlWords Cruise::customWords() const {
    // Each bit comes from the control that owns it when the technician changed that control
    // (the mode owns them all); every other bit keeps the value read.
    dc::ControlWords words = readControlWords();
    const bool modeChanged = changedSinceOpening(modeBox_);
    if (modeChanged) {
        // Has to come before the clutch and requirement steps: it replaces the whole dropout mask,
        // and those steps then change single bits of the result. Done last, it would wipe out
        // their work.
        const dc::CruiseModeWords mode = dc::cruiseCustomWords({words.option, words.dropout.mask});
        words.option = mode.option;
        words.dropout.mask = mode.dropoutMask;
    }
    if (modeChanged || changedSinceOpening(autoresumeBox_)) {
        const auto clutch = Input::Clutch;
        // The complement is computed as an int, so it is cut back to 16 bits for the masks below.
        const auto notClutch = static_cast<std::uint16_t>(~clutch);
        // The clutch bit is set in one pair of words and cleared in the other, so after a change
        // the clutch causes either a temporary or a permanent dropout, but not both.
        if (autoresumeBox_->isChecked()) {
            words.tempDropout.mask |= clutch;
            words.tempDropout.state |= clutch;
            words.dropout.mask &= notClutch;
            words.dropout.state &= notClutch;
        } else {
            words.tempDropout.mask &= notClutch;
            words.tempDropout.state &= notClutch;
            words.dropout.mask |= clutch;
            words.dropout.state |= clutch;
        }
    }
    // Each pass hands in the group's words as the earlier passes left them, so the six lists of a
    // group build up one mask and state.
    for (const RequirementCombo& c : combos_) {
        // An unassigned row's bits keep the values read.
        if (rowUsable(c.input) && (modeChanged || changedSinceOpening(c.combo)))
            words.group(c.group) =
                dc::encodeRequirement(words.group(c.group), c.input, c.combo->currentIndex());
    }
    return words;
}

// An empty result means that the bytes read stay in place; the rule set in bindFields replaces
// them only when there is a value.
std::optional<std::uint16_t> Cruise::wordToWrite(const tables::Parameter& p) const {
    // A word none of whose controls changed since the opening is written back as read.
    const double distance = units().factors.Distance;
    // The way back from the shown speed to the raw word, with the same distance factor that
    // decodeControls used.
    const auto stored = [&](CruiseField f) {
        return dc::roadSpeedStored(dc::fieldNumber(field(f)->text().toStdString()), distance);
    };
    const CruiseMode m = mode();
    const bool modeChanged = changedSinceOpening(modeBox_);

    // The position in ControlWordParameters doubles as the position in the arrays from toArray, so
    // the two orders must agree.
    for (std::size_t k = 0; k < std::size(ControlWordParameters); ++k) {
        if (ControlWordParameters[k] != &p)
            continue;
        // Standard mode has fixed control words. They go out when the technician switches to it; a
        // screen that opened in standard keeps its words, even if they differ from the fixed ones.
        if (m == CruiseMode::Standard)
            return modeChanged ? std::optional(dc::toArray(dc::CruiseStandardWords)[k])
                               : std::nullopt;
        const dc::ControlWords read = readControlWords();
        if (m == CruiseMode::Disabled) {
            if (!modeChanged)
                return std::nullopt;
            const dc::CruiseModeWords words =
                dc::cruiseDisabledWords({read.option, read.dropout.mask});
            // Position 0 is the option word, and any other position yields the dropout mask. That
            // holds because CruiseDropoutMask is the only other control word in
            // DisabledWriteOrder; one more added there would receive the dropout mask's value.
            return k == 0 ? words.option : words.dropoutMask;
        }
        // Rebuilds all seven words and takes one. customWords starts from the values read each
        // time, so the result does not depend on the order of the writes.
        return dc::toArray(customWords())[k];
    }

    // With modeCounts set, a change of mode is enough to send the field. The bumps need this:
    // after a switch from custom to standard they come from another box, whose own text may not
    // have changed.
    const auto fromField = [&](CruiseField f, bool modeCounts) -> std::optional<std::uint16_t> {
        if (!changedSinceOpening(field(f)) && !(modeCounts && modeChanged))
            return std::nullopt;
        return stored(f);
    };
    if (&p == &FC::CruiseMinRoadSpeed)
        return fromField(CruiseField::MinRoadSpeed, false);
    if (&p == &FC::CruiseMaxRoadSpeed)
        return fromField(CruiseField::MaxRoadSpeed, false);
    if (&p == &FC::CruiseIncentiveIncrease)
        return fromField(CruiseField::Incentive, false);
    if (&p == &FC::CruisePenaltyDecrease)
        return fromField(CruiseField::Penalty, false);
    const bool custom = m == CruiseMode::Custom;
    // In custom mode accel and decel have a field each. Otherwise both take the single bump, so a
    // 1 in Text1 is stored in both words.
    if (&p == &FS::CruiseAccelBump)
        return fromField(custom ? CruiseField::AccelBump : CruiseField::Bump, true);
    if (&p == &FS::CruiseDecelBump)
        return fromField(custom ? CruiseField::DecelBump : CruiseField::Bump, true);
    // Standard mode has no field for the hold, so a switch to it sends a fixed value. Disabled
    // mode would get that value here too, but its write list does not include the hold.
    if (&p == &FS::CruiseHoldToNearest) {
        if (custom)
            return fromField(CruiseField::Hold, true);
        return modeChanged ? std::optional(dc::CruiseStandardHold) : std::nullopt;
    }
    return std::nullopt;
}

// Stops at the first write that fails and reports it; the words sent before that one are not taken
// back.
bool Cruise::writeFields() {
    std::vector<const tables::Parameter*> order;
    switch (mode()) {
    case CruiseMode::Custom:
        order.assign(std::begin(CustomWriteOrder), std::end(CustomWriteOrder));
        break;
    case CruiseMode::Disabled:
        order.assign(std::begin(DisabledWriteOrder), std::end(DisabledWriteOrder));
        break;
    case CruiseMode::Standard:
        order.assign(std::begin(StandardWriteOrder), std::end(StandardWriteOrder));
        break;
    }
    // The incentive words follow the mode's own list. They need an enabled mode, the go-ahead from
    // checkBeforeSave and step 69 or later.
    if (mode() != CruiseMode::Disabled && incentiveEnabled_ && fromStep(69))
        order.insert(order.end(), std::begin(IncentiveWrites), std::end(IncentiveWrites));
    // The lookup throws for a parameter that bindFields did not bind, so anything added to a write
    // list must also be in ControlWordParameters or SpeedReads.
    for (const tables::Parameter* p : order) {
        if (!writeField(fieldIndex_.at(p)))
            return false;
    }
    return true;
}

} // namespace qwl3
