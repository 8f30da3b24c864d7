#include "drivectl/throttle.h"

#include "tables/featurecontroldata.h"
#include "tables/featurespeeddata.h"

#include "session/dalformdlldeclarations.h"

#include "forms/msgbox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace qwl3 {

namespace {

namespace dc = ::drivectl;
namespace FC = tables::FeatureControlData;
namespace FS = tables::FeatureSpeedData;
using enum ControlKind;
using dc::Group;
namespace Input = dc::Input;
namespace OptionBit = dc::OptionBit;

constexpr int MinTopic = 76;     // min set speed
constexpr int RowTopic = 70;     // every requirement row
constexpr int CustomTopic = 220; // the custom box, on the pointer only

// ---- The control table -------------------------------------------------------------------

NumberRule throttleDigits(int length, double minimum, double maximum, const char* empty) {
    return NumberRule{KeyRule::Digits, length, minimum, maximum, empty, {}};
}

ControlSpec option(const char* name, const char* caption, int top, const char* help, int topic) {
    return {.kind = CheckBox,
            .name = name,
            .caption = caption,
            .parent = "Frame1",
            .rect = {120, top, 3015, 315},
            .help = {help, topic}};
}

ControlSpec throttleCaption(const char* name, const char* text, const char* parent, int top,
                            const char* help, int topic) {
    return {.kind = Label,
            .name = name,
            .caption = text,
            .parent = parent,
            .rect = {120, top, 2535, 315},
            .help = {help, topic, OnMouse}};
}

ControlSpec throttleBox(const char* name, const char* parent, int top, const char* help, int topic,
                        NumberRule rule) {
    return {.kind = NumberBox,
            .name = name,
            .parent = parent,
            .rect = {2700, top, 735, 315},
            .help = {help, topic},
            .number = rule};
}

ControlSpec throttleUnit(const char* name, const char* text, const char* parent, int top,
                         const tables::Parameter* unitOf = nullptr) {
    return {.kind = Label,
            .name = name,
            .caption = text,
            .parent = parent,
            .rect = {3480, top, 735, 315},
            .unitOf = unitOf};
}

ControlSpec throttleRowCaption(const char* name, const char* text, const char* parent, int top,
                               const char* help) {
    return {.kind = Label,
            .name = name,
            .caption = text,
            .parent = parent,
            .rect = {120, top, 1695, 315},
            .help = {help, RowTopic, OnMouse},
            .align = Qt::AlignRight | Qt::AlignVCenter};
}

ControlSpec throttleRowCombo(const char* name, const char* parent, int top) {
    return {.kind = ComboBox, .name = name, .parent = parent, .rect = {1920, top, 2175, 315}};
}

ControlSpec throttleFrame(const char* name, const char* text, Twips rect, const char* help) {
    return {.kind = Frame,
            .name = name,
            .caption = text,
            .rect = rect,
            .help = {help, KeepTopic, OnMouse}};
}

constexpr const char* RateHelp = "The valid range for this parameter is 50 to 2000 RPM/sec.";
constexpr const char* EngineSpeedHelp = "The valid range for this parameter is 750 to 2100 RPM.";
constexpr const char* CustomHelp = "Enable/Disable Custom Electronic Hand Throttle settings.";

// Rows of the value and requirement frames.
constexpr int row(int i) {
    return 300 + 360 * i;
}

// The help texts of the boxes whose hint depends on other fields are set when they are shown
// (Throttle::eventFilter); the table gives their topic.
const ControlSpec ThrottleControls[] = {
    {.kind = CheckBox,
     .name = "Check1",
     .caption = "Enable Custom Electronic Hand Throttle Control:",
     .rect = {120, 360, 5415, 315},
     .help = {CustomHelp, KeepTopic, OnFocus},
     .mouseHelp = {CustomHelp, CustomTopic},
     .font = {nullptr, 0, true}},
    throttleFrame("Frame1", "Custom Options:", {120, 780, 4275, 4395},
                  "EHT Custom Programmable Options"),
    option("Check2", "Autoset:", row(0), "Enable/Disable Autoset.", 66),
    option("Check3", "Jump to minimum speed:", row(1), "Enable/Disable Jump to Minimum Speed.", 73),
    option("Check4", "Single speed control:", row(2), "Enable/Disable Single Speed Control.", 78),
    option("Check5", "Hold minimum speed:", row(3), "Enable/Disable Hold Minimum Speed.", 62),
    option("Check6", "Dropout above max speed:", row(4), "Enable/Disable Dropout above max speed.",
           69),
    throttleCaption("Label2", "Electronic hand throttle SSC RPM:", "Frame1", row(5),
                    "Electronic hand throttle single speed control RPM.", 63),
    throttleBox("Text1", "Frame1", row(5), "The valid range for this parameter is 475 to 2100 RPM.",
                MinTopic, throttleDigits(4, 475, 2100, "475")),
    throttleUnit("Label9", "rpm", "Frame1", row(5)),
    throttleCaption("Label3", "Accel bump speed:", "Frame1", row(6),
                    "Electronic hand throttle accel bump speed.", 64),
    throttleBox("Text2", "Frame1", row(6), "The valid range for this parameter is 0 RPM.", 64,
                throttleDigits(4, 0, 2000, "0")),
    throttleUnit("Label10", "rpm", "Frame1", row(6)),
    throttleCaption("Label4", "Decel bump speed:", "Frame1", row(7),
                    "Electronic hand throttle decel bump speed.", 67),
    throttleBox("Text3", "Frame1", row(7), "The valid range for this parameter is 0 RPM.", 67,
                throttleDigits(4, 0, 2000, "0")),
    throttleUnit("Label11", "rpm", "Frame1", row(7)),
    throttleCaption("Label5", "Hold to nearest:", "Frame1", row(8),
                    "Electronic hand throttle hold to nearest.", 72),
    throttleBox("Text4", "Frame1", row(8),
                "The valid range for this parameter is 0 or 5 to 2000 RPM.", 72,
                throttleDigits(4, 0, 2000, "0")),
    throttleUnit("Label12", "rpm", "Frame1", row(8)),
    throttleCaption("Label6", "Accel ramp rate:", "Frame1", row(9),
                    "Electronic hand throttle accel ramp rate.", 65),
    throttleBox("Text5", "Frame1", row(9), RateHelp, 65, throttleDigits(4, 50, 2000, "50")),
    throttleUnit("Label13", "rpm/sec", "Frame1", row(9)),
    throttleCaption("Label7", "Decel ramp rate:", "Frame1", row(10),
                    "Electronic hand throttle decel ramp rate.", 68),
    throttleBox("Text6", "Frame1", row(10), RateHelp, 68, throttleDigits(4, 50, 2000, "50")),
    throttleUnit("Label14", "rpm/sec", "Frame1", row(10)),

    throttleFrame("Frame2", "General Options:", {4500, 780, 4275, 2175},
                  "EHT General Prorammable Options"),
    throttleCaption("Label15", "Min set speed:", "Frame2", row(0),
                    "Electronic hand throttle min set speed.", MinTopic),
    throttleBox("Text7", "Frame2", row(0), "The valid range for this parameter is 475 to 2100 RPM.",
                MinTopic, throttleDigits(4, 475, 2100, "475")),
    throttleUnit("Label16", "rpm", "Frame2", row(0)),
    throttleCaption("Label17", "Max set speed:", "Frame2", row(1),
                    "Electronic hand throttle max set speed.", 75),
    throttleBox("Text8", "Frame2", row(1), EngineSpeedHelp, 75,
                throttleDigits(4, 750, 2100, "750")),
    throttleUnit("Label18", "rpm", "Frame2", row(1)),
    throttleCaption("Label19", "Engine speed limit:", "Frame2", row(2),
                    "Electronic hand throttle engine speed limit.", 71),
    throttleBox("Text9", "Frame2", row(2), EngineSpeedHelp, 71,
                throttleDigits(4, 750, 2100, "750")),
    throttleUnit("Label20", "rpm", "Frame2", row(2)),
    throttleCaption("Label21", "Max road speed:", "Frame2", row(3),
                    "Electronic hand throttle max road speed.", 74),
    throttleBox("Text10", "Frame2", row(3), "The valid range for this parameter is 0 to 20.", 74,
                throttleDigits(2, 0, 20, "0")),
    throttleUnit("Label22", nullptr, "Frame2", row(3), &FS::HandThrottleDropoutSpeed),
    throttleCaption("Label23", "Ramp rate:", "Frame2", row(4),
                    "Electronic hand throttle ramp rate.", 77),
    throttleBox("Text11", "Frame2", row(4), RateHelp, 77, throttleDigits(4, 50, 2000, "50")),
    throttleUnit("Label26", "rpm/sec", "Frame2", row(4)),

    throttleFrame("Frame4", "Dropout requirements:", {4500, 3060, 4275, 2115},
                  "Designates one or more assigned switches as dropout requirments for EHT speed "
                  "control operation."),
    throttleRowCaption("Label34", "Park brake:", "Frame4", row(0),
                       "Require Park Brake condition for dropout."),
    throttleRowCombo("Combo8", "Frame4", row(0)),
    throttleRowCaption("Label48", "Ravoror Brake:", "Frame4", row(1),
                       "Require Ravoror Brake condition for dropout."),
    throttleRowCombo("Combo13", "Frame4", row(1)),
    throttleRowCaption("Label33", "Clutch:", "Frame4", row(2),
                       "Require Clutch condition for dropout."),
    throttleRowCombo("Combo7", "Frame4", row(2)),
    throttleRowCaption("Label32", "Control 1:", "Frame4", row(3),
                       "Require Control 1 condition for dropout."),
    throttleRowCombo("Combo6", "Frame4", row(3)),
    throttleRowCaption("Label27", "Control 2:", "Frame4", row(4),
                       "Require Control 2 condition for dropout."),
    throttleRowCombo("Combo5", "Frame4", row(4)),

    throttleFrame(
        "Frame3",
        "Engagement requirements:", {120, 5280, 4275, 2115},
        "Assigns 1 or more of the assigned switches (programmed in Switch Assignments) as "
        "requirements for EHT speed control operation."),
    throttleRowCaption("Label28", "Park brake:", "Frame3", row(0),
                       "Require Park Brake condition for engagement."),
    throttleRowCombo("Combo1", "Frame3", row(0)),
    throttleRowCaption("Label50", "Ravoror Brake:", "Frame3", row(1),
                       "Require Ravoror Brake condition for engagement."),
    throttleRowCombo("Combo15", "Frame3", row(1)),
    throttleRowCaption("Label29", "Clutch:", "Frame3", row(2),
                       "Require Clutch condition for engagement."),
    throttleRowCombo("Combo2", "Frame3", row(2)),
    throttleRowCaption("Label30", "Control 1:", "Frame3", row(3),
                       "Require Control 1 condition for engagement."),
    throttleRowCombo("Combo3", "Frame3", row(3)),
    throttleRowCaption("Label31", "Control 2:", "Frame3", row(4),
                       "Require Control 2 condition for engagement."),
    throttleRowCombo("Combo4", "Frame3", row(4)),

    throttleFrame(
        "Frame5",
        "Temporary dropout requirements:", {4500, 5280, 4275, 2115},
        "Designates one or more assigned switches as temporary requirements for EHT speed "
        "control operation."),
    throttleRowCaption("Label8", "Park brake:", "Frame5", row(0),
                       "Require Park Brake condition for temporary dropout."),
    throttleRowCombo("Combo11", "Frame5", row(0)),
    throttleRowCaption("Label49", "Ravoror Brake:", "Frame5", row(1),
                       "Require Ravoror Brake condition for temporary dropout."),
    throttleRowCombo("Combo14", "Frame5", row(1)),
    throttleRowCaption("Label47", "Clutch:", "Frame5", row(2),
                       "Require Clutch condition for temporary dropout."),
    throttleRowCombo("Combo12", "Frame5", row(2)),
    throttleRowCaption("Label36", "Control 1:", "Frame5", row(3),
                       "Require Control 1 condition for temporary dropout."),
    throttleRowCombo("Combo10", "Frame5", row(3)),
    throttleRowCaption("Label35", "Control 2:", "Frame5", row(4),
                       "Require Control 2 condition for temporary dropout."),
    throttleRowCombo("Combo9", "Frame5", row(4)),
};

// The caption of each combo's row, Combo1 .. Combo15.
constexpr const char* ThrottleComboCaptions[] = {
    "Label28", "Label29", "Label30", "Label31", "Label27", "Label32", "Label33", "Label34",
    "Label35", "Label36", "Label8",  "Label47", "Label48", "Label49", "Label50"};

// Captions and unit labels of the custom value rows.
constexpr const char* CustomRowLabels[] = {"Label2",  "Label3",  "Label4",  "Label5",
                                           "Label6",  "Label7",  "Label9",  "Label10",
                                           "Label11", "Label12", "Label13", "Label14"};

// ---- The words written -------------------------------------------------------------------

enum class Codec { Rpm, Ramp, RoadSpeed };

// A speed word: the field it is written from in each mode (0: none), or its standard word.
struct SpeedWord {
    const tables::Parameter* parameter;
    Codec codec;
    int customField;   // 0: never written
    int standardField; // 0: the standard word, or not written without one
    std::optional<std::uint16_t> standardWord;
};

const SpeedWord SpeedWords[] = {
    {&FC::HandThrottleMinSetSpeed, Codec::Rpm, 7, 7, {}},
    {&FC::HandThrottleMaxSetSpeed, Codec::Rpm, 8, 8, {}},
    {&FS::HandThrottleEngineSpeedLimit, Codec::Rpm, 9, 9, {}},
    {&FS::HandThrottleDropoutSpeed, Codec::RoadSpeed, 10, 10, {}},
    {&FC::HandThrottlePresetSpeed, Codec::Rpm, 1, 0, {}},
    {&FS::HandThrottleAccelBump, Codec::Rpm, 2, 0, dc::HandThrottleStandardBump},
    {&FS::HandThrottleDecelBump, Codec::Rpm, 3, 0, dc::HandThrottleStandardBump},
    {&FS::HandThrottleHoldToNearest, Codec::Rpm, 4, 0, dc::HandThrottleStandardHold},
    {&FS::HandThrottleAccelRamp, Codec::Ramp, 5, 11, {}},
    {&FS::HandThrottleDecelRamp, Codec::Ramp, 6, 11, {}},
};

// The option word and the six requirement words, in table order.
constexpr const tables::Parameter* ThrottleControlWords[] = {
    &FC::HandThrottleOption,          &FC::HandThrottleInitialMask,
    &FC::HandThrottleInitialState,    &FC::HandThrottleDropoutMask,
    &FC::HandThrottleDropoutState,    &FC::HandThrottleTempDropoutMask,
    &FC::HandThrottleTempDropoutState};

// Read at the opening in this order (each word once).
constexpr const tables::Parameter* ReadOrder[] = {
    &FC::CruiseMinRoadSpeed,           &FC::HandThrottleOption,
    &FC::HandThrottleInitialMask,      &FC::HandThrottleInitialState,
    &FC::HandThrottleDropoutMask,      &FC::HandThrottleDropoutState,
    &FC::HandThrottleTempDropoutMask,  &FC::HandThrottleTempDropoutState,
    &FC::HandThrottleMinSetSpeed,      &FC::HandThrottleMaxSetSpeed,
    &FS::HandThrottleEngineSpeedLimit, &FS::HandThrottleDropoutSpeed,
    &FS::HandThrottleAccelRamp,        &FC::HandThrottlePresetSpeed,
    &FS::HandThrottleAccelBump,        &FS::HandThrottleDecelBump,
    &FS::HandThrottleHoldToNearest,    &FS::HandThrottleDecelRamp,
};

// Written at Save/Exit in this order, per mode.
constexpr const tables::Parameter* ThrottleCustomWriteOrder[] = {
    &FC::HandThrottleMinSetSpeed,      &FC::HandThrottleMaxSetSpeed,
    &FS::HandThrottleEngineSpeedLimit, &FS::HandThrottleDropoutSpeed,
    &FC::HandThrottlePresetSpeed,      &FS::HandThrottleAccelBump,
    &FS::HandThrottleDecelBump,        &FS::HandThrottleHoldToNearest,
    &FS::HandThrottleAccelRamp,        &FS::HandThrottleDecelRamp,
    &FC::HandThrottleOption,           &FC::HandThrottleInitialMask,
    &FC::HandThrottleInitialState,     &FC::HandThrottleDropoutMask,
    &FC::HandThrottleDropoutState,     &FC::HandThrottleTempDropoutMask,
    &FC::HandThrottleTempDropoutState};
constexpr const tables::Parameter* ThrottleStandardWriteOrder[] = {
    &FC::HandThrottleMinSetSpeed,      &FC::HandThrottleMaxSetSpeed,
    &FS::HandThrottleEngineSpeedLimit, &FS::HandThrottleDropoutSpeed,
    &FC::HandThrottleOption,           &FC::HandThrottleInitialMask,
    &FC::HandThrottleInitialState,     &FC::HandThrottleDropoutMask,
    &FC::HandThrottleDropoutState,     &FC::HandThrottleTempDropoutMask,
    &FC::HandThrottleTempDropoutState, &FS::HandThrottleAccelBump,
    &FS::HandThrottleDecelBump,        &FS::HandThrottleHoldToNearest,
    &FS::HandThrottleAccelRamp,        &FS::HandThrottleDecelRamp};

// Option bits that leave Hold minimum speed undecodable (and off).
constexpr std::uint16_t HoldExcluding =
    OptionBit::Autoset | OptionBit::JumpToMinimum | OptionBit::SingleSpeedControl;
// The option bits of the custom boxes other than Hold minimum speed.
constexpr std::uint16_t OptionBoxBits = OptionBit::DropoutAboveMax | OptionBit::SingleSpeedControl |
                                        OptionBit::Autoset | OptionBit::JumpToMinimum;

// The option word custom mode writes from the options chosen (the box bits, and the hold
// minimum off bit): every other bit is decided here, and the hold minimum off bit is cleared
// when an option that excludes holding the minimum speed is on.
std::uint16_t customOptionWord(std::uint16_t chosen) {
    auto option = static_cast<std::uint16_t>(OptionBit::Custom | OptionBit::Fixed0040 |
                                             (chosen & OptionBoxBits));
    if (!(option & HoldExcluding))
        option |= chosen & OptionBit::HoldMinimumOff;
    return option;
}

} // namespace

