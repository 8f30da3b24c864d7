#include "cdatgenf.h"

#include "session/dalformdlldeclarations.h"
#include "session/sessionstate.h"

#include "forms/help.h"
#include "forms/twips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>

#include <algorithm>

namespace qwl3 {

namespace {

constexpr int CustomerDataTable = 238;
constexpr int OptionDataTable = 224;
constexpr int UnprotectedDataTable = 234;

// Speeds are stored in 1/256 km/h: 412 counts per mph.
constexpr double CountsPerMph = 412.0;
// The air suspension road speed limit, in the unit shown.
constexpr double AirSpeedMinimum = 5.0;
constexpr double AirSpeedMaximum = 25.0;

constexpr std::uint8_t LowerGearBit = 0x20;
constexpr std::uint8_t EngineBrakeDelayBit = 0x02;
constexpr std::uint8_t LowIdleAdjustBit = 0x01;

const QString FuelHelp =
    "Determines whether fuel economy is calculated using Fuel used while driving or Total Fuel.";
constexpr int FuelTopic = 60;

FrameLayout genLayout() {
    FrameLayout layout;
    layout.caption = "Customer Data General Features";
    layout.heading = "Customer Data General Features:";
    layout.headingName = "Label27";
    layout.saveTitle = "Customer Data General Features";
    layout.dataType = 2;
    layout.width = 10065;
    layout.height = 7110;
    layout.buttonsTop = 5880;
    // Driven without the helper: the bar's range is 0 to 2000 twips (content 2000 twips taller
    // than the view).
    layout.panel = FramePanel{120, 2520, 8655, 3255, 8535, 3255 + 2000, false};
    return layout;
}

std::uint8_t byteAt(const std::string& bytes, std::size_t i) {
    return i < bytes.size() ? static_cast<std::uint8_t>(bytes[i]) : 0;
}

int wordAt(const std::string& bytes, std::size_t i) {
    return byteAt(bytes, i) | (byteAt(bytes, i + 1) << 8);
}

// A word, low byte first, bounded to 0..65535.
std::string wordBytes(double value) {
    const double counts = std::clamp(session::RoundToInteger(value), 0.0, 65535.0);
    return session::LongToBytesLE(static_cast<std::int32_t>(counts)).substr(0, 2);
}

QString text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

QString speedUnit() {
    return text(session::sessionState().UnitNames.Speed);
}

} // namespace

CDatGenF::CDatGenF(QWidget* mainWindow, QWidget* menu)
    : ParameterScreenFrame(mainWindow, menu, genLayout()) {
    setObjectName("CDatGenF");
    QWidget* content = PictureContent();

    frame1_ = new QGroupBox(content);
    frame1_->setObjectName("Frame1");
    platform::setGeometryTwips(frame1_, 0, 240, 4335, 2535);
    check(frame1_, "Check1", "Lower gear road speed limit option:", 120, 120, 4095);
    check(frame1_, "Check2", "Delay engine brake application in cruise:", 120, 480, 4095);
    check(frame1_, "Check3", "Low idle adjust with switches:", 120, 840, 4095);
    check(frame1_, "Check6", "Hold electrical power on until vehicle stopped:", 120, 1200, 4095);
    check(frame1_, "Check8", "Cruise ON/OFF Switch Disables Super 10 Top 2", 120, 1680, 4095);
    check(frame1_, "Check7", "Enable sleep mode alert:", 120, 2040, 4095)->setEnabled(false);

    frame2_ = new QGroupBox(content);
    frame2_->setObjectName("Frame2");
    platform::setGeometryTwips(frame2_, 4440, 240, 4095, 2535);
    label28_ = label(frame2_, "Label28", "Fuel economy type:", 120, 360, 1935);
    combo1_ = new QComboBox(frame2_);
    combo1_->setObjectName("Combo1");
    platform::setGeometryTwips(combo1_, 2160, 360, 1815, 315);
    label29_ = label(frame2_, "Label29", "Engine overspeed fault threshold:", 120, 780, 1935, 435);
    label29_->setWordWrap(true);
    text1_ = new QLineEdit(frame2_);
    text1_->setObjectName("Text1");
    platform::setGeometryTwips(text1_, 2160, 840, 975, 315);
    label30_ = label(frame2_, "Label30", {}, 3240, 840, 735);
    label4_ = label(frame2_, "Label4", "Ravoror brake fault thresh. w/ eng. brake:", 120, 1440,
                    1935, 555);
    label4_->setWordWrap(true);
    text2_ = new QLineEdit(frame2_);
    text2_->setObjectName("Text2");
    platform::setGeometryTwips(text2_, 2160, 1560, 975, 315);
    label2_ = label(frame2_, "Label2", {}, 3240, 1560, 855);

    fraASFW_ = new QGroupBox("Air Suspension", content);
    fraASFW_->setObjectName("fraASFW");
    platform::setGeometryTwips(fraASFW_, 0, 2880, 4335, 2295);
    fraASFW_->hide();
    asfwEnable_ =
        check(fraASFW_, "chkASFWEnable", "Enable Air Suspension Speed Interlock:", 120, 240, 4095);
    asfwPolarity_ = check(fraASFW_, "chkASFWPolarity", "Air Suspension Polarity:", 600, 600, 3615);
    asfwAlert_ =
        check(fraASFW_, "chkASFWAlert", "Air Suspension Active  Dashboard Alert:", 600, 960, 3615);
    asfwSpeedText_ = new QPlainTextEdit("Road Speed Limit when Air Suspension Active:\n", fraASFW_);
    asfwSpeedText_->setObjectName("txtASFW_RSLText");
    asfwSpeedText_->setReadOnly(true);
    asfwSpeedText_->setFrameShape(QFrame::NoFrame);
    asfwSpeedText_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    asfwSpeedText_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    asfwSpeedText_->setBackgroundRole(QPalette::Window);
    asfwSpeedText_->setEnabled(false);
    platform::setGeometryTwips(asfwSpeedText_, 720, 1560, 2175, 555);
    asfwSpeed_ = new QLineEdit(fraASFW_);
    asfwSpeed_->setObjectName("txtASFW_RSL");
    platform::setGeometryTwips(asfwSpeed_, 3000, 1560, 615, 315);
    asfwSpeedUnit_ = label(fraASFW_, "lblASFW_RslUnit", {}, 3720, 1560, 495);

    // Load: units and run-time captions.
    const session::UnitNamesRecord& units = session::sessionState().UnitNames;
    label30_->setText("rpm");
    label2_->setText(speedUnit() + "/sec");
    label28_->setText("Fuel economy type:");
    combo1_->addItem("Total " + text(units.Economy));
    combo1_->addItem("Driving " + text(units.Economy));
    asfwSpeedUnit_->setText(speedUnit());

    const double factor = distanceFactor();
    const double brakeLow = session::RoundToInteger(5 * factor);
    const double brakeHigh = session::RoundToInteger(10 * factor);
    addNumberField(text1_, NumberRule{KeyRule::Digits, 4, 1500, 2500, "1500", {}});
    addNumberField(text2_, NumberRule{KeyRule::Digits, 2, brakeLow, brakeHigh, "0", {}});
    addNumberField(asfwSpeed_,
                   NumberRule{KeyRule::Decimal, 4, AirSpeedMinimum, AirSpeedMaximum, "5.0",
                              [](double v) { return QString::number(v, 'f', 1); }});

    addFields();
    addHelp();
}

QCheckBox* CDatGenF::check(QWidget* parent, const char* name, const QString& text, int left,
                           int top, int width) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(name);
    box->setLayoutDirection(Qt::RightToLeft); // the caption on the left
    platform::setGeometryTwips(box, left, top, width, 315);
    const QString n(name);
    if (n.startsWith("Check"))
        checks_[n.mid(5).toInt()] = box;
    return box;
}

