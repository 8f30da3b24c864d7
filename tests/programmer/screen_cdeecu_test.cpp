// The engine customer data screen against the simulated truck: opened from the main menu
// without a prepared session, for an earlier-family engine (type 5) and an EDC7 engine (type
// 103): what it shows, the exact bytes of table 3 it writes in each byte order (RAM and EEPROM),
// the engine history records, the boost output byte after the unprotected-data access, the fuel
// calibration kept by Save/Exit, and the ways it stops: a silent engine, a refused password, a
// short image read, a refused table write and a refused fuel word write.
#include "screen_fixture.h"

#include "engine/cdeecu.h"
#include "engine/form16.h"
#include "engine/registerscreens.h"
#include "engineidentification.h"

#include "forms/help.h"
#include "forms/keyfilters.h"
#include "forms/twips.h"
#include "history_tables.h"
#include "profile.h"
#include "tables/enginecustomerdata.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include <filesystem>

namespace {

using namespace screentest;
using platform::MsgBoxResult;
using qwl3::engine::CDEECU;
using qwl3::engine::Form16;
namespace EC = tables::EngineCustomerData;

// Table numbers as the simulated engine takes them in ramImage, eepromImage, addTable and
// setReadFault. The save tests also compare them with the list from saves(), so they check which
// table was saved as well as its bytes.
constexpr std::uint8_t EngineTable = 3;
constexpr std::uint8_t CalibrationTable = 2;
constexpr std::uint8_t HistoryTable = 0;

// Low byte first, the order of the types below 100: 2200 is 0x0898 and becomes 98 08. Only 16 bits
// survive, so a larger number would lose its upper part without notice.
Bytes le(unsigned v) {
    return {static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>(v >> 8)};
}
// High byte first, the order of types 100 and above: 2000 is 0x07D0 and becomes 07 D0.
Bytes be(unsigned v) {
    return {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v & 0xFF)};
}
// Overwrites in place and never grows the image, so at plus the length of bytes must stay within
// it. A word put at 20 replaces bytes 20 and 21 and leaves the rest, which lets a test state its
// whole expected image as the old one plus a few changes.
void put(Bytes& image, std::size_t at, const Bytes& bytes) {
    std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(at));
}

// Shared steps of the screen tests, used in a fixed order: truckOf builds the truck and menu, open
// brings up the screen and waits for its load, save leaves it through Save/Exit. Faults, passwords
// and replaced tables go between these calls, according to which step has to meet them.
class EngineScreen : public ScreenTruck {
protected:
    // Closes a screen the test left open before the base class takes down the window and truck
    // beneath it. After a completed save screen_ is already null, because a QPointer clears itself
    // when its object is destroyed, and the block is skipped.
    void TearDown() override {
        if (screen_) {
            QPointer<CDEECU> watch(screen_);
            // Cancel is clicked only while enabled; a click() on a disabled button does nothing.
            if (screen_->cmdCancel()->isEnabled())
                screen_->cmdCancel()->click();
            waitGone(QPointer<QWidget>(watch.data()));
        }
        ScreenTruck::TearDown();
    }

    // The truck of the engine type's profile and the main menu, not connected.
    void truckOf(int type, bool metric = false) {
        // The units are stored before the shell, the menu and the screen exist, so they are in
        // place whenever one of these reads them.
        platform::Registry store;
        store.setString(kerneltest::CommonStoreKey, "Units", metric ? "Metric" : "English");
        // The file name comes from the type number: type 5 loads engine_customer_type5.json. A new
        // type in the tests needs a profile under that name.
        sim::loadProfileFile(truck(),
                             std::filesystem::path(KDOR_SIM_PROFILES_DIR) /
                                 ("engine_customer_type" + std::to_string(type) + ".json"));
        controller(142)->setFaults({});
        controller(128)->setFaults({});
        // The program connects at its start; the screen's opening connects again.
        connectedShell();
        menu = new qwl3::MainMenu(window.get());
        qwl3::engine::registerScreens(menu->screenRegistry());
        menu->Form_Load();
        window->show();
        menu->show();
        // The baseline for the byte comparisons, taken before the screen has touched the engine.
        // It is empty if the profile has no table 3. Tests that call addTable afterwards must
        // compare with their own image or change this one too.
        image0_ = side(128)->ramImage(EngineTable).value_or(Bytes{});
    }

    // Clicks the menu button with these passwords queued; the screen once its opening ended.
    CDEECU* open(std::deque<accesstest::Typing> typing = {typed("SIMENG")}) {
        // The passwords are queued before the click, since the opening asks for them while it runs
        // and no test code gets a turn in between.
        script->typing = std::move(typing);
        menu->button("CmdEngineECU")->click();
        screen_ = window->findChild<CDEECU*>();
        if (!screen_)
            return nullptr;
        // The wait ends when the load leaves Created and Loading, or when the screen has destroyed
        // itself. The result can therefore be null in three cases: no screen appeared, the wait
        // ran out, or the screen closed during its opening. A returned screen may still be in
        // ReadFailed, so tests check the state where it matters.
        if (!waitUntil([&] {
                return screen_.isNull() || (screen_->state() != CDEECU::State::Created &&
                                            screen_->state() != CDEECU::State::Loading);
            }))
            return nullptr;
        return screen_.data();
    }

    // Queues the answers first, because the click raises the message boxes itself, then waits
    // until the screen is destroyed. The ASSERT leaves only this helper: a test goes on after a
    // failed wait, with the failure recorded.
    void save(const std::vector<MsgBoxResult>& answers = {MsgBoxResult::Yes}) {
        for (MsgBoxResult a : answers)
            answer(a);
        QPointer<CDEECU> watch(screen_);
        screen_->cmdSaveExit()->click();
        ASSERT_TRUE(waitGone(QPointer<QWidget>(watch.data())));
    }

