#include "cdeecu.h"

#include "engineidentification.h"
#include "form16.h"

#include "session/dalform.h"
#include "session/dalformdlldeclarations.h"
#include "session/passwordaccess.h"
#include "session/proghistory.h"
#include "session/sessionstate.h"

#include "forms/keyfilters.h"
#include "forms/msgbox.h"
#include "forms/tabchain.h"
#include "forms/twips.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

namespace qwl3::engine {

namespace {

namespace EC = tables::EngineCustomerData;
using enum ControlKind;

constexpr int EngineMid = 128;
constexpr const char* FuelTitle = "Quenbar Fuel Calibration";

// Number boxes: the frame's key filter and length; the screen's validators read the text.
NumberRule keys(int length) {
    NumberRule rule{KeyRule::Digits, length, -1e9, 1e9, "0", {}};
    rule.screenReads = true;
    return rule;
}

const ControlSpec Controls[] = {
    {.kind = Frame, .name = "Frame1", .rect = {0, 360, 4335, 2895}, .flags = ClearsHelp},
    {.kind = Label,
     .name = "Label2",
     .caption = "High idle engine speed (Droop):",
     .parent = "Frame1",
     .rect = {120, 240, 2535, 255},
     .help = {"High idle engine speed.", KeepTopic, OnMouse}},
    {.kind = NumberBox,
     .name = "Text1",
     .parent = "Frame1",
     .rect = {2700, 240, 735, 285},
     .number = keys(4)},
    {.kind = Label,
     .name = "Label8",
     .caption = "rpm",
     .parent = "Frame1",
     .rect = {3480, 240, 735, 255}},
    {.kind = Label,
     .name = "Label4",
     .caption = "Coolant temperature fan engagement threshold:",
     .parent = "Frame1",
     .rect = {120, 720, 2535, 435},
     .help = {"Coolant temperature fan engagement threshold.", 16, OnMouse},
     .flags = WordWrap},
    {.kind = NumberBox,
     .name = "Text2",
     .parent = "Frame1",
     .rect = {2700, 720, 735, 285},
     .number = keys(3)},
    {.kind = Label, .name = "Label9", .parent = "Frame1", .rect = {3480, 720, 735, 255}},
    {.kind = Label,
     .name = "Label20",
     .caption = "Coolant temperature fan disengagement threshold:",
     .parent = "Frame1",
     .rect = {120, 1200, 2535, 435},
     .help = {"Coolant temperature fan disengagement threshold.", 257, OnMouse},
     .flags = WordWrap},
    {.kind = NumberBox,
     .name = "Text7",
     .parent = "Frame1",
     .rect = {2700, 1200, 735, 285},
     .number = keys(3)},
    {.kind = Label, .name = "Label26", .parent = "Frame1", .rect = {3480, 1200, 735, 255}},
    {.kind = Label,
     .name = "Label6",
     .caption = "Air temperature fan engagement threshold:",
     .parent = "Frame1",
     .rect = {120, 1680, 2535, 435},
     .help = {"Air temperature fan engagement threshold.", 3, OnMouse},
     .flags = WordWrap},
    {.kind = NumberBox,
     .name = "Text3",
     .parent = "Frame1",
     .rect = {2700, 1680, 735, 285},
     .number = keys(3)},
    {.kind = Label, .name = "Label11", .parent = "Frame1", .rect = {3480, 1680, 735, 255}},
    {.kind = Label,
     .name = "Label7",
     .caption = "Air Conditioning Override Time:",
     .parent = "Frame1",
     .rect = {120, 2160, 2535, 435},
     .help = {"Air conditioning override time.", 2, OnMouse},
     .flags = WordWrap},
    {.kind = NumberBox,
     .name = "Text4",
     .parent = "Frame1",
     .rect = {2700, 2160, 735, 285},
     .number = keys(3)},
    {.kind = Label,
     .name = "Label13",
     .caption = "secs",
     .parent = "Frame1",
     .rect = {3480, 2160, 735, 255}},

    {.kind = Frame, .name = "Frame3", .rect = {0, 3375, 4335, 1575}},
    {.kind = CheckBox,
     .name = "Check11",
     .caption = "Allow fan override when moving:",
     .parent = "Frame3",
     .rect = {120, 240, 3735, 255},
     .help = {"Allow fan override when moving if checked.", 6, OnMouse}},
    {.kind = CheckBox,
     .name = "Check12",
     .caption = "Allow fan override when parked:",
     .parent = "Frame3",
     .rect = {120, 600, 3735, 255},
     .help = {"Allow fan override when parked if checked.", 7, OnMouse}},
    {.kind = Label,
     .name = "Label17",
     .caption = "Fan override time when moving:",
     .parent = "Frame3",
     .rect = {120, 1020, 2535, 255}},
    {.kind = NumberBox,
     .name = "Text5",
     .parent = "Frame3",
     .rect = {2700, 1020, 735, 285},
     .number = keys(4)},
    {.kind = Label,
     .name = "Label19",
     .caption = "secs",
     .parent = "Frame3",
     .rect = {3480, 1020, 735, 255}},

    {.kind = Frame, .name = "Frame2", .rect = {4440, 360, 4095, 5415}, .flags = ClearsHelp},
    {.kind = CheckBox,
     .name = "Check1",
     .caption = "Engine sleep mode:",
     .parent = "Frame2",
     .rect = {120, 240, 3735, 255},
     .help = {"Engine sleep mode enabled if checked.", 54, OnMouse}},
    {.kind = Label,
     .name = "lblSmartFan",
     .caption = "Smart fan type:",
     .parent = "Frame2",
     .rect = {120, 600, 3735, 255}},
    {.kind = RadioButton,
     .name = "optSmartFan0",
     .caption = "None",
     .parent = "Frame2",
     .rect = {120, 900, 975, 255},
     .help = {"Select smart fan type.", 139, OnMouse}},
    {.kind = RadioButton,
     .name = "optSmartFan1",
     .caption = "On/Off",
     .parent = "Frame2",
     .rect = {1140, 900, 975, 255},
     .help = {"Select smart fan type.", 139, OnMouse}},
    {.kind = RadioButton,
     .name = "optSmartFan2",
     .caption = "Electronic Viscous",
     .parent = "Frame2",
     .rect = {2160, 900, 1815, 255},
     .help = {"Select smart fan type.", 139, OnMouse}},
    {.kind = CheckBox,
     .name = "Check10",
     .caption = "Smart fan installed:",
     .parent = "Frame2",
     .rect = {120, 1260, 3735, 255},
     .help = {"Smart fan installed if checked.", 139, OnMouse}},
    {.kind = CheckBox,
     .name = "Check2",
     .caption = "Driveshaft PTO dropout threshold enabled:",
     .parent = "Frame2",
     .rect = {120, 1620, 3735, 255},
     .help = {"Driveshaft PTO dropout threshold enabled if checked.", 41, OnMouse}},
    {.kind = Label,
     .name = "Label21",
     .caption = "Driveshaft PTO dropout threshold:",
     .parent = "Frame2",
     .rect = {120, 1980, 2295, 435},
     .flags = WordWrap},
    {.kind = NumberBox,
     .name = "Text6",
     .parent = "Frame2",
     .rect = {2460, 1980, 615, 285},
     .number = NumberRule{KeyRule::Digits, 4, -1e9, 1e9, "1000", {}}},
    {.kind = Label,
     .name = "Label23",
     .caption = "rpm/sec",
     .parent = "Frame2",
     .rect = {3120, 1980, 855, 255}},
    {.kind = CheckBox,
     .name = "Check3",
     .caption = "Fuel temperature sensor applied:",
     .parent = "Frame2",
     .rect = {120, 2520, 3735, 255},
     .help = {"Fuel temperature sensor applied if checked.", 61, OnMouse}},
    {.kind = CheckBox,
     .name = "Check4",
     .caption = "Oil level sensor available:",
     .parent = "Frame2",
     .rect = {120, 2880, 3735, 255},
     .help = {"Oil level sensor available if checked.", 106, OnMouse}},
    {.kind = CheckBox,
     .name = "Check5",
     .caption = "Output the boost pressure on J1587:",
     .parent = "Frame2",
     .rect = {120, 3240, 3735, 255},
     .help = {"Output the boost pressure on J1587 if checked.", 109, OnMouse}},
    {.kind = CheckBox,
     .name = "Check6",
     .caption = "Engine brake installed:",
     .parent = "Frame2",
     .rect = {120, 3600, 3735, 255},
     .help = {"Engine brake installed if checked.", 48, OnMouse}},
    {.kind = CheckBox,
     .name = "chkGibBrakeInstalled",
     .caption = "Veltrig\u2122 installed:",
     .parent = "Frame2",
     .rect = {120, 3960, 3735, 255},
     .help = {"Veltrig engine brake installed if checked.", 235, OnMouse}},
    {.kind = CheckBox,
     .name = "Check7",
     .caption = "Exhaust brake installed:",
     .parent = "Frame2",
     .rect = {120, 4320, 3735, 255},
     .help = {"Exhaust brake installed if checked.", 56, OnMouse}},
    {.kind = CheckBox,
     .name = "Check8",
     .caption = "Oil temperature sensor available:",
     .parent = "Frame2",
     .rect = {120, 4680, 3735, 255},
     .help = {"Oil temperature sensor available if checked.", 108, OnMouse}},
    {.kind = CheckBox,
     .name = "chkAirCondInstalled",
     .caption = "Air Conditioning Installed:",
     .parent = "Frame2",
     .rect = {120, 5040, 3735, 255},
     .help = {"Air Condition installed if checked.", 221, OnMouse}},
};

bool flagSet(char byte) {
    return static_cast<unsigned char>(byte) == 1;
}

// Types 5 and 7-10 and the EDC7 family use the oil temperature byte: set unless 0 or a blank.
bool oilTemperatureSet(char byte) {
    return byte != 0 && byte != ' ';
}

QString text(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

FrameLayout CDEECU::frameLayout() {
    FrameLayout layout;
    layout.caption = "Customer Data / Engine ECU";
    layout.heading = "Customer Data/Engine ECU:";
    layout.headingName = "Label1";
    layout.saveTitle = "Customer Data/Engine ECU";
    layout.dataType = 0; // the engine history is recorded by the screen itself
    layout.cancelHelp = "Return to the Main Menu";
    layout.height = 6885;
    layout.engineHeader = true;
    FramePanel panel;
    panel.top = 2400; // clear of the buttons' boxes at 5640
    panel.height = 3135;
    panel.contentHeight = 6495;
    panel.helper = true;
    panel.pageDownStop = 3200;
    layout.panel = panel;
    return layout;
}

std::span<const ControlSpec> CDEECU::controlTable() {
    return Controls;
}

CDEECU::CDEECU(QWidget* mainWindow, QWidget* menu)
    : ParameterScreenFrame(mainWindow, menu, frameLayout()),
      engineId_(new EngineIdentification(
          this, EngineIdentification::Settings{.intervalMs = 100, .requestEngineHours = true})) {
    setObjectName("CDEECU");
    buildControls(Controls);
    for (const BoxRule& r : BoxRules) {
        QLineEdit* box = control<QLineEdit>(r.name);
        boxes_[r.box] = box;
        setExitRule(box, [this, box] { validate(box); });
    }
    sleepBox_ = control<QCheckBox>("Check1");
    ptoDropoutBox_ = control<QCheckBox>("Check2");
    fuelTempBox_ = control<QCheckBox>("Check3");
    oilLevelBox_ = control<QCheckBox>("Check4");
    boostBox_ = control<QCheckBox>("Check5");
    engineBrakeBox_ = control<QCheckBox>("Check6");
    exhaustBrakeBox_ = control<QCheckBox>("Check7");
    oilTempBox_ = control<QCheckBox>("Check8");
    smartFanBox_ = control<QCheckBox>("Check10");
    fanMovingBox_ = control<QCheckBox>("Check11");
    fanParkedBox_ = control<QCheckBox>("Check12");
    veltrigBox_ = control<QCheckBox>("chkGibBrakeInstalled");
    airConditionBox_ = control<QCheckBox>("chkAirCondInstalled");
    for (int i = 0; i < 3; ++i)
        smartFanOptions_[static_cast<std::size_t>(i)] =
            control<QRadioButton>("optSmartFan" + QString::number(i));

    fuelCalibration_ = new QPushButton("Fuel Calibration", this);
    fuelCalibration_->setObjectName("cmdFuelCalibration");
    platform::setGeometryTwips(fuelCalibration_, 240, frameLayout().buttonsTop + 120, 2055, 255);
    fuelCalibration_->setEnabled(false);
    setHelp(fuelCalibration_, "Begin Quenbar fuel calibration", 0);
    connect(fuelCalibration_, &QPushButton::clicked, this, &CDEECU::cmdFuelCalibration_Click);

    setUnitTexts();
    clearsHelp(heading());
    setFocusOrder();

    // Dependencies between controls, by click or by code.
    connect(smartFanBox_, &QCheckBox::toggled, this, [this](bool on) {
        if (type_ < 10 && earlier())
            SetFanFieldsEnabled(on);
    });
    for (int i = 0; i < 3; ++i) {
        connect(smartFanOptions_[static_cast<std::size_t>(i)], &QRadioButton::toggled, this,
                [this, i](bool on) {
                    if (on)
                        SetFanFieldsEnabled(i == 1);
                });
    }
    connect(ptoDropoutBox_, &QCheckBox::toggled, this, [this](bool on) {
        for (const char* name : {"Label21", "Text6", "Label23"})
            control<QWidget>(name)->setEnabled(on);
    });
    connect(fanMovingBox_, &QCheckBox::toggled, this, [this](bool on) {
        for (const char* name : {"Label17", "Text5", "Label19"})
            control<QWidget>(name)->setEnabled(on);
    });
    connect(engineBrakeBox_, &QCheckBox::toggled, this, [this](bool on) {
        exhaustBrakeBox_->setEnabled(on);
        if (!on)
            exhaustBrakeBox_->setChecked(false);
        if (type_ >= 103)
            veltrigBox_->setEnabled(on);
    });
}

CDEECU::~CDEECU() {
    if (session::sessionState().PortOpen)
        engineId_->restoreFleetData();
}

void CDEECU::setUnitTexts() {
    const QString unit = text(tables::unitText(tables::Unit::Temperature, units()));
    for (const char* name : {"Label9", "Label26", "Label11"})
        control<QLabel>(name)->setText(unit);
    context_.celsius = tables::showsCelsius(unitSystem());
    for (const BoxRule& r : BoxRules)
        setHelp(boxes_.at(r.box), text(boxHint(r, context_, unit.toStdString())), r.topic);
}

QString CDEECU::engineDatafilePart() const {
    return text(datafilePart_);
}

void CDEECU::SetFanFieldsEnabled(bool enabled) {
    for (const char* name : {"Label4", "Text2", "Label9", "Label20", "Text7", "Label26", "Label6",
                             "Text3", "Label11", "Label7", "Text4", "Label13"})
        control<QWidget>(name)->setEnabled(enabled);
}

ParameterScreenFrame::Opening CDEECU::openingSequence() {
    // Connects, clears the trip display byte in RAM, asks for the ids and engine hours, and
    // identifies; a Cancel or an unsupported engine leaves no type to go on with.
    const EngineIdResult result = engineId_->run();
    if (!result.identity)
        return Opening::Leave;
    type_ = result.identity->type;
    family_ = EC::familyOf(type_);
    datafilePart_ = result.identity->fields.datafilePart;
    context_.highIdle =
        highIdleBounds(result.identity->fields.lowestValue, result.identity->fields.highestValue);
    setUnitTexts();
    if (earlier()) {
        const auto boost = readEngine(tables::EngineCalibrationData::TableNumber,
                                      tables::EngineCalibrationData::BoostOutputOffset, 1);
        if (!boost)
            return Opening::ReadFailed;
        boostRead_ = (*boost)[0];
        boostBox_->setChecked(flagSet(*boostRead_));
    } else {
        boostBox_->setChecked(true);
        boostBox_->setEnabled(false);
    }
    session::PreGrabHistories();
    return Opening::Continue;
}

std::optional<std::string> CDEECU::readEngine(int table, int offset, int length) {
    const session::TableText t = session::Get_From_Engine_Table(table, offset, length);
    if (!t.ok || t.text.size() < static_cast<std::size_t>(length))
        return std::nullopt;
    return t.text.substr(0, static_cast<std::size_t>(length));
}

bool CDEECU::readFields() {
    const bool loaded = earlier() ? loadEarlier() : loadEdc7();
    if (!loaded || !readCounters())
        return false;
    // The customer bank in its stored order, for the slot the history write picks; without it
    // no history record can be placed.
    if (!earlier() && !session::EDC7_EECU_Read_Programming_History(session::Edc7CustomerBank))
        return false;
    // Only what was read whole is shown; access is asked after the load.
    if (!session::KDOR_Password_Access(EngineMid, session::CustomerData)) {
        leaveScreen();
        return false;
    }
    return true;
}

bool CDEECU::loadEarlier() {
    const EC::Layout& l = EC::EarlierLayout;
    const int length = EC::imageLength(type_);
    const auto image = readEngine(EC::TableNumber, 0, length);
    if (!image)
        return false;
    image_ = *image;
    const auto at = [this](int offset) { return image_[static_cast<std::size_t>(offset)]; };
    const auto word = [this](int offset) { return EC::wordAt(Family::Earlier, image_, offset); };

    const bool type10 = type_ == 10;
    smartFanBox_->setVisible(!type10);
    control<QWidget>("lblSmartFan")->setVisible(type10);
    for (QRadioButton* o : smartFanOptions_)
        o->setVisible(type10);

    boxes_.at(Box::HighIdle)->setText(QString::number(word(l.highIdle)));
    boxes_.at(Box::CoolantOn)
        ->setText(numberText(EC::temperatureShown(word(l.coolantFanOn), context_.celsius)));
    boxes_.at(Box::CoolantOff)
        ->setText(numberText(EC::temperatureShown(word(l.coolantFanOff), context_.celsius)));
    boxes_.at(Box::AirOn)
        ->setText(numberText(EC::temperatureShown(word(l.airFanOn), context_.celsius)));
    boxes_.at(Box::AcTime)->setText(numberText(EC::timeShown(word(l.acOverrideTime))));

    const auto fan = static_cast<unsigned char>(at(l.smartFan));
    if (type10) {
        if (fan <= 2)
            smartFanOptions_[fan]->setChecked(true);
    } else {
        smartFanBox_->setChecked(flagSet(static_cast<char>(fan)));
        SetFanFieldsEnabled(smartFanBox_->isChecked());
    }
    fuelTempBox_->setChecked(flagSet(at(l.fuelTemperatureSensor)));
    sleepBox_->setChecked(flagSet(at(l.sleepMode)));
    ptoDropoutBox_->setChecked(flagSet(at(l.ptoDropout)));

    const bool type4 = type_ == 4;
    for (const char* name : {"Label23", "Label21", "Text6"})
        control<QWidget>(name)->setVisible(!type4);
    if (!type4) {
        const auto rate = readEngine(EC::TableNumber, l.ptoThreshold, 2);
        if (!rate)
            return false;
        boxes_.at(Box::PtoRate)
            ->setText(text(EC::rateText(Family::Earlier, EC::wordAt(Family::Earlier, *rate, 0))));
    }
    for (const char* name : {"Label23", "Label21", "Text6"})
        control<QWidget>(name)->setEnabled(ptoDropoutBox_->isChecked());

    oilLevelBox_->setChecked(flagSet(at(l.oilLevelSensor)));
    const auto brakes = EC::DecodeEngineBrakes(Family::Earlier, image_);
    const bool engineBrake = brakes && (brakes->kind == EC::Brakes::Kind::EngineOnly ||
                                        brakes->kind == EC::Brakes::Kind::EngineAndExhaust);
    engineBrakeBox_->setChecked(engineBrake);
    exhaustBrakeBox_->setChecked(brakes && brakes->kind == EC::Brakes::Kind::EngineAndExhaust);
    exhaustBrakeBox_->setEnabled(!(brakes && brakes->kind == EC::Brakes::Kind::None));
    veltrigBox_->hide();

    for (const char* name : {"Check11", "Check12", "Label17", "Label19", "Text5", "Frame3"})
        control<QWidget>(name)->setVisible(type4);
    if (type4) {
        fanMovingBox_->setChecked(at(l.fanWhenMoving) != 0);
        fanParkedBox_->setChecked(at(l.fanWhenParked) != 0);
        boxes_.at(Box::FanTime)->setText(numberText(EC::timeShown(word(l.fanMovingTime))));
        for (const char* name : {"Label17", "Text5", "Label19"})
            control<QWidget>(name)->setEnabled(fanMovingBox_->isChecked());
    }
    oilTempBox_->setEnabled(!type4);
    if (!type4)
        oilTempBox_->setChecked(oilTemperatureSet(at(l.oilTemperatureSensor)));

    const bool airCondition = type_ >= 7;
    airConditionBox_->setVisible(airCondition);
    if (airCondition) {
        const auto absent = readEngine(EC::TableNumber, l.noAirConditioning, 1);
        if (!absent)
            return false;
        airConditionBox_->setChecked(!flagSet((*absent)[0]));
    }
    return true;
}

bool CDEECU::loadEdc7() {
    const EC::Layout& l = EC::Edc7Layout;
    fuelTempBox_->setChecked(true);
    fuelTempBox_->setEnabled(false);
    exhaustBrakeBox_->hide();
    smartFanBox_->hide();
    control<QWidget>("lblSmartFan")->show();
    for (QRadioButton* o : smartFanOptions_)
        o->show();

    const auto image = readEngine(EC::TableNumber, 0, EC::imageLength(type_));
    if (!image)
        return false;
    image_ = *image;
    const auto at = [this](int offset) { return image_[static_cast<std::size_t>(offset)]; };
    const auto word = [this](int offset) { return EC::wordAt(Family::Edc7, image_, offset); };

    boxes_.at(Box::HighIdle)->setText(QString::number(word(l.highIdle)));
    boxes_.at(Box::CoolantOn)
        ->setText(numberText(EC::temperatureShown(word(l.coolantFanOn), context_.celsius)));
    boxes_.at(Box::CoolantOff)
        ->setText(numberText(EC::temperatureShown(word(l.coolantFanOff), context_.celsius)));
    boxes_.at(Box::AirOn)
        ->setText(numberText(EC::temperatureShown(word(l.airFanOn), context_.celsius)));
    boxes_.at(Box::AcTime)->setText(numberText(EC::timeShown(word(l.acOverrideTime))));
    const auto fan = static_cast<unsigned char>(at(l.smartFan));
    if (fan <= 2)
        smartFanOptions_[fan]->setChecked(true);
    sleepBox_->setChecked(flagSet(at(l.sleepMode)));
    ptoDropoutBox_->setChecked(flagSet(at(l.ptoDropout)));

    const auto rate = readEngine(EC::TableNumber, l.ptoThreshold, 2);
    if (!rate)
        return false;
    boxes_.at(Box::PtoRate)
        ->setText(text(EC::rateText(Family::Edc7, EC::wordAt(Family::Edc7, *rate, 0))));
    for (const char* name : {"Label23", "Label21", "Text6"})
        control<QWidget>(name)->setEnabled(ptoDropoutBox_->isChecked());

    oilLevelBox_->setChecked(flagSet(at(l.oilLevelSensor)));
    const auto brakes = EC::DecodeEngineBrakes(Family::Edc7, image_);
    engineBrakeBox_->setChecked(brakes && (brakes->kind == EC::Brakes::Kind::EngineOnly ||
                                           brakes->kind == EC::Brakes::Kind::EngineAndExhaust));
    veltrigBox_->setVisible(type_ >= 103);
    if (type_ >= 103) {
        veltrigBox_->setEnabled(engineBrakeBox_->isChecked());
        veltrigBox_->setChecked(flagSet(at(l.veltrig)));
    }
    for (const char* name : {"Check11", "Check12", "Label17", "Label19", "Text5", "Frame3"})
        control<QWidget>(name)->hide();

    oilTempBox_->setEnabled(true);
    const auto oilTemperature = readEngine(EC::TableNumber, l.oilTemperatureSensor, 1);
    if (!oilTemperature)
        return false;
    oilTempBox_->setChecked(oilTemperatureSet((*oilTemperature)[0]));
    airConditionBox_->show();
    const auto absent = readEngine(EC::TableNumber, l.noAirConditioning, 1);
    if (!absent)
        return false;
    airConditionBox_->setChecked(!flagSet((*absent)[0]));
    return true;
}

bool CDEECU::readCounters() {
    const auto counter = [](int table) -> std::optional<double> {
        const session::TableText t =
            session::Get_From_Table(table, EC::FuelCounterOffset, EC::FuelCounterLength);
        if (!t.ok || t.text.size() < EC::FuelCounterLength)
            return std::nullopt;
        double value = 0;
        for (int i = EC::FuelCounterLength - 1; i >= 0; --i)
            value = value * 256 + static_cast<unsigned char>(t.text[static_cast<std::size_t>(i)]);
        return value;
    };
    const auto life = counter(EC::LifeTotalsTable);
    const auto vehicle = counter(EC::VehicleTotalsTable);
    if (!life || !vehicle)
        return false;
    lifeCount_ = *life;
    vehicleCount_ = *vehicle;
    return true;
}

void CDEECU::applyRules() {
    // Without valid bounds from the engine software id the high idle stays as read.
    boxes_.at(Box::HighIdle)->setEnabled(context_.highIdle.has_value());
    fuelCalibration_->setEnabled(true);
}

bool CDEECU::changed(const QWidget* control) const {
    if (!changedSinceOpening(control))
        return false;
    if (const auto* box = qobject_cast<const QLineEdit*>(control))
        // Numbers compare by value: a loaded " 1000" and a typed "1000" are the same.
        return EC::numberOf(openingState(box).toString().toStdString()) !=
               EC::numberOf(box->text().toStdString());
    return true;
}

QString CDEECU::textOf(const QLineEdit* box, Moment moment) const {
    return moment == Moment::Opening ? openingState(box).toString() : box->text();
}

bool CDEECU::checkedOf(const QAbstractButton* button, Moment moment) const {
    if (moment == Moment::Now)
        return button->isChecked();
    // A check box's state is its check state, a radio button's whether it is checked.
    const QVariant state = openingState(button);
    return qobject_cast<const QCheckBox*>(button) ? state.toInt() == Qt::Checked : state.toBool();
}

int CDEECU::smartFanIndex(Moment moment) const {
    for (std::size_t i = 0; i < smartFanOptions_.size(); ++i) {
        if (checkedOf(smartFanOptions_[i], moment))
            return static_cast<int>(i);
    }
    return -1;
}

Edc7Values CDEECU::edc7Values(Moment moment) const {
    Edc7Values v;
    const auto number = [this, moment](Box b) {
        return EC::numberOf(textOf(boxes_.at(b), moment).toStdString());
    };
    const auto on = [this, moment](const QAbstractButton* b) { return checkedOf(b, moment); };
    v.highIdle = number(Box::HighIdle);
    v.numbers = {static_cast<float>(number(Box::CoolantOn)),
                 static_cast<float>(number(Box::CoolantOff)),
                 static_cast<float>(number(Box::AirOn)), static_cast<float>(number(Box::AcTime)),
                 static_cast<float>(number(Box::PtoRate))};
    v.smartFan = smartFanIndex(moment);
    v.checks = {on(sleepBox_),   on(ptoDropoutBox_), on(oilLevelBox_),    on(engineBrakeBox_),
                on(veltrigBox_), on(oilTempBox_),    on(airConditionBox_)};
    return v;
}

void CDEECU::validate(QLineEdit* box) {
    const auto it = std::find_if(boxes_.begin(), boxes_.end(),
                                 [box](const auto& entry) { return entry.second == box; });
    if (it == boxes_.end())
        return;
    const Box which = it->first;
    if (which == Box::HighIdle && !context_.highIdle) {
        box->setText(textOf(box, Moment::Opening));
        return;
    }
    QLineEdit* off = boxes_.at(Box::CoolantOff);
    const auto coolantRule = [&] {
        if (auto corrected = coolantOffCorrection(boxes_.at(Box::CoolantOn)->text().toStdString(),
                                                  off->text().toStdString(), context_.celsius)) {
            off->setText(text(*corrected));
            return true;
        }
        return false;
    };
    if (which == Box::CoolantOff) {
        if (box->text().trimmed().isEmpty())
            box->setText("0");
        coolantRule();
        box->setText(text(validated(which, box->text().toStdString(), context_)));
        return;
    }
    box->setText(text(validated(which, box->text().toStdString(), context_)));
    if (which == Box::CoolantOn && coolantRule()) {
        const std::string unit = tables::unitText(tables::Unit::Temperature, units());
        platform::MsgBox(text(coolantNotice(context_.celsius, off->text().toStdString(), unit)),
                         "Notice", platform::MsgBoxButtons::OK);
    }
}

void CDEECU::validateAll() {
    for (const Box b : {Box::HighIdle, Box::CoolantOn, Box::AirOn, Box::AcTime, Box::FanTime,
                        Box::PtoRate, Box::CoolantOff}) {
        // A box the technician did not edit keeps the value read, inside its bounds or not.
        if (edited(boxes_.at(b)))
            validate(boxes_.at(b));
    }
}

bool CDEECU::checkBeforeSave() {
    validateAll();
    return true;
}

void CDEECU::setFocusOrder() {
    // Tab goes down the fields, then the buttons; the coolant disengagement box comes last.
    std::vector<QWidget*> order;
    for (const char* name : {"Text1",
                             "Text2",
                             "Text3",
                             "Text4",
                             "Check11",
                             "Text5",
                             "Check12",
                             "Check1",
                             "optSmartFan0",
                             "optSmartFan1",
                             "optSmartFan2",
                             "Check10",
                             "Check2",
                             "Text6",
                             "Check3",
                             "Check4",
                             "Check5",
                             "Check6",
                             "chkGibBrakeInstalled",
                             "Check7",
                             "Check8",
                             "chkAirCondInstalled"})
        order.push_back(control<QWidget>(name));
    order.insert(order.end(),
                 {fuelCalibration_, cmdSaveExit(), cmdCancel(), boxes_.at(Box::CoolantOff)});
    platform::setTabChain(order);
}

// A typed character in one of the seven boxes: digits and backspace pass, anything else beeps.
// A box whose text is exactly its limit long, with nothing selected, refuses all but backspace
// with a beep, so a refused non-digit beeps twice there; a longer loaded text still takes
// digits. True when the character is swallowed.
bool CDEECU::boxKey(const QLineEdit* box, int maxLength, QChar typed) {
    int code = typed.unicode();
    const bool passed = platform::DigitKeyFilter(code);
    if (box->text().size() == maxLength && !box->hasSelectedText() && typed != QChar('\b')) {
        platform::beep();
        return true;
    }
    return !passed;
}

bool CDEECU::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && state() == State::Editing) {
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        const auto* box = qobject_cast<QLineEdit*>(watched);
        const auto rule = std::find_if(BoxRules.begin(), BoxRules.end(), [box](const BoxRule& r) {
            return box && box->objectName() == QLatin1String(r.name);
        });
        if (rule != BoxRules.end() && !typed.isEmpty() &&
            (typed[0].isPrint() || typed[0] == QChar('\b')))
            return boxKey(box, rule->maxLength, typed[0]);
    }
    return ParameterScreenFrame::eventFilter(watched, event);
}

std::string CDEECU::patchedImage() const {
    std::string image = image_;
    const EC::Layout& l = EC::layoutOf(family_);
    const bool celsius = context_.celsius;
    const auto number = [this](Box b) { return EC::numberOf(boxes_.at(b)->text().toStdString()); };
    const auto putWord = [&](int offset, unsigned value) {
        EC::putBytes(image, offset, EC::wordBytes(family_, value));
    };
    const auto putFlag = [&](int offset, const QAbstractButton* button) {
        if (offset >= 0 && changed(button) && EC::inImage(type_, offset, 1))
            image[static_cast<std::size_t>(offset)] = button->isChecked() ? 1 : 0;
    };
    const auto temperature = [&](Box b, int offset) {
        if (changed(boxes_.at(b)))
            putWord(offset, EC::temperatureCode(number(b), celsius));
    };

    if (context_.highIdle && changed(boxes_.at(Box::HighIdle)))
        putWord(l.highIdle, static_cast<std::uint16_t>(EC::roundEven(number(Box::HighIdle))));
    temperature(Box::CoolantOn, l.coolantFanOn);
    temperature(Box::CoolantOff, l.coolantFanOff);
    temperature(Box::AirOn, l.airFanOn);
    // The air disengagement threshold follows the engagement threshold only when it changed,
    // 25 degrees below it in the unit shown.
    if (changed(boxes_.at(Box::AirOn)))
        putWord(l.airFanOff, EC::temperatureCode(number(Box::AirOn) - 25, celsius));
    if (changed(boxes_.at(Box::AcTime)))
        putWord(l.acOverrideTime, EC::timeCode(number(Box::AcTime)));
    if (type_ != 4 && changed(boxes_.at(Box::PtoRate)))
        putWord(l.ptoThreshold, EC::rateCode(family_, number(Box::PtoRate)));

    const bool options = family_ == Family::Edc7 || type_ == 10;
    if (options) {
        const int index = smartFanIndex(Moment::Now);
        if (index >= 0 && std::any_of(smartFanOptions_.begin(), smartFanOptions_.end(),
                                      [this](const QRadioButton* o) { return changed(o); }))
            image[static_cast<std::size_t>(l.smartFan)] = static_cast<char>(index);
    } else {
        putFlag(l.smartFan, smartFanBox_);
    }
    if (earlier())
        putFlag(l.fuelTemperatureSensor, fuelTempBox_);
    putFlag(l.sleepMode, sleepBox_);
    putFlag(l.ptoDropout, ptoDropoutBox_);
    putFlag(l.oilLevelSensor, oilLevelBox_);
    image[static_cast<std::size_t>(l.savedFlag)] = 1;

    // The brake groups are coded anew only when a brake box changed: an unrecognised pattern
    // stays as read.
    if (changed(engineBrakeBox_) || (earlier() && changed(exhaustBrakeBox_)))
        EC::writeBrakes(family_, image, engineBrakeBox_->isChecked(),
                        exhaustBrakeBox_->isChecked());

    if (type_ == 4) {
        putFlag(l.fanWhenMoving, fanMovingBox_);
        putFlag(l.fanWhenParked, fanParkedBox_);
        if (changed(boxes_.at(Box::FanTime)))
            putWord(l.fanMovingTime, EC::timeCode(number(Box::FanTime)));
    } else {
        putFlag(l.oilTemperatureSensor, oilTempBox_);
    }
    if ((earlier() && type_ >= 7) || !earlier()) {
        if (changed(airConditionBox_))
            image[static_cast<std::size_t>(l.noAirConditioning)] =
                airConditionBox_->isChecked() ? 0 : 1;
    }
    if (type_ >= 103)
        putFlag(l.veltrig, veltrigBox_);
    return image;
}

bool CDEECU::writeImage(const std::string& image) {
    std::string data = image;
    return session::Write_To_Engine_Table(EC::TableNumber, 0, EC::imageLength(type_), data, true) >=
           0;
}

bool CDEECU::writeFields() {
    fuelCalibration_->setEnabled(false);
    if (!earlier()) {
        const std::int32_t mask = reasonMask(edc7Values(Moment::Opening), edc7Values(Moment::Now));
        if (mask == 0)
            return true; // nothing changed: nothing written, no history
        // A history bank that cannot be read again stops the record: no slot is guessed.
        return writeImage(patchedImage()) && session::EDC7_EECU_Programming_History(mask);
    }
    if (!writeImage(patchedImage()))
        return false;
    static_cast<void>(session::EECU_Programming_History(2));
    session::Reset_KDOR();
    if (!session::KDOR_Password_Access(EngineMid, session::UnprotectedData)) {
        platform::MsgBox("The boost pressure output setting was not written: access to the "
                         "engine controller's unprotected data was refused.",
                         "Programming Error", platform::MsgBoxButtons::OK,
                         platform::MsgBoxIcon::Exclamation);
        return true;
    }
    std::string boost(1, boostBox_->isChecked() ? 1 : 0);
    if (!changed(boostBox_) && boostRead_)
        boost[0] = *boostRead_;
    static_cast<void>(session::Write_To_Engine_Table(
        tables::EngineCalibrationData::TableNumber,
        tables::EngineCalibrationData::BoostOutputOffset, 1, boost, true));
    return true;
}

void CDEECU::onLeave() {
    engineId_->restoreFleetData();
}

void CDEECU::fuelCalibrationWritten(unsigned word) {
    const int offset = EC::layoutOf(family_).fuelCalibration;
    if (EC::inImage(type_, offset, 2))
        EC::putBytes(image_, offset, EC::wordBytes(family_, word));
}

void CDEECU::cmdFuelCalibration_Click() {
    if (state() != State::Editing)
        return;
    const double calculated =
        calculatedFuel(lifeCount_, vehicleCount_, units().factors.VolumeCount);
    if (calculated == 0) {
        platform::MsgBox("The current CALCULATED fuel consumption is 0.  Calibration will not "
                         "take place.",
                         FuelTitle, platform::MsgBoxButtons::OK);
    } else if (!EC::inImage(type_, EC::layoutOf(family_).fuelCalibration, 2)) {
        platform::MsgBox("This engine controller has no fuel calibration word. Calibration "
                         "will not take place.",
                         FuelTitle, platform::MsgBoxButtons::OK);
    } else {
        Form16 dialog(this, calculated, type_, text(units().names.Volume));
        connect(&dialog, &Form16::calibrated, this, &CDEECU::fuelCalibrationWritten);
        dialog.exec();
    }
    cmdCancel()->setFocus();
}

} // namespace qwl3::engine