FrameLayout Throttle::frameLayout() {
    FrameLayout layout;
    layout.caption = "Program Electronic Hand Throttle Control";
    layout.heading = "Program Electronic Hand Throttle Control:";
    layout.headingName = "Label1";
    layout.saveTitle = "Electronic Hand Throttle Control";
    layout.dataType = 2;
    FramePanel panel;
    panel.left = 120;
    panel.top = 2400;
    panel.width = 9015;
    panel.height = 3135;
    panel.contentWidth = 9015;
    // The frames end at 7395: the content ends a margin under them, not a page later.
    panel.contentHeight = 7515;
    panel.barLeft = 9160;
    layout.panel = panel;
    // Esc on a control moves the focus to Cancel; on Cancel it leaves.
    layout.escape = EscapeRule::FocusesCancel;
    return layout;
}

std::span<const ControlSpec> Throttle::controlTable() {
    return ThrottleControls;
}

Throttle::Throttle(QWidget* mainWindow, QWidget* menu)
    : ParameterScreenFrame(mainWindow, menu, frameLayout()) {
    setObjectName("Throttle");
    buildControls(ThrottleControls);
    setHelp(heading(), "Programs EHT control options.", KeepTopic, OnMouse);
    customBox_ = Check(1);
    autosetBox_ = Check(2);
    jumpToMinimumBox_ = Check(3);
    singleSpeedBox_ = Check(4);
    holdMinimumBox_ = Check(5);
    dropoutAboveMaxBox_ = Check(6);
    for (int n = 1; n <= dc::ThrottleFieldCount; ++n) {
        texts_[static_cast<std::size_t>(n)] = Text(n);
        // The frame has applied the field's own bounds; now the rest of its rule.
        setExitRule(Text(n), [this, n] {
            dc::ThrottleFields f = fieldTexts();
            dc::leaveField(f, n);
            setFieldTexts(f);
        });
    }

    // The lists are filled as the screen loads; their rule is muted meanwhile.
    filling_ = true;
    const auto order = dc::handThrottleSaveOrder();
    for (std::size_t i = 0; i < order.size(); ++i) {
        const int n = static_cast<int>(i) + 1;
        QComboBox* combo = Combo(n);
        for (const std::string_view item : dc::requirementItems(order[i].input))
            combo->addItem(QString::fromUtf8(item.data(), static_cast<qsizetype>(item.size())));
        combo->setCurrentIndex(0);
        combos_.push_back({combo, order[i].group, order[i].input,
                           control<QLabel>(QString::fromUtf8(ThrottleComboCaptions[i]))});
        connect(combo, &QComboBox::currentIndexChanged, this, [this, n] { combo_Click(n); });
    }
    filling_ = false;

    // The box rules run on every change of a box, by a click or by code.
    connect(customBox_, &QCheckBox::toggled, this, &Throttle::customBox_Click);
    connect(autosetBox_, &QCheckBox::toggled, this, &Throttle::autosetBox_Click);
    connect(jumpToMinimumBox_, &QCheckBox::toggled, this,
            [this] { holdDisablingBox_Click(jumpToMinimumBox_); });
    connect(singleSpeedBox_, &QCheckBox::toggled, this,
            [this] { holdDisablingBox_Click(singleSpeedBox_); });
    connect(dropoutAboveMaxBox_, &QCheckBox::toggled, this, &Throttle::dropoutAboveMaxBox_Click);
    bindFields();
}