    // Looks a control up by its object name and type, and gives null if either differs. The screen
    // must be open, since screen_ is dereferenced unchecked.
    template <class T> T* find(const char* name) { return screen_->findChild<T*>(name); }
    QLineEdit* box(const char* name) { return find<QLineEdit>(name); }
    QCheckBox* check(const char* name) { return find<QCheckBox>(name); }

    // RAM and EEPROM are read separately because a write reaches the working copy first and the
    // stored copy only with a save. Tests that compare both prove that the value was also saved.
    Bytes engineRam(std::uint8_t table = EngineTable) {
        return side(128)->ramImage(table).value_or(Bytes{});
    }
    Bytes engineEeprom(std::uint8_t table = EngineTable) {
        return side(128)->eepromImage(table).value_or(Bytes{});
    }
    std::vector<std::uint8_t> engineSaves() { return side(128)->saves(); }

    // A QPointer rather than a plain pointer, because the screen deletes itself on leaving and
    // TearDown must be able to tell.
    QPointer<CDEECU> screen_;
    Bytes image0_;
};

// Covers what the load alone produces for type 5: box texts, check boxes, the controls hidden for
// this type, and the header. The leading space in Text6 is part of the expected text.
TEST_F(EngineScreen, EarlierEngineShowsItsTableAndHeader) {
    truckOf(5);
    CDEECU* screen = open();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->state(), CDEECU::State::Editing);
    EXPECT_EQ(box("Text1")->text(), "2100");
    EXPECT_EQ(box("Text2")->text(), "203");
    EXPECT_EQ(box("Text7")->text(), "193");
    EXPECT_EQ(box("Text3")->text(), "150");
    EXPECT_EQ(box("Text4")->text(), "120");
    EXPECT_EQ(box("Text6")->text(), " 1000");
    for (const char* on : {"Check1", "Check2", "Check3", "Check4", "Check5", "Check6", "Check7",
                           "Check8", "Check10"})
        EXPECT_TRUE(check(on)->isChecked()) << on;
    EXPECT_FALSE(check("chkAirCondInstalled")->isVisibleTo(screen)); // types 7-10 only
    EXPECT_TRUE(check("Check10")->isVisibleTo(screen));
    EXPECT_FALSE(find<QRadioButton>("optSmartFan1")->isVisibleTo(screen));
    EXPECT_FALSE(check("Check11")->isVisibleTo(screen));
    EXPECT_FALSE(check("chkGibBrakeInstalled")->isVisibleTo(screen));
    EXPECT_EQ(screen->headerBox("lblSVersion")->text(), "7QZ317");
    EXPECT_EQ(screen->headerBox("lblDatafile")->text(), "7QZ317");
    EXPECT_EQ(screen->headerBox("lblVehID")->text(), "1KDOR3SIM00000042");
    EXPECT_FALSE(screen->headerBox("lblOemInfo")->text().isEmpty());
    EXPECT_DOUBLE_EQ(screen->LOVGroupValue(), 2000000);
    EXPECT_DOUBLE_EQ(screen->VehicleValue(), 1810750);
    EXPECT_TRUE(screen->cmdFuelCalibration()->isEnabled());
    // Customer-data access was asked after the image was read.
    ASSERT_FALSE(side(128)->accesses().empty());
    EXPECT_EQ(side(128)->accesses().back().type, 2);
}

// One row per engine type. The rows below fill the fields by position, so a field added or moved
// here shifts the meaning of each row.
struct TypeCase {
    int type;
    bool smartFanOptions; // the option group instead of the smart fan box
    bool fanOverride;     // the type-4 frame
    bool ptoRate;
    bool airCondition;
    bool veltrig;
    bool boostEditable;
};

class EngineTypes : public EngineScreen, public ::testing::WithParamInterface<TypeCase> {};

// Uses isVisibleTo(screen), which asks whether a control would show if the screen did. A control
// scrolled out of view still counts as visible, and only one hidden on purpose does not.
TEST_P(EngineTypes, ShowTheControlsOfTheirType) {
    const TypeCase& c = GetParam();
    truckOf(c.type);
    CDEECU* screen = open();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->state(), CDEECU::State::Editing);
    EXPECT_EQ(box("Text1")->text(), "2100");
    EXPECT_EQ(box("Text2")->text(), "203");
    EXPECT_EQ(find<QRadioButton>("optSmartFan1")->isVisibleTo(screen), c.smartFanOptions);
    // The box and the option group exclude each other, so one column of the table checks both.
    EXPECT_EQ(check("Check10")->isVisibleTo(screen), !c.smartFanOptions);
    EXPECT_EQ(check("Check11")->isVisibleTo(screen), c.fanOverride);
    EXPECT_EQ(box("Text6")->isVisibleTo(screen), c.ptoRate);
    EXPECT_EQ(check("chkAirCondInstalled")->isVisibleTo(screen), c.airCondition);
    EXPECT_EQ(check("chkGibBrakeInstalled")->isVisibleTo(screen), c.veltrig);
    EXPECT_EQ(check("Check5")->isEnabled(), c.boostEditable);
    // Needs no column of its own: the control follows the family, shown for 4, 5, 8 and 10 and
    // hidden for 100 and 103.
    EXPECT_EQ(check("Check7")->isVisibleTo(screen), c.type < 100);
}

