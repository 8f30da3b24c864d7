// The cruise control screen against the simulated truck: the PTO 2 warning before anything is
// read, the mode and requirement lists decoded with the rows enabled by the input assignment,
// mode changes answered Yes and No, the conflict rule, and Save/Exit writing exactly the
// expected words in the expected order in each mode, with the driver incentive from step 69.
#include "screen_fixture.h"

#include "drivectl/cruise.h"

#include "session/sessionstate.h"

#include "profile.h"

#include "forms/help.h"
#include "forms/keyfilters.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include <filesystem>

namespace {

using namespace screentest;
using State = qwl3::ParameterScreenFrame::State;
using ByteMap = std::map<int, std::uint8_t>;
using qwl3::Cruise;
using F = drivectl::CruiseField;

constexpr std::uint8_t ControlTable = 13; // directory entry 240
constexpr std::uint8_t SpeedTable = 16;   // 242
constexpr std::uint8_t VehicleTable = 11; // 236
constexpr std::uint8_t FleetTable = 14;   // 244
constexpr std::uint8_t OptionTable = 15;  // 224
const char* const Step64 = "7QZ364A01";
const char* const Step69 = "7QZ369A01";

// A custom cruise: clutch autoresume, PTO 1 engagement ON, brakes in the dropout words,
// PTO 3 assigned, with neighbours in the other slots.
Words customControl() {
    return {
        {16, 0x1111},          // slot 6
        {18, 0x8002},          // custom
        {34, 0x0010 | 0x0002}, // engagement: PTO 1, service brake
        {50, 0x0010},          //   PTO 1 ON, service brake OFF
        {66, 0x0006 | 0x0040}, // dropout: brakes, PTO 3 OFF
        {82, 0x0006},          //   brakes ON
        {98, 0x0008},          // temporary: clutch
        {114, 0x0008},         {130, 20 * 412}, {146, 60 * 412}, {164, 0x0001}, // PTO 3 assigned
        {182, 5 * 412},        {184, 3 * 412},
    };
}

Words speeds() {
    return {{32, 206}, {64, 412}, {80, 206}, {92, 10 * 412}};
}

class CruiseScreen : public ScreenTruck {
protected:
    void SetUp() override {
        ScreenTruck::SetUp();
        setControl(customControl());
        side(142)->addTable(SpeedTable, wordImage(128, speeds()), 242);
        setVehicle(65 * 412, 0);
    }

    void setControl(const Words& words) {
        side(142)->addTable(ControlTable, wordImage(192, words), 240);
    }
    void setVehicle(int roadSpeedLimit, int bonus) {
        side(142)->addTable(VehicleTable, wordImage(64, {{24, roadSpeedLimit}, {42, bonus}}), 236);
    }
    void setIncentive(std::uint8_t option, std::uint8_t fleet) {
        side(142)->addTable(OptionTable, wordImage(100, {}, {{84, option}}), 224);
        side(142)->addTable(FleetTable, wordImage(256, {}, {{206, fleet}}), 244);
    }

    Cruise* open(MsgBoxResult warning = MsgBoxResult::Yes) {
        answer(warning);
        return openScreen<Cruise>("cmdCruiseControl");
    }

    // Step 69 with the cruise button bonus, max road speed 80, incentive bound 70 and the given
    // max cruise speed word; the screen shows the incentive boxes.
    Cruise* openWithBonus(int maxCruiseSpeed) {
        setVecuId(Step69);
        setIncentive(1, 3);
        setVehicle(80 * 412, 1);
        side(142)->addTable(10, wordImage(32, {{10, 70 * 412}}), 226); // the incentive bound
        Words words = customControl();
        words[146] = maxCruiseSpeed;
        setControl(words);
        Cruise* s = open();
        EXPECT_TRUE(s && s->incentiveShown());
        return s;
    }

    void save(Cruise* screen, QWidget* on = nullptr) {
        answer(MsgBoxResult::Yes);
        QPointer<QWidget> watch(screen);
        QTest::keyClick(on ? on : screen->cmdSaveExit(), Qt::Key_F9);
        ASSERT_TRUE(waitGone(watch));
    }

