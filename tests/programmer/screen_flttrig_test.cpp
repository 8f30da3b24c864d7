// The incident log settings screen against the simulated truck, opened through the fleet menu:
// the values shown per unit system (unknown switch codes by their number), an unchanged save
// leaving the fleet data byte-identical, edits and clamps writing exactly their words and bytes
// in the screen's order, the keys of the signed boxes, No writing nothing, a refused read
// offering only Cancel and a refused write stopping the save without a history.
#include "fleetscreen_open.h"

#include "fleet/flttrig.h"

#include "session/sessionstate.h"

#include "forms/keyfilters.h"
#include "registry/registry.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace {

using namespace screentest;
using qwl3::FltTrig;
using State = qwl3::ParameterScreenFrame::State;

constexpr std::uint8_t FleetTable = 91; // directory entry 244
constexpr std::size_t FleetSize = 264;

std::uint16_t word(int value) {
    return static_cast<std::uint16_t>(value);
}

// Values inside every box's range in both unit systems, a fraction of an rpm (83), a speed
// that does not come back from its text (1000), an unknown switch code (16), codes out of
// rising order (110, 101), and bytes around the fields that the screen does not own.
Bytes trigImage() {
    return wordImage(FleetSize,
                     {{80, 16},
                      {82, 110},
                      {84, 101},
                      {86, 0},
                      {88, 17},
                      {90, 215},
                      {92, 202},
                      {94, 207},
                      {96, 2000},
                      {98, 1639},
                      {100, 83},
                      {102, 1000},
                      {104, word(-200)},
                      {106, word(-618)},
                      {108, 8000},
                      {110, word(-2060)}},
                     {{112, 2}, {113, 5}, {79, 0x5A}, {114, 0xA5}, {115, 0x3C}});
}

Bytes withWords(Bytes image, const Words& words, const std::map<int, std::uint8_t>& bytes = {}) {
    for (const auto& [offset, value] : bytes)
        image.at(static_cast<std::size_t>(offset)) = value;
    for (const auto& [offset, value] : words) {
        image.at(static_cast<std::size_t>(offset)) = static_cast<std::uint8_t>(value & 0xFF);
        image.at(static_cast<std::size_t>(offset) + 1) = static_cast<std::uint8_t>(value >> 8);
    }
    return image;
}

// Every save's writes: the ten boxes' fields in read order, then the eight switches.
std::vector<TableWrite> saveWrites() {
    std::vector<TableWrite> out{{96, 2},  {98, 2},  {100, 2}, {102, 2}, {104, 2},
                                {106, 2}, {108, 2}, {110, 2}, {112, 1}, {113, 1}};
    for (int offset = 80; offset <= 94; offset += 2)
        out.push_back({offset, 2});
    return out;
}

class FltTrigScreen : public FleetScreenTruck {
protected:
    void SetUp() override {
        FleetScreenTruck::SetUp();
        setFleet(trigImage());
    }

    void setFleet(const Bytes& image) { side(142)->addTable(FleetTable, image, 244); }
    void setUnits(const char* units) {
        platform::Registry store;
        store.setString(kerneltest::CommonStoreKey, "Units", units);
    }

    FltTrig* open(int step = 16) { return openFromFleetMenu<FltTrig>(step, "cmdFleetTriggers"); }
};