// The generator names the cases Type4, Type5 and so on. The names must be unique within the suite,
// so a second row for the same type would need a longer name.
INSTANTIATE_TEST_SUITE_P(Table, EngineTypes,
                         ::testing::Values(TypeCase{4, false, true, false, false, false, true},
                                           TypeCase{5, false, false, true, false, false, true},
                                           TypeCase{8, false, false, true, true, false, true},
                                           TypeCase{10, true, false, true, true, false, true},
                                           TypeCase{100, true, false, true, true, false, false},
                                           TypeCase{103, true, false, true, true, true, false}),
                         [](const ::testing::TestParamInfo<TypeCase>& info) {
                             return "Type" + std::to_string(info.param.type);
                         });

// Follows a full save in the earlier family: image, history record, then the boost byte in another
// table behind a separate access. The whole image is compared, so a byte changed by mistake
// anywhere in table 3 fails the test too.
TEST_F(EngineScreen, EarlierEngineSaveWritesTheImageLowByteFirstThenHistoryThenBoost) {
    truckOf(5);
    // Taken before the save, because the test checks only that the customer group changed and not
    // what the record holds.
    const auto historyBefore = sim::earlierEngineHistoryGroup(engineRam(HistoryTable), 2);
    ASSERT_NE(open(), nullptr);
    box("Text1")->setText("2200");
    box("Text3")->setText("160");
    check("Check7")->setChecked(false);
    check("Check5")->setChecked(false);
    save();

    Bytes expected = image0_;
    put(expected, 20, le(2200));
    put(expected, 8, le(EC::temperatureCode(160, false)));
    // Nobody typed 135. Changing Text3 to 160 also rewrites the word at 10 with a value 25 degrees
    // lower.
    put(expected, 10, le(EC::temperatureCode(135, false)));
    // Byte 22 becomes 1 on each successful save in this family, even when nothing was edited, as
    // the unchanged save below also expects.
    expected[22] = 1;
    // Fifteen bytes in one go, offsets 32 to 46, with ones at 37, 41, 45 and 46 and zeros between
    // them.
    put(expected, 32, {0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1});
    EXPECT_EQ(engineRam(), expected);
    EXPECT_EQ(engineEeprom(), expected);

    // The history record of the customer group, then the boost byte after the type-4 access.
    const auto history = sim::earlierEngineHistoryGroup(engineRam(HistoryTable), 2);
    EXPECT_NE(history, historyBefore);
    const auto accesses = side(128)->accesses();
    ASSERT_GE(accesses.size(), 2u);
    EXPECT_EQ(accesses.back().type, 4);
    EXPECT_TRUE(accesses.back().approved);
    EXPECT_EQ(engineRam(CalibrationTable)[368], 0);
    EXPECT_EQ(engineEeprom(CalibrationTable)[368], 0);
    const auto saves = engineSaves();
    ASSERT_GE(saves.size(), 3u);
    // The order matters: the customer table is saved first and the calibration table last, with at
    // least one save between them. The boost byte is thus written only once the image is in place.
    EXPECT_EQ(saves.front(), EngineTable);
    EXPECT_EQ(saves.back(), CalibrationTable);
}

// Values the screen cannot show must survive a save. Neither the odd brake byte 3 nor the flag 2
// may be turned into the nearest value that a check box can express, so an untouched control must
// not write its own state.
TEST_F(EngineScreen, EarlierEngineUnchangedSaveWritesTheImageAsRead) {
    truckOf(5);
    // An unrecognised brake pattern and a flag byte above 1.
    Bytes image = image0_;
    image[32] = 3;
    image[30] = 2;
    // Kept at 900 because Text3 is not edited; the derived word is recalculated only when its
    // threshold changes.
    put(image, 10, le(900)); // not derived from the air engagement threshold
    // Replaces the table after truckOf and before open, since the screen reads the image while it
    // opens.
    side(128)->addTable(EngineTable, image);
    ASSERT_NE(open(), nullptr);
    EXPECT_FALSE(check("Check6")->isChecked());
    EXPECT_TRUE(check("Check7")->isEnabled());
    save();
    Bytes expected = image;
    expected[22] = 1;
    EXPECT_EQ(engineRam(), expected);
    EXPECT_EQ(engineRam(CalibrationTable)[368], 1);
}

// Stored numbers outside the boxes' bounds go back as read when the focus only passed through
// the boxes, by clicks and by Tab, and Save/Exit was clicked: a box's rules run on what the
// technician typed.
TEST_F(EngineScreen, FocusPassingThroughBoxesOutsideTheirBoundsWritesThemBackAsRead) {
    truckOf(5);
    Bytes image = image0_;
    // 0xFFFF goes into six words, so a box that applied its limits merely on losing focus would
    // change at least one of them.
    for (const std::size_t at : {4, 6, 8, 10, 20, 60})
        put(image, at, le(0xFFFF));
    side(128)->addTable(EngineTable, image);
    ASSERT_NE(open(), nullptr);
    screen_->activateWindow();
    // Qt delivers focus changes only in an active window. Without this wait the clicks and tabs
    // could pass without any focus event, and the test would prove nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen_->window()));
    for (const char* name : {"Text1", "Text2", "Text7", "Text3", "Text4", "Text5", "Text6"}) {
        QLineEdit* b = box(name);
        // Disabled boxes are skipped, as they take neither a click nor the focus.
        if (b && b->isEnabled()) {
            QTest::mouseClick(b, Qt::LeftButton);
            QTest::keyClick(b, Qt::Key_Tab);
        }
    }
    answer(MsgBoxResult::Yes);
    QPointer<CDEECU> watch(screen_);
    // A real mouse click and not click(), because the press moves the focus to the button as it
    // does for a technician, while click() would leave the focus where it was.
    QTest::mouseClick(screen_->cmdSaveExit(), Qt::LeftButton);
    ASSERT_TRUE(waitGone(QPointer<QWidget>(watch.data())));
    Bytes expected = image;
    expected[22] = 1;
    EXPECT_EQ(engineRam(), expected);
}