    // The table writes sent: (table number, offset), in order.
    std::vector<std::pair<int, int>> writes() {
        std::vector<std::pair<int, int>> out;
        for (const Bytes& m : sent(142, 95)) {
            if (m.size() >= 11 && m[5] == 'w')
                out.push_back({m[6], m[7] | m[8] << 8});
        }
        return out;
    }
    std::vector<std::pair<int, int>> reads() {
        std::vector<std::pair<int, int>> out;
        for (const Bytes& m : sent(142, 95)) {
            if (m.size() >= 9 && m[5] == 'r')
                out.push_back({m[6], m[7] | m[8] << 8});
        }
        return out;
    }
    Bytes control() { return ram(ControlTable); }
    Bytes speedTable() { return ram(SpeedTable); }
};

// Words no display round trip keeps: a min road speed between whole mph, a max road speed and
// an incentive that are not whole km/h in metric, an option word with a bit the screen does
// not show, a state bit without its mask bit, clutch bits that the autoresume box does not
// describe, bump speeds between the steps shown.
Words awkwardControl() {
    return {
        {18, 0x8012},          // custom, with a bit the screen does not show
        {34, 0x0010},          // engagement: PTO 1
        {50, 0x0010 | 0x0040}, //   PTO 1 ON; PTO 3's state bit without its mask bit
        {66, 0x0006 | 0x0008}, // dropout: brakes, clutch mask without its state bit
        {82, 0x0006},          //
        {98, 0x0008},          // temporary: clutch mask only
        {114, 0},              //
        {130, 6144},           // 14.9 mph
        {146, 24720},          // 60.0 mph, 96.6 km/h
        {164, 0x0001},         // PTO 3 assigned
        {182, 2060},           // 5 mph, 8.05 km/h
        {184, 1236},           // 3 mph
    };
}

void useUnits(const char* units) {
    platform::Registry store;
    store.setString(kerneltest::CommonStoreKey, "Units", units);
}

TEST_F(CruiseScreen, AnUnchangedSaveWritesBackEveryWordAsRead) {
    for (const char* units : {"English", "Metric"}) {
        SCOPED_TRACE(units);
        useUnits(units);
        setVecuId(Step69);
        setIncentive(1, 3);
        setControl(awkwardControl());
        side(142)->addTable(SpeedTable,
                            wordImage(128, {{32, 210}, {64, 400}, {80, 206}, {92, 10 * 412}}), 242);
        Cruise* s = open();
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(s->incentiveShown());
        const Bytes controlRam = control(), speedRam = speedTable();
        const Bytes controlEeprom = eeprom(ControlTable), speedEeprom = eeprom(SpeedTable);
        save(s);
        EXPECT_EQ(control(), controlRam);
        EXPECT_EQ(speedTable(), speedRam);
        EXPECT_EQ(eeprom(ControlTable), controlEeprom);
        EXPECT_EQ(eeprom(SpeedTable), speedEeprom);
        freshMsgBoxes();
    }
    useUnits("English");
}

// With the cruise button bonus the room of the increase counts the increase shown; an emptied
// increase counts as 0 in it, and only then becomes 5 and is brought within the room.
TEST_F(CruiseScreen, AnEmptiedIncentiveCountsAsZeroInTheRoom) {
    Cruise* s = openWithBonus(68 * 412);
    ASSERT_TRUE(s && s->incentiveShown());
    s->field(F::Incentive)->setText("");
    truck().clearReceived();
    save(s);
    EXPECT_EQ(wordAt(control(), 182), 2 * 412) << "room 70 + 0 - 68";
}

// The increase's rule runs on leaving the box only after typing into it: with the bonus its
// room counts the increase shown, so each run above the bound takes the room off again, and
// neither a later focus pass through the box nor the save runs it on its own result.
TEST_F(CruiseScreen, TheIncreaseRuleRunsOnlyOnATypedLeave) {
    Cruise* s = openWithBonus(72 * 412);
    ASSERT_TRUE(s && s->incentiveShown());
    typeInto(s->field(F::Incentive), "10");
    s->field(F::Penalty)->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(s->field(F::Incentive)->text(), "8") << "room 70 + 10 - 72";
    passFocusThroughControls(s);
    EXPECT_EQ(s->field(F::Incentive)->text(), "8");
    truck().clearReceived();
    save(s);
    EXPECT_EQ(wordAt(control(), 182), 8 * 412) << "as shown";
}

TEST_F(CruiseScreen, NoAtTheWarningLeavesWithNothingRead) {
    truck().clearReceived();
    answer(MsgBoxResult::No);
    qwl3::CDatVECU* vehicle = openVehicleMenu();
    ASSERT_NE(vehicle, nullptr);
    truck().clearReceived();
    script->typing = {typed("SIMCUST")};
    vehicle->button("cmdCruiseControl")->click();
    QPointer<Cruise> screen = window->findChild<Cruise*>();
    ASSERT_FALSE(screen.isNull());
    ASSERT_TRUE(waitGone(QPointer<QWidget>(screen.data())));
    ASSERT_EQ(msgBoxes->shown().size(), 1u);
    EXPECT_EQ(msgBoxes->shown()[0].title, "Program Cruise Control");
    for (const auto& [table, offset] : reads())
        EXPECT_NE(table, ControlTable) << offset;
    for (const auto& [table, offset] : writes()) {
        EXPECT_NE(table, ControlTable) << offset;
        EXPECT_NE(table, SpeedTable) << offset;
    }
}

TEST_F(CruiseScreen, ModesAndRowsDecoded) {
    struct Case {
        int option;
        int dropoutMask;
        int assignment;
        int mode;
        bool pto3, pto4, control1, control2;
    };
    const Case cases[] = {
        {0x8002, 0x0000, 0x0000, 1, false, false, false, false},
        {0x8002, 0x0400, 0x0010, 2, false, false, false, false},
        {0x0002, 0x0000, 0x0010, 0, false, false, false, false},
        {0x8002, 0x0000, 0x0010, 1, false, true, false, false},
        {0x8002, 0x0000, 0x2101, 1, true, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option + c.dropoutMask + c.assignment);
        Words words{{18, c.option},      {34, 0x0010},    {50, 0},
                    {66, c.dropoutMask}, {98, 0x0108},    {114, 0x0108},
                    {130, 6144},         {146, 60 * 412}, {164, c.assignment}};
        setControl(words);
        Cruise* s = open();
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->state(), State::Editing);
        EXPECT_EQ(s->modeBox()->currentIndex(), c.mode);
        const bool custom = c.mode == 1;
        EXPECT_EQ(s->findChild<QGroupBox*>("Frame1")->isEnabled(), custom);
        EXPECT_EQ(s->findChild<QGroupBox*>("Frame2")->isEnabled(), c.mode != 2);
        EXPECT_EQ(s->field(F::Bump)->isEnabled(), c.mode == 0);
        EXPECT_EQ(s->requirementCombo(0)->isEnabled(), custom);
        EXPECT_EQ(s->requirementCombo(2)->isEnabled(), custom && c.pto3);
        EXPECT_EQ(s->requirementCombo(9)->isEnabled(), custom && c.pto4);
        EXPECT_EQ(s->requirementCombo(16)->isEnabled(), custom && c.control1);
        EXPECT_EQ(s->requirementCombo(17)->isEnabled(), custom && c.control2);
        EXPECT_EQ(s->requirementCombo(0)->currentText(), "OFF required");
        EXPECT_EQ(s->requirementCombo(16)->currentText(), "ON required");
        EXPECT_TRUE(s->autoresumeBox()->isChecked());
        EXPECT_EQ(s->field(F::MinRoadSpeed)->text(), "15");
        EXPECT_EQ(s->field(F::Bump)->text(), "0.5");
        EXPECT_EQ(s->field(F::AccelBump)->text(), "0.5");
        EXPECT_EQ(s->roadSpeedLimit(), 65);
        EXPECT_EQ(s->handThrottleMaxRoadSpeed(), 10);
        EXPECT_FALSE(s->incentiveShown());
        EXPECT_EQ(msgBoxes->shown().size(), 1u) << "only the warning";
        QPointer<QWidget> watch(s);
        s->cmdCancel()->click();
        ASSERT_TRUE(waitGone(watch));
        freshMsgBoxes();
    }
}

