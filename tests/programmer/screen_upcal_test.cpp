// The unit pump calibration screen against the simulated truck: opened from the main menu for
// an EDC7 engine (type 103) and earlier-family engines of types 9 and 5, the exact bytes of
// engine table 2 it writes (RAM and EEPROM) in the order map, word, pump record, and the ways
// it stops: invalid codes, Cancel at its confirmation, a refused write, a refused access, a
// short read of the pump records, a missing pump code table, a cancelled identification.
#include "screen_fixture.h"

#include "engine/registerscreens.h"
#include "engine/upcal.h"
#include "engineidentification.h"

#include "profile.h"

#include "forms/keyfilters.h"
#include "forms/twips.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <filesystem>

namespace {

using namespace screentest;
using platform::MsgBoxResult;
using qwl3::engine::UPCal;

constexpr std::uint8_t CalibrationTable = 2;
const std::filesystem::path CodeFile = KDOR_SIM_PUMP_CODES;
const QString InvalidCode = "Please enter a valid FOUR digit pump calibration code.  This code "
                            "can be found on the pump's bar code label.";

void put(Bytes& image, std::size_t at, const std::string& bytes) {
    std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(at));
}
std::string hex(std::initializer_list<int> values) {
    std::string s;
    for (int v : values)
        s += static_cast<char>(v);
    return s;
}

class PumpScreen : public ScreenTruck {
protected:
    void TearDown() override {
        if (screen_) {
            QPointer<UPCal> watch(screen_);
            if (screen_->cmdCancel()->isEnabled())
                screen_->cmdCancel()->click();
            waitGone(QPointer<QWidget>(watch.data()));
        }
        ScreenTruck::TearDown();
    }

    // The truck of the engine type's profile and the main menu with the screen reading
    // codeFile, not connected.
    void truckOf(int type, std::filesystem::path codeFile = CodeFile) {
        sim::loadProfileFile(truck(), std::filesystem::path(KDOR_SIM_PROFILES_DIR) /
                                          ("unitpump_type" + std::to_string(type) + ".json"));
        controller(142)->setFaults({});
        controller(128)->setFaults({});
        connectedShell();
        menu = new qwl3::MainMenu(window.get());
        menu->screenRegistry().add("UPCal", [codeFile](QWidget* main, QWidget* hub) -> QWidget* {
            return new UPCal(main, hub, codeFile);
        });
        menu->Form_Load();
        window->show();
        menu->show();
        image0_ = engineRam();
    }

    // Clicks the menu button; the screen once its opening ended (null when it left).
    UPCal* open() {
        menu->button("CmdUnitPump")->click();
        screen_ = window->findChild<UPCal*>();
        if (!screen_)
            return nullptr;
        if (!waitUntil([&] {
                return screen_.isNull() || (screen_->state() != UPCal::State::Created &&
                                            screen_->state() != UPCal::State::Loading);
            }))
            return nullptr;
        return screen_.data();
    }

    // Waits for the screen to leave.
    bool gone() { return waitGone(QPointer<QWidget>(screen_.data())); }

    // Chooses the cylinder, types the code and serial number, and saves with the answers.
    void program(int cylinder, const QString& code, const QString& serial,
                 const std::vector<MsgBoxResult>& answers = {MsgBoxResult::Ok}) {
        combo()->setCurrentIndex(cylinder - 1);
        box("Text1")->setText(code);
        box("txtPumpSN")->setText(serial);
        for (MsgBoxResult a : answers)
            answer(a);
        screen_->cmdSaveExit()->click();
    }

    template <class T> T* find(const char* name) { return screen_->findChild<T*>(name); }
    QLineEdit* box(const char* name) { return find<QLineEdit>(name); }
    QComboBox* combo() { return find<QComboBox>("Combo1"); }
    QLabel* label(const char* name) { return find<QLabel>(name); }

    Bytes engineRam() { return side(128)->ramImage(CalibrationTable).value_or(Bytes{}); }
    Bytes engineEeprom() { return side(128)->eepromImage(CalibrationTable).value_or(Bytes{}); }