// The off threshold lies 25 degrees below in the unit on display: 60 - 25 = 35 degrees Celsius.
// Each value is then converted by itself, 60 to 140 and 35 to 95 degrees Fahrenheit. Taking 25
// away after the conversion would give 115.
TEST_F(EngineScreen, MetricAirThresholdsAreCodedThroughFahrenheit) {
    truckOf(5, true);
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(box("Text2")->text(), "95");
    EXPECT_EQ(box("Text7")->text(), "89");
    EXPECT_EQ(box("Text3")->text(), "66");
    box("Text3")->setText("60");
    save();
    Bytes expected = image0_;
    put(expected, 8, le(EC::temperatureCode(140, false)));
    put(expected, 10, le(EC::temperatureCode(95, false))); // 35 degrees Celsius
    expected[22] = 1;
    EXPECT_EQ(engineRam(), expected);
}

TEST_F(EngineScreen, HighIdleWithoutBoundsIsWrittenAsRead) {
    truckOf(5);
    // Three ways to have no usable bounds in the last two fields: the upper one missing, the lower
    // one zero, and a lower one of 2400 above the upper one of 2300.
    const char* const ids[] = {"317*X*317*600", "317*X*317*0*2300", "317*X*317*2400*2300"};
    for (const char* id : ids) {
        SCOPED_TRACE(id);
        controller(128)->setData(234, kerneltest::bytesOf(id));
        // The save of the round before has changed the table, so each round puts the profile's
        // image back.
        side(128)->addTable(EngineTable, image0_);
        ASSERT_NE(open(), nullptr);
        EXPECT_EQ(box("Text1")->text(), "2100");
        EXPECT_FALSE(box("Text1")->isEnabled());
        // setText works on a disabled box, so this empties it behind the screen's back. The save
        // must still write the 2100 it read and not take a number from the empty text.
        box("Text1")->setText("");
        box("Text3")->setText("160");
        save();
        const Bytes ram = engineRam();
        EXPECT_EQ(Bytes(ram.begin() + 20, ram.begin() + 22), le(2100));
        EXPECT_EQ(Bytes(ram.begin() + 8, ram.begin() + 10), le(EC::temperatureCode(160, false)));
        // The save closed the screen, so the shell and menu are set up again for the next
        // identification.
        connectedShell();
        menu->Form_Load();
        menu->show();
    }
}

// Only the last step of the save fails here. The boost byte keeps its 1 although Check5 was
// cleared, and a message must say so, since the screen closes as it does after a full success.
TEST_F(EngineScreen, RefusedUnprotectedAccessLeavesTheBoostByteAndSaysSo) {
    truckOf(5);
    ASSERT_NE(open(), nullptr);
    check("Check5")->setChecked(false);
    side(128)->setPassword(4, "LOCKED"); // the blank password of unprotected data refused
    save();
    EXPECT_EQ(engineRam(CalibrationTable)[368], 1);
    bool told = false;
    for (const QString& t : boxTexts())
        told = told || t.contains("boost pressure output setting was not written");
    EXPECT_TRUE(told);
}

// Unlike the earlier family, an unedited save sends nothing here. Equal images alone would not
// show that, because rewriting the same bytes leaves them equal; the empty save list does.
TEST_F(EngineScreen, Edc7EngineUnchangedSaveWritesNothing) {
    truckOf(103);
    const Bytes history0 = engineRam(HistoryTable);
    CDEECU* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(box("Text1")->text(), "2100");
    EXPECT_EQ(box("Text6")->text(), " 1000");
    EXPECT_TRUE(find<QRadioButton>("optSmartFan1")->isChecked());
    EXPECT_TRUE(check("chkGibBrakeInstalled")->isChecked());
    EXPECT_TRUE(check("Check6")->isChecked());
    EXPECT_FALSE(check("Check3")->isEnabled());
    EXPECT_FALSE(check("Check5")->isEnabled());
    save();
    EXPECT_EQ(engineRam(), image0_);
    EXPECT_EQ(engineRam(HistoryTable), history0);
    EXPECT_TRUE(engineSaves().empty());
}

TEST_F(EngineScreen, Edc7EngineSaveWritesHighByteFirstWithTheReasonMask) {
    truckOf(103);
    // Changes the baseline itself, so the expected image below also holds 5 at this offset. With
    // no option selected, the save must leave that byte as it was.
    image0_[42] = 5; // a smart fan type no option shows
    side(128)->addTable(EngineTable, image0_);
    ASSERT_NE(open(), nullptr);
    for (const char* name : {"optSmartFan0", "optSmartFan1", "optSmartFan2"})
        EXPECT_FALSE(find<QRadioButton>(name)->isChecked()) << name;
    box("Text1")->setText("2000");
    check("Check1")->setChecked(false);
    check("Check6")->setChecked(false);
    save();

    Bytes expected = image0_;
    // Bytes 45 and 46 become 07 D0. In the other byte order they would be D0 07, which the
    // comparison of the whole image would catch.
    put(expected, 45, be(2000));
    expected[1] = 0;
    for (std::size_t i = 2; i <= 21; ++i)
        expected[i] = 0;
    expected[57] = 1;
    EXPECT_EQ(engineRam(), expected);
    EXPECT_EQ(engineEeprom(), expected);
    bool found = false;
    // Mask and hours must match in the same record; a bank holding them in two different records
    // does not pass.
    for (const auto& r : sim::edc7EngineHistoryBank(engineRam(HistoryTable), sim::edc7CustomerBank))
        found = found || (r.mask == 24 && r.hours == 123456);
    EXPECT_TRUE(found);
    // No unprotected-data access in this family.
    for (const auto& a : side(128)->accesses())
        EXPECT_NE(a.type, 4);
}

