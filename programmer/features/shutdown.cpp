#include "shutdown.h"

#include "engineidentification.h"
#include "optiontables.h"

#include "session/dalform.h"
#include "session/dalformdlldeclarations.h"
#include "session/module1.h"
#include "session/sessionstate.h"

#include "forms/msgbox.h"
#include "forms/twips.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <algorithm>
#include <cmath>

namespace qwl3 {

namespace {

namespace CD = CustomerData;
namespace OD = OptionData;

// The idle shutdown word's bits.
constexpr std::uint16_t IdleOff = 0x0001;
constexpr std::uint16_t KeepIfPto = 0x0002;
constexpr std::uint16_t KeepIfSsc = 0x0004;
constexpr std::uint16_t KeepIfHandThrottle = 0x0008;
constexpr std::uint16_t KeepIfLoad = 0x0010;
constexpr std::uint16_t KeepInSleeper = 0x0020;
constexpr std::uint16_t KeepInSleeperFastIdle = 0x0040;
constexpr std::uint16_t IdleCooldown = 0x0080;
constexpr std::uint16_t AmbientEnabled = 0x0100;

// The shutdown sensor byte's bits.
constexpr std::uint8_t SensorCoolantTemp = 0x01;
constexpr std::uint8_t SensorOilPressure = 0x02;
constexpr std::uint8_t SensorCoolantLevel = 0x04;
constexpr std::uint8_t SensorTransTemp = 0x08;
constexpr std::uint8_t SensorExhaustTemp = 0x10;

constexpr int MaxWarningTime = 999 * 60;

FrameLayout shutdownLayout() {
    FrameLayout layout;
    layout.caption = "Customer Data Shutdown Options";
    layout.heading = "Customer Data Shutdown Options:";
    layout.headingName = "Label2";
    layout.saveTitle = "Shutdown Options";
    layout.dataType = 2;
    FramePanel panel;
    panel.height = 3015;
    panel.contentHeight = 8175;
    panel.helper = true;
    layout.panel = panel;
    return layout;
}

bool celsiusUnits() {
    const auto& settings = session::sessionState().settings;
    return settings.MetricUnits || settings.ImperialUnits;
}

QString temperatureUnit() {
    return QString::fromStdString(session::sessionState().UnitNames.Temperature);
}

std::uint8_t byteOf(const std::string& bytes) {
    return bytes.empty() ? 0 : static_cast<std::uint8_t>(bytes[0]);
}

std::uint16_t wordOf(const std::string& bytes) {
    if (bytes.size() < 2)
        return 0;
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[0]) |
                                      (static_cast<std::uint8_t>(bytes[1]) << 8));
}

// Nearest whole number, halves to the even one.
double nearest(double value) {
    return std::nearbyint(value);
}

void setBits(std::uint16_t& word, std::uint16_t mask, bool on) {
    if (on)
        session::SetWordBits(word, mask);
    else
        session::ClearWordBits(word, mask);
}

// The warm-up temperature (degrees Celsius + 40) as shown and as stored.
TableField warmupTemperatureField(QLineEdit* box) {
    TableField f;
    f.table = CD::Index;
    f.offset = CD::IdleWarmupTemp;
    f.length = 2;
    f.decode = [box](const std::string& bytes) {
        const double fahrenheit = wordOf(bytes) / 0.5556 - 40;
        box->setText(numberText(session::FromFahrenheit(static_cast<float>(fahrenheit))));
    };
    f.encode = [box](const std::string&) {
        const double value = box->text().toDouble();
        const double counts =
            nearest((session::ToFahrenheit(static_cast<float>(value)) + 40) * 0.5556);
        return session::LongToBytesLE(static_cast<std::int32_t>(std::clamp(counts, 0.0, 65535.0)));
    };
    f.controls = {box};
    return f;
}