QCheckBox* Throttle::Check(int n) const {
    return control<QCheckBox>(QString("Check%1").arg(n));
}

QLineEdit* Throttle::Text(int n) const {
    return control<QLineEdit>(QString("Text%1").arg(n));
}

QComboBox* Throttle::Combo(int n) const {
    return control<QComboBox>(QString("Combo%1").arg(n));
}

bool Throttle::screenLoading() const {
    return filling_ || state() == State::Created || state() == State::Loading;
}

void Throttle::bindFields() {
    // The input assignment word is read first and never written.
    bind({{FC::Pto3Input}, {FC::Pto4Input}, {FC::Control1Input}, {FC::Control2Input}});
    for (const tables::Parameter* p : ReadOrder) {
        FieldOptions options;
        if (p != &FC::CruiseMinRoadSpeed) {
            options.rule = [this, p](FieldBytes& field) {
                // The field starts as read: a word kept is written back so.
                if (const auto word = wordToWrite(*p))
                    field.setRaw(*p, *word);
            };
        }
        fieldIndex_[p] = bind(*p, nullptr, std::move(options));
    }
}

std::optional<std::uint16_t> Throttle::wordToWrite(const tables::Parameter& p) const {
    const bool custom = customBox_->isChecked();
    for (std::size_t k = 0; k < std::size(ThrottleControlWords); ++k) {
        if (ThrottleControlWords[k] != &p)
            continue;
        if (!custom) {
            if (!changed({customBox_}))
                return std::nullopt;
            return dc::toArray(dc::HandThrottleStandardWords)[k];
        }
        // Custom mode writes the option word and the engagement words on every save: options
        // left as read keep their bits as read, the bits no box shows are written as the rule
        // decides them.
        if (k == 0) {
            if (!changed({customBox_, autosetBox_, jumpToMinimumBox_, singleSpeedBox_,
                          holdMinimumBox_, dropoutAboveMaxBox_}))
                return customOptionWord(readControlWords().option);
            return customOption();
        }
        // Rows 1-6: the mask and the state of engagement, dropout, temporary dropout.
        const auto group = static_cast<Group>((k - 1) / 2);
        if (group != Group::Engagement && !changedAny(groupControls(group)))
            return std::nullopt;
        const dc::RequirementWords words = customGroup(group);
        return k % 2 == 1 ? words.mask : words.state;
    }
    for (const SpeedWord& s : SpeedWords) {
        if (s.parameter != &p)
            continue;
        const int n = custom ? s.customField : s.standardField;
        std::vector<const QWidget*> controls;
        if (n > 0)
            controls.push_back(texts_[static_cast<std::size_t>(n)]);
        if (s.customField != s.standardField)
            controls.push_back(customBox_); // the mode decides the word
        if (!changedAny(controls))
            return std::nullopt;
        if (n == 0)
            return custom ? std::nullopt : s.standardWord;
        // A value that does not fit a word is never written: the word stays as read.
        const double value =
            dc::fieldNumber(texts_[static_cast<std::size_t>(n)]->text().toStdString());
        switch (s.codec) {
        case Codec::Rpm:
            return dc::rpmStored(value);
        case Codec::Ramp:
            return dc::rampStored(value);
        case Codec::RoadSpeed:
            return dc::roadSpeedStored(value, units().factors.Distance);
        }
    }
    return std::nullopt;
}