// The customer history bank is read again after the load; the history write reads it once
// more for its slot. Either read failing stops the record, and the technician is told.
TEST_F(EngineScreen, Edc7HistoryBankUnreadAfterTheLoadOffersOnlyCancel) {
    truckOf(103);
    const Bytes history0 = engineRam(HistoryTable);
    // The header's read goes through; every later read of the bank fails.
    side(128)->setReadFault(HistoryTable, sim::edc7CustomerBank,
                            {.kind = sim::ReplyFault::Kind::silence, .after = 1});
    CDEECU* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->state(), CDEECU::State::ReadFailed);
    EXPECT_FALSE(screen->cmdSaveExit()->isEnabled());
    // The fault is lifted before Cancel, so the images compared below show whether leaving the
    // screen wrote anything.
    side(128)->clearFaults();
    screen->cmdCancel()->click();
    EXPECT_EQ(engineRam(), image0_);
    EXPECT_EQ(engineRam(HistoryTable), history0);
}

TEST_F(EngineScreen, Edc7HistoryBankUnreadAtTheSaveWritesNoRecordAndSaysSo) {
    truckOf(103);
    const Bytes history0 = engineRam(HistoryTable);
    ASSERT_NE(open(), nullptr);
    box("Text1")->setText("2000");
    // Set after the opening, so the load succeeds and the fault first meets the read made by the
    // save.
    side(128)->setReadFault(HistoryTable, sim::edc7CustomerBank,
                            {.kind = sim::ReplyFault::Kind::silence});
    save();
    const Bytes written = engineRam();
    ASSERT_GE(written.size(), 47u);
    // The image write comes before the history record and is not undone when the record fails: the
    // new 2000 stays in the engine while the history is unchanged.
    EXPECT_EQ(Bytes(written.begin() + 45, written.begin() + 47), be(2000));
    EXPECT_EQ(engineRam(HistoryTable), history0);
    ASSERT_FALSE(boxTexts().empty());
    EXPECT_TRUE(boxTexts().back().startsWith("The module did not accept the data."));
}

// Type 103 runs with and without a later edit, because an unedited save writes nothing in that
// family, while an edited one sends the image and could overwrite the calibration.
struct CalibrationCase {
    int type;
    bool editAfter; // another change before Save/Exit
};

class FuelCalibrationKept : public EngineScreen,
                            public ::testing::WithParamInterface<CalibrationCase> {};

TEST_P(FuelCalibrationKept, ByTheFollowingSave) {
    const CalibrationCase& c = GetParam();
    truckOf(c.type);
    ASSERT_NE(open(), nullptr);
    const bool edc7 = c.type >= 100;
    // The fuel word sits at 55 in the EDC7 layout and at 56 in the earlier one, and its byte order
    // differs as well.
    const std::size_t at = edc7 ? 55 : 56;
    // 500 gallons calculated; 550 entered: 110 % of 2048.
    onNextModal<Form16>([](Form16* dialog) {
        EXPECT_EQ(dialog->Label2()->text(), "500");
        dialog->Text1()->setText("550");
        dialog->Command2()->click();
    });
    screen_->cmdFuelCalibration()->click();
    // 550 / 500 is 1.1, and 1.1 * 2048 = 2252.8, rounded to 2253 or 0x08CD: CD 08 for type 5 and
    // 08 CD for type 103.
    const Bytes word = edc7 ? be(2253) : le(2253);
    const auto wordOf = [at](const Bytes& image) {
        return Bytes(image.begin() + static_cast<std::ptrdiff_t>(at),
                     image.begin() + static_cast<std::ptrdiff_t>(at) + 2);
    };
    EXPECT_EQ(wordOf(engineRam()), word);
    EXPECT_EQ(wordOf(engineEeprom()), word);
    EXPECT_EQ(boxTexts().back(), "Quenbar Fuel Calibration complete!");
    // The edit makes the save send an image. If that still held the word read at the opening, the
    // calibration just written would be lost.
    if (c.editAfter)
        box("Text1")->setText("2200");
    save();
    EXPECT_EQ(wordOf(engineRam()), word);
    EXPECT_EQ(wordOf(engineEeprom()), word);
}

INSTANTIATE_TEST_SUITE_P(Table, FuelCalibrationKept,
                         ::testing::Values(CalibrationCase{5, true}, CalibrationCase{103, false},
                                           CalibrationCase{103, true}));

TEST_F(EngineScreen, RefusedFuelWordWriteReportsNoSuccess) {
    truckOf(103);
    ASSERT_NE(open(), nullptr);
    // Set after the load and before the dialog, so that the dialog's own write is the one refused.
    side(128)->setFault(sim::Request::tableWrite, {.kind = sim::ReplyFault::Kind::refusal});
    bool stillOpen = false;
    onNextModal<Form16>([&stillOpen](Form16* dialog) {
        dialog->Text1()->setText("550");
        dialog->Command2()->click();
        // Recorded inside the handler, right after the attempt: a refused write must leave the
        // dialog open for another try. Command1 then closes it, without which the click on the
        // calibration button would not return.
        stillOpen = dialog->isVisible();
        dialog->Command1()->click();
    });
    screen_->cmdFuelCalibration()->click();
    EXPECT_TRUE(stillOpen);
    for (const QString& t : boxTexts())
        EXPECT_NE(t, "Quenbar Fuel Calibration complete!");
    EXPECT_EQ(engineRam(), image0_);
}