QLabel* CDatGenF::label(QWidget* parent, const char* name, const QString& text, int left, int top,
                        int width, int height) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    platform::setGeometryTwips(l, left, top, width, height);
    return l;
}

QCheckBox* CDatGenF::Check(int n) const {
    const auto it = checks_.find(n);
    return it == checks_.end() ? nullptr : it->second;
}

int CDatGenF::step() const {
    return session::sessionState().KDOR_Step_Number;
}

double CDatGenF::distanceFactor() const {
    return session::sessionState().UnitFactors.Distance;
}

void CDatGenF::remember(const QWidget* control) {
    asRead_[control] = controlState(control);
}

bool CDatGenF::changed(const QWidget* control) const {
    const auto it = asRead_.find(control);
    return it == asRead_.end() || it->second != controlState(control);
}

void CDatGenF::addFields() {
    const auto fromStep = [this](int first) { return [this, first] { return step() >= first; }; };

    // Super 10 Top 2 installed (not read up to step 16).
    TableField top2;
    top2.table = OptionDataTable;
    top2.offset = 15;
    top2.when = [this] { return step() > 16; };
    top2.decode = [this](const std::string& b) { top2_ = byteAt(b, 0) != 0; };
    addField(top2);

    // The general feature byte: bits 0x04 and 0x08 belong to the vocational features, 0x10,
    // 0x40 and 0x80 to no screen; they and the second byte are written back as read. With
    // Top 2 the lower gear limit does not apply and is written clear.
    TableField general;
    general.table = CustomerDataTable;
    general.offset = 2;
    general.length = 2;
    general.decode = [this](const std::string& b) {
        const std::uint8_t value = byteAt(b, 0);
        Check(1)->setChecked(!top2_ && (value & LowerGearBit) != 0);
        Check(2)->setChecked((value & EngineBrakeDelayBit) != 0);
        Check(3)->setChecked((value & LowIdleAdjustBit) != 0);
    };
    general.encode = [this](const std::string& read) {
        std::string bytes = read;
        bytes.resize(2, '\0');
        int value = byteAt(read, 0);
        const auto put = [&value](bool on, std::uint8_t bit) {
            value = on ? value | bit : value & ~bit;
        };
        put(Check(1)->isChecked() && !top2_, LowerGearBit);
        put(Check(2)->isChecked(), EngineBrakeDelayBit);
        put(Check(3)->isChecked(), LowIdleAdjustBit);
        bytes[0] = static_cast<char>(value);
        return bytes;
    };
    const int generalField = addField(general);

    // Sleep mode alert, stored inverted: 0 is on.
    TableField sleep;
    sleep.table = CustomerDataTable;
    sleep.offset = 31;
    sleep.when = fromStep(16);
    sleep.decode = [this](const std::string& b) { Check(7)->setChecked(byteAt(b, 0) == 0); };
    sleep.encode = [this](const std::string&) {
        return session::ByteToChar(Check(7)->isChecked() ? 0 : 1);
    };
    sleep.controls = {Check(7)};
    const int sleepField = addField(sleep);

    // Service brake fault threshold with the engine brake, in 1/256 km/h per second.
    TableField brake;
    brake.table = CustomerDataTable;
    brake.offset = 34;
    brake.length = 2;
    brake.when = fromStep(16);
    brake.decode = [this](const std::string& b) {
        text2_->setText(
            numberText(session::RoundToInteger(wordAt(b, 0) / CountsPerMph * distanceFactor())));
    };
    brake.encode = [this](const std::string&) {
        return wordBytes(text2_->text().toDouble() / distanceFactor() * CountsPerMph);
    };
    brake.controls = {text2_};
    const int brakeField = addField(brake);

    // Offsets 20 to 24: overspeed threshold (1/8 rpm), hold power word, fuel economy type.
    // Each part the technician did not change is written back as read; with Top 2 the hold
    // power word is written 0.
    TableField block;
    block.table = CustomerDataTable;
    block.offset = 20;
    block.length = 5;
    block.decode = [this](const std::string& b) {
        text1_->setText(numberText(wordAt(b, 0) / 8.0));
        remember(text1_);
        Check(6)->setChecked(!top2_ && wordAt(b, 2) != 0);
        remember(Check(6));
    };
    block.encode = [this](const std::string& read) {
        std::string bytes = read;
        bytes.resize(5, '\0');
        if (changed(text1_))
            bytes.replace(0, 2, wordBytes(text1_->text().toDouble() * 8));
        if (top2_)
            bytes.replace(2, 2, wordBytes(0));
        else if (changed(Check(6)))
            bytes.replace(2, 2, wordBytes(Check(6)->isChecked() ? 1 : 0));
        if (changed(combo1_))
            bytes[4] = static_cast<char>(std::max(combo1_->currentIndex(), 0));
        return bytes;
    };
    const int blockField = addField(block);

    // The fuel economy type, read on its own; written with the block above.
    TableField fuel;
    fuel.table = CustomerDataTable;
    fuel.offset = 24;
    fuel.decode = [this](const std::string& b) {
        const int type = byteAt(b, 0);
        combo1_->setCurrentIndex(type < combo1_->count() ? type : -1);
        loadedFuelType_ = combo1_->currentIndex();
        remember(combo1_);
    };
    addField(fuel);

    // Cruise ON/OFF switch disables Top 2.
    TableField cruise = checkField(CustomerDataTable, 36, Check(8));
    cruise.when = [this] { return top2_; };
    const int cruiseField = addField(cruise);

    // Air suspension speed interlock. Its enable is cleared when the input is not installed.
    TableField enable;
    enable.table = CustomerDataTable;
    enable.offset = 65;
    enable.when = fromStep(69);
    enable.decode = [this](const std::string& b) {
        asfwEnable_->setChecked(byteAt(b, 0) != 0);
        remember(asfwEnable_);
    };
    enable.encode = [this](const std::string& read) {
        if (!changed(asfwEnable_))
            return read;
        return session::ByteToChar(asfwEnable_->isChecked() ? 1 : 0);
    };
    const int enableField = addField(enable);
    TableField polarity = checkField(CustomerDataTable, 66, asfwPolarity_);
    polarity.when = fromStep(69);
    const int polarityField = addField(polarity);
    TableField alert = checkField(CustomerDataTable, 67, asfwAlert_);
    alert.when = fromStep(69);
    const int alertField = addField(alert);
    TableField speed;
    speed.table = CustomerDataTable;
    speed.offset = 68;
    speed.length = 2;
    speed.when = fromStep(69);
    speed.decode = [this](const std::string& b) {
        asfwSpeed_->setText(numberText(
            session::RoundToDecimals(wordAt(b, 0) / CountsPerMph * distanceFactor(), 1)));
    };
    speed.encode = [this](const std::string&) {
        return wordBytes(asfwSpeed_->text().toDouble() * CountsPerMph / distanceFactor());
    };
    speed.controls = {asfwSpeed_};
    const int speedField = addField(speed);

    // Air suspension input installed.
    TableField input;
    input.table = OptionDataTable;
    input.offset = 82;
    input.length = 2;
    input.when = fromStep(69);
    input.decode = [this](const std::string& b) { asfwInstalled_ = byteAt(b, 0) >= 1; };
    addField(input);

    // The fuel economy sample restarts when its type changed.
    TableField sample;
    sample.table = UnprotectedDataTable;
    sample.offset = 26;
    sample.when = [this] { return step() >= 69 && combo1_->currentIndex() != loadedFuelType_; };
    sample.encode = [](const std::string&) { return session::ByteToChar(0); };
    const int sampleField = addField(sample);

    setWriteOrder({generalField, sleepField, brakeField, cruiseField, blockField, sampleField,
                   enableField, polarityField, alertField, speedField});
}

