// The fleet display and trip parameters screen against the simulated truck, opened as the
// fleet menu opens it (connect, histories, fleet data access): an unchanged save leaves the
// fleet data and the dash display options byte-identical at every step band, edits write the
// expected bytes with the other bits kept, and No writes nothing.
#include "screen_fixture.h"

#include "fleet/fltdisp.h"

#include "session/dalform.h"
#include "session/passwordaccess.h"
#include "session/proghistory.h"
#include "session/sessionstate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace {

using namespace screentest;
using State = qwl3::ParameterScreenFrame::State;

constexpr std::uint8_t FleetTable = 56;  // directory entry 244
constexpr std::uint8_t OxdTable = 57;    // directory entry 441, length in 440
constexpr std::uint8_t OptionTable = 58; // directory entry 224
constexpr std::uint8_t UnprotTable = 59; // directory entry 234
constexpr std::size_t FleetSize = 262;

// A truck with odd raw values: a speed of 41000, codes without a text, the mask 0x0800, bits
// the screen does not own, a fraction of an rpm and of a minute.
Bytes oddFleet() {
    return wordImage(FleetSize,
                     {{2, 707},
                      {42, 12001},
                      {44, 16000},
                      {46, 41000},
                      {48, 16480},
                      {50, 100},
                      {54, 1234},
                      {56, 65535},
                      {58, 0xF7F4},
                      {60, 2000},
                      {68, 12345},
                      {160, 707},
                      {162, 33},
                      {164, 555},
                      {166, 47},
                      {168, 16093}},
                     {{34, 0xC5},
                      {35, 0x77},
                      {36, 30},
                      {37, 7},
                      {38, 1},
                      {40, 2},
                      {62, 7},
                      {63, 0xFA},
                      {64, 9},
                      {66, 5},
                      {75, 1},
                      {76, 3},
                      {77, 12},
                      {78, 4},
                      {150, 7},
                      {151, 1},
                      {152, 1},
                      {154, 77},
                      {206, 2}});
}

class FltDispScreen : public ScreenTruck {
protected:
    void SetUp() override {
        ScreenTruck::SetUp();
        side(142)->setPassword(3, "SIMFLEET");
        setFleet(oddFleet());
        side(142)->addTable(OxdTable, wordImage(4, {{2, 0x0800}}), 441);
        side(142)->setEntry(440, {4, 0});
        side(142)->addTable(OptionTable, wordImage(100, {}, {{72, 1}, {75, 1}}), 224);
        side(142)->addTable(UnprotTable, wordImage(64, {}, {{25, 1}, {26, 9}}), 234);
        side(142)->setEntry(731, {1});
        menuWidget = std::make_unique<QWidget>();
    }

    void setFleet(const Bytes& image) { side(142)->addTable(FleetTable, image, 244); }
    void atStep(int step) { setVecuId("7QZ3" + std::to_string(step) + "A01"); }

    // As the fleet menu opens a fleet screen.
    qwl3::FltDisp* open() {
        connectedShell();
        session::PreGrabHistories();
        script->typing = {typed("SIMFLEET")};
        if (!session::KDOR_Password_Access(142, 3))
            return nullptr;
        auto* screen = new qwl3::FltDisp(window.get(), menuWidget.get());
        window->show();
        screen->show();
        return waitLoaded(screen) ? screen : nullptr;
    }

    void save(qwl3::FltDisp* screen) {
        answer(MsgBoxResult::Yes);
        QPointer<QWidget> watch(screen);
        screen->cmdSaveExit_Click();
        ASSERT_TRUE(waitGone(watch));
    }

    std::unique_ptr<QWidget> menuWidget;
};

TEST_F(FltDispScreen, UnchangedSaveKeepsEveryByteAtEachStep) {
    for (const int step : {12, 16, 28, 36, 69}) {
        SCOPED_TRACE(step);
        atStep(step);
        setFleet(oddFleet());
        freshMsgBoxes();
        qwl3::FltDisp* screen = open();
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(screen->state(), State::Editing);
        save(screen);
        EXPECT_EQ(eeprom(FleetTable), oddFleet());
        EXPECT_EQ(eeprom(OxdTable), wordImage(4, {{2, 0x0800}}));
        EXPECT_EQ(eeprom(UnprotTable).at(26), 9); // no sample reset
    }
}

TEST_F(FltDispScreen, EditsWriteTheirBytesWithOtherBitsKept) {
    atStep(69);
    qwl3::FltDisp* screen = open();
    ASSERT_NE(screen, nullptr);
    screen->check("Check1")->setChecked(false); // bit 1 of 63
    screen->check("Check8")->setChecked(false); // bit 0 of 34
    screen->combo("cboOXDOptions")->setCurrentIndex(1);
    screen->box("Text5")->setText("55");
    screen->box("txtSample")->setText("150");
    save(screen);
    const Bytes b = eeprom(FleetTable);
    EXPECT_EQ(b.at(63), 0xF8);
    EXPECT_EQ(b.at(34), 0xC4);
    EXPECT_EQ(b.at(35), 0x77);
    EXPECT_EQ(wordAt(b, 46), 22660);
    EXPECT_EQ(wordAt(b, 168), 24140);
    EXPECT_EQ(wordAt(eeprom(OxdTable), 2), 2588);
    EXPECT_EQ(eeprom(UnprotTable).at(26), 0); // the sample reset after the changed size
}

TEST_F(FltDispScreen, NoWritesNothing) {
    atStep(69);
    qwl3::FltDisp* screen = open();
    ASSERT_NE(screen, nullptr);
    screen->box("txtSample")->setText("150");
    answer(MsgBoxResult::No);
    screen->cmdSaveExit_Click();
    EXPECT_EQ(screen->state(), State::Editing);
    EXPECT_EQ(eeprom(FleetTable), oddFleet());
    EXPECT_EQ(eeprom(UnprotTable).at(26), 9);
    screen->cmdCancel_Click();
}

} // namespace