bool Throttle::readFields() {
    if (!ParameterScreenFrame::readFields())
        return false;
    decodeControls();
    return true;
}

void Throttle::decodeControls() {
    const auto raw = [this](const tables::Parameter& p) {
        return static_cast<std::uint16_t>(readRaw(p));
    };
    const double distance = units().factors.Distance;
    assignment_ = dc::decodeInputAssignment(
        static_cast<std::uint8_t>(readRaw(FC::Pto3Input) | readRaw(FC::Pto4Input) << 4),
        static_cast<std::uint8_t>(readRaw(FC::Control1Input) | readRaw(FC::Control2Input) << 4));
    cruiseMinSetSpeed_ = static_cast<int>(
        dc::roundHalfEven(dc::roadSpeedShown(raw(FC::CruiseMinRoadSpeed), distance)));
    dc::ThrottleFields bound;
    dc::setRoadSpeedBound(bound, cruiseMinSetSpeed_, distance);
    roadSpeedBound_ = bound.roadSpeedBound;
    boundIsCruiseMin_ = bound.boundIsCruiseMin;
    numberRule(Text(10)).maximum = roadSpeedBound_;

    const auto rpm = [&](const tables::Parameter& p) { return numberText(dc::rpmShown(raw(p))); };
    const auto ramp = [&](const tables::Parameter& p) {
        return numberText(session::RoundToInteger(dc::rampShown(raw(p))));
    };
    const std::uint16_t option = raw(FC::HandThrottleOption);
    customBox_->setChecked(option & OptionBit::Custom);
    Text(7)->setText(rpm(FC::HandThrottleMinSetSpeed));
    Text(8)->setText(rpm(FC::HandThrottleMaxSetSpeed));
    Text(9)->setText(rpm(FS::HandThrottleEngineSpeedLimit));
    Text(10)->setText(numberText(
        session::RoundToInteger(dc::roadSpeedShown(raw(FS::HandThrottleDropoutSpeed), distance))));
    Text(11)->setText(ramp(FS::HandThrottleAccelRamp));
    autosetBox_->setChecked(option & OptionBit::Autoset);
    jumpToMinimumBox_->setChecked(option & OptionBit::JumpToMinimum);
    singleSpeedBox_->setChecked(option & OptionBit::SingleSpeedControl);
    Text(1)->setText(rpm(FC::HandThrottlePresetSpeed));
    holdMinimumDecoded_ = !(option & HoldExcluding);
    holdMinimumBox_->setEnabled(holdMinimumDecoded_);
    if (holdMinimumDecoded_)
        holdMinimumBox_->setChecked(!(option & OptionBit::HoldMinimumOff));
    dropoutAboveMaxBox_->setChecked(option & OptionBit::DropoutAboveMax);
    Text(2)->setText(rpm(FS::HandThrottleAccelBump));
    Text(3)->setText(rpm(FS::HandThrottleDecelBump));
    Text(4)->setText(rpm(FS::HandThrottleHoldToNearest));
    Text(5)->setText(ramp(FS::HandThrottleAccelRamp));
    Text(6)->setText(ramp(FS::HandThrottleDecelRamp));

    const dc::ControlWords words = readControlWords();
    for (const RequirementCombo& c : combos_)
        c.combo->setCurrentIndex(
            static_cast<int>(dc::decodeRequirement(words.group(c.group), c.input)));
}