TEST_F(CruiseScreen, NoToAModeChangeRestoresTheModeShown) {
    setControl({{18, 0x0002}, {130, 20 * 412}, {146, 60 * 412}});
    Cruise* s = open();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->modeBox()->currentIndex(), 0);
    answer(MsgBoxResult::No);
    s->modeBox()->setCurrentIndex(2);
    EXPECT_EQ(s->modeBox()->currentIndex(), 0) << "Standard again";
    EXPECT_TRUE(s->field(F::Bump)->isEnabled());
    EXPECT_EQ(msgBoxes->shown().size(), 2u);
    EXPECT_EQ(msgBoxes->shown()[1].title, "Disable Cruise Control");
    s->modeBox()->setCurrentIndex(1); // Custom: no question
    EXPECT_EQ(msgBoxes->shown().size(), 2u);
    EXPECT_TRUE(s->findChild<QGroupBox*>("Frame1")->isEnabled());
    answer(MsgBoxResult::No);
    s->modeBox()->setCurrentIndex(0);
    EXPECT_EQ(s->modeBox()->currentIndex(), 1) << "Custom again";
    EXPECT_EQ(msgBoxes->shown().back().title, "Switch to Standard Settings");
    QPointer<QWidget> watch(s);
    s->cmdCancel()->click();
    ASSERT_TRUE(waitGone(watch));
}

