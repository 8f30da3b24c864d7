// The diagnostic tools menu, its tools and the vehicle information screen against the
// simulated truck.
#include "tvx3_fixture.h"

#include "diagnostics/records/frmdrvincentive.h"
#include "diagnostics/records/registerscreens.h"
#include "diagnostics/shell/programdata.h"

#include "session/utility.h"

#include "fault_lines.h"
#include "forms/geometryfit.h"
#include "profile.h"

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <string>

using namespace tvx3test;
using platform::MsgBoxButtons;
using platform::MsgBoxResult;

namespace {

// These numbers address tables on the simulated vehicle controller. The tool is not assumed to
// know them: addTable in SetUp also takes the RAM monitor entry (234, 224, 244) where the tool can
// read the table's number, so a refused read of that entry leaves the tool without a table to
// write to.
constexpr std::uint8_t UnprotectedTable = 80;
constexpr std::uint8_t OptionTable = 81;
constexpr std::uint8_t FleetTable = 82;
constexpr std::uint8_t PedalTable = 8;
constexpr std::uint8_t TorqueLimitTable = 3;

// A word goes out low byte first, as the controllers hold it: 1250 is 0x04E2 and becomes 226, 4.
// Bits above the sixteenth are dropped by the cast.
Bytes word(unsigned w) {
    return Bytes{static_cast<std::uint8_t>(w & 0xFF), static_cast<std::uint8_t>(w >> 8)};
}

// A case's name as a test name.
template <class Case> std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    // GoogleTest accepts only letters, digits and underscores in a parameter name, so "speed 10"
    // becomes "speed_10". Two cases of a suite whose names differ only in punctuation would
    // collide. The cast to unsigned char matters because isalnum is undefined for negative values.
    std::string name;
    for (const char ch : std::string(info.param.name))
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
}

} // namespace

// Base of the test classes here that need a truck built by hand. SetUp gives a neutral truck with
// mostly zero tables and entries; a test changes the bytes it is about, then opens the menu or the
// vehicle information, and afterwards compares the controller's RAM, EEPROM and received messages
// with what the screen shows. Changes that affect what a screen reads on opening have to be made
// before openMenu or openVehicleInfo.
class Records : public Tvx3Truck {
public:
    void SetUp() override {
        Tvx3Truck::SetUp();
        auto v = side(142);
        // The last argument, 234, is the RAM monitor entry that yields this table's number. The
        // cruise test finds it again in the list of reads it expects: 111, 588, 234, 111.
        v->addTable(UnprotectedTable, Bytes(32, 0), 234);
        Bytes option(100, 0);
        option[10] = 6; // external oil and the transmission's sensor
        option[12] = 2;
        option[13] = 0;
        option[14] = 2;
        option[11] = 2;
        option[9] = 1;
        v->addTable(OptionTable, option, 224);
        Bytes fleet(264, 0);
        // Trip codes start switched on so that the tests can see vehicle information turn byte 40
        // to 0 and put back 1 on leaving.
        fleet[40] = 1; // trip codes on
        v->addTable(FleetTable, fleet, 244);
        v->addTable(PedalTable, Bytes(32, 0));
        v->addTable(TorqueLimitTable, Bytes(32, 0));
        v->setEntry(111, word(0));
        v->setEntry(146, Bytes{0});
        // One-byte entries that start at 0; a test raises the one it needs, such as 588 for the
        // cruise status or 799 for the later-family truck.
        for (int e : {582, 585, 588, 731, 733, 737, 738, 799})
            v->setEntry(static_cast<std::uint16_t>(e), Bytes{0});
        // The text is spread over entries 351 to 356, one character in each; the vehicle
        // information test expects it back as "E12345".
        for (int i = 0; i < 6; ++i)
            v->setEntry(static_cast<std::uint16_t>(351 + i),
                        Bytes{static_cast<std::uint8_t>("E12345"[i])});
        // Ten entries, 357 to 366, for eight characters: the last two hold a zero byte, which the
        // screen shows as a space, hence the expected "DF7QZ341  " with two trailing blanks.
        for (int i = 0; i < 10; ++i)
            v->setEntry(static_cast<std::uint16_t>(357 + i),
                        Bytes{static_cast<std::uint8_t>(i < 8 ? "DF7QZ341"[i] : 0)});
        // Word entries 592 to 614. They exist with value 0 so that a test can give one of them a
        // value, as the gear ratio message does with entry 600.
        for (int g = 0; g < 23; ++g)
            v->setEntry(static_cast<std::uint16_t>(592 + g), word(0));
        auto e = side(128);
        // The sizes leave room for the highest bytes the tests set: 71 in table 3, 197 in table 5
        // and 7111 in table 6.
        e->addTable(3, Bytes(72, 0));
        e->addTable(5, Bytes(20400, 0));
        e->addTable(6, Bytes(7200, 0));
    }

    // Replaces the identification text of the vehicle controller. The last call before the screen
    // opens wins, which lets a test call edc7Truck and then put another step in its place.
    void setStep(const char* vecuId) { controller(142)->setData(234, bytesOf(vecuId)); }
    void edc7Truck();

    // The log of received messages is emptied once the menu stands, so writes() and sentTo() count
    // from here and leave out the start-up traffic. A failed ASSERT in this helper returns from
    // the helper alone; the calling test goes on.
    void openMenu() {
        started();
        click("Diagnostics");
        ASSERT_NE(screen("DiagnosticToolsMenu"), nullptr);
        truck().clearReceived();
    }
    // The driver incentive option set and the fleet mode given, on the step given.
    void offerIncentive(const char* vecuId, int fleetMode) {
        // Both tables are copied from the controller, changed in one byte and put back, so bytes
        // set earlier, such as the trip code byte 40, survive. Building fresh tables here would
        // wipe them.
        setStep(vecuId);
        Bytes option = side(142)->ramImage(OptionTable).value();
        option[84] = 1;
        side(142)->addTable(OptionTable, option, 224);
        Bytes fleet = side(142)->ramImage(FleetTable).value();
        fleet[206] = static_cast<std::uint8_t>(fleetMode);
        side(142)->addTable(FleetTable, fleet, 244);
    }
    // Back becoming enabled marks the end of the screen's load. By then the trip codes are already
    // switched off and saved, so the message log and the save count are not empty when a test
    // continues from here.
    void openVehicleInfo() {
        openMenu();
        click("VehicleInformationDisplay");
        ASSERT_NE(screen("VehicleInfo"), nullptr);
        ASSERT_TRUE(waitFor([this] { return control("Back") && control("Back")->isEnabled(); }));
    }
    // What the controller works with now. A table write shows up here at once, before any save. A
    // missing table or an offset past its end throws instead of giving a made-up value.
    std::uint8_t ram(std::uint8_t table, std::size_t offset) {
        return side(142)->ramImage(table).value().at(offset);
    }
    // What would survive a reset. A write alone does not change it; the save that follows does, so
    // comparing it with ram() tells a written value from a saved one.
    std::uint8_t eeprom(std::uint8_t table, std::size_t offset) {
        return side(142)->eepromImage(table).value().at(offset);
    }
    // Writes the truck got to a table, as (offset, first byte).
    std::vector<std::pair<int, int>> writes(std::uint8_t table) {
        // The offset travels low byte first and the shift binds tighter than the or: bytes 44 and
        // 1 give 44 | 256 = 300. Repeated messages are kept, in order of arrival, so the size of
        // the list also reveals a write sent twice.
        std::vector<std::pair<int, int>> out;
        for (const Bytes& m : truck().received())
            if (m.size() >= 11 && m[0] == 172 && m[1] == 254 && m[2] == 142 && m[3] == 95 &&
                m[5] == 'w' && m[6] == table)
                out.emplace_back(m[7] | m[8] << 8, m[11]);
        return out;
    }
    QString status() const { return window->PromptBox()->text(); }
    std::vector<QString> boxTexts() const {
        std::vector<QString> out;
        for (const auto& b : boxes.shown())
            out.push_back(b.text);
        return out;
    }
};