// An ambient air temperature limit: a signed word of quarter degrees Fahrenheit.
TableField ambientField(int offset, QLineEdit* box) {
    TableField f;
    f.table = CD::Index;
    f.offset = offset;
    f.length = 2;
    f.decode = [box](const std::string& bytes) {
        const double fahrenheit = session::ArraySignedWordLE(std::string_view(bytes), 0) / 4.0;
        box->setText(numberText(session::FromFahrenheit(static_cast<float>(fahrenheit))));
    };
    f.encode = [box](const std::string&) {
        const double value = box->text().toDouble();
        const double quarters = nearest(4 * session::ToFahrenheit(static_cast<float>(value)));
        return session::IntToBytesLE(
            static_cast<std::int16_t>(std::clamp(quarters, -32768.0, 32767.0)));
    };
    f.controls = {box};
    return f;
}

// A field read for its decode only (never written).
TableField optionByte(int offset, std::uint8_t& into, std::function<bool()> when = {}) {
    TableField f;
    f.table = OD::Index;
    f.offset = offset;
    f.length = 1;
    f.when = std::move(when);
    f.decode = [&into](const std::string& bytes) { into = byteOf(bytes); };
    return f;
}

} // namespace

Shutdown::Shutdown(QWidget* mainWindow, QWidget* menu)
    : ParameterScreenFrame(mainWindow, menu, shutdownLayout()),
      engineId_(new EngineIdentification(this, EngineIdentification::Settings{})) {
    setObjectName("Shutdown");
    QWidget* content = PictureContent();
    const QString unit = temperatureUnit();
    const bool celsius = celsiusUnits();

    // Left column: the sensors, the cooldown beneath.
    sensorGroup_ = new QGroupBox("Shutdown Sensor Options", content);
    sensorGroup_->setObjectName("Frame1");
    platform::setGeometryTwips(sensorGroup_, 120, 360, 3975, 3135);
    check1_ = addCheck(sensorGroup_, "Check1", "Coolant temperature:", 120, 360, 3615);
    check2_ = addCheck(sensorGroup_, "Check2", "Oil pressure:", 120, 840, 3615);
    check3_ = addCheck(sensorGroup_, "Check3", "Coolant level:", 120, 1320, 3615);
    check4_ =
        addCheck(sensorGroup_, "Check4", "Auto trans temp. warn && shutdown:", 120, 1800, 3615);
    check12_ = addCheck(sensorGroup_, "Check12", "Transmission Temperature:", 120, 2280, 3615);
    check6_ = addCheck(sensorGroup_, "Check6", "Exhaust temp.", 120, 2760, 3615);

    cooldownGroup_ = new QGroupBox(content);
    cooldownGroup_->setObjectName("frmIdleCooldown");
    platform::setGeometryTwips(cooldownGroup_, 120, 3600, 3975, 615);
    cooldown_ = addCheck(cooldownGroup_, "chcIdleCooldown", "Idle Cooldown Feature Enabled", 120,
                         180, 3615);

    // Right column: On/Off above the options.
    idleLabel_ = new QLabel("Idle Shutdown", content);
    idleLabel_->setObjectName("Label7");
    platform::setGeometryTwips(idleLabel_, 4320, 360, 1335, 315);
    option1_ = new QRadioButton("On", content);
    option1_->setObjectName("Option1");
    platform::setGeometryTwips(option1_, 5760, 360, 855, 315);
    option2_ = new QRadioButton("Off", content);
    option2_->setObjectName("Option2");
    platform::setGeometryTwips(option2_, 6720, 360, 855, 315);

    frame2_ = new QGroupBox("Idle Shutdown Options", content);
    frame2_->setObjectName("Frame2");
    platform::setGeometryTwips(frame2_, 4200, 840, 4215, 7215);
    check11_ = addCheck(frame2_, "Check11", "If PTO active:", 120, 360, 3975);
    check9_ = addCheck(frame2_, "Check9", "If single speed control active:", 120, 780, 3975);
    check8_ = addCheck(frame2_, "Check8", "If % Load is Higher Than Threshold:", 120, 1200, 3975);
    check10_ = addCheck(frame2_, "Check10", "If hand throttle control active:", 120, 1620, 3975);
    check5_ = addCheck(frame2_, "Check5", "If in Sleeper Mode:", 120, 2040, 3975);
    check7_ = addCheck(frame2_, "Check7", "If in Sleeper Mode with PTO 4 fast idle active:", 120,
                       2460, 3975);
    ambientEnable_ = addCheck(frame2_, "chkEnableAmAirTempOp",
                              "Enable Ambient Air Temperature Option:", 120, 2940, 3975);
    const auto ambientRow = [&](const char* box, const char* caption, const char* unitName,
                                const QString& text, int top, QLabel*& captionLabel,
                                QLabel*& unitLabel) {
        captionLabel = new QLabel(text, frame2_);
        captionLabel->setObjectName(caption);
        captionLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        platform::setGeometryTwips(captionLabel, 120, top, 2535, 315);
        auto* edit = new QLineEdit(frame2_);
        edit->setObjectName(box);
        platform::setGeometryTwips(edit, 2760, top, 615, 315);
        unitLabel = new QLabel(unit, frame2_);
        unitLabel->setObjectName(unitName);
        platform::setGeometryTwips(unitLabel, 3480, top, 615, 315);
        return edit;
    };
    ambientMin_ =
        ambientRow("txtMinAmAirTemp", "lblMinAmAirTempCaption", "lblMinTemp",
                   "Minimum Ambient AirTemperature", 3420, ambientMinCaption_, ambientMinUnit_);
    ambientMax_ =
        ambientRow("txtMaxAmAirTemp", "lblMaxAmAirTempCaption", "lblMaxTemp",
                   "Maximum Ambient AirTemperature", 3900, ambientMaxCaption_, ambientMaxUnit_);
    text1_ = addEntry(frame2_, "Text1", "Label4", "Idle shutdown timer:", "mins", 4500);
    text2_ = addEntry(frame2_, "Text2", "Label3", "Idle shutdown warm-up timer:", "mins", 4980);
    text3_ = addEntry(frame2_, "Text3", "Label5", "Idle shutdown warm-up temperature:", unit, 5460);
    text5_ = addEntry(frame2_, "Text5", "Label8", "Idle shutdown warning time:", "secs", 5940);
    text4_ = addEntry(frame2_, "Text4", "Label6", "Idle shutdown % load threshold:", "%", 6420);

    // Numeric boxes, clamped in this order at Save/Exit.
    addNumberField(text1_, NumberRule{KeyRule::Digits, 3, 1, 999, "1", {}});
    addNumberField(text2_, NumberRule{KeyRule::Digits, 3, 0, 999, "", {}});
    addNumberField(text3_, celsius ? NumberRule{KeyRule::SignedDigits, 3, -18, 124, "0", {}}
                                   : NumberRule{KeyRule::SignedDigits, 3, 0, 255, "0", {}});
    addNumberField(text4_, NumberRule{KeyRule::Digits, 3, 0, 100, "", {}});
    addNumberField(text5_, NumberRule{KeyRule::Digits, 5, 5, MaxWarningTime, "5", {}});
    // The ambient limits take a sign in every unit system and are bounded like the others.
    addNumberField(ambientMin_, celsius ? NumberRule{KeyRule::SignedDigits, 4, -21, 27, "0", {}}
                                        : NumberRule{KeyRule::SignedDigits, 4, -5, 80, "0", {}});
    addNumberField(ambientMax_, celsius ? NumberRule{KeyRule::SignedDigits, 4, -18, 52, "0", {}}
                                        : NumberRule{KeyRule::SignedDigits, 4, 0, 125, "0", {}});

    // Fields in read order; the option bytes are read only for the rules.
    const auto fromStep76 = [this] { return step() >= 76; };
    addField(optionByte(OD::Allison, allison_));
    addField(optionByte(OD::TransTempSource, transTempSource_));
    addField(optionByte(OD::ExhaustTempSensor, exhaustSensor_));
    addField(optionByte(OD::Liberant, liberant_, fromStep76));
    addField(optionByte(OD::UltraShift, ultraShift_, fromStep76));

    TableField sensors;
    sensors.table = CD::Index;
    sensors.offset = CD::ShutdownSensors;
    sensors.length = 1;
    sensors.decode = [this](const std::string& bytes) { sensors_ = byteOf(bytes); };
    sensors.encode = [this](const std::string& read) { return encodeSensors(read); };
    sensors.controls = {check1_, check2_, check3_, check4_, check12_, check6_};
    const int sensorField = addField(std::move(sensors));

    TableField idle;
    idle.table = CD::Index;
    idle.offset = CD::IdleShutdown;
    idle.length = 2;
    idle.decode = [this](const std::string& bytes) { idleWord_ = wordOf(bytes); };
    idle.encode = [this](const std::string& read) { return encodeIdleWord(read); };
    idle.controls = {option1_, option2_, check11_, check9_,   check8_,
                     check10_, check5_,  check7_,  cooldown_, ambientEnable_};
    const int idleField = addField(std::move(idle));

    TableField minimum = ambientField(CD::IdleAmbientMin, ambientMin_);
    minimum.when = [this] { return ambientShown(); };
    minimum.writeWhen = [this] { return ambientWritten(); };
    const int minField = addField(std::move(minimum));
    TableField maximum = ambientField(CD::IdleAmbientMax, ambientMax_);
    maximum.when = [this] { return ambientShown(); };
    maximum.writeWhen = [this] { return ambientWritten(); };
    const int maxField = addField(std::move(maximum));

    const int warningField = addField(wordField(CD::Index, CD::IdleWarningTime, text5_, 1));
    const int timerField = addField(wordField(CD::Index, CD::IdleShutdownTimer, text1_, 60));
    const int warmupField = addField(wordField(CD::Index, CD::IdleWarmupTimer, text2_, 60));
    const int temperatureField = addField(warmupTemperatureField(text3_));
    const int loadField = addField(wordField(CD::Index, CD::IdleLoadThreshold, text4_, 1));
    setWriteOrder({sensorField, minField, maxField, idleField, warningField, timerField,
                   warmupField, temperatureField, loadField});

    // Click rules.
    connect(option1_, &QRadioButton::toggled, this, &Shutdown::updateEnables);
    connect(check5_, &QCheckBox::clicked, this, [this](bool checked) {
        if (checked) {
            check7_->setChecked(true);
            ambientEnable_->setChecked(false);
        }
        updateEnables();
    });
    connect(ambientEnable_, &QCheckBox::toggled, this, &Shutdown::updateEnables);
    connect(text1_, &QLineEdit::textChanged, this, &Shutdown::updateWarningTimeHelp);

    // Help.
    const QString sensorHelp =
        "K-DOR III will use data from this sensor to determine if the engine should be shutdown.";
    setHelp(check1_, sensorHelp, 15);
    setHelp(check2_, sensorHelp, 107);
    setHelp(check3_, sensorHelp, 14);
    setHelp(check4_, sensorHelp, 10);
    setHelp(check12_, sensorHelp, 148);
    setHelp(check6_, sensorHelp, 57);
    setHelp(check11_,
            "This parameter is used to control whether the idle shutdown features will function "
            "if the PTO is engaged.",
            88);
    setHelp(check9_,
            "This parameter is used to control whether the idle shutdown features will function "
            "if the SSC is engaged.",
            89);
    setHelp(check8_,
            "This parameter is used to determine whether the engine load is also used to control "
            "Idle Shutdown.",
            87);
    setHelp(check10_,
            "This parameter is used to control whether the idle shutdown features will function "
            "if the Hand Throttle is engaged.",
            84);
    setHelp(check5_,
            "If this parameter is enabled then idle shutdown will occur even when the truck is in "
            "sleeper mode.",
            85);
    setHelp(check7_,
            "If this parameter is enabled then idle shutdown will occur even when the truck is in "
            "sleeper mode at a fast idle.",
            86);
    setHelp(cooldown_,
            "When enabled, K-DOR III allows the engine to idle after key off if Turbocharger is "
            "too hot.",
            208);
    const QString ambientHelp =
        "If this parameter is enabled then the minimum and maximum air temperatures may input.";
    setHelp(ambientEnable_, ambientHelp, 220, OnFocus);
    setHelp(ambientEnable_, ambientHelp, 0, OnMouse);
    const QString minHelp = QString("Minimum Ambient Air Temperature must be in range %1 ")
                                .arg(celsius ? "-21 to 27" : "-5 to 80") +
                            unit;
    const QString maxHelp = QString("Maximum Ambient Air Temperature must be in range %1 ")
                                .arg(celsius ? "-18 to 52" : "0 to 125") +
                            unit;
    setHelp(ambientMin_, minHelp + ".", 221);
    setHelp(ambientMax_, maxHelp + ".", 222);
    setHelp(ambientMinCaption_, minHelp, 0, OnMouse);
    setHelp(ambientMaxCaption_, maxHelp, 0, OnMouse);
    setHelp(text1_, "The valid range for this parameter is 1 to 999 minutes.", 91);
    setHelp(text2_, "The valid range for this parameter is 0 to 999 minutes.", 93);
    setHelp(text3_,
            QString("The valid range for this parameter is %1 ")
                    .arg(celsius ? "-18 to 124" : "0 to 255") +
                unit + ".",
            92);
    setHelp(text4_, "The valid range for this parameter is 0 to 100 %. Monitor in Sendral.", 90,
            OnFocus);
    setHelp(text4_, "The valid range for this parameter is 0 to 100 %.  Monitor in Sendral.", 90,
            OnMouse);
    updateWarningTimeHelp();
    const auto labelHelp = [this](const char* name, const QString& text, int topic) {
        if (auto* label = findChild<QLabel*>(name))
            setHelp(label, text, topic, OnMouse);
    };
    labelHelp("Label4",
              "Used to control the amount of time the engine will be allowed to idle after the "
              "warm-up cycle is complete.",
              91);
    labelHelp("Label3",
              "Used to control the amount of time the engine will idle after it has reached the "
              "Idle Shutdown Warm-up Temperature.",
              93);
    labelHelp("Label5",
              "This parameter is used to control the temperature at which the Idle Shutdown "
              "Warm-up Timer will begin its counter.",
              92);
    labelHelp("Label6",
              "This engine load threshold can be used to determine whether the engine is idling "
              "or is running a PTO.",
              90);
    labelHelp("Label8",
              "This is the length of time that the driver will be warned that an idle shutdown is "
              "pending.",
              94);
    setHelp(idleLabel_, "Selects whether the idle shutdown feature is active or inactive.", 0,
            OnMouse);
    clearsHelp(sensorGroup_);
    clearsHelp(frame2_);
    clearsHelp(heading());

    // Without the F9 handler.
    for (QWidget* w :
         std::initializer_list<QWidget*>{check12_, cooldown_, ambientMin_, ambientMax_})
        withoutF9(w);
}