    // The offsets of the table-2 writes the tool sent to the engine, in order: the pieces of
    // one write, which follow each other, count once.
    std::vector<int> writeOffsets() {
        std::vector<int> out;
        int end = -1;
        for (const Bytes& m : sent(128, 95)) {
            if (m.size() < 11 || m[5] != 'w' || m[6] != CalibrationTable)
                continue;
            const int offset = m[7] | m[8] << 8;
            if (offset != end)
                out.push_back(offset);
            end = offset + (m[9] | m[10] << 8);
        }
        return out;
    }
    // Whether the tool read table 2 of the engine.
    bool readTable2() {
        for (const Bytes& m : sent(128, 95)) {
            if (m.size() >= 7 && m[5] == 'R' && m[6] == CalibrationTable)
                return true;
        }
        return false;
    }

    QPointer<UPCal> screen_;
    Bytes image0_;
};

TEST_F(PumpScreen, Edc7EngineWritesMapWordAndRecordOfTheChosenCylinder) {
    truckOf(103);
    UPCal* screen = open();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->state(), UPCal::State::Editing);
    EXPECT_EQ(screen->engineType(), 103);
    EXPECT_EQ(screen->headerBox("lblSVersion")->text(), "7QZ368");
    EXPECT_EQ(screen->headerBox("lblDatafile")->text(), "7QZ368");
    EXPECT_EQ(screen->headerBox("lblVehID")->text(), "1KDOR3SIM00000042");
    EXPECT_EQ(combo()->currentText(), "1");
    EXPECT_EQ(label("lblCalibCode")->text(), "1111");
    EXPECT_EQ(label("lblPumpSN")->text(), "OLDSN0001");
    combo()->setCurrentIndex(3);
    EXPECT_EQ(label("lblCalibCode")->text(), "4444");
    EXPECT_EQ(label("lblPumpSN")->text(), "OLDSN0004");
    EXPECT_EQ(find<QWidget>("Frame1")->width(), platform::twipsToPixels(7695));
    ASSERT_FALSE(side(128)->accesses().empty());
    EXPECT_EQ(side(128)->accesses().back().type, 4);

    truck().clearReceived();
    program(4, "1A34", "   NEWSN12345X");
    ASSERT_TRUE(gone());
    const auto& shown = msgBoxes->shown();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().title, "Pump Calibration Confirmation");
    EXPECT_EQ(shown.back().text, "You are about to change the calibration code for cylinder 4.  "
                                 "Press OK to continue or CANCEL to exit.");

    // Code 1A34: CalValue1 -250, CalValue2 310, CalValue3 4.25.
    Bytes expected = image0_;
    put(expected, 346, hex({0,    3,    0,    3,    0x02, 0x8A, 0x05, 0x78, 0x07, 0x08, 0, 0,
                            0x03, 0xE8, 0x0B, 0xB8, 0,    0,    0x01, 0x36, 0xFF, 0x06, 0, 0,
                            0x01, 0x36, 0xFF, 0x06, 0,    0,    0x01, 0x36, 0xFF, 0x06}));
    put(expected, 510, hex({0x06, 0x98}));
    put(expected, 46, "1A34*NEWSN1234*");
    EXPECT_EQ(engineRam(), expected);
    EXPECT_EQ(engineEeprom(), expected);
    EXPECT_EQ(writeOffsets(), (std::vector<int>{346, 510, 46}));
    EXPECT_EQ(side(128)->saves(), (std::vector<std::uint8_t>{2, 2, 2}));
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(sessionMessages(), LeavingMessages);
}