TEST_F(Records, MenuButtonsOnTheTruck) {
    openMenu();
    for (const char* name : {"VehicleInformationDisplay", "Command1", "SwitchStatusDisplay",
                             "VehicleDataLogDisplay", "maintenance"}) {
        const auto* b = control(name);
        ASSERT_NE(b, nullptr) << name;
        EXPECT_TRUE(b->isVisible()) << name;
    }
    // Commands not (yet) registered leave their buttons disabled.
    struct Opens {
        const char* button;
        const char* command;
    };
    // The expected state is asked of the window's own register of screens instead of being fixed
    // here, so the check holds whichever of these commands are registered.
    for (const Opens& o :
         {Opens{"VehicleInformationDisplay", tvx3::records::VehicleInformationCommand},
          Opens{"Command1", tvx3::records::VehicleHistoryCommand},
          Opens{"SwitchStatusDisplay", tvx3::records::SwitchStatusCommand},
          Opens{"VehicleDataLogDisplay", tvx3::records::VehicleDataLogCommand},
          Opens{"maintenance", tvx3::records::MaintenanceLogCommand}})
        EXPECT_EQ(control(o.button)->isEnabled(), window->hasScreen(o.command)) << o.button;
    // Step 41, the maker's engine, no pedal calibration offered.
    EXPECT_TRUE(control("cmdAdaptCruiseCtlSts")->isEnabled());
    EXPECT_TRUE(control("cmdConfigFltRpt")->isVisible());
    EXPECT_FALSE(control("cmdCalPedal")->isVisible());
    EXPECT_EQ(control("SwitchStatusDisplay")->property("statusHint").toString(),
              "Initiates Throttle Pedal Calibration Sequence");
    click("Back");
    EXPECT_NE(screen("MainMenu"), nullptr);
}

TEST_F(Records, MenuOfAnOtherMakeEngine) {
    // SetUp does not set entry 540. With 1 in it the menu takes the engine for another make: the
    // pedal calibration button appears and five of the tools that depend on the maker's engine
    // disappear.
    side(142)->setEntry(540, Bytes{1});
    openMenu();
    for (const char* shown : {"VehicleInformationDisplay", "Command1", "cmdCalPedal", "Back"})
        EXPECT_TRUE(control(shown)->isVisible()) << shown;
    for (const char* hidden : {"SwitchStatusDisplay", "VehicleDataLogDisplay", "maintenance",
                               "cmdAdaptCruiseCtlSts", "cmdConfigFltRpt"})
        EXPECT_FALSE(control(hidden)->isVisible()) << hidden;
}

// One run of the cruise button. The status goes into entry 588, the flag into byte 3 of the
// unprotected table and the speed, unscaled, into entry 111. The answers are used up in order by
// the boxes that ask.
struct CruiseCase {
    const char* name;
    int status;
    int flag;
    int speed;
    std::vector<MsgBoxResult> answers;
    bool refuseSave;
    bool noTableNumber;
    std::vector<QString> boxes; // prefixes
    // Whether the write message is sent, not whether the change is kept: it is also true for the
    // case in which the save gets no reply.
    bool written;
    QString statusLine;
};

class AdaptiveCruise : public Records, public ::testing::WithParamInterface<CruiseCase> {};

TEST_P(AdaptiveCruise, AnswersAndWrites) {
    const CruiseCase& c = GetParam();
    side(142)->setEntry(588, Bytes{static_cast<std::uint8_t>(c.status)});
    side(142)->setEntry(111, word(static_cast<unsigned>(c.speed)));
    // This replaces the table from SetUp with zeros and the flag alone, so a change in any run can
    // be told by byte 3.
    Bytes unprotected(32, 0);
    unprotected[3] = static_cast<std::uint8_t>(c.flag);
    side(142)->addTable(UnprotectedTable, unprotected, 234);
    openMenu();
    // The fault lets two RAM monitor reads pass and refuses the third. The button reads 111, then
    // 588, then 234, so the refusal falls on the table number. It must be set after the menu is
    // open, or the menu's own reads would use up the two.
    if (c.noTableNumber)
        side(142)->setFault(sim::Request::ramMonitorRead,
                            {.kind = sim::ReplyFault::Kind::refusal, .after = 2});
    if (c.refuseSave)
        side(142)->setFault(sim::Request::tableSave, {.kind = sim::ReplyFault::Kind::silence});
    // Answers are queued before the click because the boxes open and are answered inside it;
    // control does not come back here in between.
    for (MsgBoxResult a : c.answers)
        boxes.answer(a);
    // Counting from here leaves out boxes shown while the menu was opened.
    const std::size_t before = boxes.shown().size();
    click("cmdAdaptCruiseCtlSts");
    std::vector<QString> shown;
    for (std::size_t i = before; i < boxes.shown().size(); ++i)
        shown.push_back(boxes.shown()[i].text);
    // The sizes must agree before the loop below, which indexes the expected list by the position
    // in the shown one.
    ASSERT_EQ(shown.size(), c.boxes.size());
    for (std::size_t i = 0; i < shown.size(); ++i)
        EXPECT_TRUE(shown[i].startsWith(c.boxes[i])) << shown[i].toStdString();
    EXPECT_EQ(writes(UnprotectedTable).size(), c.written ? 1u : 0u);
    // The EEPROM, reset and read order checks apply to a completed change only. With the save
    // unanswered the write is counted above and the status line carries the failure.
    if (c.written && !c.refuseSave) {
        EXPECT_EQ(writes(UnprotectedTable).front(), std::make_pair(3, 0));
        EXPECT_EQ(eeprom(UnprotectedTable, 3), 0);
        EXPECT_TRUE(waitFor([this] { return side(142)->resets() == 1; }, 5s));
        // The engine speed is read again after the answer, just before the write.
        EXPECT_EQ(ramMonitorReads(), (std::vector<int>{111, 588, 234, 111}));
    }
    // Without a write the flag keeps its value, the odd value 5 included, and the controller is
    // not reset.
    if (!c.written) {
        EXPECT_EQ(ram(UnprotectedTable, 3), c.flag);
        EXPECT_EQ(side(142)->resets(), 0);
    }
    EXPECT_EQ(status(), c.statusLine);
    EXPECT_TRUE(control("cmdAdaptCruiseCtlSts")->isEnabled());
}

// Only the opening words, since the test compares with startsWith. This question comes when entry
// 588 reads 2 and the flag is 1.
const QString AskToEnable = "Adaptive Cruise had been detected";