dc::ControlWords Throttle::readControlWords() const {
    std::array<std::uint16_t, 7> words{};
    for (std::size_t k = 0; k < words.size(); ++k)
        words[k] = static_cast<std::uint16_t>(readRaw(*ThrottleControlWords[k]));
    return dc::fromArray(words);
}

void Throttle::applyRules() {
    enableByMode(customBox_->isChecked(), true);
}

bool Throttle::rowUsable(std::uint16_t input) const {
    if (input == Input::Control1)
        return control1Assigned();
    if (input == Input::Control2)
        return control2Assigned();
    return true;
}

void Throttle::enableByMode(bool custom, bool fromActivation) {
    for (const char* name : {"Frame1", "Frame3", "Frame4", "Frame5"})
        control<QWidget>(name)->setEnabled(custom);
    for (QCheckBox* box : {autosetBox_, jumpToMinimumBox_, singleSpeedBox_, dropoutAboveMaxBox_})
        box->setEnabled(custom);
    if (!custom)
        holdMinimumBox_->setEnabled(false);
    else if (fromActivation)
        holdMinimumBox_->setEnabled(holdMinimumDecoded_);
    else
        holdMinimumRule();
    for (const RequirementCombo& c : combos_) {
        const bool on = custom && rowUsable(c.input);
        c.combo->setEnabled(on);
        c.caption->setEnabled(on);
    }
    for (const char* name : CustomRowLabels)
        control<QWidget>(name)->setEnabled(custom);
    for (const char* name : {"Text11", "Label23", "Label26"})
        control<QWidget>(name)->setEnabled(!custom);
}