// A pump record of zero bytes shows as empty captions, not as glyphs of the zero bytes.
TEST_F(PumpScreen, ZeroBytesOfAPumpRecordShowAsNothing) {
    truckOf(103);
    Bytes image = engineRam();
    std::fill(image.begin() + 16, image.begin() + 31, 0);         // cylinder 2's record
    put(image, 31, std::string("12\0\0*SN\0\0\0\0\0\0\0\0", 15)); // cylinder 3's, partly
    side(128)->addTable(CalibrationTable, image);
    UPCal* screen = open();
    ASSERT_NE(screen, nullptr);
    combo()->setCurrentIndex(1);
    EXPECT_EQ(label("lblCalibCode")->text(), "");
    EXPECT_EQ(label("lblPumpSN")->text(), "");
    combo()->setCurrentIndex(2);
    EXPECT_EQ(label("lblCalibCode")->text(), "12");
    EXPECT_EQ(label("lblPumpSN")->text(), "SN");
}

struct EarlierCase {
    int type;
    const char* code;
    std::vector<std::pair<int, std::string>> writes; // cylinder 4
};

class EarlierEngines : public PumpScreen, public ::testing::WithParamInterface<EarlierCase> {};

TEST_P(EarlierEngines, WriteTheMapAndForTypesFromEightTheWord) {
    const EarlierCase& c = GetParam();
    truckOf(c.type);
    UPCal* screen = open();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->state(), UPCal::State::Editing);
    EXPECT_FALSE(readTable2()); // no pump records in this family
    EXPECT_EQ(find<QWidget>("Frame1")->width(), platform::twipsToPixels(3855));
    EXPECT_EQ(find<QWidget>("Frame1")->height(), platform::twipsToPixels(2055));
    EXPECT_EQ(label("lblCalibCode")->text(), "");
    truck().clearReceived();
    program(4, c.code, "IGNORED");
    ASSERT_TRUE(gone());
    Bytes expected = image0_;
    std::vector<int> offsets;
    for (const auto& [offset, bytes] : c.writes) {
        put(expected, static_cast<std::size_t>(offset), bytes);
        offsets.push_back(offset);
    }
    EXPECT_EQ(engineRam(), expected);
    EXPECT_EQ(engineEeprom(), expected);
    EXPECT_EQ(writeOffsets(), offsets);
    EXPECT_EQ(side(128)->saves(), std::vector<std::uint8_t>(c.writes.size(), CalibrationTable));
}

INSTANTIATE_TEST_SUITE_P(
    Table, EarlierEngines,
    ::testing::Values(
        // 9J01: 1, 2, -0.5; the negative word is stored as 0.
        EarlierCase{9,
                    "9J01",
                    {{230, hex({0x08, 0x07, 0x78, 0x05, 0x8A, 0x02, 0xB8, 0x0B, 0xE8, 0x03,
                                0,    0,    1,    0,    1,    0,    1,    0,    2,    0,
                                2,    0,    2,    0,    0,    0,    0,    0,    0,    0})},
                     {380, hex({0, 0})}}},
        // 12 (a short code): 40, -7; type 5 stores no word.
        EarlierCase{
            5, "12", {{230, hex({0x08, 0x07, 0x78, 0x05, 0x8A, 0x02, 0xB8, 0x0B, 0xE8, 0x03,
                                 0,    0,    40,   0,    40,   0,    40,   0,    0xF9, 0xFF,
                                 0xF9, 0xFF, 0xF9, 0xFF, 0,    0,    0,    0,    0,    0})}}}),
    [](const ::testing::TestParamInfo<EarlierCase>& info) {
        return "Type" + std::to_string(info.param.type);
    });

TEST_F(PumpScreen, InvalidCodesWriteNothingAndEmptyTheCodeField) {
    truckOf(103);
    UPCal* screen = open();
    ASSERT_NE(screen, nullptr);
    // Empty; a letter in third place; not in the table; a code of the other range.
    for (const char* code : {"", "12A4", "7777", "1234"}) {
        SCOPED_TRACE(code);
        program(1, code, "SN");
        ASSERT_EQ(screen->state(), UPCal::State::Editing);
        ASSERT_FALSE(msgBoxes->shown().empty());
        EXPECT_EQ(msgBoxes->shown().back().text, InvalidCode);
        EXPECT_EQ(msgBoxes->shown().back().title, "Invalid Pump Calibration Code");
        EXPECT_EQ(box("Text1")->text(), "");
    }
    EXPECT_EQ(engineRam(), image0_);
    EXPECT_TRUE(side(128)->saves().empty());
}