// Cancel Calibration pressed and a digit typed while the dialog reads and writes the word take
// no effect: the calibration goes on with the value entered before.
TEST_F(EngineScreen, FuelCalibrationTakesNoInputWhileItWaits) {
    truckOf(103);
    ASSERT_NE(open(), nullptr);
    int tries = 0;
    onNextModal<Form16>([this, &tries](Form16* dialog) {
        dialog->Text1()->setText("550");
        // The hook runs while the dialog waits for the truck, which is the only time its input has
        // to be ignored. A 9 accepted here would turn 550 into another number.
        script->onPump = [&tries, dialog] { // inside the dialog's read and write
            ++tries;
            QTest::mouseClick(dialog->Command1(), Qt::LeftButton);
            QTest::keyClick(dialog->Text1(), Qt::Key_9);
        };
        dialog->Command2()->click();
        // Cleared before the handler ends, because the hook holds the dialog's pointer and would
        // otherwise run again after the dialog has gone.
        script->onPump = nullptr;
    });
    screen_->cmdFuelCalibration()->click();
    // Proves that the hook ran at all; if it never did, the checks after it would pass without
    // testing anything.
    EXPECT_GT(tries, 0);
    const Bytes word = be(2253); // 110 % of 2048
    for (const Bytes& image : {engineRam(), engineEeprom()})
        EXPECT_EQ(Bytes(image.begin() + 55, image.begin() + 57), word);
    EXPECT_EQ(boxTexts().back(), "Quenbar Fuel Calibration complete!");
}

// The button stays clickable for type 4, and the refusal comes as a message. The image check shows
// that nothing was written on the way.
TEST_F(EngineScreen, TypeFourRefusesTheFuelCalibration) {
    truckOf(4);
    CDEECU* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(check("Check11")->isVisibleTo(screen));
    EXPECT_FALSE(box("Text6")->isVisibleTo(screen));
    EXPECT_FALSE(check("Check8")->isEnabled());
    EXPECT_EQ(box("Text5")->text(), "60");
    screen->cmdFuelCalibration()->click();
    EXPECT_TRUE(boxTexts().back().contains("no fuel calibration word"));
    EXPECT_EQ(engineRam(), image0_);
}

TEST_F(EngineScreen, SilentEngineCancelLeavesForTheMenu) {
    truckOf(5);
    controller(128)->setData(234, {});
    // Queued before the click, since the message about the missing identification comes up during
    // the opening.
    answer(MsgBoxResult::Cancel);
    menu->button("CmdEngineECU")->click();
    // Fetched here and not through open(), because this screen is expected to disappear by itself.
    // screen_ stays null, so TearDown has nothing to close.
    QPointer<CDEECU> screen(window->findChild<CDEECU*>());
    ASSERT_FALSE(screen.isNull());
    ASSERT_TRUE(waitGone(QPointer<QWidget>(screen.data())));
    EXPECT_TRUE(menu->isVisible());
    // Without an identification the opening must stop before it asks for any table, not just
    // before it writes.
    EXPECT_EQ(side(128)->requestCount(sim::Request::tableRead), 0);
    EXPECT_TRUE(engineSaves().empty());
}

TEST_F(EngineScreen, RefusedPasswordLeavesWithoutWriting) {
    truckOf(5);
    // The password prompt is cancelled instead of answered, and the screen must then close by
    // itself with the menu back in view.
    script->typing = {cancelled()};
    menu->button("CmdEngineECU")->click();
    QPointer<CDEECU> screen(window->findChild<CDEECU*>());
    ASSERT_FALSE(screen.isNull());
    ASSERT_TRUE(waitGone(QPointer<QWidget>(screen.data())));
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(engineRam(), image0_);
    EXPECT_TRUE(engineSaves().empty());
}

TEST_F(EngineScreen, ShortImageReadOffersOnlyCancel) {
    truckOf(5);
    // The first table read passes and later ones come back cut to 40 bytes. An incomplete image
    // must never become the base of a save, so both Save/Exit and the fuel calibration are
    // disabled.
    side(128)->setFault(sim::Request::tableRead,
                        {.kind = sim::ReplyFault::Kind::partial, .keep = 40, .after = 1});
    CDEECU* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->state(), CDEECU::State::ReadFailed);
    EXPECT_FALSE(screen->cmdSaveExit()->isEnabled());
    EXPECT_FALSE(screen->cmdFuelCalibration()->isEnabled());
    EXPECT_TRUE(screen->cmdCancel()->isEnabled());
    side(128)->clearFaults();
    screen->cmdCancel()->click();
    EXPECT_EQ(engineRam(), image0_);
    EXPECT_TRUE(engineSaves().empty());
}

TEST_F(EngineScreen, RefusedImageWriteStopsTheSave) {
    truckOf(5);
    const Bytes history0 = engineRam(HistoryTable);
    ASSERT_NE(open(), nullptr);
    box("Text1")->setText("2200");
    check("Check5")->setChecked(false);
    side(128)->setFault(sim::Request::tableWrite, {.kind = sim::ReplyFault::Kind::refusal});
    // Counted before the save, so that the comparison below covers just the accesses which the
    // save itself asks for.
    const std::size_t accesses = side(128)->accesses().size();
    // The first write is refused, and everything after it must be left out: no history record, no
    // further access and no boost byte, even though Check5 was changed.
    save();
    EXPECT_EQ(engineRam(), image0_);
    EXPECT_EQ(engineRam(HistoryTable), history0);
    EXPECT_EQ(side(128)->accesses().size(), accesses); // no unprotected-data access
    EXPECT_TRUE(boxTexts().back().startsWith("The module did not accept the data."));
    EXPECT_EQ(engineRam(CalibrationTable)[368], 1);
}