TEST_F(CruiseScreen, DisabledWritesFourWords) {
    Cruise* s = open();
    ASSERT_NE(s, nullptr);
    answer(MsgBoxResult::Yes);
    s->modeBox()->setCurrentIndex(2);
    truck().clearReceived();
    save(s);
    const std::vector<std::pair<int, int>> expected{
        {ControlTable, 130}, {ControlTable, 146}, {ControlTable, 18}, {ControlTable, 66}};
    EXPECT_EQ(writes(), expected);
    EXPECT_EQ(wordAt(control(), 18), 0x0002);
    EXPECT_EQ(wordAt(control(), 66), 0x0446);
    EXPECT_EQ(wordAt(control(), 130), 20 * 412);
    EXPECT_EQ(wordAt(control(), 146), 60 * 412);
}

TEST_F(CruiseScreen, StandardWritesTheFixedWords) {
    Cruise* s = open();
    ASSERT_NE(s, nullptr);
    answer(MsgBoxResult::Yes);
    s->modeBox()->setCurrentIndex(0);
    s->field(F::Bump)->setText("2");
    truck().clearReceived();
    save(s);
    const std::vector<std::pair<int, int>> expected{
        {ControlTable, 130}, {ControlTable, 146}, {ControlTable, 18}, {ControlTable, 34},
        {ControlTable, 50},  {ControlTable, 66},  {ControlTable, 82}, {ControlTable, 98},
        {ControlTable, 114}, {SpeedTable, 80},    {SpeedTable, 32},   {SpeedTable, 64}};
    EXPECT_EQ(writes(), expected);
    const Bytes c = control();
    const std::vector<std::pair<int, int>> words{{18, 0x0002}, {34, 0x000E}, {50, 0},
                                                 {66, 0x0006}, {82, 0x0006}, {98, 0x0008},
                                                 {114, 0x0008}};
    for (const auto& [offset, word] : words)
        EXPECT_EQ(wordAt(c, offset), word) << offset;
    EXPECT_EQ(wordAt(speedTable(), 80), 103);
    EXPECT_EQ(wordAt(speedTable(), 32), 824);
    EXPECT_EQ(wordAt(speedTable(), 64), 824);
    EXPECT_EQ(wordAt(c, 16), 0x1111) << "another slot kept";
}

TEST_F(CruiseScreen, CustomWritesItsWordsKeepingTheBrakesAndUnassignedRows) {
    // PTO 4 is not assigned: its dropout bit stays as read, whatever its list shows.
    Words words = customControl();
    words[66] = 0x0006 | 0x0080;
    setControl(words);
    Cruise* s = open();
    ASSERT_NE(s, nullptr);
    s->autoresumeBox()->setChecked(false);
    s->requirementCombo(7)->setCurrentIndex(1); // dropout PTO 2 ON
    s->field(F::AccelBump)->setText("1");
    truck().clearReceived();
    save(s);
    const std::vector<std::pair<int, int>> expected{
        {ControlTable, 130}, {ControlTable, 146}, {SpeedTable, 32},   {SpeedTable, 64},
        {SpeedTable, 80},    {ControlTable, 18},  {ControlTable, 98}, {ControlTable, 114},
        {ControlTable, 66},  {ControlTable, 82},  {ControlTable, 34}, {ControlTable, 50}};
    EXPECT_EQ(writes(), expected);
    const Bytes c = control();
    EXPECT_EQ(wordAt(c, 18), 0x8002);
    EXPECT_EQ(wordAt(c, 34), 0x0012) << "service brake kept";
    EXPECT_EQ(wordAt(c, 50), 0x0010);
    EXPECT_EQ(wordAt(c, 66), 0x0006 | 0x0008 | 0x0020 | 0x0080);
    EXPECT_EQ(wordAt(c, 82), 0x0006 | 0x0008 | 0x0020);
    EXPECT_EQ(wordAt(c, 98), 0);
    EXPECT_EQ(wordAt(c, 114), 0);
    EXPECT_EQ(wordAt(speedTable(), 32), 412);
    EXPECT_EQ(wordAt(speedTable(), 64), 412) << "unchanged: as read";
}