TEST_F(PumpScreen, CancelAtTheConfirmationWritesNothingAndStays) {
    truckOf(103);
    UPCal* screen = open();
    ASSERT_NE(screen, nullptr);
    window->activateWindow();
    program(2, "5678", "SN", {MsgBoxResult::Cancel});
    EXPECT_EQ(screen->state(), UPCal::State::Editing);
    EXPECT_EQ(msgBoxes->shown().back().title, "Pump Calibration Confirmation");
    EXPECT_EQ(QApplication::focusWidget(), screen->cmdCancel());
    EXPECT_EQ(box("Text1")->text(), "5678");
    EXPECT_EQ(engineRam(), image0_);
    EXPECT_TRUE(side(128)->saves().empty());
}

TEST_F(PumpScreen, ARefusedSecondWriteLeavesTheRecordUnwrittenAndSaysSo) {
    truckOf(103);
    ASSERT_NE(open(), nullptr);
    // The map goes in five pieces; every write message after them is refused.
    side(128)->setFault(sim::Request::tableWrite,
                        {.kind = sim::ReplyFault::Kind::refusal, .after = 5});
    truck().clearReceived();
    program(6, "5678", "NEWSN");
    ASSERT_TRUE(gone());
    // Code 5678: CalValue1 12, CalValue2 -3; the map of slot 3 only.
    Bytes expected = image0_;
    put(expected, 250, hex({0,    3,    0,    3,    0x02, 0x8A, 0x05, 0x78, 0x07, 0x08, 0, 0,
                            0x03, 0xE8, 0x0B, 0xB8, 0,    0,    0xFF, 0xFD, 0,    0x0C, 0, 0,
                            0xFF, 0xFD, 0,    0x0C, 0,    0,    0xFF, 0xFD, 0,    0x0C}));
    EXPECT_EQ(engineRam(), expected);
    EXPECT_EQ(engineEeprom(), expected);
    EXPECT_EQ(side(128)->saves(), (std::vector<std::uint8_t>{2})); // the map's only
    ASSERT_FALSE(script->shown.empty());
    EXPECT_EQ(script->shown.back().text, "Failed to write to engine table");
    EXPECT_EQ(boxTexts().back(), "Cylinder 6 is not completely programmed.");
    const auto offsets = writeOffsets();
    ASSERT_FALSE(offsets.empty());
    EXPECT_EQ(offsets.front(), 250);
    EXPECT_EQ(std::count(offsets.begin(), offsets.end(), 76), 0); // no record write tried
    EXPECT_TRUE(menu->isVisible());
}

TEST_F(PumpScreen, ARefusedUnprotectedAccessLeaves) {
    truckOf(103);
    side(128)->setPassword(4, "LOCKED");
    EXPECT_EQ(open(), nullptr);
    ASSERT_TRUE(gone());
    EXPECT_TRUE(menu->isVisible());
    EXPECT_FALSE(readTable2());
    EXPECT_EQ(engineRam(), image0_);
}

TEST_F(PumpScreen, AShortReadOfThePumpRecordsOffersOnlyCancel) {
    truckOf(103);
    side(128)->setReadFault(CalibrationTable, 1,
                            {.kind = sim::ReplyFault::Kind::partial, .keep = 30});
    UPCal* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->state(), UPCal::State::ReadFailed);
    EXPECT_FALSE(screen->cmdSaveExit()->isEnabled());
    EXPECT_TRUE(screen->cmdCancel()->isEnabled());
    EXPECT_EQ(msgBoxes->shown().back().title, "Read Error");
    EXPECT_NE(label("lblCalibCode")->text(), "1111");
    EXPECT_NE(label("lblPumpSN")->text(), "OLDSN0001");
    screen->cmdCancel()->click();
    ASSERT_TRUE(gone());
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(engineRam(), image0_);
}