Shutdown::~Shutdown() {
    // Destroyed without leaving: the fleet data byte goes back while the link is still open.
    if (session::sessionState().PortOpen)
        engineId_->restoreFleetData();
}

QCheckBox* Shutdown::addCheck(QWidget* parent, const char* name, const QString& text, int left,
                              int top, int width) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(name);
    box->setLayoutDirection(Qt::RightToLeft); // the caption on the left
    platform::setGeometryTwips(box, left, top, width, 315);
    return box;
}

QLineEdit* Shutdown::addEntry(QWidget* parent, const char* box, const char* caption,
                              const QString& captionText, const QString& unit, int top) {
    auto* label = new QLabel(captionText, parent);
    label->setObjectName(caption);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    platform::setGeometryTwips(label, 120, top, 2535, 315);
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(box);
    platform::setGeometryTwips(edit, 2760, top, 615, 315);
    auto* unitLabel = new QLabel(unit, parent);
    unitLabel->setObjectName(QString(box) + "Unit");
    platform::setGeometryTwips(unitLabel, 3480, top, 615, 315);
    entryLabels_.push_back(label);
    entryLabels_.push_back(unitLabel);
    return edit;
}

int Shutdown::step() const {
    return session::sessionState().KDOR_Step_Number;
}

bool Shutdown::idleOn() const {
    return option1_->isChecked();
}