TEST_F(CruiseScreen, F9InTheMaxRoadSpeedWritesItsBound) {
    Cruise* s = open();
    ASSERT_NE(s, nullptr);
    QLineEdit* max = s->field(F::MaxRoadSpeed);
    max->setFocus();
    max->setText("150");
    save(s, max);
    EXPECT_EQ(wordAt(control(), 146), 65 * 412);
}

TEST_F(CruiseScreen, ConflictWhileEditing) {
    Cruise* s = open();
    ASSERT_NE(s, nullptr);
    s->requirementCombo(6)->setCurrentIndex(1); // dropout PTO 1 ON: engagement is ON too
    ASSERT_EQ(msgBoxes->shown().size(), 2u);
    EXPECT_EQ(msgBoxes->shown()[1].title, "Switch Settings");
    EXPECT_EQ(s->requirementCombo(0)->currentIndex(), 0);
    QPointer<QWidget> watch(s);
    s->cmdCancel()->click();
    ASSERT_TRUE(waitGone(watch));
}

TEST_F(CruiseScreen, NoAtTheConfirmationWritesNothing) {
    Cruise* s = open();
    ASSERT_NE(s, nullptr);
    s->field(F::MaxRoadSpeed)->setText("");
    truck().clearReceived();
    answer(MsgBoxResult::No);
    s->cmdSaveExit()->click();
    EXPECT_EQ(s->state(), State::Editing);
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(s->field(F::MaxRoadSpeed)->text(), "40");
    QPointer<QWidget> watch(s);
    s->cmdCancel()->click();
    ASSERT_TRUE(waitGone(watch));
}

TEST_F(CruiseScreen, IncentiveByStepAndBytes) {
    struct Case {
        const char* step;
        std::uint8_t option, fleet;
        bool written;
    };
    const Case cases[] = {{Step64, 1, 3, false}, {Step69, 1, 2, false}, {Step69, 1, 3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step + std::to_string(c.fleet));
        setVecuId(c.step);
        setIncentive(c.option, c.fleet);
        setControl(customControl());
        Cruise* s = open();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->incentiveShown(), c.written);
        truck().clearReceived();
        save(s);
        const auto w = writes();
        const bool wrote182 =
            std::find(w.begin(), w.end(), std::pair<int, int>{ControlTable, 182}) != w.end();
        EXPECT_EQ(wrote182, c.written);
        if (c.written) {
            EXPECT_EQ(w.back(), (std::pair<int, int>{ControlTable, 184}));
            // 226:10 in the default truck bounds the room: 60 + 5 fits under it or is cut.
            EXPECT_LE(wordAt(control(), 182), 20 * 412);
        }
        freshMsgBoxes();
    }
}

// Clicks and keys while Save/Exit reads for its rules start nothing: Cancel does not leave, a
// second Save/Exit does not start, a key changes no box; the save writes what an undisturbed
// save writes.
TEST_F(CruiseScreen, ClicksAndKeysDuringTheSaveReadsChangeNothing) {
    setVecuId(Step69);
    Bytes undisturbed;
    for (const bool disturbed : {false, true}) {
        SCOPED_TRACE(disturbed ? "disturbed" : "undisturbed");
        setIncentive(1, 3);
        setControl(customControl());
        Cruise* s = open();
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(s->incentiveShown());
        auto* incentive = s->findChild<QLineEdit*>("txtIncentInc");
        ASSERT_NE(incentive, nullptr);
        int tries = 0;
        if (disturbed)
            script->onPump = [&] {
                if (s->state() != Cruise::State::Editing)
                    return; // only the reads before the confirmation
                ++tries;
                QTest::mouseClick(s->cmdCancel(), Qt::LeftButton);
                QTest::mouseClick(s->cmdSaveExit(), Qt::LeftButton);
                QTest::keyClick(incentive, Qt::Key_9);
            };
        save(s);
        script->onPump = nullptr;
        if (disturbed) {
            EXPECT_GT(tries, 0);
            EXPECT_EQ(control(), undisturbed);
            EXPECT_EQ(ram(ControlTable), eeprom(ControlTable));
        } else {
            undisturbed = control();
        }
        for (const auto& box : msgBoxes->shown())
            EXPECT_FALSE(box.text.contains("Programming")) << box.text.toStdString();
        freshMsgBoxes();
    }
}