// Status 1 ends with the no-fault box. With status 2 the flag decides: 0 informs, 1 asks, and
// another value such as 5 does nothing visible. The two speed cases fix the limit: 10 still counts
// as stopped and lets the write through, 11 is refused after the answer Yes. Without a table
// number the question is not even asked.
INSTANTIATE_TEST_SUITE_P(
    Cruise, AdaptiveCruise,
    ::testing::Values(
        CruiseCase{"no fault", 1, 1, 0, {}, false, false, {"No fault detected"}, false, ""},
        CruiseCase{
            "not detected", 2, 0, 0, {}, false, false, {"Normal Cruise enabled until"}, false, ""},
        CruiseCase{"odd flag", 2, 5, 0, {}, false, false, {}, false, ""},
        CruiseCase{
            "answered No", 2, 1, 0, {MsgBoxResult::No}, false, false, {AskToEnable}, false, ""},
        CruiseCase{"engine running",
                   2,
                   1,
                   11,
                   {MsgBoxResult::Yes},
                   false,
                   false,
                   {AskToEnable, "The engine must be turned off"},
                   false,
                   ""},
        CruiseCase{"speed 10",
                   2,
                   1,
                   10,
                   {MsgBoxResult::Yes},
                   false,
                   false,
                   {AskToEnable, "Normal Cruise now enabled"},
                   true,
                   ""},
        CruiseCase{"save unanswered",
                   2,
                   1,
                   0,
                   {MsgBoxResult::Yes},
                   true,
                   false,
                   {AskToEnable},
                   true,
                   "Failed to save enabled NOrmal Cruise"},
        CruiseCase{"no table number",
                   2,
                   1,
                   0,
                   {MsgBoxResult::Yes},
                   false,
                   true,
                   {},
                   false,
                   "Failed to read table number - unprotected data"}),
    caseName<CruiseCase>);

// On this engine the button ends in a single box with the step message and writes nothing. The
// text is compared whole, so the blank before 45 counts as well.
TEST_F(Records, AdaptiveCruiseStepMessageForANaturalGasEngine) {
    controller(128)->setData(234, bytesOf("334*X*5134*100*2300"));
    setStep("7QZ345B03");
    openMenu();
    click("cmdAdaptCruiseCtlSts");
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "KDOR_Step_Number ( 45) < KDORIII_Step7 (28)");
    EXPECT_TRUE(writes(UnprotectedTable).empty());
}

// One run of the pedal calibration. An offset of 27 stands for the single or left pedal and 28 for
// the right one. An empty result means the last box is not checked.
struct PedalCase {
    const char* name;
    bool dualOption;
    bool optionUnread;
    Bytes switchData;
    // Counts that steer the simulated request byte, with -1 for never. In the cases, 2 leads to
    // two writes, 1 to a single write, and -1 makes the tool give up after ten.
    int readyAfter;
    // Once the request is taken, this governs when the byte is cleared again. With -1 the tool's
    // polling ends in the "not successful" message although one write was enough to start.
    int clearedAfter;
    MsgBoxResult answer;
    int offset;
    int writes;
    QString result; // the last box
};

class PedalCalibrationRun : public Records, public ::testing::WithParamInterface<PedalCase> {};

TEST_P(PedalCalibrationRun, WritesPollsAndTells) {
    const PedalCase& c = GetParam();
    // The step and entry 797 are both set to get the calibration button on the maker's engine; the
    // plain truck of SetUp keeps it hidden.
    setStep("7QZ379A01");
    side(142)->setEntry(797, Bytes{1});
    Bytes option = side(142)->ramImage(OptionTable).value();
    option[96] = c.dualOption ? 1 : 0;
    side(142)->addTable(OptionTable, option, 224);
    // The refusal covers byte 96 alone, the dual pedal option, so the rest of the option table
    // stays readable and the menu opens as usual.
    if (c.optionUnread)
        side(142)->setReadFault(OptionTable, 96, {.kind = sim::ReplyFault::Kind::refusal});
    side(142)->setSwitchData(c.switchData);
    side(142)->setRequestByte(
        {PedalTable, static_cast<std::uint16_t>(c.offset), c.readyAfter, c.clearedAfter});
    openMenu();
    ASSERT_TRUE(control("cmdCalPedal")->isVisible());
    // The switch position reaches the tool by broadcast and not by a request. At 100 ms apart, a
    // wait of 600 ms leaves room for several broadcasts before the click; without the wait the
    // tool could choose the pedal before having seen a position.
    if (!c.switchData.empty()) {
        truck().setBroadcastInterval(100ms); // the broadcasts carry the switch data
        QTest::qWait(600);
    }
    boxes.answer(c.answer);
    click("cmdCalPedal");
    // Writes and saves must match one to one: each start request is written and then saved.
    // Comparing the total of saves works because opening the menu saves nothing, unlike opening
    // vehicle information.
    EXPECT_EQ(static_cast<int>(writes(PedalTable).size()), c.writes);
    EXPECT_EQ(static_cast<int>(side(142)->saves().size()), c.writes);
    for (const auto& w : writes(PedalTable))
        EXPECT_EQ(w, std::make_pair(c.offset, 1));
    if (!c.result.isEmpty()) {
        ASSERT_FALSE(boxes.shown().empty());
        EXPECT_EQ(boxes.shown().back().text, c.result);
    }
    EXPECT_TRUE(control("Back")->isEnabled());
}

// With the dual option set and no switch data the tool takes the right pedal, offset 28; the
// switch data of the "left" case moves it to 27. A No, or an option that cannot be read, ends the
// run before any write.
INSTANTIATE_TEST_SUITE_P(
    Pedal, PedalCalibrationRun,
    ::testing::Values(
        PedalCase{"single",
                  false,
                  false,
                  {},
                  2,
                  3,
                  MsgBoxResult::Yes,
                  27,
                  2,
                  "Throttle Pedal Calibration Successful.  Please remember to recycle the power."},
        PedalCase{"never ready",
                  false,
                  false,
                  {},
                  -1,
                  1,
                  MsgBoxResult::Yes,
                  27,
                  10,
                  "Unable to start calibration sequence.  Cycle key and try again."},
        PedalCase{"never cleared, right",
                  true,
                  false,
                  {},
                  1,
                  -1,
                  MsgBoxResult::Yes,
                  28,
                  1,
                  "Right Throttle Pedal Calibration was not successful."},
        PedalCase{"left",
                  true,
                  false,
                  {0, 0x10, 0x20},
                  1,
                  1,
                  MsgBoxResult::Yes,
                  27,
                  1,
                  "Left Throttle Pedal Calibration Successful.  Move the right/left master "
                  "switch to the other position to calibrate the other pedal, if needed.  When "
                  "finished, please remember to recycle the power."},
        PedalCase{"answered No", false, false, {}, 1, 1, MsgBoxResult::No, 27, 0, ""},
        PedalCase{"option unread",
                  false,
                  true,
                  {},
                  1,
                  1,
                  MsgBoxResult::Ok,
                  27,
                  0,
                  "Failed to read Dual Throttle option from Option Data"}),
    caseName<PedalCase>);

