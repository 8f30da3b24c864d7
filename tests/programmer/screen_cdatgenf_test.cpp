// The general features screen against the simulated truck: opened from the vehicle controller
// menu, the stored values shown by step and installed options, the unit systems, the keys and
// clamps of its boxes, the help texts, the panel's paging, and Save/Exit writing exactly the
// expected bytes of the customer data and unprotected data tables.
#include "screen_fixture.h"

#include "cdatgenf.h"

#include "session/sessionstate.h"

#include "forms/help.h"
#include "forms/keyfilters.h"
#include "forms/twips.h"
#include "registry/registry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>

namespace {

using namespace screentest;
using State = qwl3::ParameterScreenFrame::State;
using ByteMap = std::map<int, std::uint8_t>;

// This number serves twice: as the key for reading the simulated table back, and as the value 16
// in the expected save lists, where a customer data save appears as 12.
constexpr std::uint8_t UnprotectedTableNumber = 16; // directory entry 234
// The size must match between setup and comparison, because whole images are compared. Bytes that
// no map names are 0 on both sides.
constexpr std::size_t UnprotectedTableSize = 64;

// The fifth and sixth characters of the identifier carry the step: 7QZ379A01 is step 79. The five
// identifiers sit on different sides of the steps where controls appear, become enabled or get
// written.
const char* const Step12 = "7QZ312A01";
const char* const Step16 = "7QZ316A01";
const char* const Step41 = "7QZ341B03";
const char* const Step69 = "7QZ369A01";
const char* const Step79 = "7QZ379A01";

// Stores a 16-bit value low byte first, as the table holds it: 16000 is 0x3E80, so offset 20 gets
// 0x80 and offset 21 gets 0x3E. The word must lie between 0 and 0xFFFF, since higher bits are
// dropped by the cast. The map is taken by value, so the caller's table stays as it was.
ByteMap withWord(ByteMap bytes, int offset, int word) {
    bytes[offset] = static_cast<std::uint8_t>(word & 0xFF);
    bytes[offset + 1] = static_cast<std::uint8_t>(word >> 8);
    return bytes;
}

// Overwrites the offsets named in the changes, adds those not yet there and leaves the others
// alone. When calls are nested, the outer one wins for an offset that both set.
ByteMap with(ByteMap bytes, const ByteMap& changes) {
    for (const auto& [offset, value] : changes)
        bytes[offset] = value;
    return bytes;
}

// A plausible customer data table, with bytes beside the screen's own that must stay as they
// are: general byte 0x2D (lower gear, low idle, two vocational bits) and its second byte 0x5A,
// overspeed 2000 rpm, hold power on, total fuel, sleep alert on, brake threshold 7 mph/sec,
// Top 2 cruise switch on, interlock on, 12 V is ON, alert on, air suspension limit 10 mph.
ByteMap stored() {
    // In byte 2, the value 0x2D is made of 0x20 for lower gear, 0x01 for low idle and the two
    // foreign bits 0x0C. Bit 0x02, the engine brake delay, is clear. Byte 31 is inverted, so its 0
    // means the alert is on.
    ByteMap b{{1, 0xA1},  {2, 0x2D}, {3, 0x5A},  {19, 0x77}, {24, 0},    {25, 0x5A},
              {30, 0xC3}, {31, 0},   {32, 0x3C}, {36, 1},    {37, 0x99}, {64, 0x42},
              {65, 1},    {66, 0},   {67, 1},    {70, 0x24}};
    // Overspeed is kept in eighths of an rpm: 2000 * 8 = 16000.
    b = withWord(b, 20, 16000);
    b = withWord(b, 22, 1);
    // In English units one mph/sec is 412 counts, so 7 * 412 = 2884. The air suspension limit at
    // offset 68 uses the same factor: 10 * 412 = 4120.
    b = withWord(b, 34, 2884);
    return withWord(b, 68, 4120);
}

// The stored table as a save leaves it when it changes nothing: byte 3, written with the
// general feature byte as one word, becomes 0.
ByteMap saved(ByteMap bytes = stored()) {
    // A case that starts from an altered table passes that table in, so its other odd bytes are
    // expected back too. Expected changes are laid over this result, not under it.
    bytes[3] = 0;
    return bytes;
}

// Turns a sparse map into a full table in which unnamed offsets are 0, so comparing images also
// catches a write to a byte that no case mentions. Offsets must be below the size, because the
// vector index is not range checked.
Bytes image(const ByteMap& bytes, std::size_t size = CustomerTableSize) {
    Bytes b(size, 0);
    for (const auto& [offset, value] : bytes)
        b[static_cast<std::size_t>(offset)] = value;
    return b;
}

// The unprotected data table: the fuel economy sample reset byte 26 and its neighbours.
const ByteMap Unprotected{{25, 0x11}, {26, 0x77}, {27, 0x22}};

// Fixture for the general features screen. Each test starts with the same customer table, a second
// table holding the sample reset byte, and option byte 82 set to 1. Tests change the stored data
// before calling open, then end the screen through cancel or save and compare whole table images.
class GenScreen : public ScreenTruck {
protected:
    void SetUp() override {
        ScreenTruck::SetUp();
        // The sample reset goes to a table of its own, so the truck needs this one besides the
        // customer data. Bytes 25 and 27 are filled to show that a reset of byte 26 leaves its
        // neighbours alone.
        side(142)->addTable(UnprotectedTableNumber, image(Unprotected, UnprotectedTableSize), 234);
        setCustomerData(stored());
        // Option byte 82 is the air suspension input. With 1 here and the default step 79, that
        // group is both shown and enabled.
        setOptionBytes({{82, 1}});
    }

    void TearDown() override {
        watch.disarm(); // restoring the store is the case's work, not the program's
        // The unit system lives in a store that outlasts a single test. UnitSystems ends on
        // Imperial English, or on any of its units if an assertion stops it early, and later tests
        // expect English figures.
        setUnits("English");
        ScreenTruck::TearDown();
    }

    // Call this before opening a screen: the tests expect the labels, ranges and scaling of the
    // units set at that time.
    static void setUnits(const char* units) {
        platform::Registry store;
        store.setString(kerneltest::CommonStoreKey, "Units", units);
    }

    // The software identifier has to be in place before the screen opens, because the step decides
    // which parameters are read and shown. Callers check the returned pointer before using it.
    qwl3::CDatGenF* open(const char* softwareId = Step79) {
        setVecuId(softwareId);
        return openScreen<qwl3::CDatGenF>("cmdGenFeatures");
    }

    // Leaves without saving and waits for the screen to be destroyed, so the caller's pointer must
    // not be used afterwards. A failed assertion here ends only this helper, not the test that
    // called it.
    void cancel(qwl3::CDatGenF* screen) {
        // A QPointer turns null when its object is deleted, which lets the wait see the end of the
        // screen without touching freed memory. The local name hides the fixture's own watch,
        // which TearDown disarms.
        QPointer<QWidget> watch(screen);
        screen->cmdCancel()->click();
        ASSERT_TRUE(waitGone(watch));
    }