TEST_F(PumpScreen, AnEngineIdOfTwoFieldsLeavesTheDatafileRowEmpty) {
    truckOf(103);
    const std::string id = "368*X";
    controller(128)->setData(234, Bytes(id.begin(), id.end()));
    UPCal* screen = open();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->state(), UPCal::State::Editing);
    EXPECT_EQ(screen->headerBox("lblDatafile")->text(), "");
    EXPECT_EQ(screen->headerBox("lblSVersion")->text(), "7QZ368");
    EXPECT_EQ(label("lblCalibCode")->text(), "1111"); // the EDC7 family all the same
}

TEST_F(PumpScreen, CancelOfTheIdentificationLeavesWhateverTypeCameBefore) {
    truckOf(103);
    session::sessionState().EecuSoftwareType = 103; // an earlier identification
    controller(128)->setData(234, {});
    answer(MsgBoxResult::Cancel);
    EXPECT_EQ(open(), nullptr);
    ASSERT_TRUE(gone());
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(session::sessionState().EecuSoftwareType, 0);
    EXPECT_TRUE(side(128)->accesses().empty());
}

TEST_F(PumpScreen, AMissingCodeTableAcceptsNoCodeAndSaysSo) {
    truckOf(103, std::filesystem::path(KDOR_SIM_PROFILES_DIR) / "no-such-pump-codes.txt");
    UPCal* screen = open();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->state(), UPCal::State::Editing);
    EXPECT_EQ(msgBoxes->shown().back().title, "Pump Code Table");
    EXPECT_TRUE(msgBoxes->shown().back().text.contains("could not be read"));
    program(1, "1A34", "SN");
    EXPECT_EQ(msgBoxes->shown().back().text, InvalidCode);
    EXPECT_EQ(engineRam(), image0_);
}

TEST_F(PumpScreen, CodeKeysSerialTrimmingAndHelpLine) {
    truckOf(9);
    UPCal* screen = open();
    ASSERT_NE(screen, nullptr);
    platform::BeepCounter beeps;
    QLineEdit* code = box("Text1");
    QTest::keyClicks(code, "1a34");
    EXPECT_EQ(code->text(), "1A34");
    QTest::keyClicks(code, "5");
    EXPECT_EQ(code->text(), "1A34");
    EXPECT_EQ(beeps.count(), 1);
    code->clear();
    QTest::keyClicks(code, "a1i");
    EXPECT_EQ(code->text(), "1");
    EXPECT_EQ(beeps.count(), 3);
    code->selectAll();
    QTest::keyClicks(code, "7");
    EXPECT_EQ(code->text(), "7");

    QLineEdit* serial = box("txtPumpSN");
    pasteInto(serial, "   ABCDEFGHIJK");
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(serial, &out);
    EXPECT_EQ(serial->text(), "ABCDEFGHI");

    expectHelp(screen, {{combo(), QEvent::FocusIn, "Cylinder 1 is closest to the engine fan.", 1},
                        {code, QEvent::FocusIn,
                         "The pump code can be found on the pump's bar code label.", 1},
                        {screen->cmdCancel(), QEvent::FocusIn, "Return to Main Menu", 1}});
}

TEST_F(PumpScreen, ClosingTheWindowResetsTheLinkAndShowsTheMenu) {
    truckOf(5);
    UPCal* screen = open();
    ASSERT_NE(screen, nullptr);
    truck().clearReceived();
    screen->close();
    ASSERT_TRUE(gone());
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(sessionMessages(), LeavingMessages);
}

TEST_F(PumpScreen, TheEngineScreensEnableTheMenuButton) {
    sim::loadProfileFile(truck(),
                         std::filesystem::path(KDOR_SIM_PROFILES_DIR) / "unitpump_type5.json");
    controller(142)->setFaults({});
    connectedShell();
    menu = new qwl3::MainMenu(window.get());
    qwl3::engine::registerScreens(menu->screenRegistry());
    menu->Form_Load();
    EXPECT_TRUE(menu->button("CmdUnitPump")->isEnabled());
}

} // namespace