TEST_F(Records, VehicleInformationOfAnEarlierFamilyTruck) {
    // The fields between the asterisks land on separate lines of the screen: 326A becomes
    // "7QZ326A", 4242 becomes "7QZ4242", and 2100 and 1800 fill Label16(22) and Label16(21).
    controller(128)->setData(234, bytesOf("326A*M11*4242*2100*1800"));
    // The third field is the engine's serial text. The screen keeps its first 14 characters, so
    // "ES1234567890ABCDEF" is expected as "ES1234567890AB".
    controller(128)->setData(243, bytesOf("KLV*E*ES1234567890ABCDEF"));
    setStep("7QZ369A01");
    Bytes customer(72, 0);
    customer[0] = 1;  // fuel temperature sensor
    customer[2] = 1;  // oil temperature sensor
    customer[48] = 2; // variable viscous fan
    customer[19] = 1; // engine brake
    side(128)->addTable(3, customer);
    Bytes engineOption(20400, 0);
    engineOption[197] = 1; // boost pressure of part 326
    side(128)->addTable(5, engineOption);
    side(142)->setEntry(146, Bytes{16});
    side(142)->setEntry(585, Bytes{4});
    side(142)->setEntry(588, Bytes{2});
    // Bytes 20 and 21 hold 1250 low byte first, 226 and 4. Entry 600 gets the same number below,
    // and the message checked at the end of the test shows 12.5 in both places.
    side(142)->addTable(TorqueLimitTable, [] {
        Bytes t(32, 0);
        t[20] = 1250 & 0xFF;
        t[21] = 1250 >> 8;
        return t;
    }());
    side(142)->setEntry(600, word(1250));
    openVehicleInfo();
    struct Expect {
        const char* field;
        QString text;
    };
    // Texts are compared whole, padding included, because the captions line up their values with
    // runs of blanks. "Ext Oil+Allison Snsrs" comes from the 6 that SetUp puts in byte 10 of the
    // option table.
    const Expect expected[] = {
        {"Label16(2)", "7QZ326A"},
        {"Label16(6)", "M11"},
        {"Label16(1)", "7QZ4242"},
        {"Label16(0)", "ES1234567890AB"},
        {"Label16(3)", "E12345"},
        {"Label16(8)", "DF7QZ341  "},
        {"Label16(10)", "1KDOR3SIM00000042"},
        {"Label16(13)", "Ext Oil+Allison Snsrs"},
        {"Label16(14)", "Installed"},
        {"Label16(15)", "Installed"},
        {"Label16(16)", "Installed"},
        {"Label16(17)", "Not Installed"},
        {"Label16(20)", "Installed"},
        {"Label16(19)", "Not Installed"},
        {"Label16(21)", "1800"},
        {"Label16(22)", "2100"},
        {"Label16(25)", "Min-Max"},
        {"Label16(23)", "Yes"},
        {"Label16(24)", "Variable Viscous"},
        {"lblBPSValue", "Installed"},
        {"lblHSValue", "N/A"},
        {"capV7", "Engine:" + QString(33, ' ') + "Kelvor Engine"},
        {"capO8", "Ambient Air Temp Sensor:    Not Installed"},
        {"capO14", "ABS Type:" + QString(27, ' ') + "Midland"},
        {"capO15", "Engine Brake:                       Installed"},
    };
    for (const Expect& e : expected)
        EXPECT_EQ(text(e.field), e.text) << e.field;
    EXPECT_TRUE(control<QLabel>("capO27")->isVisible()); // (NOT 0) AND 2
    // This fan size line belongs to the later-family truck, where the next tests expect it to be
    // visible.
    EXPECT_FALSE(control<QLabel>("capO16")->isVisible());
    // The message is fetched as its own widget type so that its text and font can be checked; the
    // test stops if there is none, since the lines below use the pointer.
    auto* message = control<QPlainTextEdit>("txtTLGMsg");
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->isVisible());
    EXPECT_TRUE(message->toPlainText().contains("gear ratio of 12.5 where 12.5"));
    EXPECT_TRUE(message->font().bold());
    EXPECT_TRUE(control("GovernorType")->isVisible());
}

// A later-family engine that has the fan, Ultrashift and gear position lines.
void Records::edc7Truck() {
    // Call this before the screen is opened. A test may then replace the step or the fan table, as
    // the layout test does, and keep the rest.
    controller(128)->setData(234, bytesOf("334A*MX13*5100*2000*2200"));
    setStep("7QZ379A01");
    Bytes customer(72, 0);
    customer[24] = 1; // oil temperature
    customer[42] = 1; // smart fan on/off
    customer[41] = 1; // no air conditioning
    customer[19] = 1;
    customer[71] = 1; // Veltrig
    side(128)->addTable(3, customer);
    Bytes fan(7200, 0);
    // Byte 7111 chooses the text of the fan size line: 1 gives "Other - ZRV with EK", and the
    // layout cases also run with 0.
    fan[7111] = 1;
    side(128)->addTable(6, fan);
    side(142)->setEntry(799, Bytes{1});
}

TEST_F(Records, VehicleInformationOfAnEdc7Truck) {
    edc7Truck();
    openVehicleInfo();
    // Several of these lines differ from the earlier-family truck for the same field: the boost
    // and humidity values, the air temperature line and the engine brake line, which here names
    // the Veltrig brake set by byte 71.
    const std::pair<const char*, QString> expected[] = {
        {"Label16(2)", "7QZ334A"},
        {"Label16(14)", "Installed"},
        {"Label16(15)", "Installed"},
        {"Label16(24)", "ON/OFF"},
        {"lblBPSValue", "Installed"},
        {"lblHSValue", "Installed"},
        {"capO8", "Ambient Air Temp Sensor:    Installed"},
        {"capO11", "Air Conditioning:                   Not Installed"},
        {"capO15", "Engine Brake Type:                  Veltrig Installed"},
        {"capO16", "Variable Viscous Fan Size: Other - ZRV with EK      "},
        {"capO30", "VECU: Installed"},
        {"capO31", "EECU: Not installed"},
        {"capO32", "Trans Gear Position on J1939: Not installed"},
    };
    for (const auto& [field, value] : expected)
        EXPECT_EQ(text(field), value) << field;
    EXPECT_TRUE(control<QLabel>("capO16")->isVisible());
    EXPECT_TRUE(control<QLabel>("capO28")->isVisible());
}

// Every line the truck brings out, the Ultrashift lines under their heading included, stands
// whole in the page, with either fan and where the vehicle controller's step has no
// Ultrashift entry.
struct Edc7Case {
    // A step and a fan, the two things that change the wording or the source of the lines whose
    // layout is checked.
    const char* name;
    const char* step;
    bool otherFan;
};

class Edc7VehicleInformation : public Records, public ::testing::WithParamInterface<Edc7Case> {};