TEST_F(CruiseScreen, AFailedReadOffersOnlyCancel) {
    side(142)->setFault(sim::Request::tableRead, {sim::ReplyFault::Kind::refusal, 1, 0, {}, 2, -1});
    Cruise* s = open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->state(), State::ReadFailed);
    EXPECT_FALSE(s->cmdSaveExit()->isEnabled());
    side(142)->clearFaults();
    QPointer<QWidget> watch(s);
    s->cmdCancel()->click();
    ASSERT_TRUE(waitGone(watch));
}

TEST_F(CruiseScreen, ARefusedWriteStopsWithoutHistory) {
    Cruise* s = open();
    ASSERT_NE(s, nullptr);
    answer(MsgBoxResult::Yes);
    s->modeBox()->setCurrentIndex(2);
    side(142)->setFault(sim::Request::tableWrite,
                        {sim::ReplyFault::Kind::refusal, 1, 0, {}, 2, -1});
    session::sessionState().ProgDataType = 0;
    truck().clearReceived();
    save(s);
    EXPECT_EQ(msgBoxes->shown().back().title, "Programming Error");
    const auto w = writes();
    EXPECT_EQ(std::count(w.begin(), w.end(), std::pair<int, int>{ControlTable, 66}), 0)
        << "stops at the refused write";
    EXPECT_EQ(wordAt(control(), 66), 0x0046);
    EXPECT_EQ(session::sessionState().ProgDataType, 0) << "no history";
    side(142)->clearFaults();
}

} // namespace

namespace {

// A point is refused when the text holds one and none lies at or after the start of the
// selection: one that the selection covers is replaced, not doubled.
TEST_F(CruiseScreen, APointIsRefusedOnlyWithNoPointFromTheSelectionOn) {
    Cruise* s = open();
    ASSERT_NE(s, nullptr);
    answer(MsgBoxResult::Yes);
    s->modeBox()->setCurrentIndex(0);
    QLineEdit* bump = s->field(F::Bump);
    bump->setFocus();
    struct Case {
        const char* text;
        int start;  // selection start, or the cursor without a selection
        int length; // 0: no selection
        const char* after;
        int beeps;
    };
    const Case cases[] = {
        {"1.5", 0, 3, ".", 0},   // the only point selected: replaced
        {"1.5", 1, 1, "1.5", 0}, // the point itself selected
        {"1.5", 0, 1, "..5", 0}, // a point after the selection start
        {"1.5", 2, 1, "1.5", 1}, // no point from the selection on: refused
        {"1.5", 3, 0, "1.5", 1}, // nothing selected, a point held
        {"15", 1, 0, "1.5", 0},  // a first point
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.start) + "+" +
                     std::to_string(c.length));
        platform::BeepCounter beeps;
        bump->setText(c.text);
        if (c.length > 0)
            bump->setSelection(c.start, c.length);
        else
            bump->setCursorPosition(c.start);
        QTest::keyClick(bump, Qt::Key_Period);
        EXPECT_EQ(bump->text(), c.after);
        EXPECT_EQ(beeps.count(), c.beeps);
    }
    QPointer<QWidget> watch(s);
    s->cmdCancel()->click();
    ASSERT_TRUE(waitGone(watch));
}

// The bump fields' hint follows the hold; for a hold with no hint of its own the status line
// keeps its text. Cancel's hint names the menu it returns to.
TEST_F(CruiseScreen, BumpHintsFollowTheHoldAndCancelNamesTheMenu) {
    Cruise* s = open();
    ASSERT_NE(s, nullptr);
    struct Case {
        const char* hold;
        const char* hint;
    };
    const Case cases[] = {
        {"0", "The valid value for this field is 0 mph."},
        {".25", "The valid values for this field are 0, .25, .5, .75, 1, 1.25, 1.5, 1.75, or 2 "
                "mph."},
        {"0.5", "The valid values for this field are 0, .5, 1, 1.5, or 2 mph."},
        {"1", "The valid values for this field are 1 or 2 mph."},
        {"0.3", "kept"},
        {"2", "kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hold);
        s->field(F::Hold)->setText(c.hold);
        for (QLineEdit* bump : {s->field(F::AccelBump), s->field(F::DecelBump)}) {
            s->SSPanel1()->setText("kept");
            platform::setHelpContextId(s, 1);
            QEvent enter(QEvent::Enter);
            QApplication::sendEvent(bump, &enter);
            EXPECT_EQ(s->SSPanel1()->text(), c.hint);
            EXPECT_EQ(platform::helpContextId(s), 19);
        }
    }
    expectHelp(s, {{s->cmdCancel(), QEvent::Enter, "Return to Customer Data/Vehicle ECU Menu", 1}});
    QPointer<QWidget> watch(s);
    s->cmdCancel()->click();
    ASSERT_TRUE(waitGone(watch));
}

TEST_F(CruiseScreen, DisabledNeverWritesTheIncentive) {
    setVecuId(Step69);
    setIncentive(1, 3);
    Cruise* s = open();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->incentiveShown());
    answer(MsgBoxResult::Yes);
    s->modeBox()->setCurrentIndex(2);
    s->field(F::Penalty)->setText("7");
    truck().clearReceived();
    save(s);
    const std::vector<std::pair<int, int>> expected{
        {ControlTable, 130}, {ControlTable, 146}, {ControlTable, 18}, {ControlTable, 66}};
    EXPECT_EQ(writes(), expected);
    EXPECT_EQ(wordAt(control(), 184), 3 * 412);
}

