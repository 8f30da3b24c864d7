// Catalogue parameters bound to the controls of a probe screen built from a control table,
// against the simulated truck: each kind of control shown from the bytes read (a block of
// offsets, an inverted switch, bits with a write rule, radio buttons, a combo box of codes,
// an option byte only the rules read), step gates, and Save/Exit writing each parameter the
// technician changed while every other bit and byte keeps what was read.
#include "screen_fixture.h"

#include "tables/customerdata.h"
#include "tables/featurecontroldata.h"
#include "tables/optiondata.h"

#include "session/sessionstate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

namespace {

using namespace screentest;
using namespace qwl3;
using enum ControlKind;
namespace CD = tables::CustomerData;
namespace OD = tables::OptionData;

const ControlSpec ProbeControls[] = {
    {.kind = Frame,
     .name = "Frame1",
     .caption = "Probe:",
     .rect = {360, 2880, 8800, 2535},
     .flags = ClearsHelp},
    {.kind = NumberBox,
     .name = "txtOverspeed",
     .parent = "Frame1",
     .rect = {120, 240, 975, 315},
     .help = {"Overspeed help", 50},
     .number = NumberRule{KeyRule::Digits, 4, 0, 2500, "0", {}}},
    {.kind = Label,
     .name = "lblOverspeedUnit",
     .parent = "Frame1",
     .rect = {1200, 240, 735, 315},
     .unitOf = &CD::OverspeedThreshold},
    {.kind = CheckBox,
     .name = "chkHoldPower",
     .caption = "Hold power:",
     .parent = "Frame1",
     .rect = {120, 600, 2000, 315}},
    {.kind = ComboBox, .name = "cboFuelType", .parent = "Frame1", .rect = {120, 960, 2000, 315}},
    {.kind = CheckBox,
     .name = "chkSleepAlert",
     .caption = "Sleep alert:",
     .parent = "Frame1",
     .rect = {120, 1320, 2000, 315}},
    {.kind = CheckBox,
     .name = "chkLowIdle",
     .caption = "Low idle:",
     .parent = "Frame1",
     .rect = {2400, 240, 2000, 315}},
    {.kind = CheckBox,
     .name = "chkLowerGear",
     .caption = "Lower gear:",
     .parent = "Frame1",
     .rect = {2400, 600, 2000, 315}},
    {.kind = RadioButton,
     .name = "optIdleOn",
     .caption = "On",
     .parent = "Frame1",
     .rect = {2400, 960, 900, 315}},
    {.kind = RadioButton,
     .name = "optIdleOff",
     .caption = "Off",
     .parent = "Frame1",
     .rect = {3400, 960, 900, 315}},
    {.kind = CheckBox,
     .name = "chkIdleIfPto",
     .caption = "If PTO:",
     .parent = "Frame1",
     .rect = {2400, 1320, 2000, 315}},
    {.kind = NumberBox, .name = "txtBrake", .parent = "Frame1", .rect = {2400, 1680, 975, 315}},
    {.kind = CheckBox,
     .name = "chkCruiseTop2",
     .caption = "Cruise and Top 2:",
     .parent = "Frame1",
     .rect = {2400, 2040, 2000, 315}},
    {.kind = Note,
     .name = "txtNote",
     .caption = "A note",
     .parent = "Frame1",
     .rect = {4800, 240, 2000, 555},
     .flags = Disabled},
    {.kind = Label,
     .name = "lblHidden",
     .caption = "Hidden",
     .parent = "Frame1",
     .rect = {4800, 960, 2000, 315},
     .flags = Hidden},
};

class BindProbe : public ParameterScreenFrame {
public:
    BindProbe(QWidget* mainWindow, QWidget* menu)
        : ParameterScreenFrame(mainWindow, menu, probeLayout()) {
        setObjectName("BindProbe");
        buildControls(ProbeControls);
        overspeed = control<QLineEdit>("txtOverspeed");
        holdPower = control<QCheckBox>("chkHoldPower");
        fuelType = control<QComboBox>("cboFuelType");
        sleepAlert = control<QCheckBox>("chkSleepAlert");
        lowIdle = control<QCheckBox>("chkLowIdle");
        lowerGear = control<QCheckBox>("chkLowerGear");
        idleOn = control<QRadioButton>("optIdleOn");
        idleOff = control<QRadioButton>("optIdleOff");
        idleIfPto = control<QCheckBox>("chkIdleIfPto");
        brake = control<QLineEdit>("txtBrake");
        cruiseTop2 = control<QCheckBox>("chkCruiseTop2");

        // A block of three parameters, one read and one write.
        bind({{CD::OverspeedThreshold, overspeed},
              {CD::HoldPowerUntilStopped, holdPower},
              {CD::FuelEconomyType, fuelType}});
        bind(CD::SleepModeAlert, sleepAlert);
        readParameter(OD::Top2);
        // Two bytes read, the first written; with Top 2 the lower gear bit is written clear.
        bind({{CD::LowIdleAdjust, lowIdle}, {CD::LowerGearSpeedLimit, lowerGear}},
             {.rule =
                  [this](FieldBytes& field) {
                      if (readOn(OD::Top2))
                          field.setOn(CD::LowerGearSpeedLimit, false);
                  },
              .length = 2,
              .writeLength = 1});
        bind({{CD::IdleShutdown, idleOn}, {CD::IdleShutdownIfPto, idleIfPto}});
        // Offsets 34 to 36: a threshold from step 16 shown as a whole number, and a switch.
        bind({{CD::ServiceBrakeThreshold, brake}, {CD::CruiseSwitchDisablesTop2, cruiseTop2}});
    }