TEST_P(Edc7VehicleInformation, EveryLineIsWhole) {
    edc7Truck();
    // These overrides have to follow edc7Truck, which sets its own step and fan table; the other
    // way round they would be lost and the cases would all test the same truck.
    setStep(GetParam().step);
    Bytes fan(7200, 0);
    fan[7111] = GetParam().otherFan ? 1 : 0;
    side(128)->addTable(6, fan);
    openVehicleInfo();
    // The lines must be visible first: the layout check would prove nothing about a line that is
    // not on the page.
    for (const char* line : {"capO16", "capO30", "capO31", "capO32"})
        ASSERT_TRUE(control<QLabel>(line)->isVisible()) << line;
    const std::vector<std::string> faults = platform::layoutFaults(window->currentScreen());
    EXPECT_TRUE(faults.empty()) << testsupport::faultLines(faults);
}

// The third case uses step 375, on which the vehicle controller has no Ultrashift entry, yet the
// same four lines are required to be visible.
INSTANTIATE_TEST_SUITE_P(Trucks, Edc7VehicleInformation,
                         ::testing::Values(Edc7Case{"OtherFan", "7QZ379A01", true},
                                           Edc7Case{"StandardFan", "7QZ379A01", false},
                                           Edc7Case{"StepWithoutUltrashiftEntry", "7QZ375A01",
                                                    true}),
                         caseName<Edc7Case>);

// The parameter picks the way out of the screen: true closes the main window, false presses Back.
class TripCodes : public Records, public ::testing::WithParamInterface<bool> {};

TEST_P(TripCodes, OffWhileVehicleInformationIsOpenAndBackOnWhenLeft) {
    const bool closeWindow = GetParam();
    openVehicleInfo();
    // Both memories read 0 here, so the switch-off has been saved as well as written. If the tool
    // did not restore it, the truck would stay without trip codes even after a reset.
    EXPECT_EQ(ram(FleetTable, 40), 0);
    EXPECT_EQ(eeprom(FleetTable, 40), 0);
    if (closeWindow) {
        window->close();
    } else {
        click("Back");
        EXPECT_NE(screen("DiagnosticToolsMenu"), nullptr);
        EXPECT_EQ(status(), "");
    }
    // There is no wait before these checks: the codes must be written and saved again by the time
    // the close or the click returns.
    EXPECT_EQ(ram(FleetTable, 40), 1);
    EXPECT_EQ(eeprom(FleetTable, 40), 1);
}

INSTANTIATE_TEST_SUITE_P(BackOrWindowClosed, TripCodes, ::testing::Bool());

// A truck that refuses the write back: the technician is told in a box, and the status line
// keeps it.
TEST_F(Records, AFailedTripCodeRestoreIsShownAndStaysOnTheStatusLine) {
    openVehicleInfo();
    // The faults come after the load, so switching off succeeded and just the way back fails. Byte
    // 40 therefore still reads 0 at the end.
    side(142)->setFault(sim::Request::tableSave, {.kind = sim::ReplyFault::Kind::refusal});
    side(142)->setFault(sim::Request::tableWrite, {.kind = sim::ReplyFault::Kind::refusal});
    const std::size_t shownBefore = boxes.shown().size();
    click("Back");
    ASSERT_EQ(boxes.shown().size(), shownBefore + 1);
    EXPECT_EQ(boxes.shown().back().text, "Failed to enable trip codes");
    EXPECT_EQ(status(), "Failed to enable trip codes");
    EXPECT_EQ(ram(FleetTable, 40), 0);
}

// Messages the tool sent, by the controller addressed, proprietary id and first data byte.
int sentTo(sim::Truck& truck, std::uint8_t mid, std::uint8_t id, std::uint8_t first) {
    // Resent messages count too, so a single read with retries can give more than 1.
    int n = 0;
    for (const Bytes& m : truck.received())
        if (m.size() >= 6 && m[0] == 172 && m[1] == 254 && m[2] == mid && m[3] == id &&
            m[5] == first)
            ++n;
    return n;
}

// The main window closed at each wait of vehicle information. The close is held until the
// load has ended (cut short at its next read); the screen then switches the trip codes back on
// with ordinary exchanges, and only then the port closes. Nothing is switched off once the
// close is held.
struct HeldCloseCase {
    // One moment for the close and the writes to the fleet table that must result. The condition
    // is given the fixture, so it can look at what the truck has received so far.
    const char* name;
    // When the close comes: true once the truck has received what marks the wait.
    std::function<bool(Records&)> when;
    std::vector<std::pair<int, int>> fleetWrites; // (offset, byte)
};

class HeldClose : public Records, public ::testing::WithParamInterface<HeldCloseCase> {
public:
    // Arms a poll and returns at once, so it has to be called before the click whose waits it is
    // to interrupt. The timer fires every millisecond while the screen's waits run the event loop.
    // It belongs to the window and goes with it.
    bool closeWhen(std::function<bool()> when) { // from inside the screen's waits
        auto* poll = new QTimer(window.get());
        QObject::connect(poll, &QTimer::timeout, window.get(), [this, poll, when] {
            if (!when())
                return;
            // Stopped before the close, so that ticks arriving while the close is being handled
            // cannot close the window a second time.
            poll->stop();
            // Recorded at the moment of closing: the test would mean little if the condition came
            // true outside a wait, and the check on this flag makes such a run fail.
            closedInWait = session::InsideWait();
            window->close();
        });
        poll->start(1);
        return true;
    }
    bool closedInWait = false;
};

TEST_P(HeldClose, VehicleInformationLeavesTheTripCodesAsFound) {
    const HeldCloseCase& c = GetParam();
    openMenu();
    closeWhen([&] { return c.when(*this); });
    click("VehicleInformationDisplay");
    // The close is only held at first, so the click may return with the window still there. Its
    // disappearance shows that the restore is over and the memories can be checked.
    ASSERT_TRUE(waitFor([&] { return !window->isVisible(); }));
    EXPECT_TRUE(closedInWait);
    EXPECT_FALSE(session::sessionState().PortOpen);
    EXPECT_EQ(ram(FleetTable, 40), 1);
    EXPECT_EQ(eeprom(FleetTable, 40), 1);
    EXPECT_EQ(writes(FleetTable), c.fleetWrites);
    EXPECT_EQ(sentTo(truck(), 128, 95, 'R'), 0) << "no engine read after the close";
}

// A close during the first read comes before the codes are touched, so no write at all is
// expected. In the other two cases byte 40 was already written as 0, and exactly one write of 1
// must follow. Entry 357 is the first of the ten vehicle characters and marks the vehicle block.
INSTANTIATE_TEST_SUITE_P(
    Waits, HeldClose,
    ::testing::Values(HeldCloseCase{"during the first read",
                                    [](Records& t) { return !t.ramMonitorReads().empty(); },
                                    {}},
                      HeldCloseCase{"between the switch off and its save",
                                    [](Records& t) { return !t.writes(FleetTable).empty(); },
                                    {{40, 0}, {40, 1}}},
                      HeldCloseCase{"during the vehicle block",
                                    [](Records& t) {
                                        const auto reads = t.ramMonitorReads();
                                        return std::find(reads.begin(), reads.end(), 357) !=
                                               reads.end();
                                    },
                                    {{40, 0}, {40, 1}}}),
    caseName<HeldCloseCase>);