void Throttle::holdMinimumRule() {
    if (!autosetBox_->isChecked() && !jumpToMinimumBox_->isChecked() &&
        !singleSpeedBox_->isChecked())
        holdMinimumBox_->setEnabled(true);
}

void Throttle::customBox_Click() {
    if (screenLoading())
        return;
    if (customBox_->isChecked()) {
        enableByMode(true, false);
        return;
    }
    const auto answer = platform::MsgBox(
        "You have selected the Standard Electronic Hand Throttle Settings.  Your "
        "Custom Settings will lost!  Are you sure you wish to continue?",
        "Switch to Standard Settings", platform::MsgBoxButtons::YesNo, platform::MsgBoxIcon::None);
    if (answer == platform::MsgBoxResult::Yes)
        enableByMode(false, false);
    else
        customBox_->setChecked(true); // runs the custom branch
}

void Throttle::autosetBox_Click() {
    if (screenLoading())
        return;
    if (autosetBox_->isChecked()) {
        dropoutAboveMaxBox_->setChecked(false);
        dropoutAboveMaxBox_->setEnabled(false);
        holdMinimumBox_->setChecked(false);
        holdMinimumBox_->setEnabled(false);
    } else {
        dropoutAboveMaxBox_->setEnabled(true);
        holdMinimumRule();
    }
}