    static FrameLayout probeLayout() {
        FrameLayout layout;
        layout.caption = "Bind Probe";
        layout.heading = "Bind Probe:";
        layout.headingName = "Label2";
        layout.saveTitle = "Bind Probe";
        return layout;
    }

    bool top2() const { return readOn(OD::Top2); }
    // The overspeed threshold read again at the end of the loading, and the rule of its box.
    std::optional<std::string> overspeedAgain;
    NumberRule& overspeedRule() { return numberRule(overspeed); }

    bool readFields() override {
        return ParameterScreenFrame::readFields() &&
               (overspeedAgain = readNow(CD::OverspeedThreshold)).has_value();
    }
    std::optional<std::string> read(const tables::Parameter& p) const { return bytesRead(p); }
    QVariant opened(const QWidget* c) const { return openingState(c); }
    bool changed(const QWidget* c) const { return changedSinceOpening(c); }
    bool isEdited(const QWidget* c) const { return edited(c); }

    void applyRules() override {
        if (!idleOn->isChecked())
            idleOff->setChecked(true);
    }

    QLineEdit* overspeed;
    QCheckBox* holdPower;
    QComboBox* fuelType;
    QCheckBox* sleepAlert;
    QCheckBox* lowIdle;
    QCheckBox* lowerGear;
    QRadioButton* idleOn;
    QRadioButton* idleOff;
    QCheckBox* idleIfPto;
    QLineEdit* brake;
    QCheckBox* cruiseTop2;
};

using ByteMap = std::map<int, std::uint8_t>;

// 20-21 overspeed 15004 (1875.5 rpm), 22-23 hold power 2, 24 fuel economy type 7 (no
// text), 31 sleep alert 0 (on), 2 low idle and lower gear with bits of other screens, 3
// another screen's byte, 6-7 idle shutdown off and the PTO condition bit set, 34-35 a service
// brake threshold of 2900 (shown rounded as 7 mph/sec, which would be written as 2884), 36
// the cruise switch off.
const ByteMap Stored{{20, 0x9C}, {21, 0x3A}, {22, 0x02}, {24, 0x07}, {31, 0x00}, {2, 0x2D},
                     {3, 0x5A},  {6, 0x03},  {7, 0x40},  {34, 0x54}, {35, 0x0B}, {36, 0x00}};

class Bind : public ScreenTruck {
protected:
    BindProbe* open() {
        openVehicleMenu([](MainMenu& m) {
            m.setVehicleScreen("cmdGenFeatures", [](QWidget* main, QWidget* hub) {
                return new BindProbe(main, hub);
            });
        });
        return openScreen<BindProbe>("cmdGenFeatures");
    }

    Bytes image(const ByteMap& bytes) {
        Bytes b(CustomerTableSize, 0);
        for (const auto& [offset, value] : bytes)
            b[static_cast<std::size_t>(offset)] = value;
        return b;
    }

    // Save/Exit answered Yes; the number of table saves it made (one per write, and the
    // history commit).
    std::size_t save(BindProbe* screen) {
        answer(MsgBoxResult::Yes);
        const std::size_t before = side(142)->saves().size();
        QPointer<QWidget> watch(screen);
        screen->cmdSaveExit()->click();
        EXPECT_TRUE(waitGone(watch));
        return side(142)->saves().size() - before;
    }
};

TEST_F(Bind, ShowsEachKindAndWritesOnlyWhatChanged) {
    setCustomerData(Stored);
    setOptionBytes({{15, 1}}); // Top 2 installed
    BindProbe* screen = open();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->state(), ParameterScreenFrame::State::Editing);
    EXPECT_EQ(screen->step(), 41);
    EXPECT_EQ(screen->unitSystem(), tables::UnitSystem::English);