TEST_F(EngineScreen, BoxesTakeDigitsUpToTheirExactLength) {
    truckOf(5);
    ASSERT_NE(open(), nullptr);
    struct Case {
        const char* box;
        QString text;
        Qt::Key key;
        QString after;
        int beeps;
    };
    // The digit rule and the length rule each beep for themselves, so a point typed after 2100
    // gives two beeps and after 20 only one. The length rule matches the exact limit only, which
    // is why a loaded text already longer than that still takes another digit.
    const Case cases[] = {
        {"Text1", "2100", Qt::Key_5, "2100", 1},      // at the limit
        {"Text1", "2100", Qt::Key_Period, "2100", 2}, // not a digit, and at the limit
        {"Text1", "210", Qt::Key_5, "2105", 0},
        {"Text1", "2100", Qt::Key_Backspace, "210", 0},
        {"Text2", "203", Qt::Key_Minus, "203", 2},
        {"Text2", "20", Qt::Key_Period, "20", 1},
        {"Text6", " 1000", Qt::Key_5, " 10005", 0}, // a loaded text longer than the limit
        {"Text4", "12.35", Qt::Key_1, "12.351", 0},
    };
    for (const Case& c : cases) {
        QLineEdit* b = box(c.box);
        b->setText(c.text);
        // Puts the cursor at the end with nothing selected; a selection would be replaced by the
        // key, and the length rule would not be met.
        b->end(false);
        // A new counter for each case, so beeps from an earlier row do not add to this one.
        const platform::BeepCounter beeps;
        QTest::keyClick(b, c.key);
        EXPECT_EQ(b->text(), c.after) << c.box << " " << c.text.toStdString();
        EXPECT_EQ(beeps.count(), c.beeps) << c.box << " " << c.text.toStdString();
    }
    // With the whole text selected, as after the focus came, a digit replaces it.
    box("Text1")->selectAll();
    QTest::keyClick(box("Text1"), Qt::Key_7);
    EXPECT_EQ(box("Text1")->text(), "7");
}

// Pasted text past the key filter is left to the screen's rule, which reads the number it
// starts with; it does not become the box's empty value.
TEST_F(EngineScreen, PastedTextIsReadAsItsLeadingNumber) {
    truckOf(5);
    ASSERT_NE(open(), nullptr);
    QLineEdit* b = box("Text2");
    b->setFocus();
    b->setText("205abc");
    // The event is sent directly, so the rule for leaving the box runs at once and does not depend
    // on the window being active.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(b, &out);
    // Not the box's empty value: the text stays and reads as 205.
    EXPECT_EQ(b->text(), "205abc");
    EXPECT_EQ(EC::numberOf(b->text().toStdString()), 205);
}

// The two coolant thresholds must lie at least 10 degrees apart. 207 and 195 differ by 12 and pass
// silently; 205 and 200 differ by 5, so the lower one is set to 205 - 10 = 195 and a notice
// appears.
TEST_F(EngineScreen, CoolantDifferenceNoticeAndTheThresholdSaved) {
    truckOf(5);
    ASSERT_NE(open(), nullptr);
    struct Case {
        QString on, off, offAfter;
        bool notice;
    };
    for (const Case& c : {Case{"207", "195", "195", false}, Case{"205", "200", "195", true}}) {
        box("Text7")->setText(c.off);
        // Typed and not set with setText, because the box's rules act on what the technician
        // typed.
        typeInto(box("Text2"), c.on);
        // Counted after the typing, so only a message raised by leaving the box is measured.
        const std::size_t shown = boxTexts().size();
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(box("Text2"), &out);
        EXPECT_EQ(box("Text7")->text(), c.offAfter) << c.on.toStdString();
        ASSERT_EQ(boxTexts().size(), shown + (c.notice ? 1 : 0)) << c.on.toStdString();
    }
    EXPECT_EQ(boxTexts().back().toStdString(),
              "The difference between the Coolant Temperature Engagement Threshold\r\nand the "
              "Coolant Temperature Disengagement Threshold must be at least 10 \u00baF.\r\n\r\n"
              "Ths Coolant Temperature Disengagement Threshold has been set to 195 \u00baF.");
    EXPECT_EQ(msgBoxes->shown().back().title, "Notice");
    // The corrected 195 must reach the engine, not just the box. The offset and byte order are
    // taken from the layout, so this check follows the table description.
    save();
    const auto& layout = EC::layoutOf(EC::Family::Earlier);
    const std::string word = EC::wordBytes(EC::Family::Earlier, EC::temperatureCode(195, false));
    const Bytes ram = engineRam();
    const auto at = ram.begin() + layout.coolantFanOff;
    EXPECT_EQ(Bytes(at, at + 2), Bytes(word.begin(), word.end()));
    EXPECT_EQ(engineEeprom(), engineRam());
}

