#include "cdatgenf.h"

#include "session/sessionstate.h"

#include "forms/help.h"
#include "forms/twips.h"

#include "tables/customerdata.h"
#include "tables/optiondata.h"
#include "tables/unprotecteddata.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>

namespace qwl3 {

namespace {

namespace CD = tables::CustomerData;
namespace OD = tables::OptionData;
namespace UD = tables::UnprotectedData;
using enum ControlKind;

// The service brake threshold's range in mph/sec, shown in the technician's unit.
constexpr double BrakeThresholdLow = 5;
constexpr double BrakeThresholdHigh = 10;
// The air suspension road speed limit's range, in the unit shown whatever the unit system.
constexpr double AirSpeedLow = 5.0;
constexpr double AirSpeedHigh = 25.0;
// The panel's view (twips), and how far the air suspension group lets it scroll.
constexpr int GenFeaturesView = 3255;
constexpr int GenFeaturesScroll = 2000;

constexpr const char* FuelHelp =
    "Determines whether fuel economy is calculated using Fuel used while driving or Total Fuel.";
constexpr int FuelTopic = 60;

QString oneDecimal(double value) {
    return QString::number(value, 'f', 1);
}

// In creation order (the tab order); the help texts of Text2 and txtASFW_RSL name their
// ranges in the unit shown and are set by the constructor.
const ControlSpec Controls[] = {
    {.kind = Frame, .name = "Frame1", .rect = {0, 240, 4335, 2535}},
    {.kind = CheckBox,
     .name = "Check1",
     .caption = "Lower gear road speed limit option:",
     .parent = "Frame1",
     .rect = {120, 120, 4095, 315},
     .help = {"Toggles whether the Lower Gear Road Speed Limit feature is active or not.", 103}},
    {.kind = CheckBox,
     .name = "Check2",
     .caption = "Delay engine brake application in cruise:",
     .parent = "Frame1",
     .rect = {120, 480, 4095, 315},
     .help = {"Delay the application of the engine brake when truck is in Cruise Control mode.",
              27}},
    {.kind = CheckBox,
     .name = "Check3",
     .caption = "Low idle adjust with switches:",
     .parent = "Frame1",
     .rect = {120, 840, 4095, 315},
     .help = {"Enables the ability to change the engine low idle speed by using the speed "
              "control switches on the dashboard.",
              101}},
    {.kind = CheckBox,
     .name = "Check6",
     .caption = "Hold electrical power on until vehicle stopped:",
     .parent = "Frame1",
     .rect = {120, 1200, 4095, 315},
     .help = {"Turning the key OFF will not turn off the electrical accessories until the "
              "vehicle comes to a complete stop.",
              81}},
    {.kind = CheckBox,
     .name = "Check8",
     .caption = "Cruise ON/OFF Switch Disables Super 10 Top 2",
     .parent = "Frame1",
     .rect = {120, 1680, 4095, 315},
     .help = {"Allows Driver to Enable/Disable the Top 2 feature using the cruise control ON/OFF "
              "switch.",
              209, OnFocus},
     .mouseHelp = {"Allows driver to enable/disable the Top 2 feature using the cruise control "
                   "ON/OFF switch",
                   209, OnMouse},
     .flags = NoF9},
    {.kind = CheckBox,
     .name = "Check7",
     .caption = "Enable sleep mode alert:",
     .parent = "Frame1",
     .rect = {120, 2040, 4095, 315},
     .help = {"If sleep mode is enabled and this alert is enabled then the driver will be "
              "notified on the Dash Display.",
              55},
     .flags = Disabled},
    {.kind = Frame, .name = "Frame2", .rect = {4440, 240, 4095, 2535}},
    {.kind = Label,
     .name = "Label28",
     .caption = "Fuel economy type:",
     .parent = "Frame2",
     .rect = {120, 360, 1935, 315},
     .help = {FuelHelp, FuelTopic, OnMouse}},
    {.kind = ComboBox,
     .name = "Combo1",
     .parent = "Frame2",
     .rect = {2160, 360, 1815, 315},
     .help = {FuelHelp, FuelTopic, OnFocus}},
    {.kind = Label,
     .name = "Label29",
     .caption = "Engine overspeed fault threshold:",
     .parent = "Frame2",
     .rect = {120, 780, 1935, 435},
     .help = {"If the engine rpm exceeds this number then a FAULT will be logged.", 50, OnMouse},
     .flags = WordWrap},
    {.kind = NumberBox,
     .name = "Text1",
     .parent = "Frame2",
     .rect = {2160, 840, 975, 315},
     .help = {"The valid range for the Engine Overspeed Fault Threshold is 1500 to 2500 RPM.", 50},
     .number = NumberRule{KeyRule::Digits, 4, 1500, 2500, "1500", {}}},
    {.kind = Label,
     .name = "Label30",
     .parent = "Frame2",
     .rect = {3240, 840, 735, 315},
     .unitOf = &CD::OverspeedThreshold},
    {.kind = Label,
     .name = "Label4",
     .caption = "Ravoror brake fault thresh. w/ eng. brake:",
     .parent = "Frame2",
     .rect = {120, 1440, 1935, 555},
     .help = {"Sets a higher threshold for the service brake fault when the engine brake is "
              "engaged.",
              135, OnMouse},
     .flags = WordWrap},
    // The range in mph/sec; the constructor puts it in the unit shown.
    {.kind = NumberBox,
     .name = "Text2",
     .parent = "Frame2",
     .rect = {2160, 1560, 975, 315},
     .number = NumberRule{KeyRule::Digits, 2, BrakeThresholdLow, BrakeThresholdHigh, "0", {}}},
    {.kind = Label,
     .name = "Label2",
     .parent = "Frame2",
     .rect = {3240, 1560, 855, 315},
     .unitOf = &CD::ServiceBrakeThreshold},
    {.kind = Frame,
     .name = "fraASFW",
     .caption = "Air Suspension",
     .rect = {0, 2880, 4335, 2295},
     .flags = Hidden},
    {.kind = CheckBox,
     .name = "chkASFWEnable",
     .caption = "Enable Air Suspension Speed Interlock:",
     .parent = "fraASFW",
     .rect = {120, 285, 4095, 315},
     .help = {"Toggles whether the Air Suspension Speed Interlock feature is enabled or not.", 243,
              OnFocus},
     .flags = NoF9},
    {.kind = CheckBox,
     .name = "chkASFWPolarity",
     .caption = "Air Suspension Polarity:",
     .parent = "fraASFW",
     .rect = {600, 600, 3615, 315},
     .help = {"Sets the Polarity of the Air suspension switch.  0: 12 volts = ON, 1: 12 volts = "
              "OFF",
              252, OnFocus},
     .flags = NoF9},
    {.kind = CheckBox,
     .name = "chkASFWAlert",
     .caption = "Air Suspension Active  Dashboard Alert:",
     .parent = "fraASFW",
     .rect = {600, 960, 3615, 315},
     .help = {"Sets the Air suspension Driver Alert.", 253, OnFocus},
     .flags = NoF9},
    {.kind = Note,
     .name = "txtASFW_RSLText",
     .caption = "Road Speed Limit when Air Suspension Active:\n",
     .parent = "fraASFW",
     .rect = {720, 1560, 2175, 555},
     .help = {"Sets the Air suspension Road Speed Limit.", 244, OnFocus},
     .flags = NoF9 | Disabled},
    {.kind = NumberBox,
     .name = "txtASFW_RSL",
     .parent = "fraASFW",
     .rect = {3000, 1560, 615, 315},
     .number = NumberRule{KeyRule::Decimal, 4, AirSpeedLow, AirSpeedHigh, "5.0", oneDecimal}},
    {.kind = Label,
     .name = "lblASFW_RslUnit",
     .parent = "fraASFW",
     .rect = {3720, 1560, 495, 315},
     .unitOf = &CD::AirSuspSpeedLimit},
};

} // namespace

FrameLayout CDatGenF::frameLayout() {
    FrameLayout layout;
    layout.caption = "Customer Data General Features";
    layout.heading = "Customer Data General Features:";
    layout.headingName = "Label27";
    layout.saveTitle = "Customer Data General Features";
    layout.dataType = 2;
    layout.width = 10065;
    layout.height = 7110;
    layout.buttonsTop = 5880;
    layout.headingPoints = 9.75;
    // Driven without the helper: the bar's range is 0 to 2000 twips (content 2000 twips taller
    // than the view).
    layout.panel = FramePanel{
        120,  2520, 8655, GenFeaturesView, 8535, GenFeaturesView + GenFeaturesScroll, false,
        8880, 0,    240};
    layout.loadingInPanel = NoticePlace{2520, 720};
    layout.savingInPanel = NoticePlace{2520, 840};
    return layout;
}

std::span<const ControlSpec> CDatGenF::controlTable() {
    return Controls;
}

CDatGenF::CDatGenF(QWidget* mainWindow, QWidget* menu)
    : ParameterScreenFrame(mainWindow, menu, frameLayout()) {
    setObjectName("CDatGenF");
    buildControls(Controls);
    lowerGearBox_ = control<QCheckBox>("Check1");
    engineBrakeDelayBox_ = control<QCheckBox>("Check2");
    lowIdleBox_ = control<QCheckBox>("Check3");
    holdPowerBox_ = control<QCheckBox>("Check6");
    cruiseTop2Box_ = control<QCheckBox>("Check8");
    sleepAlertBox_ = control<QCheckBox>("Check7");
    fuelTypeBox_ = control<QComboBox>("Combo1");
    overspeedBox_ = control<QLineEdit>("Text1");
    brakeThresholdCaption_ = control<QLabel>("Label4");
    brakeThresholdBox_ = control<QLineEdit>("Text2");
    brakeThresholdUnit_ = control<QLabel>("Label2");
    airFrame_ = control<QGroupBox>("fraASFW");
    airInterlockBox_ = control<QCheckBox>("chkASFWEnable");
    airPolarityBox_ = control<QCheckBox>("chkASFWPolarity");
    airAlertBox_ = control<QCheckBox>("chkASFWAlert");
    airSpeedCaption_ = control<QPlainTextEdit>("txtASFW_RSLText");
    airSpeedBox_ = control<QLineEdit>("txtASFW_RSL");
    airSpeedUnit_ = control<QLabel>("lblASFW_RslUnit");

    setUnitRules();
    bindFields();
}

QCheckBox* CDatGenF::Check(int n) const {
    return control<QCheckBox>(QString("Check%1").arg(n));
}

void CDatGenF::setUnitRules() {
    const tables::Units shown = units();

    // The fuel economy types, each followed by the economy unit ("Total mpg").
    const QString economy = QString::fromStdString(tables::unitText(CD::FuelEconomyType, shown));
    for (const tables::CodeText& type : CD::FuelEconomyType.codes)
        fuelTypeBox_->addItem(
            QString::fromUtf8(type.text.data(), static_cast<qsizetype>(type.text.size())) + " " +
            economy);

    // The service brake threshold's range in the unit shown, as whole numbers.
    NumberRule& brake = numberRule(brakeThresholdBox_);
    brake.minimum = tables::toDisplay(CD::ServiceBrakeThreshold, BrakeThresholdLow, shown);
    brake.maximum = tables::toDisplay(CD::ServiceBrakeThreshold, BrakeThresholdHigh, shown);
    const QString brakeHelp =
        QString("The valid range for this parameter is %1 to %2 %3.")
            .arg(numberText(brake.minimum), numberText(brake.maximum),
                 QString::fromStdString(tables::unitText(CD::ServiceBrakeThreshold, shown)));
    setHelp(brakeThresholdBox_, brakeHelp, 135, OnFocus);
    setHelp(brakeThresholdBox_, brakeHelp, KeepTopic, OnMouse);

    // The limit the box clamps to, with the speed unit in capitals.
    const QString speedUnit =
        QString::fromStdString(tables::unitText(CD::AirSuspSpeedLimit, shown));
    setHelp(airSpeedBox_,
            QString("The valid range for Air Suspension is %1 to %2 %3.")
                .arg(oneDecimal(AirSpeedLow), oneDecimal(AirSpeedHigh), speedUnit.toUpper()),
            244);
}

bool CDatGenF::top2Installed() const {
    return readOn(OD::Top2);
}

bool CDatGenF::airSuspensionInstalled() const {
    return readRaw(OD::AirSuspensionInput) >= 1;
}

void CDatGenF::bindFields() {
    // Read in this order; written in the order set at the end.
    readParameter(OD::Top2);

    // The general feature word: the bits of the vocational features screen and of no screen
    // stay as read, the second byte is written 0. With Top 2 the lower gear limit is written
    // clear.
    const int general = bind({{CD::LowerGearSpeedLimit, lowerGearBox_},
                              {CD::EngineBrakeDelayInCruise, engineBrakeDelayBox_},
                              {CD::LowIdleAdjust, lowIdleBox_},
                              {CD::GeneralFeatures2}},
                             {.rule = [this](FieldBytes& field) {
                                 field.setRaw(CD::GeneralFeatures2, 0);
                                 if (top2Installed())
                                     field.setOn(CD::LowerGearSpeedLimit, false);
                             }});
    const int sleepAlert = bind(CD::SleepModeAlert, sleepAlertBox_);
    const int brakeThreshold = bind(CD::ServiceBrakeThreshold, brakeThresholdBox_);

    // Offsets 20 to 24 in one read and one write; with Top 2 the hold power word is written 0.
    const int block = bind({{CD::OverspeedThreshold, overspeedBox_},
                            {CD::HoldPowerUntilStopped, holdPowerBox_},
                            {CD::FuelEconomyType, fuelTypeBox_}},
                           {.rule = [this](FieldBytes& field) {
                               if (top2Installed())
                                   field.setOn(CD::HoldPowerUntilStopped, false);
                           }});
    // The fuel economy type is read again on its own and shown from that read; it is written
    // with the block only (this field is left out of the write order).
    bind(CD::FuelEconomyType, fuelTypeBox_);

    const int cruiseTop2 = bind(CD::CruiseSwitchDisablesTop2, cruiseTop2Box_,
                                {.when = [this] { return top2Installed(); }});

    // The air suspension interlock is written off when its input is not installed.
    const int airInterlock =
        bind(CD::AirSuspInterlock, airInterlockBox_, {.rule = [this](FieldBytes& field) {
                 if (!airSuspensionInstalled())
                     field.setOn(CD::AirSuspInterlock, false);
             }});
    const int airPolarity = bind(CD::AirSuspPolarity, airPolarityBox_);
    const int airAlert = bind(CD::AirSuspAlert, airAlertBox_);
    const int airSpeed = bind(CD::AirSuspSpeedLimit, airSpeedBox_);
    readParameter(OD::AirSuspensionInput, {.length = OD::AirSuspensionInputReadLength});

    // The fuel economy sample restarts when the type was changed.
    const int sampleReset =
        bind(UD::FuelEconomySampleReset, nullptr,
             {.writeWhen = [this] { return changedSinceOpening(fuelTypeBox_); },
              .rule = [](FieldBytes& field) { field.setRaw(UD::FuelEconomySampleReset, 0); },
              .writeOnly = true});

    setWriteOrder({general, sleepAlert, brakeThreshold, cruiseTop2, block, sampleReset,
                   airInterlock, airPolarity, airAlert, airSpeed});
}

bool CDatGenF::readFields() {
    const bool ok = ParameterScreenFrame::readFields();
    // Kept for the other screens.
    session::sessionState().InstalledComponents.Top2Installed = top2Installed();
    return ok;
}

void CDatGenF::applyRules() {
    // With Top 2 the lower gear limit and the hold power are hidden and shown off, as the save
    // writes them.
    const bool top2 = top2Installed();
    lowerGearBox_->setVisible(!top2);
    holdPowerBox_->setVisible(!top2);
    cruiseTop2Box_->setVisible(top2);
    if (top2) {
        lowerGearBox_->setChecked(false);
        holdPowerBox_->setChecked(false);
    }

    // Before their step the sleep alert stays unchecked and the brake threshold empty.
    sleepAlertBox_->setEnabled(fromStep(CD::SleepModeAlert.firstStep));
    const bool brakeThreshold = fromStep(CD::ServiceBrakeThreshold.firstStep);
    for (QWidget* w : std::initializer_list<QWidget*>{brakeThresholdCaption_, brakeThresholdUnit_,
                                                      brakeThresholdBox_})
        w->setEnabled(brakeThreshold);

    const bool air = fromStep(CD::AirSuspInterlock.firstStep);
    airFrame_->setVisible(air);
    // Without the air suspension group the panel ends with the frames above it, which the
    // view shows whole: the bar has nothing to scroll.
    PictureContent()->resize(
        PictureContent()->width(),
        platform::twipsToPixels(air ? GenFeaturesView + GenFeaturesScroll : GenFeaturesView));
    if (air) {
        const bool installed = airSuspensionInstalled();
        for (QWidget* w : std::initializer_list<QWidget*>{
                 airFrame_, airInterlockBox_, airPolarityBox_, airAlertBox_, airSpeedCaption_,
                 airSpeedBox_, airSpeedUnit_})
            w->setEnabled(installed);
        if (!installed)
            airInterlockBox_->setChecked(false); // and written off by its field rule
    }

    QScrollBar* bar = VScroll1();
    bar->setSingleStep(platform::twipsToPixels(250));
    bar->setPageStep(platform::twipsToPixels(1000));
}

bool CDatGenF::eventFilter(QObject* watched, QEvent* event) {
    // The fuel economy help also on every key and on the drop-down.
    if (watched == fuelTypeBox_ &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress) &&
        state() == State::Editing) {
        SSPanel1()->setText(FuelHelp);
        platform::setHelpContextId(this, FuelTopic);
    }
    return ParameterScreenFrame::eventFilter(watched, event);
}

} // namespace qwl3