// A silent engine controller costs one read's time-out: its other reads of the activation are
// not sent, and Back is usable once the load has ended.
TEST_F(Records, ASilentEngineControllerCostsOneTimeOut) {
    openMenu();
    // The controller goes silent only after the menu is open, so the time-outs belong to the
    // vehicle information load alone.
    controller(128)->setMisbehaviour({.silent = true});
    click("VehicleInformationDisplay");
    ASSERT_NE(screen("VehicleInfo"), nullptr);
    // The 120 s are an upper bound that leaves room for the time-out; the number of reads below is
    // what proves that just one was spent.
    ASSERT_TRUE(waitFor([this] { return control("Back")->isEnabled(); }, 120s));
    const int engineReads = sentTo(truck(), 128, 95, 'R');
    EXPECT_GE(engineReads, 1);
    EXPECT_LE(engineReads, 3) << "one read, with the kernel's own retries";
}

// One press of the governor button. The byte at offset 2 of the unprotected table holds the
// governor: 0 is all-speed and 16 is min-max. The value afterwards is checked in RAM and in
// EEPROM.
struct GovernorCase {
    const char* name;
    std::optional<unsigned> speed; // nothing: the entry cannot be read
    std::uint8_t before;
    bool written;
    std::uint8_t after;
};

class GovernorToggle : public Records, public ::testing::WithParamInterface<GovernorCase> {};

TEST_P(GovernorToggle, WritesAndSavesOnlyWithTheEngineStopped) {
    const GovernorCase& c = GetParam();
    Bytes unprotected(32, 0);
    unprotected[2] = c.before;
    side(142)->addTable(UnprotectedTable, unprotected, 234);
    openVehicleInfo();
    truck().clearReceived();
    // Speed and fault are set once the load is over, because the load reads RAM monitor entries
    // too and would run into the refusal itself.
    if (c.speed)
        side(142)->setEntry(111, word(*c.speed));
    else
        side(142)->setFault(sim::Request::ramMonitorRead, {.kind = sim::ReplyFault::Kind::refusal});
    const std::size_t shownBefore = boxes.shown().size();
    click("GovernorType");
    EXPECT_EQ(writes(UnprotectedTable).size(), c.written ? 1u : 0u);
    EXPECT_EQ(ram(UnprotectedTable, 2), c.after);
    EXPECT_EQ(eeprom(UnprotectedTable, 2), c.after);
    if (c.written) {
        EXPECT_EQ(status(), "Cycle the vehicle power for the governor change to take effect.");
        EXPECT_TRUE(waitFor([this] { return side(142)->resets() == 1; }, 5s));
    } else if (c.speed) {
        ASSERT_EQ(boxes.shown().size(), shownBefore + 1);
        EXPECT_EQ(boxes.shown().back().text, "Engine Running!  Turn off Engine and try again.");
    } else {
        EXPECT_EQ(status(), "Failed to read engine speed");
    }
    EXPECT_TRUE(control("Back")->isEnabled());
}

// The toggle is not symmetric: 0 turns into 16, while 16 and also a stray value such as 1 turn
// into 0. A speed of 5 already counts as running here, whereas the cruise button accepts up to 10.
INSTANTIATE_TEST_SUITE_P(Governor, GovernorToggle,
                         ::testing::Values(GovernorCase{"all-speed to min-max", 0u, 0, true, 16},
                                           GovernorCase{"min-max to all-speed", 0u, 16, true, 0},
                                           GovernorCase{"other to all-speed", 0u, 1, true, 0},
                                           GovernorCase{"running", 5u, 0, false, 0},
                                           GovernorCase{"speed unread", std::nullopt, 0, false, 0}),
                         caseName<GovernorCase>);

// A fault at one stage of the toggle and the state it must leave behind. The governor byte starts
// at 0, so a saved value of 16 means the change reached the EEPROM.
struct GovernorFailureCase {
    const char* name;
    sim::Request request; // fails once the requests before it were answered
    sim::ReplyFault::Kind fault;
    // How many requests of that kind still get an answer. With 1 for RAM monitor reads the engine
    // speed is read and the table number, asked next, is refused.
    int after;
    const char* status;
    bool reset;         // the governor byte was read
    std::uint8_t saved; // the EEPROM's governor byte afterwards (an unanswered save did save)
    std::size_t saves;  // save requests sent: none after a refused write
};

class GovernorToggleFailure : public Records,
                              public ::testing::WithParamInterface<GovernorFailureCase> {};

TEST_P(GovernorToggleFailure, LeavesTheControllerOnItsSavedValueAndLinkedOff) {
    const GovernorFailureCase& c = GetParam();
    Bytes unprotected(32, 0);
    side(142)->addTable(UnprotectedTable, unprotected, 234);
    openVehicleInfo();
    // Link messages for both controllers and the reset of the vehicle controller, byte for byte as
    // the truck receives them, so that the order of the sequence can be checked.
    const Bytes linkOff128{172, 254, 128, 73, 1, 0};
    const Bytes linkOff142{172, 254, 142, 73, 1, 0};
    const Bytes reset142{172, 254, 142, 92, 1, 1};
    // The activation's own link-off messages are on their way out first.
    ASSERT_TRUE(truck().waitForReceived([&](const Bytes& m) { return m == linkOff142; }, 5s));
    ASSERT_TRUE(waitFor([this] { return !side(142)->linkOn(); }, 5s));
    // Taken as baselines because opening the screen has already saved the fleet table to switch
    // the trip codes off.
    const int resetsBefore = side(142)->resets();
    const std::size_t savesBefore = side(142)->saves().size();
    truck().clearReceived();
    side(142)->setEntry(111, word(0));
    // A refusal that reaches the tool after its pause counts as no reply and is asked again:
    // every request of the kind is refused then. An unanswered save is left once.
    const int times = c.fault == sim::ReplyFault::Kind::refusal ? -1 : 1;
    side(142)->setFault(c.request, {.kind = c.fault, .after = c.after, .times = times});
    click("GovernorType");
    EXPECT_EQ(status(), c.status);
    EXPECT_EQ(eeprom(UnprotectedTable, 2), c.saved);
    // The message that ends the sequence depends on how far the toggle came. Waiting for it before
    // copying the log makes sure that the order is judged on the whole exchange.
    const Bytes& last = c.reset ? reset142 : linkOff142;
    ASSERT_TRUE(truck().waitForReceived([&](const Bytes& m) { return m == last; }, 5s));
    EXPECT_TRUE(
        waitFor([&] { return side(142)->resets() == resetsBefore + (c.reset ? 1 : 0); }, 5s));
    const std::vector<Bytes> sent = truck().received();
    // Finds the first occurrence, or the end of the list if there is none.
    const auto at = [&](const Bytes& m) { return std::find(sent.begin(), sent.end(), m); };
    // The toggle links both controllers on itself, so it links them off whatever failed.
    const Bytes linkOn142{172, 254, 142, 73, 1, 255};
    // Presence is required first, because a missing message sits at the end of the list and would
    // pass the "comes later" comparisons below.
    ASSERT_NE(at(linkOn142), sent.end());
    ASSERT_NE(at(linkOff128), sent.end());
    ASSERT_NE(at(linkOff142), sent.end());
    EXPECT_LT(at(linkOn142), at(linkOff142));
    // The vehicle controller is linked off last, and its reset, where there is one, follows that.
    EXPECT_LT(at(linkOff128), at(linkOff142));
    if (c.reset)
        EXPECT_LT(at(linkOff142), at(reset142));
    else
        EXPECT_EQ(at(reset142), sent.end());
    EXPECT_EQ(side(142)->resets(), resetsBefore + (c.reset ? 1 : 0));
    EXPECT_EQ(side(142)->saves().size(), savesBefore + c.saves);
    EXPECT_TRUE(waitFor([this] { return !side(142)->linkOn(); }, 5s));
    EXPECT_TRUE(control("Back")->isEnabled());
    EXPECT_TRUE(control("GovernorType")->isEnabled());
    // The failure stays on the status line.
    EXPECT_EQ(status(), c.status);
}