void Throttle::holdDisablingBox_Click(QCheckBox* box) {
    if (screenLoading())
        return;
    if (box->isChecked()) {
        holdMinimumBox_->setChecked(false);
        holdMinimumBox_->setEnabled(false);
    } else {
        holdMinimumRule();
    }
}

void Throttle::dropoutAboveMaxBox_Click() {
    // Runs while loading as well.
    if (dropoutAboveMaxBox_->isChecked()) {
        autosetBox_->setChecked(false);
        autosetBox_->setEnabled(false);
    } else {
        autosetBox_->setEnabled(true);
    }
}

QComboBox* Throttle::comboOf(Group group, std::uint16_t input) const {
    for (const RequirementCombo& c : combos_) {
        if (c.group == group && c.input == input)
            return c.combo;
    }
    return nullptr;
}

void Throttle::combo_Click(int n) {
    if (screenLoading())
        return;
    const RequirementCombo& picked = combos_.at(static_cast<std::size_t>(n - 1));
    dc::RequirementRow row;
    for (const Group g : {Group::Engagement, Group::Dropout, Group::TempDropout})
        row.at(g) = comboOf(g, picked.input)->currentIndex();
    for (const dc::RequirementReset& r :
         dc::ResolveRequirementConflict(picked.group, picked.input, row)) {
        platform::MsgBox(QString::fromStdString(r.message),
                         QString::fromUtf8(dc::SwitchSettingsTitle.data(),
                                           static_cast<qsizetype>(dc::SwitchSettingsTitle.size())));
        comboOf(r.group, r.input)->setCurrentIndex(0);
    }
}

// ---- Fields ------------------------------------------------------------------------------

dc::ThrottleFields Throttle::fieldTexts() const {
    dc::ThrottleFields f;
    for (int n = 1; n <= dc::ThrottleFieldCount; ++n)
        f[n] = texts_[static_cast<std::size_t>(n)]->text().toStdString();
    f.singleSpeedControl = singleSpeedBox_->isChecked();
    f.roadSpeedBound = roadSpeedBound_;
    f.boundIsCruiseMin = boundIsCruiseMin_;
    return f;
}

void Throttle::setFieldTexts(const dc::ThrottleFields& f) {
    for (int n = 1; n <= dc::ThrottleFieldCount; ++n) {
        QLineEdit* box = texts_[static_cast<std::size_t>(n)];
        const QString text = QString::fromStdString(f[n]);
        if (box->text() != text)
            box->setText(text);
    }
}

int Throttle::fieldOf(const QObject* object) const {
    for (int n = 1; n <= dc::ThrottleFieldCount; ++n) {
        if (texts_[static_cast<std::size_t>(n)] == object)
            return n;
    }
    return 0;
}

bool Throttle::eventFilter(QObject* watched, QEvent* event) {
    const bool handled = ParameterScreenFrame::eventFilter(watched, event);
    const int n = fieldOf(watched);
    if (n == 0 || state() != State::Editing)
        return handled;
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::Enter:
    case QEvent::MouseMove:
        SSPanel1()->setText(
            QString::fromStdString(dc::fieldHint(fieldTexts(), n, event->type() == QEvent::FocusIn,
                                                 tables::unitText(tables::Unit::Speed, units()))));
        break;
    default:
        break;
    }
    return handled;
}

// ---- Save/Exit ---------------------------------------------------------------------------