void CDatGenF::addHelp() {
    setHelp(Check(1), "Toggles whether the Lower Gear Road Speed Limit feature is active or not.",
            103);
    setHelp(Check(2),
            "Delay the application of the engine brake when truck is in Cruise Control mode.", 27);
    setHelp(Check(3),
            "Enables the ability to change the engine low idle speed by using the speed control "
            "switches on the dashboard.",
            101);
    setHelp(Check(6),
            "Turning the key OFF will not turn off the electrical accessories until the vehicle "
            "comes to a complete stop.",
            81);
    setHelp(Check(7),
            "If sleep mode is enabled and this alert is enabled then the driver will be notified "
            "on the Dash Display.",
            55);
    setHelp(Check(8),
            "Allows Driver to Enable/Disable the Top 2 feature using the cruise control ON/OFF "
            "switch.",
            209, OnFocus);
    setHelp(Check(8),
            "Allows driver to enable/disable the Top 2 feature using the cruise control ON/OFF "
            "switch",
            209, OnMouse);
    setHelp(combo1_, FuelHelp, FuelTopic, OnFocus);
    setHelp(label28_, FuelHelp, FuelTopic, OnMouse);
    setHelp(label29_, "If the engine rpm exceeds this number then a FAULT will be logged.", 50,
            OnMouse);
    setHelp(text1_, "The valid range for the Engine Overspeed Fault Threshold is 1500 to 2500 RPM.",
            50);
    setHelp(label4_,
            "Sets a higher threshold for the service brake fault when the engine brake is "
            "engaged.",
            135, OnMouse);
    const double factor = distanceFactor();
    const QString brakeHelp =
        QString("The valid range for this parameter is %1 to %2 %3/sec.")
            .arg(numberText(session::RoundToInteger(5 * factor)),
                 numberText(session::RoundToInteger(10 * factor)), speedUnit());
    setHelp(text2_, brakeHelp, 135, OnFocus);
    setHelp(text2_, brakeHelp, 0, OnMouse); // the topic stays
    setHelp(asfwEnable_,
            "Toggles whether the Air Suspension Speed Interlock feature is enabled or not.", 243,
            OnFocus);
    setHelp(asfwPolarity_,
            "Sets the Polarity of the Air suspension switch.  0: 12 volts = ON, 1: 12 volts = OFF",
            252, OnFocus);
    setHelp(asfwAlert_, "Sets the Air suspension Driver Alert.", 253, OnFocus);
    setHelp(asfwSpeedText_, "Sets the Air suspension Road Speed Limit.", 244, OnFocus);
    // The limit the box clamps to, in the unit it shows.
    setHelp(asfwSpeed_,
            QString("The valid range for Air Suspension is %1 to %2 %3.")
                .arg(QString::number(AirSpeedMinimum, 'f', 1),
                     QString::number(AirSpeedMaximum, 'f', 1), speedUnit().toUpper()),
            244);

    for (QWidget* w : std::initializer_list<QWidget*>{Check(8), asfwEnable_, asfwPolarity_,
                                                      asfwAlert_, asfwSpeedText_})
        withoutF9(w);
}

