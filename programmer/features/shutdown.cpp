/*
 * Sets which sensors may shut the engine down and how idle shutdown behaves, in the customer data
 * table. The constructor binds the controls to parameters; readFields then identifies the engine
 * and settles whether it has the ambient temperature option before the bound fields are read.
 * applyRules hides or clears what the options and the step do not offer, and after that the click
 * handlers pass through updateEnables. On saving, checkBeforeSave limits and compares the entries,
 * while writeSensors and writeIdleWord decide the bits that several controls share. Identification
 * also touches a fleet data byte, which is put back on leaving or on destruction.
 */
#include "shutdown.h"

#include "engineidentification.h"

#include "tables/customerdata.h"
#include "tables/engineoptiondata.h"
#include "tables/optiondata.h"

#include "session/sessionstate.h"

#include "forms/msgbox.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

namespace qwl3 {

namespace {

namespace CD = tables::CustomerData;
namespace OD = tables::OptionData;
namespace EO = tables::EngineOptionData;
using enum ControlKind;

// The longest idle shutdown timer, 999 minutes, in seconds: 59940, which is why Text5 takes five
// digits. This is only the box's fixed ceiling; limitWarningTime applies the lower one that
// follows from the timer entered.
constexpr int MaxWarningTime = 999 * 60;

// Shared by all six sensor boxes, which differ only in their help topic.
constexpr const char* SensorHelp =
    "K-DOR III will use data from this sensor to determine if the engine should be shutdown.";
constexpr const char* AmbientHelp =
    "If this parameter is enabled then the minimum and maximum air temperatures may input.";

// The ranges of the temperature boxes in degrees Fahrenheit and in degrees Celsius; the help
// texts name them.
struct TemperatureRules {
    // One set holds the rules of Text3 and of the two ambient boxes, so that setUnitRules can
    // switch all three to the other unit system together.
    NumberRule warmup;
    NumberRule ambientMin;
    NumberRule ambientMax;
};
// Has to stay above ShutdownControls, which copies rules out of it: objects of one file are
// initialized in the order of their definitions.
const TemperatureRules Fahrenheit{{KeyRule::SignedDigits, 3, 0, 255, "0", {}},
                                  {KeyRule::SignedDigits, 4, -5, 80, "0", {}},
                                  {KeyRule::SignedDigits, 4, 0, 125, "0", {}}};
// The Fahrenheit limits converted and rounded to whole degrees: 255 F is 123.9 C and becomes 124,
// -5 F is -20.6 C and becomes -21. A changed limit in one set needs its counterpart changed in the
// other.
const TemperatureRules Celsius{{KeyRule::SignedDigits, 3, -18, 124, "0", {}},
                               {KeyRule::SignedDigits, 4, -21, 27, "0", {}},
                               {KeyRule::SignedDigits, 4, -18, 52, "0", {}}};

// The controls in the scrolled content: the sensors with the cooldown beneath them on the
// left, the idle shutdown choice above its options on the right.
const ControlSpec ShutdownControls[] = {
    {.kind = Frame,
     .name = "Frame1",
     .caption = "Shutdown Sensor Options",
     .rect = {120, 360, 3975, 3135},
     .flags = ClearsHelp},
    {.kind = CheckBox,
     .name = "Check1",
     .caption = "Coolant temperature:",
     .parent = "Frame1",
     .rect = {120, 360, 3615, 315},
     .help = {SensorHelp, 15}},
    {.kind = CheckBox,
     .name = "Check2",
     .caption = "Oil pressure:",
     .parent = "Frame1",
     .rect = {120, 840, 3615, 315},
     .help = {SensorHelp, 107}},
    {.kind = CheckBox,
     .name = "Check3",
     .caption = "Coolant level:",
     .parent = "Frame1",
     .rect = {120, 1320, 3615, 315},
     .help = {SensorHelp, 14}},
    {.kind = CheckBox,
     .name = "Check4",
     .caption = "Auto trans temp. warn && shutdown:",
     .parent = "Frame1",
     .rect = {120, 1800, 3615, 315},
     .help = {SensorHelp, 10}},
    {.kind = CheckBox,
     .name = "Check12",
     .caption = "Transmission Temperature:",
     .parent = "Frame1",
     .rect = {120, 2280, 3615, 315},
     .help = {SensorHelp, 148},
     .flags = NoF9},
    {.kind = CheckBox,
     .name = "Check6",
     .caption = "Exhaust temp.",
     .parent = "Frame1",
     .rect = {120, 2760, 3615, 315},
     .help = {SensorHelp, 57}},
    {.kind = Frame, .name = "frmIdleCooldown", .rect = {120, 3600, 3975, 615}},
    {.kind = CheckBox,
     .name = "chcIdleCooldown",
     .caption = "Idle Cooldown Feature Enabled",
     .parent = "frmIdleCooldown",
     .rect = {120, 180, 3615, 315},
     .help = {"When enabled, K-DOR III allows the engine to idle after key off if Turbocharger "
              "is too hot.",
              208},
     .flags = NoF9},
    {.kind = Label,
     .name = "Label7",
     .caption = "Idle Shutdown",
     .rect = {4320, 360, 1335, 315},
     .help = {"Selects whether the idle shutdown feature is active or inactive.", KeepTopic,
              OnMouse}},
    {.kind = RadioButton, .name = "Option1", .caption = "On", .rect = {5760, 360, 855, 315}},
    {.kind = RadioButton, .name = "Option2", .caption = "Off", .rect = {6720, 360, 855, 315}},
    {.kind = Frame,
     .name = "Frame2",
     .caption = "Idle Shutdown Options",
     .rect = {4200, 840, 4215, 7215},
     .flags = ClearsHelp},
    {.kind = CheckBox,
     .name = "Check11",
     .caption = "If PTO active:",
     .parent = "Frame2",
     .rect = {120, 360, 3975, 315},
     .help = {"This parameter is used to control whether the idle shutdown features will "
              "function if the PTO is engaged.",
              88}},
    {.kind = CheckBox,
     .name = "Check9",
     .caption = "If single speed control active:",
     .parent = "Frame2",
     .rect = {120, 780, 3975, 315},
     .help = {"This parameter is used to control whether the idle shutdown features will "
              "function if the SSC is engaged.",
              89}},
    {.kind = CheckBox,
     .name = "Check8",
     .caption = "If % Load is Higher Than Threshold:",
     .parent = "Frame2",
     .rect = {120, 1200, 3975, 315},
     .help = {"This parameter is used to determine whether the engine load is also used to "
              "control Idle Shutdown.",
              87}},
    {.kind = CheckBox,
     .name = "Check10",
     .caption = "If hand throttle control active:",
     .parent = "Frame2",
     .rect = {120, 1620, 3975, 315},
     .help = {"This parameter is used to control whether the idle shutdown features will "
              "function if the Hand Throttle is engaged.",
              84}},
    {.kind = CheckBox,
     .name = "Check5",
     .caption = "If in Sleeper Mode:",
     .parent = "Frame2",
     .rect = {120, 2040, 3975, 315},
     .help = {"If this parameter is enabled then idle shutdown will occur even when the truck "
              "is in sleeper mode.",
              85}},
    {.kind = CheckBox,
     .name = "Check7",
     .caption = "If in Sleeper Mode with PTO 4 fast idle active:",
     .parent = "Frame2",
     .rect = {120, 2460, 3975, 315},
     .help = {"If this parameter is enabled then idle shutdown will occur even when the truck "
              "is in sleeper mode at a fast idle.",
              86}},
    {.kind = CheckBox,
     .name = "chkEnableAmAirTempOp",
     .caption = "Enable Ambient Air Temperature Option:",
     .parent = "Frame2",
     .rect = {120, 2940, 3975, 315},
     .help = {AmbientHelp, 220, OnFocus},
     .mouseHelp = {AmbientHelp, KeepTopic}},
    // The ambient limits' help texts name the unit system's ranges (setUnitRules).
    {.kind = Label,
     .name = "lblMinAmAirTempCaption",
     .caption = "Minimum Ambient AirTemperature",
     .parent = "Frame2",
     .rect = {45, 3420, 2700, 315},
     .align = Qt::AlignRight | Qt::AlignVCenter},
    {.kind = NumberBox,
     .name = "txtMinAmAirTemp",
     .parent = "Frame2",
     .rect = {2760, 3420, 615, 315},
     .number = Fahrenheit.ambientMin,
     .flags = NoF9},
    {.kind = Label,
     .name = "lblMinTemp",
     .parent = "Frame2",
     .rect = {3480, 3420, 615, 315},
     .unitOf = &CD::IdleAmbientMin},
    {.kind = Label,
     .name = "lblMaxAmAirTempCaption",
     .caption = "Maximum Ambient AirTemperature",
     .parent = "Frame2",
     .rect = {45, 3900, 2700, 315},
     .align = Qt::AlignRight | Qt::AlignVCenter},
    {.kind = NumberBox,
     .name = "txtMaxAmAirTemp",
     .parent = "Frame2",
     .rect = {2760, 3900, 615, 315},
     .number = Fahrenheit.ambientMax,
     .flags = NoF9},
    {.kind = Label,
     .name = "lblMaxTemp",
     .parent = "Frame2",
     .rect = {3480, 3900, 615, 315},
     .unitOf = &CD::IdleAmbientMax},
    {.kind = Label,
     .name = "Label4",
     .caption = "Idle shutdown timer:",
     .parent = "Frame2",
     .rect = {45, 4500, 2700, 315},
     .help = {"Used to control the amount of time the engine will be allowed to idle after the "
              "warm-up cycle is complete.",
              91, OnMouse},
     .align = Qt::AlignRight | Qt::AlignVCenter},
    {.kind = NumberBox,
     .name = "Text1",
     .parent = "Frame2",
     .rect = {2760, 4500, 615, 315},
     .help = {"The valid range for this parameter is 1 to 999 minutes.", 91},
     .number = NumberRule{KeyRule::Digits, 3, 1, 999, "1", {}}},
    {.kind = Label,
     .name = "Text1Unit",
     .parent = "Frame2",
     .rect = {3480, 4500, 615, 315},
     .unitOf = &CD::IdleShutdownTimer},
    {.kind = Label,
     .name = "Label3",
     .caption = "Idle shutdown warm-up timer:",
     .parent = "Frame2",
     .rect = {45, 4980, 2700, 315},
     .help = {"Used to control the amount of time the engine will idle after it has reached the "
              "Idle Shutdown Warm-up Temperature.",
              93, OnMouse},
     .align = Qt::AlignRight | Qt::AlignVCenter},
    {.kind = NumberBox,
     .name = "Text2",
     .parent = "Frame2",
     .rect = {2760, 4980, 615, 315},
     .help = {"The valid range for this parameter is 0 to 999 minutes.", 93},
     .number = NumberRule{KeyRule::Digits, 3, 0, 999, "", {}}},
    {.kind = Label,
     .name = "Text2Unit",
     .parent = "Frame2",
     .rect = {3480, 4980, 615, 315},
     .unitOf = &CD::IdleWarmupTimer},
    {.kind = Label,
     .name = "Label5",
     .caption = "Idle shutdown warm-up temperature:",
     .parent = "Frame2",
     .rect = {45, 5460, 2700, 315},
     .help = {"This parameter is used to control the temperature at which the Idle Shutdown "
              "Warm-up Timer will begin its counter.",
              92, OnMouse},
     .align = Qt::AlignRight | Qt::AlignVCenter},
    // Its help text names the unit system's range (setUnitRules).
    {.kind = NumberBox,
     .name = "Text3",
     .parent = "Frame2",
     .rect = {2760, 5460, 615, 315},
     .number = Fahrenheit.warmup},
    {.kind = Label,
     .name = "Text3Unit",
     .parent = "Frame2",
     .rect = {3480, 5460, 615, 315},
     .unitOf = &CD::IdleWarmupTemp},
    {.kind = Label,
     .name = "Label8",
     .caption = "Idle shutdown warning time:",
     .parent = "Frame2",
     .rect = {45, 5940, 2700, 315},
     .help = {"This is the length of time that the driver will be warned that an idle shutdown "
              "is pending.",
              94, OnMouse},
     .align = Qt::AlignRight | Qt::AlignVCenter},
    // Its help text follows the timer (updateWarningTimeHelp).
    {.kind = NumberBox,
     .name = "Text5",
     .parent = "Frame2",
     .rect = {2760, 5940, 615, 315},
     .number = NumberRule{KeyRule::Digits, 5, 5, MaxWarningTime, "5", {}}},
    {.kind = Label,
     .name = "Text5Unit",
     .parent = "Frame2",
     .rect = {3480, 5940, 615, 315},
     .unitOf = &CD::IdleWarningTime},
    {.kind = Label,
     .name = "Label6",
     .caption = "Idle shutdown % load threshold:",
     .parent = "Frame2",
     .rect = {45, 6420, 2700, 315},
     .help = {"This engine load threshold can be used to determine whether the engine is idling "
              "or is running a PTO.",
              90, OnMouse},
     .align = Qt::AlignRight | Qt::AlignVCenter},
    {.kind = NumberBox,
     .name = "Text4",
     .parent = "Frame2",
     .rect = {2760, 6420, 615, 315},
     .help = {"The valid range for this parameter is 0 to 100 %. Monitor in Sendral.", 90, OnFocus},
     .mouseHelp = {"The valid range for this parameter is 0 to 100 %.  Monitor in Sendral.", 90},
     .number = NumberRule{KeyRule::Digits, 3, 0, 100, "", {}}},
    {.kind = Label,
     .name = "Text4Unit",
     .parent = "Frame2",
     .rect = {3480, 6420, 615, 315},
     .unitOf = &CD::IdleLoadThreshold},
};

// "-5 to 80": a rule's range as the help texts give it.
QString rangeText(const NumberRule& rule) {
    return numberText(rule.minimum) + " to " + numberText(rule.maximum);
}

} // namespace

FrameLayout Shutdown::frameLayout() {
    FrameLayout layout;
    layout.caption = "Customer Data Shutdown Options";
    layout.heading = "Customer Data Shutdown Options:";
    layout.headingName = "Label2";
    layout.saveTitle = "Shutdown Options";
    layout.dataType = 2;
    FramePanel panel;
    panel.height = 3015;
    // The lowest control, Frame2, starts at 840 and is 7215 high, so it ends at 8055; the content
    // leaves 120 below it. A row added to that frame needs both heights raised, or it cannot be
    // scrolled fully into view.
    panel.contentHeight = 8175;
    panel.helper = true;
    layout.panel = panel;
    return layout;
}

std::span<const ControlSpec> Shutdown::controlTable() {
    return ShutdownControls;
}

// The steps depend on each other: the lookups need the built controls, the unit rules and the
// bindings need the looked-up members, and the write order needs the field numbers that bind
// returns. The rules passed to bind are lambdas that look at the controls when they run, not at
// the state during construction.
Shutdown::Shutdown(QWidget* mainWindow, QWidget* menu)
    : ParameterScreenFrame(mainWindow, menu, frameLayout()),
      engineId_(new EngineIdentification(this, EngineIdentification::Settings{})) {
    setObjectName("Shutdown");
    buildControls(ShutdownControls);
    coolantTempBox_ = control<QCheckBox>("Check1");
    oilPressureBox_ = control<QCheckBox>("Check2");
    coolantLevelBox_ = control<QCheckBox>("Check3");
    autoTransTempBox_ = control<QCheckBox>("Check4");
    transTempBox_ = control<QCheckBox>("Check12");
    exhaustTempBox_ = control<QCheckBox>("Check6");
    cooldownGroup_ = control<QGroupBox>("frmIdleCooldown");
    cooldownBox_ = control<QCheckBox>("chcIdleCooldown");
    idleOnButton_ = control<QRadioButton>("Option1");
    idleOffButton_ = control<QRadioButton>("Option2");
    idleOptionsGroup_ = control<QGroupBox>("Frame2");
    ifPtoBox_ = control<QCheckBox>("Check11");
    ifSscBox_ = control<QCheckBox>("Check9");
    ifLoadBox_ = control<QCheckBox>("Check8");
    ifHandThrottleBox_ = control<QCheckBox>("Check10");
    inSleeperBox_ = control<QCheckBox>("Check5");
    inSleeperFastIdleBox_ = control<QCheckBox>("Check7");
    ambientBox_ = control<QCheckBox>("chkEnableAmAirTempOp");
    ambientMinBox_ = control<QLineEdit>("txtMinAmAirTemp");
    ambientMaxBox_ = control<QLineEdit>("txtMaxAmAirTemp");
    // The two limit boxes with their captions and units, shown and enabled as one group. The box
    // that switches the option is left out, since it must stay usable while the limits are
    // disabled.
    for (const char* name : {"txtMinAmAirTemp", "txtMaxAmAirTemp", "lblMinAmAirTempCaption",
                             "lblMaxAmAirTempCaption", "lblMinTemp", "lblMaxTemp"})
        ambientLimits_.push_back(control<QWidget>(name));
    timerBox_ = control<QLineEdit>("Text1");
    warmupTimerBox_ = control<QLineEdit>("Text2");
    warmupTempBox_ = control<QLineEdit>("Text3");
    loadBox_ = control<QLineEdit>("Text4");
    warningTimeBox_ = control<QLineEdit>("Text5");
    for (const char* name : {"Label4", "Text1Unit", "Label3", "Text2Unit", "Label5", "Text3Unit",
                             "Label8", "Text5Unit", "Label6", "Text4Unit"})
        entryLabels_.push_back(control<QWidget>(name));
    // Replaces the Fahrenheit rules that the table gave the temperature boxes, so it must come
    // after buildControls and the lookups above.
    setUnitRules();
    updateWarningTimeHelp();
    clearsHelp(heading());

    // Read in this order; the option bytes only decide which sensors are offered.
    readParameter(OD::Allison);
    readParameter(OD::TransTempSource);
    readParameter(OD::ExhaustTempSensor);
    readParameter(OD::Liberant);
    readParameter(OD::UltraShift);
    // Both transmission boxes show the one transmission temperature bit.
    const int sensors = bind({{CD::ShutdownOnCoolantTemp, coolantTempBox_},
                              {CD::ShutdownOnOilPressure, oilPressureBox_},
                              {CD::ShutdownOnCoolantLevel, coolantLevelBox_},
                              {CD::ShutdownOnTransTemp, autoTransTempBox_},
                              {CD::ShutdownOnTransTemp, transTempBox_},
                              {CD::ShutdownOnExhaustTemp, exhaustTempBox_}},
                             {.rule = [this](FieldBytes& b) { writeSensors(b); }});
    // Only the On button is bound; Off has no parameter and is selected by applyRules when the bit
    // was read clear. A setting added here also belongs in both lists of writeIdleWord, or its bit
    // escapes the clearing or its change goes unnoticed.
    const int idle = bind({{CD::IdleShutdown, idleOnButton_},
                           {CD::IdleShutdownIfPto, ifPtoBox_},
                           {CD::IdleShutdownIfSsc, ifSscBox_},
                           {CD::IdleShutdownIfLoad, ifLoadBox_},
                           {CD::IdleShutdownIfHandThrottle, ifHandThrottleBox_},
                           {CD::IdleShutdownInSleeper, inSleeperBox_},
                           {CD::IdleShutdownInSleeperFastIdle, inSleeperFastIdleBox_},
                           {CD::IdleCooldown, cooldownBox_},
                           {CD::IdleAmbientOption, ambientBox_}},
                          {.rule = [this](FieldBytes& w) { writeIdleWord(w); }});
    // Both conditions are lambdas because their answers come later: ambientShown depends on what
    // readFields learns about the engine, ambientWritten on the boxes as they stand when saving.
    const FieldOptions ambientLimit{.when = [this] { return ambientShown(); },
                                    .writeWhen = [this] { return ambientWritten(); }};
    const int minimum = bind(CD::IdleAmbientMin, ambientMinBox_, ambientLimit);
    const int maximum = bind(CD::IdleAmbientMax, ambientMaxBox_, ambientLimit);
    const int warningTime = bind(CD::IdleWarningTime, warningTimeBox_);
    const int timer = bind(CD::IdleShutdownTimer, timerBox_);
    const int warmupTimer = bind(CD::IdleWarmupTimer, warmupTimerBox_);
    const int warmupTemp = bind(CD::IdleWarmupTemp, warmupTempBox_);
    const int load = bind(CD::IdleLoadThreshold, loadBox_);
    // Differs from the binding order in one respect: the ambient limits go before the idle word,
    // so the word that can turn the ambient option on is not sent ahead of the limits it relies
    // on.
    setWriteOrder(
        {sensors, minimum, maximum, idle, warningTime, timer, warmupTimer, warmupTemp, load});

    // Click rules.
    connect(idleOnButton_, &QRadioButton::toggled, this, &Shutdown::updateEnables);
    // Uses clicked, not toggled, so that only the technician's own click changes the two dependent
    // boxes. With toggled, merely loading a set sleeper bit would tick the fast idle box and clear
    // the ambient option.
    connect(inSleeperBox_, &QCheckBox::clicked, this, &Shutdown::sleeperModeClicked);
    // Uses toggled, because sleeperModeClicked and applyRules also clear this box from code and
    // the limits have to follow.
    connect(ambientBox_, &QCheckBox::toggled, this, &Shutdown::updateEnables);
    // textChanged is emitted for text set by code as well, so the help text is also right after a
    // value has been loaded into the box.
    connect(timerBox_, &QLineEdit::textChanged, this, &Shutdown::updateWarningTimeHelp);
    // The limit depends on both boxes: a shortened timer can make an untouched warning time too
    // long, just as a longer warning time can exceed an untouched timer.
    setExitRule(timerBox_, [this] { limitWarningTime(); });
    setExitRule(warningTimeBox_, [this] { limitWarningTime(); });
}

Shutdown::~Shutdown() {
    // Destroyed without leaving: the fleet data byte goes back while the link is still open.
    if (session::sessionState().PortOpen)
        engineId_->restoreFleetData();
}

// The temperature boxes' ranges and help texts in the technician's unit system.
void Shutdown::setUnitRules() {
    // The rules and the help texts are taken from the same set, so the range shown is the range
    // enforced. In Celsius, for example, the minimum ambient box accepts and announces -21 to 27.
    const TemperatureRules& rules = tables::showsCelsius(unitSystem()) ? Celsius : Fahrenheit;
    numberRule(warmupTempBox_) = rules.warmup;
    numberRule(ambientMinBox_) = rules.ambientMin;
    numberRule(ambientMaxBox_) = rules.ambientMax;
    const QString unit =
        QString::fromStdString(tables::unitText(tables::Unit::Temperature, units()));
    setHelp(warmupTempBox_,
            "The valid range for this parameter is " + rangeText(rules.warmup) + " " + unit + ".",
            92);
    const QString minHelp = "Minimum Ambient Air Temperature must be in range " +
                            rangeText(rules.ambientMin) + " " + unit;
    const QString maxHelp = "Maximum Ambient Air Temperature must be in range " +
                            rangeText(rules.ambientMax) + " " + unit;
    setHelp(ambientMinBox_, minHelp + ".", 221);
    setHelp(ambientMaxBox_, maxHelp + ".", 222);
    setHelp(control<QWidget>("lblMinAmAirTempCaption"), minHelp, KeepTopic, OnMouse);
    setHelp(control<QWidget>("lblMaxAmAirTempCaption"), maxHelp, KeepTopic, OnMouse);
}

// Asks the On button alone. Until applyRules has selected Off for a clear bit neither button may
// be checked, and that counts as off too.
bool Shutdown::idleOn() const {
    return idleOnButton_->isChecked();
}

// Needs both the engine and the step to have the option. ambientOption_ is settled in readFields,
// so the answer means nothing before that; a raw value other than 1 hides the row.
bool Shutdown::ambientShown() const {
    return ambientOption_ == 1 && fromStep(CD::IdleAmbientOption.firstStep);
}

// The limits matter only while the option can take effect, so they are written only then.
// checkBeforeSave uses the same test, which keeps limits that will not be written from blocking a
// save.
bool Shutdown::ambientWritten() const {
    return ambientShown() && ambientBox_->isChecked() && idleOn() && !inSleeperBox_->isChecked();
}

// True as soon as one of the controls was changed; an empty list gives false. The two word rules
// use it to tell an untouched group of settings from one they must rebuild.
bool Shutdown::anyChanged(std::initializer_list<const QWidget*> controls) const {
    return std::any_of(controls.begin(), controls.end(),
                       [this](const QWidget* c) { return changedSinceOpening(c); });
}

// Identification and the ambient decision come before the frame's own read, because that read asks
// ambientShown whether the two limits apply. With the order reversed, the limits would be judged
// by an old ambientOption_.
bool Shutdown::readFields() {
    // Only an engine identified in this opening decides the ambient row; without one the
    // screen offers only Cancel.
    const EngineIdResult result = engineId_->run();
    if (!result.identity)
        return false;
    // Engine types fall into three groups: those whose option is read from the engine, those that
    // have it without a read, and those that do not have it.
    switch (EO::ambientOptionOf(engineType())) {
    case EO::AmbientOption::Read: {
        // Dereferenced directly, so each engine type that ambientOptionOf reports as Read must
        // also have a parameter in ambientOption.
        const tables::Parameter& option = *EO::ambientOption(engineType());
        const std::optional<std::string> bytes = readNow(option);
        if (!bytes)
            return false;
        // Kept as the raw number, not as a yes or no; ambientShown does the comparison with 1.
        ambientOption_ = static_cast<int>(tables::rawValue(option, *bytes));
        break;
    }
    case EO::AmbientOption::OfferedWithoutRead:
        ambientOption_ = 1;
        break;
    case EO::AmbientOption::NotOffered:
        break;
    }
    return ParameterScreenFrame::readFields();
}

// Works from the option bytes and the step, both known only after a read. It first settles what is
// offered and cleared, and leaves the enabling to updateEnables at the end, which looks at the
// resulting ticks.
void Shutdown::applyRules() {
    // A sensor the installed options do not offer is shown cleared and disabled.
    const auto offer = [](QCheckBox* box, bool offered) {
        // Disabling alone would not do: writeSensors combines the ticks of both transmission
        // boxes, so a tick left in a box that is not offered would still set the bit.
        box->setEnabled(offered);
        if (!offered)
            box->setChecked(false);
    };
    const std::int64_t source = readRaw(OD::TransTempSource);
    const std::int64_t liberant = readRaw(OD::Liberant); // 0 before the step that has it
    const std::int64_t ultraShift = readRaw(OD::UltraShift);
    const bool shifting = fromStep(OD::Liberant.firstStep);
    transTempBox_->setVisible(fromStep(16));
    // This condition and the next exclude each other, so at most one transmission box is offered.
    // With source 2 on a step that has Liberant, both bytes 0 offer this box, while ultraShift 1
    // offers the automatic one instead. Source 1 or 6 can only lead to the automatic box, and only
    // with Allison at 1.
    offer(transTempBox_,
          fromStep(16) && source == 2 && (!shifting || (liberant == 0 && ultraShift == 0)));
    offer(autoTransTempBox_, (readRaw(OD::Allison) == 1 && (source == 1 || source == 6)) ||
                                 (shifting && source == 2 && (liberant == 1 || ultraShift == 1)));
    offer(exhaustTempBox_, fromStep(16) && readRaw(OD::ExhaustTempSensor) == 2);

    // Idle shutdown: On as read, else Off.
    if (!idleOnButton_->isChecked())
        idleOffButton_->setChecked(true);
    inSleeperBox_->setVisible(fromStep(CD::IdleShutdownInSleeper.firstStep));
    inSleeperFastIdleBox_->setVisible(fromStep(CD::IdleShutdownInSleeperFastIdle.firstStep));
    const bool ambient = ambientShown();
    ambientBox_->setVisible(ambient);
    for (QWidget* w : ambientLimits_)
        w->setVisible(ambient);
    // A hidden option must not stay ticked, because updateEnables and ambientWritten go by the
    // tick.
    if (!ambient)
        ambientBox_->setChecked(false);
    cooldownGroup_->setVisible(fromStep(CD::IdleCooldown.firstStep));
    // Called explicitly because the toggled signals fire only when a state really changes; values
    // that happen to match the current ticks would otherwise leave the enables stale.
    updateEnables();
}

// Ticking sleeper mode brings fast idle with it and rules out the ambient option. Unticking undoes
// neither: fast idle stays ticked but can be edited again, and the ambient option has to be ticked
// anew.
void Shutdown::sleeperModeClicked(bool checked) {
    if (checked) {
        inSleeperFastIdleBox_->setChecked(true);
        ambientBox_->setChecked(false);
    }
    // Needed even though clearing the ambient box can trigger the same update: if that box was
    // already clear, or sleeper mode was unticked, no toggled signal comes.
    updateEnables();
}

// Derives every state afresh from the ticks and the step and changes no tick, so it can run at any
// time and repeatedly. The cooldown box is left out on purpose of the dependence on idle shutdown:
// writeIdleWord saves it with idle shutdown off as well.
void Shutdown::updateEnables() {
    const bool on = idleOn();
    const bool sleeper = fromStep(CD::IdleShutdownInSleeper.firstStep);
    idleOptionsGroup_->setEnabled(on);
    for (QWidget* w : std::initializer_list<QWidget*>{ifPtoBox_, ifHandThrottleBox_, ifSscBox_,
                                                      ifLoadBox_, timerBox_, warmupTimerBox_,
                                                      warmupTempBox_, loadBox_, warningTimeBox_})
        w->setEnabled(on);
    for (QWidget* w : entryLabels_)
        w->setEnabled(on);
    inSleeperBox_->setEnabled(on && sleeper);
    // While sleeper mode is ticked, fast idle is locked in the state that sleeperModeClicked gave
    // it.
    inSleeperFastIdleBox_->setEnabled(on && sleeper && !inSleeperBox_->isChecked());
    // The ambient limits are taken only with idle shutdown on and outside sleeper mode.
    const bool ambientChoice = on && !inSleeperBox_->isChecked();
    ambientBox_->setEnabled(ambientChoice);
    // The ambient box keeps its tick while idle shutdown is off, so the tick alone does not tell
    // whether the limits may be edited.
    const bool limits = ambientChoice && ambientBox_->isChecked();
    for (QWidget* w : ambientLimits_)
        w->setEnabled(limits);
}

// The timer is in minutes and the warning time in seconds, hence the factor 60: with a timer of
// 10, a warning time of 900 becomes 600. The value is only ever lowered, and text that is not a
// number is left alone. The shortest valid timer, 1 minute, gives 60, still above the warning
// time's minimum of 5.
void Shutdown::limitWarningTime() {
    const double limit = timerBox_->text().toDouble() * 60;
    bool ok = false;
    const double value = warningTimeBox_->text().toDouble(&ok);
    if (ok && value > limit)
        warningTimeBox_->setText(numberText(limit));
}

// Runs on each change of the timer's text; a timer of 30 announces 5 to 1800 secs. Only the help
// text changes here, the box's own number rule keeps MaxWarningTime.
void Shutdown::updateWarningTimeHelp() {
    setHelp(warningTimeBox_,
            "The valid range for this parameter is 5 to " +
                numberText(timerBox_->text().toDouble() * 60) + " secs.",
            94);
}

bool Shutdown::checkBeforeSave() {
    // The warning time's upper limit follows the timer: applied when either was edited.
    if (edited(timerBox_) || edited(warningTimeBox_))
        limitWarningTime();
    // The limits' order is checked once the technician changed a limit or turned the option
    // on: limits stored out of order that nobody touched go back as read.
    const bool ambientEdited =
        edited(ambientMinBox_) || edited(ambientMaxBox_) || edited(ambientBox_);
    // The texts are compared as numbers, since as strings "100" would sort before "40". A minimum
    // of 40 with a maximum of 30 is refused; equal limits pass.
    if (ambientWritten() && ambientEdited &&
        ambientMinBox_->text().toDouble() > ambientMaxBox_->text().toDouble()) {
        platform::MsgBox("Minimum Ambient Air Temperature must not be higher than Maximum Ambient "
                         "Air Temperature.",
                         "Shutdown Options", platform::MsgBoxButtons::OK,
                         platform::MsgBoxIcon::Exclamation);
        // Puts the cursor in one of the two boxes at fault, so that the entry can be corrected
        // right after the message.
        ambientMinBox_->setFocus();
        return false;
    }
    return true;
}

void Shutdown::onLeave() {
    engineId_->restoreFleetData();
}

// The two transmission boxes show one bit: once the technician changed either, the bit is
// written from both (the one not offered is cleared and cannot change). Every other sensor
// bit, an offered box's or not, is the frame's: as read unless its own box changed.
void Shutdown::writeSensors(FieldBytes& sensors) const {
    // Returning without touching the bit leaves it as read, even when neither box is offered and
    // both are therefore shown clear.
    if (!anyChanged({autoTransTempBox_, transTempBox_}))
        return;
    // Two boxes are bound to this bit, so its value has to be settled here. Since at most one box
    // is offered and the other is cleared, the "or" yields the offered box's tick. Before step 16
    // the second box is hidden and is not consulted.
    sensors.setOn(CD::ShutdownOnTransTemp,
                  autoTransTempBox_->isChecked() || (fromStep(16) && transTempBox_->isChecked()));
}

// The idle shutdown word starts from 0: the bits the screen does not show (those of no
// setting, and of settings the step or the engine does not offer) are written 0. While the
// technician changed none of its settings the shown ones keep their bits as read; once one is
// changed the word is built from the controls: Off writes only the off and cooldown bits, the
// ambient option is on only outside sleeper mode.
void Shutdown::writeIdleWord(FieldBytes& word) const {
    // The settings bits of the word, used both for clearing and for keeping, so the two loops
    // cannot drift apart. The controls in the anyChanged call below are their counterparts and
    // must be extended together with this list.
    const tables::Parameter* const settings[] = {&CD::IdleShutdown,
                                                 &CD::IdleShutdownIfPto,
                                                 &CD::IdleShutdownIfSsc,
                                                 &CD::IdleShutdownIfLoad,
                                                 &CD::IdleShutdownIfHandThrottle,
                                                 &CD::IdleShutdownInSleeper,
                                                 &CD::IdleShutdownInSleeperFastIdle,
                                                 &CD::IdleCooldown,
                                                 &CD::IdleAmbientOption};
    // Compares addresses, so it recognizes the ambient option by being that very parameter object.
    // That option also depends on the engine; for the others the step decides.
    const auto shown = [this](const tables::Parameter& p) {
        return &p == &CD::IdleAmbientOption ? ambientShown() : fromStep(p.firstStep);
    };
    // Clearing must come before everything else: the code below only adds bits, and whatever it
    // skips has to end up as 0.
    word.setRaw(CD::IdleShutdownSpareBits, 0);
    for (const tables::Parameter* p : settings)
        word.setRaw(*p, 0);

    // The Off button is missing here because choosing it also unchecks On, which is in the list.
    if (!anyChanged({idleOnButton_, ifPtoBox_, ifSscBox_, ifLoadBox_, ifHandThrottleBox_,
                     inSleeperBox_, inSleeperFastIdleBox_, cooldownBox_, ambientBox_})) {
        for (const tables::Parameter* p : settings) {
            // Brings back the bit as read after the clearing above. A set sleeper bit thus
            // survives an untouched save on a step that has the setting, and is written 0 on one
            // that does not.
            if (shown(*p))
                word.keep(*p);
        }
        return;
    }
    const bool on = idleOn();
    word.setOn(CD::IdleShutdown, on);
    // Stands before the return for Off, because the cooldown setting is saved whether idle
    // shutdown is on or off.
    if (shown(CD::IdleCooldown))
        word.setOn(CD::IdleCooldown, cooldownBox_->isChecked());
    // The remaining boxes may still be ticked although disabled; returning here leaves their bits
    // 0 whatever they show.
    if (!on)
        return;
    word.setOn(CD::IdleShutdownIfPto, ifPtoBox_->isChecked());
    word.setOn(CD::IdleShutdownIfSsc, ifSscBox_->isChecked());
    word.setOn(CD::IdleShutdownIfLoad, ifLoadBox_->isChecked());
    word.setOn(CD::IdleShutdownIfHandThrottle, ifHandThrottleBox_->isChecked());
    if (shown(CD::IdleShutdownInSleeper)) {
        word.setOn(CD::IdleShutdownInSleeper, inSleeperBox_->isChecked());
        word.setOn(CD::IdleShutdownInSleeperFastIdle, inSleeperFastIdleBox_->isChecked());
    }
    // Has to follow the sleeper bits, because it asks the word for the one just set. With sleeper
    // mode and the ambient option both ticked, the ambient bit is written 0. Where sleeper mode is
    // not offered its bit is still 0 from the clearing, so it cannot hold the option back.
    if (shown(CD::IdleAmbientOption))
        word.setOn(CD::IdleAmbientOption,
                   ambientBox_->isChecked() && !word.isOn(CD::IdleShutdownInSleeper));
}

} // namespace qwl3