// Once the governor byte has been read, a failure leads to a reset, so the controller starts again
// from its saved value: 0 after a refused write, 16 after a save that was carried out but not
// answered. Failures before that point send no reset and no save.
INSTANTIATE_TEST_SUITE_P(
    Governor, GovernorToggleFailure,
    ::testing::Values(GovernorFailureCase{"write refused", sim::Request::tableWrite,
                                          sim::ReplyFault::Kind::refusal, 0,
                                          "Failed to change governor type", true, 0, 0},
                      GovernorFailureCase{"save unanswered", sim::Request::tableSave,
                                          sim::ReplyFault::Kind::silence, 0,
                                          "Failed to change governor type", true, 16, 1},
                      GovernorFailureCase{"table number unread", sim::Request::ramMonitorRead,
                                          sim::ReplyFault::Kind::refusal, 1,
                                          "Failed to read table number", false, 0, 0},
                      GovernorFailureCase{"governor byte unread", sim::Request::tableRead,
                                          sim::ReplyFault::Kind::refusal, 0,
                                          "Failed to read governor type", false, 0, 0}),
    caseName<GovernorFailureCase>);

TEST_F(Records, StatusLineOverTheToolsAndTheirPanels) {
    // Delivers the enter event directly to the panel and returns when it has been handled, so
    // neither a real mouse pointer nor a wait is needed.
    const auto hover = [](QWidget* w) {
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(w, &enter);
    };
    const QString prompt = "Select a tool";
    openMenu();
    tvx3::programData().PromptText = prompt.toStdString();
    for (const char* panel : {"LeftFrame", "ButtonFrame"}) {
        // The marker text shows whether the hover changed the line; without it, a prompt left over
        // from the first panel would let the second one pass.
        window->setmessage("before");
        hover(control<QWidget>(panel));
        EXPECT_EQ(status(), prompt) << panel;
    }

    // The vehicle data log goes back to the menu with an empty status line.
    click("VehicleDataLogDisplay");
    ASSERT_NE(screen("VehicleDataLog"), nullptr);
    ASSERT_TRUE(waitFor([this] { return control("Back")->isEnabled(); }));
    // Qt's family() gives the name that was asked for and not the font found for it, so the check
    // also holds on a machine without these fonts.
    for (const auto& [button, family] :
         {std::pair{"cmdReset", "Arial"}, std::pair{"Save", "Arial"},
          std::pair{"Command1", "MS Sans Serif"}, std::pair{"Back", "Arial"}}) {
        EXPECT_EQ(control(button)->font().family(), family) << button;
        EXPECT_EQ(control(button)->font().pointSizeF(), 9.75) << button;
    }
    click("Back");
    ASSERT_NE(screen("DiagnosticToolsMenu"), nullptr);
    EXPECT_EQ(status(), "");

    // The vehicle information's button panel clears the line; the maintenance log's leaves it.
    click("VehicleInformationDisplay");
    ASSERT_NE(screen("VehicleInfo"), nullptr);
    ASSERT_TRUE(waitFor([this] { return control("Back")->isEnabled(); }));
    window->setmessage("before");
    hover(control<QWidget>("ButtonFrame"));
    EXPECT_EQ(status(), "");
    click("Back");
    click("maintenance");
    ASSERT_NE(screen("VehicleMaintenance"), nullptr);
    ASSERT_TRUE(waitFor([this] { return control("Back")->isEnabled(); }));
    // Here the marker has to survive, which shows that this panel does not touch the line.
    window->setmessage("before");
    hover(control<QWidget>("ButtonFrame"));
    EXPECT_EQ(status(), "before");
}

// The name does double duty: it is stored as the "Units" setting and also names the test.
struct IncentiveCase {
    const char* name; // the unit system
    QString rsl;
    QString target;
};

class DriverIncentive : public Records, public ::testing::WithParamInterface<IncentiveCase> {};

TEST_P(DriverIncentive, ValuesInTheUnitSystem) {
    const IncentiveCase& c = GetParam();
    // The setting goes in before the screen and the dialog are opened, so both work with the
    // chosen units from the start.
    platform::Registry().setString(CommonStoreKey, "Units", c.name);
    offerIncentive("7QZ379A01", 3);
    Bytes fleet = side(142)->ramImage(FleetTable).value();
    // The target 1250 stands for 12.5 mpg. In metric units that is 12.5 x 0.4251, shown as 5.31
    // kpl.
    fleet[160] = 1250 & 0xFF;
    fleet[161] = 1250 >> 8;
    side(142)->addTable(FleetTable, fleet, 244);
    // SetUp in this class does not add table 11, so it has to be on the controller already;
    // value() would throw otherwise.
    Bytes vehicle = side(142)->ramImage(11).value();
    // At 256 counts to a kph, 16480 is 64.375 kph, shown as 64, and divided by 1.609 it gives the
    // 40 mph of the English case.
    vehicle[24] = 16480 & 0xFF;
    vehicle[25] = 16480 >> 8;
    side(142)->addTable(11, vehicle, 236);
    openVehicleInfo();
    ASSERT_TRUE(control("cmdDrvIncInfo")->isVisible());
    click("cmdDrvIncInfo");
    tvx3::records::frmDrvIncentive* dialog = nullptr;
    // The dialog is a window of its own, so it is looked for among the application's top-level
    // widgets and told by its type.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<tvx3::records::frmDrvIncentive*>(w))
            dialog = d;
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->testAttribute(Qt::WA_Moved)) << "placed by the window system";
    EXPECT_EQ(dialog->findChild<QLabel*>("lblRSL")->text(), c.rsl);
    EXPECT_EQ(dialog->findChild<QLabel*>("lblIncMpgTarget")->text(), c.target);
    click("Back");
    // Widgets given to deleteLater are removed by the event loop, which a test does not return to
    // by itself; this delivers those deletions now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<tvx3::records::frmDrvIncentive*>(w) && w->isVisible());
}