    // Save/Exit answered Yes; waits until the screen is gone.
    void save(qwl3::CDatGenF* screen) {
        // The answer has to be ready before the key is sent, since the confirmation comes up while
        // the save is under way.
        answer(MsgBoxResult::Yes);
        // Messages from the opening are dropped here, so a later comparison with LeavingMessages
        // covers what was sent from the save onwards.
        truck().clearReceived();
        QPointer<QWidget> watch(screen);
        QTest::keyClick(screen->cmdSaveExit(), Qt::Key_Return);
        ASSERT_TRUE(waitGone(watch));
    }

    // Reads the RAM copy. The stored copy is compared separately through eepromImage where a test
    // needs both.
    Bytes unprotected() { return ram(UnprotectedTableNumber); }

    // The result is null if no label has that name, and callers use it directly, so a renamed
    // label on the screen must be renamed in these tests too.
    QLabel* labelOf(qwl3::CDatGenF* s, const char* name) { return s->findChild<QLabel*>(name); }
};

// Opens the screen once per row and checks what is visible, enabled and filled in, then cancels
// and checks that neither table was touched. The rows pair a step with option bytes, because a
// control can depend on both.
TEST_F(GenScreen, ShowsTheStoredValuesByStepAndOptions) {
    // Expected contents of the controls. A hidden box is expected unchecked even when its stored
    // bit is set: byte 36 is 1 in these rows, yet Check8 counts as checked only in the Top 2 row.
    struct Shown {
        bool lowerGear; // Check1; hidden: false
        bool engineBrakeDelay;
        bool lowIdle;
        bool holdPower; // Check6; hidden: false
        bool sleepAlert;
        QString brake;
        bool cruiseTop2; // Check8; hidden: false
        int fuelType;
    };
    // Shown and enabled are separate expectations for the air suspension group: before its step it
    // is hidden, while at step 69 without the input it is visible but disabled.
    struct Case {
        const char* name;
        const char* softwareId;
        ByteMap stored;
        ByteMap options;
        bool top2;       // Check1 and Check6 hidden, Check8 shown
        bool sleepBrake; // Check7, Text2 and their labels enabled
        bool air;        // fraASFW shown
        bool airEnabled;
        Shown shown;
    };
    // At step 41 a Top 2 option byte of 2 counts as installed, just as 1 does elsewhere. At step
    // 16 the byte is 1 but is not read, so the lower gear and hold power boxes stay visible. Byte
    // 2 is 0x03 there, which gives engine brake delay and low idle without lower gear.
    const Case cases[] = {
        {"step 79, air suspension input installed",
         Step79,
         stored(),
         {{82, 1}},
         false,
         true,
         true,
         true,
         {true, false, true, true, true, "7", false, 0}},
        {"step 41 with Top 2",
         Step41,
         with(stored(), {{24, 1}, {31, 1}}),
         {{15, 2}, {82, 1}},
         true,
         true,
         false,
         false,
         {false, false, true, false, false, "7", true, 1}},
        {"step 16: Top 2 not read",
         Step16,
         with(stored(), {{2, 0x03}, {31, 5}}),
         {{15, 1}},
         false,
         true,
         false,
         false,
         {false, true, true, true, false, "7", false, 0}},
        {"step 12: no sleep alert, no brake threshold",
         Step12,
         stored(),
         {{15, 1}},
         false,
         false,
         false,
         false,
         {true, false, true, true, false, "", false, 0}},
        {"step 69 without the air suspension input",
         Step69,
         withWord(stored(), 22, 0),
         {{82, 0}, {83, 1}},
         false,
         true,
         true,
         false,
         {true, false, true, false, true, "7", false, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setCustomerData(c.stored);
        setOptionBytes(c.options);
        // The flag is preset to the opposite of what is expected, so the check after opening can
        // pass only if the opening itself sets it.
        session::sessionState().InstalledComponents.Top2Installed = !c.top2;
        qwl3::CDatGenF* screen = open(c.softwareId);
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(screen->state(), State::Editing);
        EXPECT_EQ(screen->windowTitle(), "Customer Data General Features");
        EXPECT_EQ(session::sessionState().InstalledComponents.Top2Installed, c.top2);
        // isVisibleTo asks whether the box would show if the screen did, so the result does not
        // depend on the window around it.
        EXPECT_EQ(screen->Check(1)->isVisibleTo(screen), !c.top2);
        EXPECT_EQ(screen->Check(6)->isVisibleTo(screen), !c.top2);
        EXPECT_EQ(screen->Check(8)->isVisibleTo(screen), c.top2);
        EXPECT_EQ(screen->Check(1)->isChecked(), c.shown.lowerGear);
        EXPECT_EQ(screen->Check(2)->isChecked(), c.shown.engineBrakeDelay);
        EXPECT_EQ(screen->Check(3)->isChecked(), c.shown.lowIdle);
        EXPECT_EQ(screen->Check(6)->isChecked(), c.shown.holdPower);
        EXPECT_EQ(screen->Check(7)->isChecked(), c.shown.sleepAlert);
        EXPECT_EQ(screen->Check(8)->isChecked(), c.shown.cruiseTop2);
        // Sleep alert and brake threshold share one expectation because both are missing at step
        // 12 and present in the rows from step 16 on. Their labels must be disabled along with
        // them.
        EXPECT_EQ(screen->Check(7)->isEnabled(), c.sleepBrake);
        EXPECT_EQ(screen->Text2()->isEnabled(), c.sleepBrake);
        EXPECT_EQ(labelOf(screen, "Label4")->isEnabled(), c.sleepBrake);
        EXPECT_EQ(labelOf(screen, "Label2")->isEnabled(), c.sleepBrake);
        EXPECT_EQ(screen->Text2()->text(), c.shown.brake);
        // No row changes the overspeed word, so all of them show 16000 / 8 = 2000.
        EXPECT_EQ(screen->Text1()->text(), "2000");
        EXPECT_EQ(screen->Combo1()->currentIndex(), c.shown.fuelType);
        EXPECT_EQ(screen->fraASFW()->isVisibleTo(screen), c.air);
        if (c.air) {
            EXPECT_EQ(screen->fraASFW()->isEnabled(), c.airEnabled);
            for (QWidget* w : std::initializer_list<QWidget*>{
                     screen->chkASFWEnable(), screen->chkASFWPolarity(), screen->chkASFWAlert(),
                     screen->txtASFW_RSL(), labelOf(screen, "lblASFW_RslUnit"),
                     screen->findChild<QPlainTextEdit*>("txtASFW_RSLText")})
                EXPECT_EQ(w->isEnabled(), c.airEnabled) << w->objectName().toStdString();
            // Byte 65 is 1 in all the rows that show the group. At step 69 without the input the
            // box must still be unchecked, so the installed option outweighs the stored byte.
            EXPECT_EQ(screen->chkASFWEnable()->isChecked(), c.airEnabled);
            // Polarity, alert and limit show their stored values even while the group is disabled:
            // 0, 1 and 4120 / 412 = 10.
            EXPECT_FALSE(screen->chkASFWPolarity()->isChecked());
            EXPECT_TRUE(screen->chkASFWAlert()->isChecked());
            EXPECT_EQ(screen->txtASFW_RSL()->text(), "10");
        }
        // The starting focus matters to the keyboard user: Return on a freshly opened screen goes
        // to Save/Exit.
        EXPECT_EQ(screen->focusWidget(), screen->cmdSaveExit());
        EXPECT_EQ(screen->VScroll1()->value(), 0);
        // Without this the messages of the opening would be part of the list compared after
        // Cancel.
        truck().clearReceived();
        cancel(screen);
        // Byte 3 still holds 0x5A here, while a save would have made it 0. That makes even a save
        // without edits visible.
        EXPECT_EQ(ram(), image(c.stored)) << "nothing written by Cancel";
        EXPECT_EQ(unprotected(), image(Unprotected, UnprotectedTableSize));
        // The wait only makes sure that enough messages have arrived. The equality after it
        // catches a wrong one, or one too many.
        EXPECT_TRUE(waitForSessionMessages(LeavingMessages.size()));
        EXPECT_EQ(sessionMessages(), LeavingMessages) << "reset once";
        EXPECT_TRUE(menu->vehicleMenu()->isVisible());
    }
}

// Covers values that the screen cannot show exactly. Saving with no edits must return the bytes
// that were read, not an encoding of the displayed text.
TEST_F(GenScreen, ShowsOddStoredValuesAndWritesThemBackUnchanged) {
    // Overspeed with a fraction of an rpm, an air suspension limit that rounds, a sleep alert
    // and a fuel economy type no control can show.
    ByteMap odd = with(stored(), {{31, 5}, {24, 7}, {66, 2}});
    // 15004 / 8 is 1875.5, a half rpm that the box can display.
    odd = withWord(odd, 20, 15004);
    // 4100 / 412 is about 9.95 and is shown as 10. Encoding that 10 again would give 4120, so
    // finding 4100 after the save proves that the read value was kept.
    odd = withWord(odd, 68, 4100);
    setCustomerData(odd);
    qwl3::CDatGenF* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->Text1()->text(), "1875.5");
    EXPECT_EQ(screen->txtASFW_RSL()->text(), "10");
    EXPECT_FALSE(screen->Check(7)->isChecked());
    // Fuel economy type 7 has no entry in the list, so nothing is selected. An index of -1 at
    // saving must not be written as a type.
    EXPECT_EQ(screen->Combo1()->currentIndex(), -1);
    EXPECT_TRUE(screen->chkASFWPolarity()->isChecked());
    save(screen);
    // The odd table comes back with only byte 3 changed, in RAM and in the stored copy alike.
    EXPECT_EQ(ram(), image(saved(odd)));
    EXPECT_EQ(eeprom(), image(saved(odd)));
    EXPECT_EQ(unprotected(), image(Unprotected, UnprotectedTableSize)) << "type not changed";
}

// Runs each edit through a complete Save/Exit and compares both copies of both tables, the order
// in which the tables were saved, and the state of the session afterwards.
TEST_F(GenScreen, SaveWritesExactlyTheExpectedBytes) {
    // The edit works on the open screen through its controls, while written is the whole customer
    // table expected afterwards. Whatever a row does not list must therefore be unchanged.
    struct Case {
        const char* name;
        const char* softwareId;
        ByteMap options;
        ByteMap stored;
        std::function<void(qwl3::CDatGenF*)> edit;
        ByteMap written;
        // The reset is expected only where the fuel economy type changes at step 79. The rows for
        // steps 41 and 12 change the type too, and expect the byte to stay 0x77.
        bool sampleReset;                // table 234 byte 26 written 0
        std::vector<std::uint8_t> saves; // the tables saved after each write, in order
    };
    // Step 79 without Top 2 makes eight customer table writes, with or without edits. Step 41 with
    // Top 2 makes five and step 12 makes two. When the sample reset is due, its write to table 16
    // comes after the fourth.
    const std::vector<std::uint8_t> step79Saves{12, 12, 12, 12, 12, 12, 12, 12};
    const Case cases[] = {
        {"unchanged: every value as read, byte 3 written 0",
         Step79,
         {{82, 1}},
         stored(),
         [](qwl3::CDatGenF*) {},
         saved(),
         false,
         step79Saves},
        {"every value changed, the fuel economy type too",
         Step79,
         {{82, 1}},
         stored(),
         [](qwl3::CDatGenF* s) {
             // Three edits meet in byte 2: 0x2D loses 0x20 for lower gear, gains 0x02 for the
             // engine brake delay and loses 0x01 for low idle. The result is 0x0E, with the
             // foreign bits 0x0C kept.
             s->Check(1)->setChecked(false);
             s->Check(2)->setChecked(true);
             s->Check(3)->setChecked(false);
             s->Check(6)->setChecked(false);
             // The sleep alert is stored inverted, so unchecking it writes 1 to byte 31.
             s->Check(7)->setChecked(false);
             // The boxes are scaled on writing: 2100 * 8 = 16800 and 9 * 412 = 3708.
             s->Text1()->setText("2100");
             s->Text2()->setText("9");
             // Selecting another type changes byte 24 and also causes the extra write that sets
             // byte 26 of the other table to 0.
             s->Combo1()->setCurrentIndex(1);
             s->chkASFWEnable()->setChecked(false);
             s->chkASFWPolarity()->setChecked(true);
             s->chkASFWAlert()->setChecked(false);
             // The limit takes a fraction: 12.5 * 412 = 5150.
             s->txtASFW_RSL()->setText("12.5");
         },
         withWord(withWord(withWord(withWord(with(saved(), {{2, 0x0E},
                                                             {24, 1},
                                                             {31, 1},
                                                             {65, 0},
                                                             {66, 1},
                                                             {67, 0}}),
                                             20, 16800),
                                    22, 0),
                           34, 3708),
                  68, 5150),
         true,
         {12, 12, 12, 12, 16, 12, 12, 12, 12}},
        {"untouched values outside the ranges go back as read",
         Step79,
         {{82, 1}},
         withWord(withWord(withWord(stored(), 20, 0), 34, 0), 68, 1000),
         [](qwl3::CDatGenF*) {},
         withWord(withWord(withWord(saved(), 20, 0), 34, 0), 68, 1000),
         false,
         step79Saves},
        {"above the ranges",
         Step79,
         {{82, 1}},
         stored(),
         [](qwl3::CDatGenF* s) {
             // setText gives a box no focus, so there is no leaving of the box to clamp it and the
             // save has to apply the limits. 9999 becomes 2500 * 8 = 20000, 12 becomes 10 * 412 =
             // 4120, and 30 becomes 25 * 412 = 10300.
             s->Text1()->setText("9999");
             s->Text2()->setText("12");
             s->txtASFW_RSL()->setText("30");
         },
         withWord(withWord(withWord(saved(), 20, 20000), 34, 4120), 68, 10300),
         false,
         step79Saves},
        {"empty boxes",
         Step79,
         {{82, 1}},
         stored(),
         [](qwl3::CDatGenF* s) {
             // A box without a number counts as below its range and is written as the lower bound:
             // 1500 * 8 = 12000, and 5 * 412 = 2060 for both others. A lone point is treated like
             // an empty box.
             s->Text1()->clear();
             s->Text2()->clear();
             s->txtASFW_RSL()->setText(".");
         },
         withWord(withWord(withWord(saved(), 20, 12000), 34, 2060), 68, 2060),
         false,
         step79Saves},
        {"Top 2: lower gear and hold power cleared, cruise switch written, no air suspension",
         Step41,
         {{15, 1}, {82, 1}},
         with(stored(), {{36, 0}}),
         [](qwl3::CDatGenF* s) {
             // Byte 36 starts at 0 in this row, so the 1 expected there comes from this box.
             // Nothing touches the hidden boxes, yet lower gear is cleared, 0x2D to 0x0D, and hold
             // power becomes 0, because Top 2 is installed.
             s->Check(8)->setChecked(true);
             s->Combo1()->setCurrentIndex(1);
         },
         withWord(with(saved(), {{2, 0x0D}, {24, 1}, {36, 1}}), 22, 0),
         false,
         {12, 12, 12, 12, 12}},
        {"step 12: sleep alert, brake threshold and air suspension not written",
         Step12,
         {{82, 1}},
         with(stored(), {{31, 0x33}}),
         [](qwl3::CDatGenF* s) {
             // Clearing low idle turns 0x2D into 0x2C. The 0x33 in byte 31 must survive, since the
             // sleep alert is not written at this step.
             s->Check(3)->setChecked(false);
             s->Combo1()->setCurrentIndex(1);
         },
         with(saved(), {{2, 0x2C}, {24, 1}, {31, 0x33}}),
         false,
         {12, 12}},
        {"sleep byte and hold power word with codes no box shows, boxes unchanged: kept",
         Step79,
         {{82, 1}},
         withWord(with(stored(), {{31, 5}}), 22, 0x0102),
         [](qwl3::CDatGenF* s) {
             // Clicking a box marks it as touched, but two clicks bring it back to its loaded
             // state. The save must compare states and not count clicks, or the codes 5 and 0x0102
             // would be lost.
             for (const int box : {6, 7, 6, 7}) // each off and on again: as loaded
                 s->Check(box)->click();
         },
         withWord(with(saved(), {{31, 5}}), 22, 0x0102),
         false,
         step79Saves},
        {"sleep byte and hold power word with codes no box shows, boxes changed: written",
         Step79,
         {{82, 1}},
         withWord(with(stored(), {{31, 5}}), 22, 0x0102),
         [](qwl3::CDatGenF* s) {
             // Hold power 0x0102 shows as checked, so one click turns it off and writes the word
             // 0. Sleep code 5 shows as unchecked, so one click turns the alert on and writes 0.
             s->Check(6)->click();
             s->Check(7)->click();
         },
         withWord(with(saved(), {{31, 0}}), 22, 0),
         false,
         step79Saves},
        {"Top 2: a hold power code written 0, byte 3 written 0",
         Step41,
         {{15, 1}, {82, 1}},
         withWord(stored(), 22, 0x0102),
         [](qwl3::CDatGenF*) {},
         withWord(with(saved(), {{2, 0x0D}}), 22, 0),
         false,
         {12, 12, 12, 12, 12}},
        {"step 69 without the air suspension input: interlock written off",
         Step69,
         {{82, 0}},
         withWord(stored(), 68, 1000),
         [](qwl3::CDatGenF*) {},
         withWord(with(saved(), {{65, 0}}), 68, 1000),
         false,
         step79Saves},
    };
    // The rows share one fixture, so whatever an earlier row may have changed is set again before
    // the screen opens.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setCustomerData(c.stored);
        setOptionBytes(c.options);
        // Putting the table in anew undoes a sample reset by an earlier row. Otherwise byte 26
        // would already be 0 and the check would prove nothing.
        side(142)->addTable(UnprotectedTableNumber, image(Unprotected, UnprotectedTableSize), 234);
        qwl3::CDatGenF* screen = open(c.softwareId);
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(screen->state(), State::Editing);
        c.edit(screen);
        // The list of saves keeps growing through the loop, so the ones made by this row are found
        // by their position after this count.
        const std::size_t savesBefore = side(142)->saves().size();
        // Set to 0 so that the 2 expected after the save must come from this row and not from the
        // one before.
        session::sessionState().ProgDataType = 0;
        save(screen);
        ASSERT_FALSE(msgBoxes->shown().empty());
        // The confirmation must be the last box shown, which also rules out an error message after
        // it.
        EXPECT_EQ(msgBoxes->shown().back().title, "Confirm Save Settings");
        EXPECT_EQ(msgBoxes->shown().back().text,
                  "You are about to save changes made in Customer Data General Features.  Are you "
                  "sure you wish to continue?");
        EXPECT_EQ(ram(), image(c.written));
        EXPECT_EQ(eeprom(), image(c.written));
        // With the reset, byte 26 goes from 0x77 to 0 while 0x11 and 0x22 beside it stay.
        const Bytes sample =
            image(c.sampleReset ? with(Unprotected, {{26, 0}}) : Unprotected, UnprotectedTableSize);
        EXPECT_EQ(unprotected(), sample);
        EXPECT_EQ(side(142)->eepromImage(UnprotectedTableNumber), sample);
        // Each write saved in the written order, then the history commit.
        const std::vector<std::uint8_t> saves = side(142)->saves();
        // Strictly more, because the history commit adds to the saves of the listed writes. It
        // must be a fatal check, as the iterators below would otherwise run past the end of the
        // list.
        ASSERT_GT(saves.size(), savesBefore + c.saves.size());
        EXPECT_EQ(std::vector<std::uint8_t>(saves.begin() + static_cast<long>(savesBefore),
                                            saves.begin() +
                                                static_cast<long>(savesBefore + c.saves.size())),
                  c.saves);
        EXPECT_EQ(session::sessionState().ProgDataType, 2) << "history recorded";
        EXPECT_TRUE(waitForSessionMessages(LeavingMessages.size()));
        EXPECT_EQ(sessionMessages(), LeavingMessages) << "reset once";
        // Leaving through a save closes the port, while answering No leaves it open.
        EXPECT_FALSE(session::sessionState().PortOpen);
        EXPECT_TRUE(menu->vehicleMenu()->isVisible());
        // Keeps the boxes of this row from being taken for those of the next.
        freshMsgBoxes();
    }
}

// Follows each unit system through labels, list entries, help texts, clamping and the bytes
// written. The stored table is the same each time, so differences come from the units alone.
TEST_F(GenScreen, UnitSystems) {
    // The written values are raw counts. One mph is 412 and one kph is 256, so the brake's lower
    // bound is 5 * 412 = 2060 or 8 * 256 = 2048.
    struct Case {
        const char* units;
        QString brakeUnit;
        QString fuelItems[2];
        QString speedUnit;
        QString brakeShown;  // stored 2884
        QString brakeHelp;   // Text2's range
        QString airHelp;     // txtASFW_RSL's range
        int brakeLowWritten; // "3" clamped to the lower bound
        int airWritten;      // "10.0"
    };
    // The stored 2884 reads as 2884 / 412 = 7 in English units, and as 2884 / 256 = 11.27, shown
    // as 11, in metric ones. The air suspension limits are 5.0 to 25.0 in both, so only the unit
    // name changes there. Imperial English differs from English just in the fuel economy texts.
    const Case cases[] = {
        {"English",
         "mph/sec",
         {"Total mpg", "Driving mpg"},
         "mph",
         "7",
         "The valid range for this parameter is 5 to 10 mph/sec.",
         "The valid range for Air Suspension is 5.0 to 25.0 MPH.",
         2060,
         4120},
        {"Metric",
         "kph/sec",
         {"Total kpl", "Driving kpl"},
         "kph",
         "11",
         "The valid range for this parameter is 8 to 16 kph/sec.",
         "The valid range for Air Suspension is 5.0 to 25.0 KPH.",
         2048,
         2560},
        {"Imperial English",
         "mph/sec",
         {"Total imp. mpg", "Driving imp. mpg"},
         "mph",
         "7",
         "The valid range for this parameter is 5 to 10 mph/sec.",
         "The valid range for Air Suspension is 5.0 to 25.0 MPH.",
         2060,
         4120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.units);
        // The units are stored before the screen opens, so that it is built and filled in with
        // them.
        setUnits(c.units);
        setCustomerData(stored());
        qwl3::CDatGenF* screen = open();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(labelOf(screen, "Label2")->text(), c.brakeUnit);
        // Engine speed has no metric form, so its unit must stay the same in all three systems.
        EXPECT_EQ(labelOf(screen, "Label30")->text(), "rpm");
        EXPECT_EQ(labelOf(screen, "Label28")->text(), "Fuel economy type:");
        EXPECT_EQ(labelOf(screen, "lblASFW_RslUnit")->text(), c.speedUnit);
        ASSERT_EQ(screen->Combo1()->count(), 2);
        EXPECT_EQ(screen->Combo1()->itemText(0), c.fuelItems[0]);
        EXPECT_EQ(screen->Combo1()->itemText(1), c.fuelItems[1]);
        EXPECT_EQ(screen->Text2()->text(), c.brakeShown);

        // The event is sent straight to the boxes, which brings up their help without moving the
        // focus and so without the clamping that leaving a box causes.
        QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(screen->Text2(), &focus);
        EXPECT_EQ(screen->SSPanel1()->text(), c.brakeHelp);
        QApplication::sendEvent(screen->txtASFW_RSL(), &focus);
        EXPECT_EQ(screen->SSPanel1()->text(), c.airHelp);

        // The brake threshold clamps to the bounds its help names.
        screen->Text2()->setText("99");
        // Clamped by a direct call, so that the bound can be read from the box before anything is
        // saved.
        screen->clamp(screen->Text2());
        // The spaces and the word make this match the upper bound as a whole number: in metric
        // units the text must contain " to 16 ".
        EXPECT_EQ(c.brakeHelp.contains(" to " + screen->Text2()->text() + " "), true);
        screen->Text2()->setText("3");
        screen->clamp(screen->Text2());
        // The lower bound is matched the same way, as " 8 to " in metric units. The box keeps this
        // clamped value, and the save below writes it.
        EXPECT_TRUE(c.brakeHelp.contains(" " + screen->Text2()->text() + " to "));
        // The air suspension limit clamps to the bounds its help names, in the unit shown.
        screen->txtASFW_RSL()->setText("30");
        screen->clamp(screen->txtASFW_RSL());
        // A clamped limit is written out with one decimal, unlike the loaded value, which shows as
        // plain 10.
        EXPECT_EQ(screen->txtASFW_RSL()->text(), "25.0");
        EXPECT_TRUE(c.airHelp.contains("25.0 " + c.speedUnit.toUpper()));
        // In metric units 10.0 gives 10 * 256 = 2560. In the other two it gives 4120, the value
        // already stored.
        screen->txtASFW_RSL()->setText("10.0");
        save(screen);
        const Bytes table = ram();
        // Puts the word together low byte first, the reverse of withWord.
        EXPECT_EQ(table[34] | (table[35] << 8), c.brakeLowWritten);
        EXPECT_EQ(table[68] | (table[69] << 8), c.airWritten);
        freshMsgBoxes();
    }
}

// Answering No must return to the screen with the edits still there and the session open, and the
// Cancel that follows must discard them.
TEST_F(GenScreen, NoAtTheConfirmationWritesNothing) {
    // Taken before the opening, so that it would also show a write made while loading.
    const Bytes before = ram();
    qwl3::CDatGenF* screen = open();
    ASSERT_NE(screen, nullptr);
    screen->Check(2)->setChecked(true);
    screen->Combo1()->setCurrentIndex(1);
    screen->txtASFW_RSL()->setText("20");
    answer(MsgBoxResult::No);
    // F9 on an ordinary box asks for the same confirmation as the Save/Exit button.
    QTest::keyClick(screen->Check(2), Qt::Key_F9);
    EXPECT_EQ(msgBoxes->shown().size(), 1u);
    EXPECT_EQ(screen->state(), State::Editing);
    // After No the focus stands on Cancel, not on the box that had the key.
    EXPECT_EQ(screen->focusWidget(), screen->cmdCancel());
    EXPECT_TRUE(screen->Check(2)->isChecked());
    EXPECT_EQ(screen->Combo1()->currentIndex(), 1);
    EXPECT_EQ(screen->txtASFW_RSL()->text(), "20");
    EXPECT_EQ(ram(), before);
    EXPECT_EQ(unprotected(), image(Unprotected, UnprotectedTableSize));
    EXPECT_TRUE(session::sessionState().PortOpen);
    cancel(screen);
    EXPECT_EQ(ram(), before);
    EXPECT_EQ(unprotected(), image(Unprotected, UnprotectedTableSize));
}

// F9 starts a save from some controls and does nothing on others. The boxes that ignore it are
// never shown together, which is why the screen is opened twice.
TEST_F(GenScreen, F9OnlyWhereTheScreenHandlesIt) {
    setVecuId(Step41);
    setOptionBytes({{15, 1}, {82, 1}});
    // Top 2 shows Check8; the air suspension boxes are absent at step 41, so step 79 below.
    qwl3::CDatGenF* screen = open(Step41);
    ASSERT_NE(screen, nullptr);
    // No answer is prepared, as no question is expected here.
    QTest::keyClick(screen->Check(8), Qt::Key_F9);
    EXPECT_TRUE(msgBoxes->shown().empty());
    cancel(screen);
    setOptionBytes({{82, 1}});
    screen = open(Step79);
    ASSERT_NE(screen, nullptr);
    for (QWidget* w : std::initializer_list<QWidget*>{
             screen->chkASFWEnable(), screen->chkASFWPolarity(), screen->chkASFWAlert(),
             screen->findChild<QPlainTextEdit*>("txtASFW_RSLText")}) {
        QTest::keyClick(w, Qt::Key_F9);
        EXPECT_TRUE(msgBoxes->shown().empty()) << w->objectName().toStdString();
    }
    // The limit box does react to F9, which shows that the silence of its neighbours is theirs and
    // not a dead key. Answering No keeps the screen open for the Cancel below.
    answer(MsgBoxResult::No);
    QTest::keyClick(screen->txtASFW_RSL(), Qt::Key_F9);
    EXPECT_EQ(msgBoxes->shown().size(), 1u);
    cancel(screen);
}

// Checks typing by keystroke: which characters a box takes, how many, and one beep for each it
// refuses. It ends with the clamping that happens when the focus leaves a box.
TEST_F(GenScreen, KeysOfTheBoxes) {
    qwl3::CDatGenF* screen = open();
    ASSERT_NE(screen, nullptr);
    // The counter runs on through all rows, so each row compares it with its own starting value.
    platform::BeepCounter beeps;
    struct Case {
        QLineEdit* box;
        const char* typed;
        const char* result;
        int beeps;
    };
    // Text1 takes four digits: of 1x2.345 the x, the point and the fifth digit 5 are refused,
    // three beeps in all. Text2 takes two digits. The limit box takes four characters including
    // one point, so 12.55 stops at 12.5.
    const Case cases[] = {
        {screen->Text1(), "1x2.345", "1234", 3},
        {screen->Text2(), "7.89", "78", 2},
        {screen->txtASFW_RSL(), "1.2.5", "1.25", 1},
        {screen->txtASFW_RSL(), "12.55", "12.5", 1},
        // A comma is refused where no point is taken, and taken as the point where it is.
        {screen->Text2(), "7,8", "78", 1},
        {screen->txtASFW_RSL(), "1,25", "1.25", 0},
        {screen->txtASFW_RSL(), "1,2.5", "1.25", 1},
        {screen->txtASFW_RSL(), "a20", "20", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const int before = beeps.count();
        c.box->setFocus();
        // Selecting everything makes the first accepted key replace the old text. Without it, a
        // full box would refuse the new characters.
        c.box->selectAll();
        QTest::keyClicks(c.box, c.typed);
        EXPECT_EQ(c.box->text(), c.result);
        EXPECT_EQ(beeps.count() - before, c.beeps);
    }
    // A point over a selection that holds the point replaces it.
    QLineEdit* air = screen->txtASFW_RSL();
    air->setText("12.5");
    // Selects "2.5", so the old point is about to go and a new one is allowed: "12.5" becomes
    // "1.".
    air->setSelection(1, 3);
    QTest::keyClicks(air, ".");
    EXPECT_EQ(air->text(), "1.");
    // A fifth character only over a selection; backspace always.
    air->setText("12.5");
    // Puts the cursor at the end with nothing selected, so the box is full when backspace arrives.
    // The length rule must not block a key that removes text.
    air->end(false);
    QTest::keyClick(air, Qt::Key_Backspace);
    EXPECT_EQ(air->text(), "12.");
    // Leaving a box clamps it.
    air->setText(".");
    // Moving the focus makes the limit box clamp its lone point to the lower bound, written with
    // one decimal.
    screen->Text1()->setFocus();
    EXPECT_EQ(air->text(), "5.0");
    // Real keystrokes this time: 3000 is accepted while typing, being four digits, and is cut to
    // 2500 only when the focus moves on.
    typeInto(screen->Text1(), "3000");
    air->setFocus();
    EXPECT_EQ(screen->Text1()->text(), "2500");
    cancel(screen);
}

// Sends the listed events to the controls and compares the help line. Some rows use controls that
// are hidden at step 41 with Top 2, such as Check1, Check6 and the air suspension group, because
// their help does not depend on being visible.
TEST_F(GenScreen, HelpTexts) {
    setOptionBytes({{15, 1}, {82, 1}});
    qwl3::CDatGenF* screen = open(Step41);
    ASSERT_NE(screen, nullptr);
    // The fuel economy list and its label share this text, and the list gives it on a key press as
    // well as on focus.
    const QString fuel = "Determines whether fuel economy is calculated using Fuel used while "
                         "driving or Total Fuel.";
    // A control may have different help for focus and for the pointer. Check8 differs in capitals
    // and in the final full stop, and Text2 has the same text both times but different numbers, so
    // such pairs must not be merged.
    const std::vector<HelpCase> cases = {
        {screen->Check(1), QEvent::FocusIn,
         "Toggles whether the Lower Gear Road Speed Limit feature is active or not.", 103},
        {screen->Check(2), QEvent::Enter,
         "Delay the application of the engine brake when truck is in Cruise Control mode.", 27},
        {screen->Check(3), QEvent::FocusIn,
         "Enables the ability to change the engine low idle speed by using the speed control "
         "switches on the dashboard.",
         101},
        {screen->Check(6), QEvent::Enter,
         "Turning the key OFF will not turn off the electrical accessories until the vehicle comes "
         "to a complete stop.",
         81},
        {screen->Check(7), QEvent::FocusIn,
         "If sleep mode is enabled and this alert is enabled then the driver will be notified on "
         "the Dash Display.",
         55},
        {screen->Check(8), QEvent::FocusIn,
         "Allows Driver to Enable/Disable the Top 2 feature using the cruise control ON/OFF "
         "switch.",
         209},
        {screen->Check(8), QEvent::Enter,
         "Allows driver to enable/disable the Top 2 feature using the cruise control ON/OFF "
         "switch",
         209},
        {screen->Combo1(), QEvent::FocusIn, fuel, 60},
        {screen->Combo1(), QEvent::KeyPress, fuel, 60},
        {labelOf(screen, "Label28"), QEvent::Enter, fuel, 60},
        {labelOf(screen, "Label29"), QEvent::Enter,
         "If the engine rpm exceeds this number then a FAULT will be logged.", 50},
        {screen->Text1(), QEvent::FocusIn,
         "The valid range for the Engine Overspeed Fault Threshold is 1500 to 2500 RPM.", 50},
        {labelOf(screen, "Label4"), QEvent::Enter,
         "Sets a higher threshold for the service brake fault when the engine brake is engaged.",
         135},
        {screen->Text2(), QEvent::FocusIn, "The valid range for this parameter is 5 to 10 mph/sec.",
         135},
        {screen->Text2(), QEvent::Enter, "The valid range for this parameter is 5 to 10 mph/sec.",
         1},
        {screen->chkASFWEnable(), QEvent::FocusIn,
         "Toggles whether the Air Suspension Speed Interlock feature is enabled or not.", 243},
        {screen->chkASFWPolarity(), QEvent::FocusIn,
         "Sets the Polarity of the Air suspension switch.  0: 12 volts = ON, 1: 12 volts = OFF",
         252},
        {screen->chkASFWAlert(), QEvent::FocusIn, "Sets the Air suspension Driver Alert.", 253},
        {screen->findChild<QPlainTextEdit*>("txtASFW_RSLText"), QEvent::FocusIn,
         "Sets the Air suspension Road Speed Limit.", 244},
        {screen->cmdCancel(), QEvent::Enter, "Return to Customer Data/Vehicle ECU menu", 1},
        {screen->cmdSaveExit(), QEvent::FocusIn,
         "After making the desired changes press here to save and exit.", 1},
        {screen->PictureContent(), QEvent::Enter, "", 1},
    };
    expectHelp(screen, cases, "before");
    cancel(screen);
}

TEST_F(GenScreen, HeadingNoticesAndBarStandWhereTheScreenPlacesThem) {
    // Converts each of the four measures on its own, so the expected rectangles carry the same
    // rounding as single converted values.
    const auto twips = [](int left, int top, int width, int height) {
        return QRect(platform::twipsToPixels(left), platform::twipsToPixels(top),
                     platform::twipsToPixels(width), platform::twipsToPixels(height));
    };
    setVecuId(Step79);
    // Shows that the function passed to openScreen really ran. Its checks would otherwise be
    // skipped silently if it were never called.
    bool checkedWhileLoading = false;
    qwl3::CDatGenF* screen = openScreen<qwl3::CDatGenF>("cmdGenFeatures", [&] {
        // Loading: the notice in the panel, the panel's controls hidden.
        auto* s = window->findChild<qwl3::CDatGenF*>();
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(s->LoadingLabel()->isVisible());
        EXPECT_TRUE(s->PictureContent()->isVisible());
        for (const char* name : {"Label27", "Frame1", "Frame2", "fraASFW"})
            EXPECT_FALSE(s->findChild<QWidget*>(name)->isVisible()) << name;
        checkedWhileLoading = true;
    });
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(checkedWhileLoading);
    QWidget* content = screen->PictureContent();
    // The notices lie inside the scrolled panel, so the positions below are relative to that panel
    // and not to the screen.
    EXPECT_EQ(screen->LoadingLabel()->parentWidget(), content);
    EXPECT_EQ(screen->LoadingLabel()->geometry(), twips(2520, 720, 3855, 855));
    EXPECT_EQ(screen->SavingLabel()->parentWidget(), content);
    EXPECT_EQ(screen->SavingLabel()->geometry(), twips(2520, 840, 3855, 855));
    EXPECT_FALSE(screen->LoadingLabel()->isVisible());
    EXPECT_FALSE(screen->SavingLabel()->isVisible());
    for (const char* name : {"Label27", "Frame1", "Frame2", "fraASFW"})
        EXPECT_TRUE(screen->findChild<QWidget*>(name)->isVisible()) << name;

    const QFont heading = screen->findChild<QLabel*>("Label27")->font();
    EXPECT_EQ(heading.family(), "Arial");
    EXPECT_DOUBLE_EQ(heading.pointSizeF(), 9.75);
    EXPECT_TRUE(heading.bold());

    QScrollBar* bar = screen->VScroll1();
    // The bar's own position is relative to its parent, so it is mapped to the screen before being
    // compared. The view below is treated the same way.
    const QRect barPlace(bar->mapTo(screen, QPoint(0, 0)), bar->size());
    EXPECT_EQ(barPlace, twips(8880, 2520, 240, 3255));
    const QRect view(screen->PictureFrame()->viewport()->mapTo(screen, QPoint(0, 0)),
                     screen->PictureFrame()->viewport()->size());
    // View and bar share top and height. The view ends at 120 + 8655 = 8775, which leaves 105
    // twips before the bar at 8880.
    EXPECT_EQ(view, twips(120, 2520, 8655, 3255));
    cancel(screen);
}

// Uses pointer moves over the controls instead of events sent to them, so it also depends on which
// widget lies under the pointer.
TEST_F(GenScreen, HelpLineFollowsThePointer) {
    qwl3::CDatGenF* screen = open();
    ASSERT_NE(screen, nullptr);
    expectHelpOver(
        screen,
        {{screen->Check(2),
          "Delay the application of the engine brake when truck is in Cruise Control mode."},
         {labelOf(screen, "Label29"),
          "If the engine rpm exceeds this number then a FAULT will be logged."},
         {screen->cmdSaveExit(), "After making the desired changes press here to save and exit."},
         {screen->cmdCancel(), "Return to Customer Data/Vehicle ECU menu"}});
    // The panel's content between its two frames empties it.
    const QPoint between(platform::twipsToPixels(4380), platform::twipsToPixels(1000));
    // The second move differs by one pixel, so the panel gets a real movement inside itself after
    // the pointer has entered it.
    QTest::mouseMove(screen->PictureContent(), between);
    QTest::mouseMove(screen->PictureContent(), between + QPoint(0, 1));
    EXPECT_TRUE(screen->SSPanel1()->text().isEmpty());
}

// Paging must stop at both ends of the range, and the panel must move by exactly the value of the
// bar.
TEST_F(GenScreen, ThePanelPagesWithinItsRange) {
    qwl3::CDatGenF* screen = open();
    ASSERT_NE(screen, nullptr);
    QScrollBar* bar = screen->VScroll1();
    const auto px = [](int twips) { return platform::twipsToPixels(twips); };
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), px(2000));
    EXPECT_EQ(bar->singleStep(), px(250));
    EXPECT_EQ(bar->pageStep(), px(1000));
    struct Case {
        int from;
        Qt::Key key;
        int to;
    };
    // From 1500 a page of 1000 would reach 2500 and stops at 2000. From 800 a page up would reach
    // -200 and stops at 0.
    for (const Case c : {Case{1500, Qt::Key_PageDown, 2000}, Case{2000, Qt::Key_PageDown, 2000},
                         Case{800, Qt::Key_PageUp, 0}, Case{0, Qt::Key_PageDown, 1000}}) {
        bar->setValue(px(c.from));
        // The key goes to the Save/Exit button, not to the bar, since paging has to work wherever
        // the focus is left after opening.
        QTest::keyClick(screen->cmdSaveExit(), c.key);
        EXPECT_EQ(bar->value(), px(c.to)) << c.from;
    }
    // The panel follows the bar; a field getting the focus does not move it.
    bar->setValue(px(2000));
    // Scrolling down moves the panel up, hence the minus sign.
    EXPECT_EQ(screen->PictureContent()->y(), -px(2000));
    bar->setValue(0);
    screen->Text1()->setFocus();
    EXPECT_EQ(bar->value(), 0);
    cancel(screen);
}