// Trucks whose stored requirements hold a conflict and bits no list shows (a state bit
// without its mask bit, clutch bits the autoresume box does not describe): with the focus
// passed through every control and nothing changed, every word goes back as read, without a
// conflict message.
TEST_F(CruiseScreen, StoredConflictsAndOddBitsGoBackAsReadWhileUntouched) {
    const struct {
        const char* name;
        Words changes; // over customControl()
    } cases[] = {
        {"PTO 2 in both dropout lists", {{66, 0x0026}, {98, 0x0028}}},
        {"PTO 1 ON for engagement and dropout, clutch OFF, Control 2 unassigned",
         {{34, 0x0010}, {50, 0x0010}, {66, 0x021A}, {82, 0x0212}, {98, 0}, {114, 0}}},
        {"PTO 2 in both dropout lists, the clutch mask alone, a Control 1 state bit alone",
         {{66, 0x0026}, {82, 0x0006}, {98, 0x0028}, {114, 0x0100}, {164, 0x0101}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Words words = customControl();
        for (const auto& [offset, word] : c.changes)
            words[offset] = word;
        setControl(words);
        Cruise* s = open();
        ASSERT_NE(s, nullptr);
        const Bytes before = control();
        // The technician moves through every control, then clicks Save/Exit.
        EXPECT_FALSE(passFocusThroughControls(s).empty());
        answer(MsgBoxResult::Yes);
        QPointer<QWidget> watch(s);
        clickSaveExit(s);
        ASSERT_TRUE(waitGone(watch));
        std::vector<QString> titles;
        for (const auto& b : msgBoxes->shown())
            titles.push_back(b.title);
        const std::vector<QString> expected{"Program Cruise Control", "Confirm Save Settings"};
        EXPECT_EQ(titles, expected);
        EXPECT_EQ(control(), before);
        EXPECT_EQ(eeprom(ControlTable), before);
        freshMsgBoxes();
    }
}

// A requirement word takes from the screen only the bits of the lists and the box the
// technician changed; every other bit, odd or not, goes back as read.
TEST_F(CruiseScreen, AWordTakesOnlyTheBitsOfTheChangedControls) {
    // PTO 3 and Control 1 assigned; PTO 3's state bit without its mask bit in the engagement
    // and dropout states, Control 1's in the temporary one; no clutch bit, so the autoresume
    // box shows unchecked while the dropout words lack the clutch.
    Words odd = customControl();
    odd[50] = 0x0010 | 0x0040;
    odd[66] = 0x0006;
    odd[82] = 0x0046;
    odd[98] = 0x0000;
    odd[114] = 0x0100;
    odd[164] = 0x0101;
    const struct {
        const char* name;
        std::function<void(Cruise*)> change;
        Words written; // the words that differ from the read ones
    } cases[] = {
        {"nothing", [](Cruise*) {}, {}},
        {"dropout PTO 1 OFF required",
         [](Cruise* s) { s->requirementCombo(6)->setCurrentIndex(2); },
         {{66, 0x0016}}},
        {"temporary dropout PTO 2 ON required",
         [](Cruise* s) { s->requirementCombo(13)->setCurrentIndex(1); },
         {{98, 0x0020}, {114, 0x0120}}},
        {"autoresume with clutch checked",
         [](Cruise* s) { s->autoresumeBox()->setChecked(true); },
         {{98, 0x0008}, {114, 0x0108}}},
        {"engagement PTO 3 OFF required",
         [](Cruise* s) { s->requirementCombo(2)->setCurrentIndex(2); },
         {{34, 0x0052}, {50, 0x0010}}},
        {"a list changed and changed back",
         [](Cruise* s) {
             s->requirementCombo(8)->setCurrentIndex(1);
             s->requirementCombo(8)->setCurrentIndex(0);
         },
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setControl(odd);
        Cruise* s = open();
        ASSERT_NE(s, nullptr);
        ASSERT_FALSE(s->autoresumeBox()->isChecked());
        c.change(s);
        save(s);
        Words expected = odd;
        for (const auto& [offset, word] : c.written)
            expected[offset] = word;
        EXPECT_EQ(control(), wordImage(192, expected));
        for (const auto& b : msgBoxes->shown())
            EXPECT_NE(b.title, "Switch Settings") << b.text.toStdString();
        freshMsgBoxes();
    }
}

// A list the technician changes runs the conflict rule at once and again at Save/Exit; the
// partner it resets takes its bits from the screen as well.
TEST_F(CruiseScreen, AChangedListResolvesItsConflict) {
    Words words = customControl();
    words[98] = 0x0028; // temporary dropout: clutch, PTO 2 OFF
    setControl(words);
    Cruise* s = open();
    ASSERT_NE(s, nullptr);
    s->requirementCombo(7)->setCurrentIndex(1); // dropout PTO 2 ON
    ASSERT_EQ(msgBoxes->shown().size(), 2u);
    EXPECT_EQ(msgBoxes->shown()[1].title, "Switch Settings");
    EXPECT_EQ(s->requirementCombo(13)->currentIndex(), 0);
    save(s);
    EXPECT_EQ(wordAt(control(), 66), 0x0046 | 0x0020);
    EXPECT_EQ(wordAt(control(), 82), 0x0006 | 0x0020);
    EXPECT_EQ(wordAt(control(), 98), 0x0008);
    EXPECT_EQ(wordAt(control(), 114), 0x0008);
}

} // namespace

namespace {

TEST_F(CruiseScreen, TheIncentiveTruckProfileShowsTheIncentive) {
    sim::loadProfileFile(truck(),
                         std::filesystem::path(KDOR_SIM_PROFILES_DIR) / "cruise_incentive.json");
    controller(142)->setFaults({}); // as the fixture leaves the default truck
    Cruise* s = open();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->state(), State::Editing);
    EXPECT_TRUE(s->incentiveShown());
    EXPECT_EQ(s->field(F::Incentive)->text(), "5");
    EXPECT_EQ(s->field(F::Penalty)->text(), "3");
    QPointer<QWidget> watch(s);
    s->cmdCancel()->click();
    ASSERT_TRUE(waitGone(watch));
}

// The incentive box's read of the road speed limit when it gains the focus: clicks and keys
// while it waits start nothing, change no box and write nothing to the truck.
TEST_F(CruiseScreen, ClicksAndKeysDuringTheIncentiveFocusReadChangeNothing) {
    setVecuId(Step69);
    setIncentive(1, 3);
    Cruise* s = open();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->incentiveShown());
    auto* incentive = s->findChild<QLineEdit*>("txtIncentInc");
    ASSERT_NE(incentive, nullptr);
    const QString shown = incentive->text();
    const std::vector<Bytes> ramBefore{ram(ControlTable), ram(SpeedTable), ram(VehicleTable)};
    const std::vector<Bytes> eepromBefore{eeprom(ControlTable), eeprom(SpeedTable),
                                          eeprom(VehicleTable)};
    truck().clearReceived();
    int tries = 0;
    script->onPump = [&] {
        ++tries;
        QTest::mouseClick(s->cmdCancel(), Qt::LeftButton);
        QTest::mouseClick(s->cmdSaveExit(), Qt::LeftButton);
        QTest::keyClick(incentive, Qt::Key_9);
        QTest::keyClick(s->cmdSaveExit(), Qt::Key_F9);
    };
    QPointer<Cruise> watch(s);
    QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(incentive, &focusIn);
    script->onPump = nullptr;
    EXPECT_GT(tries, 0) << "no wait";
    QTest::qWait(200); // whatever the clicks queued runs now
    ASSERT_FALSE(watch.isNull());
    EXPECT_EQ(s->state(), Cruise::State::Editing);
    EXPECT_EQ(incentive->text(), shown);
    EXPECT_TRUE(writes().empty());
    EXPECT_FALSE(sent(142, 95).empty()) << "the read went out";
    EXPECT_EQ((std::vector<Bytes>{ram(ControlTable), ram(SpeedTable), ram(VehicleTable)}),
              ramBefore);
    EXPECT_EQ((std::vector<Bytes>{eeprom(ControlTable), eeprom(SpeedTable), eeprom(VehicleTable)}),
              eepromBefore);
}

} // namespace