bool Shutdown::ambientShown() const {
    return ambientOption_ == 1 && step() >= 28;
}

bool Shutdown::ambientWritten() const {
    return ambientShown() && ambientEnable_->isChecked() && idleOn() && !check5_->isChecked();
}

bool Shutdown::readFields() {
    // Only an engine identified in this opening decides the ambient row; without one the
    // screen offers only Cancel.
    const EngineIdResult result = engineId_->run();
    if (!result.identity)
        return false;
    const int offset = EngineOptionData::AmbientOptionOffset(result.identity->type);
    if (offset == EngineOptionData::OfferedWithoutRead) {
        ambientOption_ = 1;
    } else if (offset >= 0) {
        const session::TableText t =
            session::Get_From_Engine_Table(EngineOptionData::Table, offset, 1);
        if (!t.ok || t.text.empty())
            return false;
        ambientOption_ = byteOf(t.text);
    }
    return ParameterScreenFrame::readFields();
}

void Shutdown::applyRules() {
    const int s = step();
    // Sensors.
    check1_->setChecked((sensors_ & SensorCoolantTemp) != 0);
    check2_->setChecked((sensors_ & SensorOilPressure) != 0);
    check3_->setChecked((sensors_ & SensorCoolantLevel) != 0);
    const bool transInstalled = liberant_ == 1 || ultraShift_ == 1;
    const bool check12Used =
        s >= 16 && transTempSource_ == 2 && (s < 76 || (liberant_ == 0 && ultraShift_ == 0));
    check12_->setVisible(s >= 16);
    check12_->setEnabled(check12Used);
    check12_->setChecked(check12Used && (sensors_ & SensorTransTemp) != 0);
    const bool check4Used = (allison_ == 1 && (transTempSource_ == 1 || transTempSource_ == 6)) ||
                            (s >= 76 && transTempSource_ == 2 && transInstalled);
    check4_->setEnabled(check4Used);
    check4_->setChecked(check4Used && (sensors_ & SensorTransTemp) != 0);
    const bool check6Used = s >= 16 && exhaustSensor_ == 2;
    check6_->setEnabled(check6Used);
    check6_->setChecked(check6Used && (sensors_ & SensorExhaustTemp) != 0);

    // Idle shutdown.
    const auto clear = [this](std::uint16_t mask) {
        return !session::TestWordBits(idleWord_, mask);
    };
    (clear(IdleOff) ? option1_ : option2_)->setChecked(true);
    check11_->setChecked(clear(KeepIfPto));
    check9_->setChecked(clear(KeepIfSsc));
    check8_->setChecked(clear(KeepIfLoad));
    check10_->setChecked(clear(KeepIfHandThrottle));
    check5_->setVisible(s >= 16);
    check7_->setVisible(s >= 16);
    check5_->setChecked(s >= 16 && clear(KeepInSleeper));
    check7_->setChecked(s >= 16 && clear(KeepInSleeperFastIdle));

    const bool ambient = ambientShown();
    for (QWidget* w : std::initializer_list<QWidget*>{ambientEnable_, ambientMin_, ambientMax_,
                                                      ambientMinCaption_, ambientMaxCaption_,
                                                      ambientMinUnit_, ambientMaxUnit_})
        w->setVisible(ambient);
    ambientEnable_->setChecked(ambient && !clear(AmbientEnabled));

    cooldownGroup_->setVisible(s >= 20);
    cooldown_->setChecked(s >= 20 && !clear(IdleCooldown));
    updateEnables();
}