// Before the air suspension group's step the panel ends with the two frames, which the view
// shows whole: it does not scroll on into empty space.
TEST_F(GenScreen, WithoutTheAirSuspensionGroupThePanelDoesNotScroll) {
    qwl3::CDatGenF* screen = open(Step41);
    ASSERT_NE(screen, nullptr);
    // The rest of the test means nothing if the group is shown, so this stops it at once.
    ASSERT_FALSE(screen->fraASFW()->isVisibleTo(screen));
    QScrollBar* bar = screen->VScroll1();
    // A range of 0 follows from the panel being exactly as high as the view, which the next check
    // confirms.
    EXPECT_EQ(bar->maximum(), 0);
    EXPECT_EQ(screen->PictureContent()->height(), screen->PictureFrame()->viewport()->height());
    QTest::keyClick(screen->cmdSaveExit(), Qt::Key_PageDown);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(screen->PictureContent()->y(), 0);
    for (const char* name : {"Frame1", "Frame2"}) {
        const QWidget* frame = screen->findChild<QWidget*>(name);
        // Both frames must end inside the view, because without scrolling anything below it could
        // not be reached.
        EXPECT_LE(frame->geometry().bottom(), screen->PictureFrame()->viewport()->height()) << name;
    }
    cancel(screen);
}