    EXPECT_EQ(screen->overspeed->text(), "1875.5");
    EXPECT_EQ(screen->findChild<QLabel*>("lblOverspeedUnit")->text(), "rpm");
    EXPECT_TRUE(screen->holdPower->isChecked());
    ASSERT_EQ(screen->fuelType->count(), 2);
    EXPECT_EQ(screen->fuelType->itemText(0), "Total mpg");
    EXPECT_EQ(screen->fuelType->itemText(1), "Driving mpg");
    EXPECT_EQ(screen->fuelType->currentIndex(), -1) << "a code without a text";
    EXPECT_TRUE(screen->sleepAlert->isChecked()) << "stored inverted";
    EXPECT_TRUE(screen->lowIdle->isChecked());
    EXPECT_TRUE(screen->lowerGear->isChecked());
    EXPECT_FALSE(screen->idleOn->isChecked());
    EXPECT_TRUE(screen->idleOff->isChecked());
    EXPECT_FALSE(screen->idleIfPto->isChecked()) << "condition bit set: no shutdown";
    EXPECT_EQ(screen->brake->text(), "7");
    EXPECT_FALSE(screen->cruiseTop2->isChecked());
    EXPECT_TRUE(screen->top2());
    EXPECT_EQ(screen->read(CD::FuelEconomyType), std::string(1, '\x07'));
    EXPECT_EQ(screen->read(CD::GeneralFeatures2), std::string(1, '\x5A')) << "read with byte 2";
    EXPECT_EQ(screen->read(CD::FanOverrideTime), std::nullopt) << "no field reads it";
    EXPECT_EQ(screen->overspeedAgain, std::string("\x9C\x3A"));
    EXPECT_EQ(screen->overspeedRule().maximum, 2500);
    EXPECT_FALSE(screen->findChild<QPlainTextEdit*>("txtNote")->isEnabled());
    EXPECT_TRUE(screen->findChild<QLabel*>("lblHidden")->isHidden());

    screen->holdPower->setChecked(false);
    screen->lowIdle->setChecked(false);
    screen->idleOn->setChecked(true);
    screen->cruiseTop2->setChecked(true);
    truck().clearReceived();
    EXPECT_EQ(save(screen), 6u) << "five writes and the history";

    ByteMap expected = Stored;
    expected[22] = 0x00; // hold power: changed; overspeed and the unknown type kept
    expected[2] = 0x0C;  // low idle cleared, lower gear cleared by the rule, 0x0C kept
    expected[6] = 0x02;  // idle shutdown on; the PTO condition as read
    expected[36] = 0x01; // the switch; the threshold beside it as read, without rounding
    EXPECT_EQ(ram(), image(expected));
    EXPECT_EQ(eeprom(), image(expected));
}

// A box typed back to the text it was read with is an edit (its rules apply) but not a change:
// the save writes the bytes read, not the shown value encoded again (2900 shows as 7 and would
// go back as 2884).
TEST_F(Bind, TheReadTextTypedAgainGoesBackAsRead) {
    setCustomerData(Stored);
    BindProbe* screen = open();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->brake->text(), "7");
    typeInto(screen->brake, "7");
    QTest::keyClick(screen->brake, Qt::Key_Tab);
    EXPECT_TRUE(screen->isEdited(screen->brake));
    EXPECT_FALSE(screen->changed(screen->brake));
    save(screen);
    EXPECT_EQ(ram(), image(Stored));
}

// The opening snapshot as a screen asks for it: what each control held when the opening
// ended, kept while the technician edits; nothing for a control made after the opening, which
// the control check then names.
TEST_F(Bind, TheOpeningStateStaysWhatTheOpeningTook) {
    setCustomerData(Stored);
    BindProbe* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->opened(screen->overspeed), QVariant(QString("1875.5")));
    EXPECT_EQ(screen->opened(screen->holdPower), QVariant(int(Qt::Checked)));
    EXPECT_EQ(screen->opened(screen->idleOff), QVariant(true));
    EXPECT_EQ(screen->opened(screen->fuelType), QVariant(-1));
    screen->overspeed->setText("1900");
    screen->holdPower->setChecked(false);
    EXPECT_EQ(screen->opened(screen->overspeed), QVariant(QString("1875.5")));
    EXPECT_EQ(screen->opened(screen->holdPower), QVariant(int(Qt::Checked)));
    EXPECT_TRUE(screen->changed(screen->overspeed));
    auto* later = new QCheckBox(screen);
    later->setObjectName("chkLater");
    EXPECT_FALSE(screen->opened(later).isValid());
    EXPECT_FALSE(screen->changed(later));
    EXPECT_EQ(screen->checkControls(),
              std::vector<std::string>{
                  "chkLater: asked whether it changed, but the opening never took it"});
}