bool Throttle::checkBeforeSave() {
    // The bounds of every box the technician edited are applied by now (whatever box had the
    // focus); the rules of the edited fields then run in field order, and the list rules in
    // list order.
    dc::ThrottleFields f = fieldTexts();
    for (int n = 1; n <= dc::ThrottleFieldCount; ++n) {
        // A value left as read goes back as read, inside the field's bounds or not.
        if (edited(texts_[static_cast<std::size_t>(n)]))
            dc::leaveField(f, n);
    }
    setFieldTexts(f);
    // The conflict rule of the lists the technician changed, in list order; requirements left
    // as read go back as read, conflicting or not.
    for (int n = 1; n <= static_cast<int>(combos_.size()); ++n) {
        if (changedSinceOpening(combos_[static_cast<std::size_t>(n - 1)].combo))
            combo_Click(n);
    }

    if (!customBox_->isChecked())
        return true;
    // A Control's lists count only while that input is assigned.
    const auto counted = [this](Group g, std::uint16_t input) {
        return rowUsable(input) ? comboOf(g, input)->currentIndex() : 0;
    };
    const bool anyDropout = std::any_of(combos_.begin(), combos_.end(), [&](const auto& c) {
        return c.group == Group::Dropout && counted(c.group, c.input) > 0;
    });
    // Requirements and options left as read go back as read: the checks ask only about what
    // the technician changed.
    const bool dropoutChanged = changedAny(groupControls(Group::Dropout));
    if (!anyDropout && dropoutChanged) {
        platform::MsgBox(
            "You must select AT LEAST ONE Dropout Requirement for Electronic Hand Throttle!",
            "No Dropout Requirements");
        comboOf(Group::Dropout, Input::ParkBrake)->setFocus();
        return false;
    }
    if (autosetBox_->isChecked() && (dropoutChanged || changed({autosetBox_}))) {
        const bool parkBrakeOff = comboOf(Group::Dropout, Input::ParkBrake)->currentIndex() ==
                                  static_cast<int>(dc::Requirement::Off);
        if (!parkBrakeOff && counted(Group::Dropout, Input::Control1) == 0 &&
            counted(Group::Dropout, Input::Control2) == 0) {
            platform::MsgBox("Either Park Brake, Control 1, or Control 2 must be enabled in "
                             "Autoset Mode. If you wish to use the Park Brake, it must be OFF.");
            return false;
        }
    }
    return true;
}

bool Throttle::changed(std::initializer_list<const QWidget*> controls) const {
    return changedAny(std::vector<const QWidget*>(controls));
}

bool Throttle::changedAny(const std::vector<const QWidget*>& controls) const {
    return std::any_of(controls.begin(), controls.end(),
                       [this](const QWidget* c) { return changedSinceOpening(c); });
}

std::vector<const QWidget*> Throttle::groupControls(Group group) const {
    std::vector<const QWidget*> controls{customBox_};
    for (const RequirementCombo& c : combos_) {
        if (c.group == group)
            controls.push_back(c.combo);
    }
    return controls;
}

std::uint16_t Throttle::customOption() const {
    std::uint16_t chosen = 0;
    if (dropoutAboveMaxBox_->isChecked())
        chosen |= OptionBit::DropoutAboveMax;
    if (singleSpeedBox_->isChecked())
        chosen |= OptionBit::SingleSpeedControl;
    if (autosetBox_->isChecked())
        chosen |= OptionBit::Autoset;
    if (jumpToMinimumBox_->isChecked())
        chosen |= OptionBit::JumpToMinimum;
    if (!holdMinimumBox_->isChecked())
        chosen |= OptionBit::HoldMinimumOff;
    return customOptionWord(chosen);
}

dc::RequirementWords Throttle::customGroup(Group group) const {
    dc::RequirementWords words = readControlWords().group(group);
    // A list's bits come from the screen when the technician changed that list or the mode;
    // requirements left as read keep their bits as read, a state bit without its mask bit
    // included.
    const bool modeChanged = changed({customBox_});
    for (const RequirementCombo& c : combos_) {
        // An unassigned Control's bits keep the values read.
        if (c.group == group && rowUsable(c.input) && (modeChanged || changedSinceOpening(c.combo)))
            words = dc::encodeRequirement(words, c.input, c.combo->currentIndex());
    }
    // The PTO bits of the engagement words are cleared on every custom save.
    if (group == Group::Engagement) {
        words.mask &= static_cast<std::uint16_t>(~Input::Ptos);
        words.state &= static_cast<std::uint16_t>(~Input::Ptos);
    }
    return words;
}

bool Throttle::writeFields() {
    const std::span<const tables::Parameter* const> order =
        customBox_->isChecked()
            ? std::span<const tables::Parameter* const>(ThrottleCustomWriteOrder)
            : std::span<const tables::Parameter* const>(ThrottleStandardWriteOrder);
    for (const tables::Parameter* p : order) {
        if (!writeField(fieldIndex_.at(p)))
            return false;
    }
    return true;
}

} // namespace qwl3