// A failed read must leave a screen that can only be left: one message, no controls with values
// that were never read, and no way to save.
TEST_F(GenScreen, AFailedReadOffersOnlyCancel) {
    // The identity and the Top 2 byte answer; the general feature byte is refused.
    side(142)->setFault(sim::Request::tableRead, {sim::ReplyFault::Kind::refusal, 1, 0, {}, 2, -1});
    // The fault is already set here, because the reads take place during the opening.
    qwl3::CDatGenF* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->state(), State::ReadFailed);
    ASSERT_EQ(msgBoxes->shown().size(), 1u);
    EXPECT_EQ(msgBoxes->shown()[0].title, "Read Error");
    EXPECT_FALSE(screen->cmdSaveExit()->isEnabled());
    for (const char* name : {"Label27", "Frame1", "Frame2", "fraASFW"})
        EXPECT_FALSE(screen->findChild<QWidget*>(name)->isVisible()) << name;
    EXPECT_FALSE(screen->LoadingLabel()->isVisible());
    // F9 would normally ask for confirmation. After a failed read it must not, as a save would
    // write values that never came from the truck.
    QTest::keyClick(screen->cmdCancel(), Qt::Key_F9);
    EXPECT_EQ(msgBoxes->shown().size(), 1u) << "nothing to save";
    // Cleared before Cancel, so that leaving the screen is tested against a truck that answers
    // normally.
    side(142)->clearFaults();
    truck().clearReceived();
    cancel(screen);
    EXPECT_EQ(ram(), image(stored()));
    EXPECT_TRUE(waitForSessionMessages(LeavingMessages.size()));
    EXPECT_EQ(sessionMessages(), LeavingMessages);
}