TEST_F(Bind, ParametersOfALaterStepAreNeitherShownNorWritten) {
    setVecuId("7QZ312A01"); // step 12
    ByteMap stored = Stored;
    stored[31] = 0x05; // the sleep alert (from step 16): off if it were read
    stored[24] = 0x01;
    setCustomerData(stored);
    setOptionBytes({{15, 1}}); // Top 2 (read from step 17) counts as not installed
    BindProbe* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->step(), 12);
    EXPECT_FALSE(screen->sleepAlert->isChecked());
    EXPECT_FALSE(screen->top2());
    EXPECT_EQ(screen->read(CD::SleepModeAlert), std::nullopt);
    EXPECT_EQ(screen->fuelType->currentIndex(), 1);
    EXPECT_EQ(screen->brake->text(), "") << "the threshold exists from step 16";

    screen->sleepAlert->setChecked(true);
    screen->fuelType->setCurrentIndex(0);
    screen->brake->setText("9");
    screen->cruiseTop2->setChecked(true);
    screen->overspeedRule().maximum = 1000; // 1875.5, untouched, stays as read
    EXPECT_EQ(save(screen), 5u) << "no write of the sleep alert";

    ByteMap expected = stored;
    expected[24] = 0x00; // the fuel economy type chosen
    expected[36] = 0x01; // the switch beside the threshold, which keeps its bytes
    EXPECT_EQ(ram(), image(expected)) << "lower gear kept without Top 2, sleep alert as stored";
}

TEST(FieldBytes, KeepRestoresOnlyTheParametersOwnBits) {
    const auto bytes = [](std::initializer_list<unsigned char> b) {
        return std::string(b.begin(), b.end());
    };
    struct Case {
        const char* name;
        int offset;
        std::string read;
        std::function<void(FieldBytes&)> change; // before the keep
        const tables::Parameter* kept;
        std::string written;
    };
    const Case cases[] = {
        {"a bit among changed bits and bytes", 2, bytes({0x2D, 0x5A}),
         [](FieldBytes& f) {
             f.setOn(CD::LowIdleAdjust, false);
             f.setOn(CD::LowerGearSpeedLimit, false);
             f.setOn(CD::EngineBrakeDelayInCruise, true);
             f.setRaw(CD::GeneralFeatures2, 0);
         },
         &CD::LowerGearSpeedLimit, bytes({0x2E, 0x00})},
        {"a whole byte", 2, bytes({0x2D, 0x5A}),
         [](FieldBytes& f) {
             f.setOn(CD::LowIdleAdjust, false);
             f.setRaw(CD::GeneralFeatures2, 0);
         },
         &CD::GeneralFeatures2, bytes({0x2C, 0x5A})},
        {"a bit of a word", 6, bytes({0x22, 0x81}),
         [](FieldBytes& f) {
             f.setRaw(CD::IdleShutdown, 1);
             f.setOn(CD::IdleShutdownIfPto, true);
             f.setOn(CD::IdleAmbientOption, false);
         },
         &CD::IdleAmbientOption, bytes({0x21, 0x81})},
        {"a nibble", 164, bytes({0x83, 0x4C}),
         [](FieldBytes& f) {
             f.setRaw(tables::FeatureControlData::Pto4Input, 1);
             f.setRaw(tables::FeatureControlData::Pto3Input, 0);
         },
         &tables::FeatureControlData::Pto4Input, bytes({0x80, 0x4C})},
        {"nothing read: the bits written 0", 2, "",
         [](FieldBytes& f) { f.setRaw(CD::GeneralFeatures2, 7); }, &CD::LowIdleAdjust,
         bytes({0x00, 0x07})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FieldBytes field(c.offset, c.read, tables::Units{});
        c.change(field);
        field.keep(*c.kept);
        EXPECT_EQ(field.bytes(), c.written);
        EXPECT_EQ(field.read(), c.read);
    }
}

} // namespace