TEST_F(FltTrigScreen, ShowsTheStoredValuesPerUnitSystem) {
    struct Case {
        const char* units;
        std::map<QString, QString> texts;
    };
    const Case cases[] = {
        {"English",
         {{"Text1", "10.375"},
          {"Text2", "-25"},
          {"Text3", "2.427185"},
          {"Text4", "-1.5"},
          {"Text6", "-5"},
          {"Text7", "500"},
          {"Text8", "200"},
          {"Text9", "1639"},
          {"Text10", "2000"},
          {"Label14", "mph"},
          {"Label17", "mph/sec"},
          {"Label12", "rpm"},
          {"Label19", "msecs"}}},
        {"Metric",
         {{"Text1", "10.375"}, {"Text6", "-8.0467"}, {"Label14", "kph"}, {"Label16", "kph/sec"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.units);
        setUnits(c.units);
        FltTrig* screen = open();
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(screen->state(), State::Editing);
        for (const auto& [name, text] : c.texts) {
            QWidget* w = screen->findChild<QWidget*>(name);
            ASSERT_NE(w, nullptr) << name.toStdString();
            const QString shown = qobject_cast<QLineEdit*>(w) ? qobject_cast<QLineEdit*>(w)->text()
                                                              : qobject_cast<QLabel*>(w)->text();
            EXPECT_EQ(shown, text) << name.toStdString();
        }
        EXPECT_EQ(screen->combo("Combo1")->currentText(), "Unknown switch (16)");
        EXPECT_EQ(screen->combo("Combo2")->currentText(), "EECU Fault Active");
        EXPECT_EQ(screen->combo("Combo3")->currentText(), "Starter Engaged");
        EXPECT_EQ(screen->combo("Combo2")->currentIndex(), 9);
        EXPECT_EQ(screen->combo("Combo3")->currentIndex(), 10);
        screen->cmdCancel_Click();
    }
}

TEST_F(FltTrigScreen, UnchangedSaveKeepsEveryBytePerUnitSystem) {
    for (const char* units : {"English", "Metric"}) {
        SCOPED_TRACE(units);
        setUnits(units);
        setFleet(trigImage());
        freshMsgBoxes();
        FltTrig* screen = open(units == std::string("English") ? 16 : 69);
        ASSERT_NE(screen, nullptr);
        truck().clearReceived();
        saveAndLeave(screen);
        EXPECT_EQ(eeprom(FleetTable), trigImage());
        EXPECT_EQ(tableWrites(FleetTable), saveWrites());
        EXPECT_EQ(session::sessionState().ProgDataType, 3) << "the fleet data history";
    }
}

// Stored triggers outside their boxes' bounds go back as read when no box was edited.
// Values outside every box's bounds go back as read, also after the focus passed through
// every control (Tab from the first to Save/Exit, a click into each box) and Save/Exit by a
// click: no box's rule runs without typing.
TEST_F(FltTrigScreen, UnchangedSaveKeepsValuesOutsideTheBounds) {
    const Bytes image = withWords(
        trigImage(),
        {{100, 0xFFFF}, {102, 0xFFFF}, {104, 0xFFFF}, {106, 0xFFFF}, {108, 0xFFFF}, {110, 0xFFFF}},
        {{112, 0xFF}, {113, 0xFF}});
    for (const bool focusPass : {false, true}) {
        SCOPED_TRACE(focusPass ? "focus pass" : "Save/Exit");
        setFleet(image);
        freshMsgBoxes();
        FltTrig* screen = open(28);
        ASSERT_NE(screen, nullptr);
        if (focusPass) {
            passFocusThroughControls(screen);
            answer(MsgBoxResult::Yes);
            QPointer<QWidget> watch(screen);
            clickSaveExit(screen);
            ASSERT_TRUE(waitGone(watch));
        } else {
            saveAndLeave(screen);
        }
        EXPECT_EQ(eeprom(FleetTable), image);
    }
}

TEST_F(FltTrigScreen, EditsAndClampsWriteExactlyTheirFields) {
    using Edit = std::function<void(FltTrig*)>;
    struct Case {
        const char* units;
        Edit edit;
        Words words;
        std::map<int, std::uint8_t> bytes;
    };
    const auto set = [](FltTrig* s, const char* box, const char* text) {
        s->box(box)->setText(text);
    };
    const Case cases[] = {
        {"English",
         [&](FltTrig* s) {
             set(s, "Text1", "0");    // clamped to 10
             set(s, "Text3", "0.3");  // clamped to 0.5
             set(s, "Text6", "-100"); // clamped to -75
             set(s, "Text7", "250");  // stored rounded, a half to even
             set(s, "Text4", "");     // the empty box's -0.5
             s->combo("Combo1")->setCurrentIndex(10);
             s->combo("Combo4")->setCurrentIndex(9);
             s->combo("Combo5")->setCurrentIndex(3);
         },
         {{100, 80},
          {102, 206},
          {110, word(-30900)},
          {106, word(-206)},
          {80, 101},
          {86, 110},
          {88, 57}},
         {{113, 2}}},
        {"Metric",
         [&](FltTrig* s) {
             set(s, "Text3", "0.8");
             set(s, "Text5", "161");
             set(s, "Text8", "2600"); // clamped to 2500
             set(s, "Text2", "1-");   // clamped to -10
             set(s, "Text10", "");    // the empty box's 1639
         },
         {{102, 205}, {108, 41217}, {104, word(-80)}, {96, 1639}},
         {{112, 25}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.units);
        setUnits(c.units);
        setFleet(trigImage());
        freshMsgBoxes();
        FltTrig* screen = open(28);
        ASSERT_NE(screen, nullptr);
        c.edit(screen);
        truck().clearReceived();
        saveAndLeave(screen);
        EXPECT_EQ(eeprom(FleetTable), withWords(trigImage(), c.words, c.bytes));
        EXPECT_EQ(tableWrites(FleetTable), saveWrites());
    }
}

TEST_F(FltTrigScreen, BoxesClampOnLeavingAndTakeTheirKeys) {
    FltTrig* screen = open();
    ASSERT_NE(screen, nullptr);
    QLineEdit* decel = screen->box("Text6");
    typeInto(decel, "-100");
    screen->box("Text7")->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(decel->text(), "-75");
    typeInto(decel, "-1,5");
    EXPECT_EQ(decel->text(), "-1.5") << "a comma typed as the point";

    QLineEdit* decrease = screen->box("Text2");
    decrease->setFocus();
    QApplication::processEvents();
    platform::BeepCounter beeps;
    decrease->setText("12");
    decrease->setCursorPosition(1);
    QTest::keyClick(decrease, Qt::Key_Minus);
    EXPECT_EQ(decrease->text(), "12") << "a minus after the first character";
    decrease->setCursorPosition(0);
    QTest::keyClick(decrease, Qt::Key_Minus);
    EXPECT_EQ(decrease->text(), "-12");
    decrease->setText("-200");
    decrease->setCursorPosition(4);
    QTest::keyClicks(decrease, "5.");
    EXPECT_EQ(decrease->text(), "-200") << "a fifth character and a point";
    EXPECT_EQ(beeps.count(), 3);

    EXPECT_EQ(screen->SSPanel1()->text(), "The valid range for this parameter is -200 to -10 rpm.");
    decel->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(screen->SSPanel1()->text(),
              "The valid range for this field is -75 mph/sec to -.5 mph/sec.");
    screen->cmdCancel_Click();
}

TEST_F(FltTrigScreen, NoWritesNothing) {
    FltTrig* screen = open();
    ASSERT_NE(screen, nullptr);
    screen->box("Text1")->setText("50");
    screen->combo("Combo1")->setCurrentIndex(2);
    truck().clearReceived();
    answer(MsgBoxResult::No);
    screen->cmdSaveExit_Click();
    EXPECT_EQ(screen->state(), State::Editing);
    EXPECT_EQ(screen->focusWidget(), screen->cmdCancel());
    EXPECT_TRUE(tableWrites(FleetTable).empty());
    screen->cmdCancel_Click();
    EXPECT_EQ(eeprom(FleetTable), trigImage());
}

TEST_F(FltTrigScreen, ARefusedReadOffersOnlyCancel) {
    side(142)->setReadFault(FleetTable, 110, {sim::ReplyFault::Kind::refusal, 1, 0, {}, 0, -1});
    FltTrig* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->state(), State::ReadFailed);
    EXPECT_FALSE(screen->cmdSaveExit()->isEnabled());
    EXPECT_TRUE(screen->cmdCancel()->isEnabled());
    ASSERT_FALSE(msgBoxes->shown().empty());
    EXPECT_EQ(msgBoxes->shown().back().title, "Read Error");
    side(142)->clearFaults();
    truck().clearReceived();
    QPointer<QWidget> watch(screen);
    screen->cmdCancel_Click();
    ASSERT_TRUE(waitGone(watch));
    EXPECT_TRUE(tableWrites(FleetTable).empty());
    EXPECT_EQ(eeprom(FleetTable), trigImage());
}

TEST_F(FltTrigScreen, ARefusedWriteStopsTheSaveWithoutHistory) {
    FltTrig* screen = open();
    ASSERT_NE(screen, nullptr);
    screen->box("Text10")->setText("3000");
    screen->box("Text9")->setText("4000");
    screen->box("Text1")->setText("20");
    // The two filters are written; the engine speed increase is refused.
    side(142)->setFault(sim::Request::tableWrite,
                        {sim::ReplyFault::Kind::refusal, 1, 0, {}, 2, -1});
    session::sessionState().ProgDataType = 0;
    truck().clearReceived();
    answer(MsgBoxResult::Yes);
    QPointer<QWidget> watch(screen);
    screen->cmdSaveExit_Click();
    ASSERT_TRUE(waitGone(watch));
    side(142)->clearFaults();
    ASSERT_FALSE(msgBoxes->shown().empty());
    EXPECT_EQ(msgBoxes->shown().back().title, "Programming Error");
    EXPECT_EQ(tableWrites(FleetTable), (std::vector<TableWrite>{{96, 2}, {98, 2}, {100, 2}}));
    EXPECT_EQ(ram(FleetTable), withWords(trigImage(), {{96, 3000}, {98, 4000}}));
    EXPECT_EQ(session::sessionState().ProgDataType, 0) << "no history";
}

} // namespace