bool CDatGenF::readFields() {
    top2_ = false;
    asfwInstalled_ = false;
    loadedFuelType_ = -1;
    asRead_.clear();
    const bool ok = ParameterScreenFrame::readFields();
    // Up to step 16 Top 2 counts as not installed; kept for the other screens.
    session::sessionState().InstalledComponents.Top2Installed = top2_;
    return ok;
}

void CDatGenF::applyRules() {
    Check(1)->setVisible(!top2_);
    Check(6)->setVisible(!top2_);
    Check(8)->setVisible(top2_);

    const bool sleepAndBrake = step() >= 16;
    Check(7)->setEnabled(sleepAndBrake);
    for (QWidget* w : std::initializer_list<QWidget*>{label4_, label2_, text2_})
        w->setEnabled(sleepAndBrake);

    const bool air = step() >= 69;
    fraASFW_->setVisible(air);
    if (air) {
        for (QWidget* w :
             std::initializer_list<QWidget*>{fraASFW_, asfwEnable_, asfwPolarity_, asfwAlert_,
                                             asfwSpeedText_, asfwSpeed_, asfwSpeedUnit_})
            w->setEnabled(asfwInstalled_);
        if (!asfwInstalled_)
            asfwEnable_->setChecked(false);
    }

    QScrollBar* bar = VScroll1();
    bar->setSingleStep(platform::twipsToPixels(250));
    bar->setPageStep(platform::twipsToPixels(1000));
}

bool CDatGenF::eventFilter(QObject* watched, QEvent* event) {
    // The fuel economy help also on every key and on the drop-down.
    if (watched == combo1_ &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress) &&
        state() == State::Editing) {
        SSPanel1()->setText(FuelHelp);
        platform::setHelpContextId(this, FuelTopic);
    }
    return ParameterScreenFrame::eventFilter(watched, event);
}

} // namespace qwl3