// A save is a series of separate writes, so a refusal in the middle leaves the earlier ones in
// place. The test fixes what remains, what is skipped, and that the screen still closes.
TEST_F(GenScreen, ARefusedWriteStopsWithoutHistory) {
    qwl3::CDatGenF* screen = open();
    ASSERT_NE(screen, nullptr);
    screen->Check(2)->setChecked(true);
    screen->Check(7)->setChecked(false);
    screen->Combo1()->setCurrentIndex(1);
    // The general feature byte is written; the sleep alert is refused.
    side(142)->setFault(sim::Request::tableWrite,
                        {sim::ReplyFault::Kind::refusal, 1, 0, {}, 1, -1});
    // Starts from 0 so that a history entry made in spite of the failure would show.
    session::sessionState().ProgDataType = 0;
    save(screen);
    // Two boxes: the confirmation, then the error.
    ASSERT_EQ(msgBoxes->shown().size(), 2u);
    EXPECT_EQ(msgBoxes->shown()[1].title, "Programming Error");
    // The first write went through: 0x2D with the engine brake delay bit 0x02 is 0x2F, and byte 3
    // became 0 with it. Sleep alert and fuel economy type keep their stored 0, although both were
    // changed on the screen.
    const Bytes expected = image(with(saved(), {{2, 0x2F}}));
    EXPECT_EQ(ram(), expected);
    EXPECT_EQ(eeprom(), expected);
    // The type was changed, but the save stopped before the sample reset was sent.
    EXPECT_EQ(unprotected(), image(Unprotected, UnprotectedTableSize));
    EXPECT_EQ(session::sessionState().ProgDataType, 0) << "no history";
    EXPECT_TRUE(waitForSessionMessages(LeavingMessages.size()));
    EXPECT_EQ(sessionMessages(), LeavingMessages);
    EXPECT_FALSE(session::sessionState().PortOpen);
    side(142)->clearFaults();
}

// Opens the screen through the program's own vehicle menu instead of the one the other tests use,
// to show that the entry there leads to this screen.
TEST_F(GenScreen, TheProgramsVehicleMenuOpensIt) {
    setVecuId(Step79);
    auto* screen = openFromProgram<qwl3::CDatGenF>("cmdGenFeatures");
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->state(), State::Editing);
    QPointer<QWidget> watch(screen);
    // Escape leaves like Cancel, even with the focus on Save/Exit, and asks nothing, so no answer
    // is prepared.
    QTest::keyClick(screen->cmdSaveExit(), Qt::Key_Escape);
    ASSERT_TRUE(waitGone(watch));
    EXPECT_TRUE(programVehicleMenu()->isVisible());
}

} // namespace