void Shutdown::updateEnables() {
    const bool on = idleOn();
    const bool from16 = step() >= 16;
    frame2_->setEnabled(on);
    for (QWidget* w : std::initializer_list<QWidget*>{check11_, check10_, check9_, check8_, text1_,
                                                      text2_, text3_, text4_, text5_})
        w->setEnabled(on);
    for (QWidget* w : entryLabels_)
        w->setEnabled(on);
    check5_->setEnabled(on && from16);
    check7_->setEnabled(on && from16 && !check5_->isChecked());
    // The ambient limits are taken only with idle shutdown on and outside sleeper mode.
    const bool ambientChoice = on && !check5_->isChecked();
    ambientEnable_->setEnabled(ambientChoice);
    const bool limits = ambientChoice && ambientEnable_->isChecked();
    for (QWidget* w :
         std::initializer_list<QWidget*>{ambientMin_, ambientMax_, ambientMinCaption_,
                                         ambientMaxCaption_, ambientMinUnit_, ambientMaxUnit_})
        w->setEnabled(limits);
}

void Shutdown::limitWarningTime() {
    const double limit = text1_->text().toDouble() * 60;
    bool ok = false;
    const double value = text5_->text().toDouble(&ok);
    if (ok && value > limit)
        text5_->setText(numberText(limit));
}