// The driver incentive window reads while it is shown: its close box and Esc are refused until
// its reads are over (a close once deleted it in the middle of them); then it closes.
TEST_F(Records, DriverIncentiveWindowStaysThroughItsReads) {
    offerIncentive("7QZ379A01", 3);
    openVehicleInfo();
    ASSERT_TRUE(control("cmdDrvIncInfo")->isVisible());
    // Finds the window only while it is visible. The closing cast gives both returns the same
    // type, which a lambda without a declared return type needs.
    const auto incentive = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<tvx3::records::frmDrvIncentive*>(w); d && d->isVisible())
                return d;
        return static_cast<tvx3::records::frmDrvIncentive*>(nullptr);
    };
    int tries = 0;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        QWidget* d = incentive();
        // Ticks outside a wait are let go, because a close is refused only while the reads run;
        // one after them would rightly shut the window and spoil the check.
        if (!d || !session::InsideWait())
            return;
        ++tries;
        d->close();
        QTest::keyClick(d, Qt::Key_Escape);
    });
    closer.start(1);
    click("cmdDrvIncInfo");
    // Stopped before the checks, so that the close further down is the first that can succeed.
    closer.stop();
    // Guards against a run in which no close was tried during the reads and the rest would pass
    // without testing anything.
    EXPECT_GT(tries, 0);
    // The guarded pointer turns null when the window is deleted, which is what the last line
    // checks after the deletion has been delivered.
    const QPointer<QWidget> dialog = incentive();
    ASSERT_TRUE(dialog) << "still open after its reads";
    EXPECT_FALSE(dialog->findChild<QLabel*>("lblRSL")->text().isEmpty());
    dialog->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(dialog);
}

// The screen's buttons pressed during its waits, by the mouse, by the keyboard and from code,
// start nothing: one governor change and one incentive window.
TEST_F(Records, ButtonsPressedDuringAWaitStartNothing) {
    offerIncentive("7QZ379A01", 3);
    openVehicleInfo();
    ASSERT_TRUE(control("cmdDrvIncInfo")->isVisible());
    truck().clearReceived();
    int presses = 0;
    // The hook runs while the tool pumps events in a wait. It presses both buttons in three ways,
    // since blocking the mouse alone would leave the keyboard and calls from code open.
    dialogs->onPump = [&] {
        for (const char* name : {"GovernorType", "cmdDrvIncInfo"}) {
            auto* b = control<QAbstractButton>(name);
            if (!b)
                continue;
            ++presses;
            b->click();
            QTest::mouseClick(b, Qt::LeftButton);
            QTest::keyClick(b, Qt::Key_Space);
        }
    };
    click("GovernorType");
    click("cmdDrvIncInfo");
    // Removed before the checks: the hook refers to local variables of this test and must not be
    // called after they are gone.
    dialogs->onPump = nullptr;
    EXPECT_GT(presses, 0);
    // A second change let through would have added another write and flipped the governor back.
    EXPECT_EQ(writes(UnprotectedTable).size(), 1u);
    int windows = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<tvx3::records::frmDrvIncentive*>(w) && w->isVisible())
            ++windows;
    EXPECT_EQ(windows, 1);
}

// Both cases feed the same raw numbers; only the unit setting differs, so a difference in the
// texts comes from the conversion.
INSTANTIATE_TEST_SUITE_P(
    Units, DriverIncentive,
    ::testing::Values(IncentiveCase{"English", "Road Speed Limit:               40 mph",
                                    "Incentive Fuel Economy Target:       12.5 mpg"},
                      IncentiveCase{"Metric", "Road Speed Limit:               64 kph",
                                    "Incentive Fuel Economy Target:       5.31 kpl"}),
    caseName<IncentiveCase>);

class DriverIncentiveButton : public Records,
                              public ::testing::WithParamInterface<std::pair<int, bool>> {};

TEST_P(DriverIncentiveButton, FollowsTheOptionAndTheFleetMode) {
    // The option byte is set in both runs, so the fleet mode alone decides: 2 keeps the button
    // away and 3 brings it up.
    const auto [mode, shown] = GetParam();
    offerIncentive("7QZ369A01", mode);
    openVehicleInfo();
    EXPECT_EQ(control("cmdDrvIncInfo")->isVisible(), shown);
    EXPECT_EQ(control("cmdDrvIncInfo")->isEnabled(), shown);
}

INSTANTIATE_TEST_SUITE_P(Modes, DriverIncentiveButton,
                         ::testing::Values(std::pair{2, false}, std::pair{3, true}));

TEST_F(Records, ASilentVehicleControllerCostsOneTimeOut) {
    openMenu();
    controller(142)->setMisbehaviour({.silent = true});
    click("VehicleInformationDisplay");
    ASSERT_NE(screen("VehicleInfo"), nullptr);
    ASSERT_TRUE(waitFor([this] { return control("Back")->isEnabled(); }, 120s));
    // Only the first table number was asked for (with the kernel's own retries).
    const std::vector<int> reads = ramMonitorReads();
    for (int entry : reads)
        EXPECT_EQ(entry, 220);
    EXPECT_LE(boxes.shown().size(), 1u);
    // The first 38 characters are the fixed part of the message, its two closing blanks included;
    // what follows is left open.
    EXPECT_EQ(status().left(38), "Failed to read from RAM monitor - ID  ");
    EXPECT_FALSE(control("cmdDrvIncInfo")->isVisible());
}

// Vehicle information on the trucks of the profiles that differ in the engine.
class VehicleInfoProfile : public Tvx3Truck {
protected:
    void open(const char* profile) {
        sim::loadProfileFile(truck(), std::filesystem::path(KDOR_SIM_PROFILES_DIR) / profile);
        // Placed after the profile is loaded, so this interval has the last word.
        truck().setBroadcastInterval(0ms);
        started();
        click("Diagnostics");
        click("VehicleInformationDisplay");
        ASSERT_NE(screen("VehicleInfo"), nullptr);
        ASSERT_TRUE(waitFor([this] { return control("Back")->isEnabled(); }));
    }
};

TEST_F(VehicleInfoProfile, AnEngineOfAnotherMake) {
    open("vehicle_info_other_make.json");
    EXPECT_FALSE(control("GovernorType")->isVisible());
    // What comes from the engine reads N/A, while the vehicle controller's own text, "E12345", is
    // still shown. The padding in the captions is part of the comparison: 32 blanks here against
    // 33 for the maker's own engine.
    const std::pair<const char*, QString> expected[] = {
        {"Label16(2)", "N/A"},
        {"Label16(0)", "N/A"},
        {"Label16(4)", "N/A"},
        {"Label16(24)", "N/A"},
        {"lblBPSValue", "N/A"},
        {"Label16(3)", "E12345"},
        {"capV7", "Engine:" + QString(32, ' ') + "Cummins Engine"},
        {"capO8", "Ambient Air Temp Sensor:    N/A"},
        {"capO9", "Super 10 Top 2:" + QString(19, ' ') + " N/A"},
    };
    for (const auto& [field, value] : expected)
        EXPECT_EQ(text(field), value) << field;
    for (const char* hidden : {"capO10", "capO11", "capO12", "capO13", "capO14", "capO25"})
        EXPECT_FALSE(control<QLabel>(hidden)->isVisible()) << hidden;
}

TEST_F(VehicleInfoProfile, TheNaturalGasEngine) {
    open("vehicle_info_natural_gas.json");
    // The maker's natural gas engine keeps the engine lines filled but offers no governor change.
    // The leading blanks in " 435" and " 1800" are part of the shown text.
    EXPECT_FALSE(control("GovernorType")->isVisible());
    EXPECT_EQ(text("capV7"), "Engine:" + QString(33, ' ') + "Kelvor Engine");
    EXPECT_EQ(text("Label16(1)"), "7QZ5134");
    EXPECT_EQ(text("Label16(4)"), " 435");
    EXPECT_EQ(text("Label16(5)"), " 1800");
}