TEST_F(EngineScreen, PagingStopsShortOfTheBarsMaximum) {
    truckOf(5);
    CDEECU* screen = open();
    ASSERT_NE(screen, nullptr);
    QScrollBar* bar = screen->VScroll1();
    const auto px = [](int twips) { return platform::twipsToPixels(twips); };
    EXPECT_EQ(bar->maximum(), px(3360));
    bar->setValue(0);
    // Pages of 1000 twips are whole pixels each, so a sum of them may differ by one.
    for (const int to : {1000, 2000, 3000, 3200, 3200}) {
        QTest::keyClick(screen->cmdSaveExit(), Qt::Key_PageDown);
        EXPECT_NEAR(bar->value(), px(to), 1) << to;
    }
    // Going up starts at the 3200 stop and not at 3000, hence 2200, 1200 and 200; the last page
    // would pass the top and ends at 0.
    for (const int to : {2200, 1200, 200, 0}) {
        QTest::keyClick(screen->cmdSaveExit(), Qt::Key_PageUp);
        EXPECT_NEAR(bar->value(), px(to), 1) << to;
    }
    // From where the bar alone reaches, PgDn comes back to the stop.
    bar->setValue(bar->maximum());
    // A page down from the bar's maximum moves back up, from 3360 to 3200, since the stop applies
    // to the result and not only to the distance.
    QTest::keyClick(screen->cmdCancel(), Qt::Key_PageDown);
    EXPECT_EQ(bar->value(), px(3200));
    // The bar and the panel take the focus, and page with the same stops.
    EXPECT_TRUE(bar->focusPolicy() & Qt::TabFocus);
    EXPECT_TRUE(screen->PictureContent()->focusPolicy() & Qt::ClickFocus);
    bar->setValue(px(2000));
    bar->setFocus();
    QTest::keyClick(bar, Qt::Key_PageDown);
    EXPECT_NEAR(bar->value(), px(3000), 1);
    screen->PictureContent()->setFocus();
    QTest::keyClick(screen->PictureContent(), Qt::Key_PageDown);
    EXPECT_EQ(bar->value(), px(3200));
}

TEST_F(EngineScreen, HelpLineFromThePointerAndFromTheNumberBoxesFocus) {
    // Type 103 shows both the Veltrig box and the smart fan options, so one screen covers all the
    // controls listed here.
    truckOf(103);
    CDEECU* screen = open();
    ASSERT_NE(screen, nullptr);
    const auto* frame2 = find<QWidget>("Frame2");
    // Each row gives a control, the event sent to it, and the help line and topic expected after
    // it. The number boxes describe their range on focus, other controls on pointer entry, and
    // entering a frame empties the line.
    expectHelp(
        screen,
        {
            {check("Check6"), QEvent::Enter, "Engine brake installed if checked.", 48},
            {check("chkGibBrakeInstalled"), QEvent::Enter,
             "Veltrig engine brake installed if checked.", 235},
            {find<QRadioButton>("optSmartFan2"), QEvent::Enter, "Select smart fan type.", 139},
            {find<QLabel>("Label2"), QEvent::Enter, "High idle engine speed.", 1},
            {find<QLabel>("Label20"), QEvent::Enter,
             "Coolant temperature fan disengagement threshold.", 257},
            {box("Text4"), QEvent::FocusIn,
             "The valid range for the A/C override time is 0 to 300 secs.", 2},
            {box("Text2"), QEvent::FocusIn,
             "The valid range for the Coolant Temperature Fan Engagement Threshold is 203 "
             "to 210 \u00baF",
             16},
            {find<QWidget>("Frame1"), QEvent::Enter, "", 1},
            {const_cast<QWidget*>(frame2), QEvent::Enter, "", 1},
        },
        "kept");
    // Check boxes and option buttons leave the help line and topic alone on focus.
    expectHelp(screen,
               {{check("Check6"), QEvent::FocusIn, "kept", 1},
                {find<QRadioButton>("optSmartFan1"), QEvent::FocusIn, "kept", 1}},
               "kept");
}

// The calculated fuel shows as its decimal text, trimmed, however large.
TEST(FuelCalibrationDialog, ShowsTheCalculatedFuelInFull) {
    // The values need more than six significant digits or would tempt a general number format into
    // an exponent: with six digits 12345.67 would show as 12345.7 and 1000000 as 1e+06.
    const std::pair<double, const char*> cases[] = {
        {12345.67, "12345.67"}, {1000000, "1000000"}, {2.5, "2.5"}, {987654.32, "987654.32"}};
    for (const auto& [calculated, shown] : cases) {
        // Built without being run as a modal dialog, since the label is already filled by the
        // constructor.
        Form16 dialog(nullptr, calculated, 5, "gal");
        EXPECT_EQ(dialog.Label2()->text(), shown);
    }
}

// The actual fuel takes a typed comma as its point; a second one is refused as a second point.
TEST(FuelCalibrationDialog, TheActualFuelTakesACommaAsThePoint) {
    Form16 dialog(nullptr, 2.5, 5, "gal");
    QLineEdit* actual = dialog.Text1();
    actual->setFocus();
    actual->selectAll();
    platform::BeepCounter beeps;
    // The first comma is entered as a point, giving 12.5; the last one would be a second point and
    // is dropped. The selection made before lets the first digit replace what the box held.
    QTest::keyClicks(actual, "12,5,");
    EXPECT_EQ(actual->text(), "12.5");
}

TEST_F(EngineScreen, FuelCalibrationDialogIsCentredAndItsFrameSelectsItsTopic) {
    truckOf(103);
    ASSERT_NE(open(), nullptr);
    // The checks sit inside the handler, so without this flag the test would pass even if the
    // dialog never opened.
    bool ran = false;
    onNextModal<Form16>([&ran](Form16* dialog) {
        ran = true;
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // The horizontal and vertical offsets are added, and together they may reach 5 pixels,
        // which leaves room for rounding and window borders.
        EXPECT_LE((dialog->geometry().center() - screen.center()).manhattanLength(), 5);
        QEvent enter(QEvent::Enter);
        // Sent straight to the frame, so the result does not depend on where the real pointer is.
        QApplication::sendEvent(dialog->Frame1(), &enter);
        EXPECT_EQ(platform::helpContextId(dialog), 222);
        dialog->Command1()->click();
    });
    screen_->cmdFuelCalibration()->click();
    EXPECT_TRUE(ran);
    EXPECT_EQ(engineRam(), image0_);
}

} // namespace