void Shutdown::updateWarningTimeHelp() {
    setHelp(text5_,
            "The valid range for this parameter is 5 to " +
                numberText(text1_->text().toDouble() * 60) + " secs.",
            94);
}

bool Shutdown::checkBeforeSave() {
    limitWarningTime();
    if (ambientWritten() && ambientMin_->text().toDouble() > ambientMax_->text().toDouble()) {
        platform::MsgBox("Minimum Ambient Air Temperature must not be higher than Maximum Ambient "
                         "Air Temperature.",
                         "Shutdown Options", platform::MsgBoxButtons::OK,
                         platform::MsgBoxIcon::Exclamation);
        ambientMin_->setFocus();
        return false;
    }
    return true;
}

void Shutdown::onLeave() {
    engineId_->restoreFleetData();
}

bool Shutdown::eventFilter(QObject* watched, QEvent* event) {
    const bool handled = ParameterScreenFrame::eventFilter(watched, event);
    if (event->type() == QEvent::FocusOut && state() == State::Editing &&
        (watched == text1_ || watched == text5_))
        limitWarningTime();
    return handled;
}

std::string Shutdown::encodeSensors(const std::string& read) const {
    int value = byteOf(read);
    const auto apply = [&value](std::uint8_t bit, bool on) {
        value = on ? (value | bit) : (value & ~bit);
    };
    apply(SensorCoolantTemp, check1_->isChecked());
    apply(SensorOilPressure, check2_->isChecked());
    apply(SensorCoolantLevel, check3_->isChecked());
    apply(SensorTransTemp, check4_->isChecked() || (step() >= 16 && check12_->isChecked()));
    apply(SensorExhaustTemp, check6_->isChecked());
    return session::ByteToChar(value);
}

std::string Shutdown::encodeIdleWord(const std::string& read) const {
    // Bits of no control on this screen are written back as read.
    std::uint16_t word = wordOf(read);
    const bool on = idleOn();
    const bool from16 = step() >= 16;
    setBits(word, IdleOff, !on);
    setBits(word, KeepIfPto, on && !check11_->isChecked());
    setBits(word, KeepIfSsc, on && !check9_->isChecked());
    setBits(word, KeepIfLoad, on && !check8_->isChecked());
    setBits(word, KeepIfHandThrottle, on && !check10_->isChecked());
    if (from16) {
        setBits(word, KeepInSleeper, on && !check5_->isChecked());
        setBits(word, KeepInSleeperFastIdle, on && !check7_->isChecked());
    }
    if (step() >= 20)
        setBits(word, IdleCooldown, cooldown_->isChecked());
    if (ambientShown())
        setBits(word, AmbientEnabled,
                ambientEnable_->isChecked() && session::TestWordBits(word, KeepInSleeper));
    return session::LongToBytesLE(word);
}

} // namespace qwl3
