// The fleet display and trip parameters screen against the simulated truck, opened as the
// fleet menu opens it (connect, histories, fleet data access): an unchanged save leaves the
// fleet data and the dash display options byte-identical at every step band, edits write the
// expected bytes with the other bits kept, No writes nothing, a refused read offers only Cancel
// and a refused write stops the save without a history.
#include "screen_fixture.h"

#include "fleet/fltdisp.h"

#include "session/dalform.h"
#include "session/passwordaccess.h"
#include "session/proghistory.h"
#include "session/sessionstate.h"

#include "forms/keyfilters.h"

#include "comma_locale.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <functional>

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
        setMask(0x0800);
        side(142)->setEntry(440, {4, 0});
        side(142)->addTable(OptionTable, wordImage(100, {}, {{72, 1}, {75, 1}}), 224);
        side(142)->addTable(UnprotTable, wordImage(64, {}, {{25, 1}, {26, 9}}), 234);
        side(142)->setEntry(731, {1});
        menuWidget = std::make_unique<QWidget>();
    }

    void setFleet(const Bytes& image) { side(142)->addTable(FleetTable, image, 244); }
    void setMask(std::uint16_t mask) {
        side(142)->addTable(OxdTable, wordImage(4, {{2, mask}}), 441);
    }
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
        const std::size_t savesBefore = side(142)->saves().size();
        save(screen);
        EXPECT_EQ(eeprom(FleetTable), oddFleet());
        EXPECT_EQ(eeprom(OxdTable), wordImage(4, {{2, 0x0800}}));
        EXPECT_EQ(eeprom(UnprotTable).at(26), 9); // no sample reset
        // The dash display table is committed at every step, also where it is not written.
        const std::vector<std::uint8_t> saves = side(142)->saves();
        EXPECT_EQ(std::count(saves.begin() + static_cast<long>(savesBefore), saves.end(), OxdTable),
                  1);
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

// A fleet image with these bytes changed.
Bytes withBytes(Bytes image, const std::vector<std::pair<std::size_t, std::uint8_t>>& bytes) {
    for (const auto& [offset, value] : bytes)
        image.at(offset) = value;
    return image;
}

// Sentrix installed but off: the threshold is not read, and an untouched save, with or without
// a focus pass through every control, keeps its stored 25; switching Sentrix on writes the
// box's rule for the empty box, 1.
TEST_F(FltDispScreen, SentrixOffKeepsTheStoredThreshold) {
    struct Case {
        const char* name;
        bool focusPass;
        bool switchOn;
        std::uint8_t threshold;
    };
    const Case cases[] = {{"Save/Exit", false, false, 25},
                          {"focus pass", true, false, 25},
                          {"Sentrix switched on", false, true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        atStep(69);
        const Bytes stored = withBytes(oddFleet(), {{152, 0}, {154, 25}});
        setFleet(stored);
        freshMsgBoxes();
        qwl3::FltDisp* screen = open();
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(screen->state(), State::Editing);
        if (c.focusPass)
            passFocusThroughControls(screen);
        if (c.switchOn)
            screen->check("chkSentrix")->setChecked(true);
        answer(MsgBoxResult::Yes);
        QPointer<QWidget> watch(screen);
        clickSaveExit(screen);
        ASSERT_TRUE(waitGone(watch));
        EXPECT_EQ(eeprom(FleetTable),
                  withBytes(stored, {{152, c.switchOn ? 1 : 0}, {154, c.threshold}}));
    }
}

// Opens a list and takes an entry with a real click on the popup's item.
void pick(QComboBox* list, int entry) {
    list->setFocus();
    list->showPopup();
    QAbstractItemView* view = list->view();
    ASSERT_TRUE(waitUntil([view] { return view->isVisible(); }));
    const QModelIndex item = list->model()->index(entry, 0);
    view->scrollTo(item);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      view->visualRect(item).center());
    ASSERT_TRUE(waitUntil([view] { return !view->isVisible(); }));
}

// A list re-picked at the entry it shows is no edit: the rules of a pick do not run, no
// message shows, and the save writes every byte as read.
TEST_F(FltDispScreen, RepickingTheShownEntryIsNoEdit) {
    struct Case {
        const char* name;
        int step;
        std::vector<std::pair<std::size_t, std::uint8_t>> bytes;
        std::uint16_t mask;
        const char* list;
    };
    const Case cases[] = {
        {"display type Dashvue", 28, {{62, 1}}, 0x0800, "Combo1"},
        {"display type O.X.D.", 69, {{62, 2}}, 0x0A1C, "Combo1"},
        {"the owner/operator group without the maintenance reset",
         28,
         {{62, 2}, {78, 0}},
         0x0FFF,
         "cboOXDOptions"},
        {"driver incentive mode", 69, {}, 0x0800, "cboDrvInc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        atStep(c.step);
        const Bytes stored = withBytes(oddFleet(), c.bytes);
        setFleet(stored);
        setMask(c.mask);
        freshMsgBoxes();
        qwl3::FltDisp* screen = open();
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(screen->state(), State::Editing);
        QComboBox* list = screen->combo(c.list);
        ASSERT_TRUE(list->isEnabled());
        const int shown = list->currentIndex();
        ASSERT_GE(shown, 0);
        pick(list, shown);
        EXPECT_EQ(list->currentIndex(), shown);
        EXPECT_TRUE(msgBoxes->shown().empty());
        answer(MsgBoxResult::Yes);
        QPointer<QWidget> watch(screen);
        clickSaveExit(screen);
        ASSERT_TRUE(waitGone(watch));
        EXPECT_EQ(eeprom(FleetTable), stored);
        EXPECT_EQ(eeprom(OxdTable), wordImage(4, {{2, c.mask}}));
    }
}

// The fuel economy gap message is about values the technician changed: an untouched save
// says nothing of a stored gap that is too small; a box typed into, though with its text as
// read, has the message.
TEST_F(FltDispScreen, TheGapMessageFollowsOnlyAnEdit) {
    // Target 7.07, incentive hysteresis 0.33, penalty threshold 6.5 and hysteresis 0.47.
    const Bytes stored = withBytes(oddFleet(), {{164, 0x8A}, {165, 0x02}});
    const QString gap = "The incentive and penalty thresholds and their hysteresis values are "
                        "too close\r\ntogether.  Either increase the difference in the "
                        "thresholds or decrease the\r\nhysteresis values.";
    for (const bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "the hysteresis typed again" : "untouched");
        atStep(69);
        setFleet(stored);
        freshMsgBoxes();
        qwl3::FltDisp* screen = open();
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(screen->box("txtIncHys")->text(), "0.33");
        if (typed)
            typeInto(screen->box("txtIncHys"), "0.33");
        // Every box takes its default button: OK for a message, Yes for the confirmation.
        QPointer<QWidget> watch(screen);
        clickSaveExit(screen);
        ASSERT_TRUE(waitGone(watch));
        std::vector<QString> texts;
        for (const auto& b : msgBoxes->shown())
            texts.push_back(b.text);
        EXPECT_EQ(std::count(texts.begin(), texts.end(), gap), typed ? 1 : 0);
        EXPECT_EQ(eeprom(FleetTable), stored);
    }
}

// A box's bounds apply to what the technician typed, also when it is the text as read: a
// stored company limit of 3000 rpm typed again is taken as 2500.
TEST_F(FltDispScreen, TheReadTextTypedAgainGetsTheBoxsBounds) {
    atStep(69);
    const Bytes stored = withBytes(oddFleet(), {{42, 0xC0}, {43, 0x5D}}); // 24000: 3000 rpm
    setFleet(stored);
    qwl3::FltDisp* screen = open();
    ASSERT_NE(screen, nullptr);
    QLineEdit* limit = screen->box("Text2");
    ASSERT_EQ(limit->text(), "3000");
    typeInto(limit, "3000");
    screen->box("Text3")->setFocus();
    EXPECT_EQ(limit->text(), "2500");
    save(screen);
    EXPECT_EQ(wordAt(eeprom(FleetTable), 42), 20000);
}

TEST_F(FltDispScreen, EditsAtEachStepWriteExactlyTheirBytes) {
    using Edit = std::function<void(qwl3::FltDisp*)>;
    struct Case {
        int step;
        Edit edit;
        std::vector<std::pair<std::size_t, std::uint8_t>> fleetBytes; // the bytes that change
        std::uint16_t mask;                                           // 441 offset 2 after
    };
    const Case cases[] = {
        // Below 16: bit 1 of 63 follows Check1, bits 0 and 2 go back as read; the target at 2.
        {12,
         [](qwl3::FltDisp* s) {
             s->combo("Combo1")->setCurrentIndex(1);
             s->check("Check1")->setChecked(false);
             s->box("Text1")->setText("8.5");
         },
         {{62, 1}, {63, 0xF8}, {2, 850 & 0xFF}, {3, 850 >> 8}},
         0x0800},
        // From 16: bits 0 and 2 of 63, the maintenance reset, the fuelled engine speed, and a
        // name source other than a code (the trip code length is then left alone).
        {16,
         [](qwl3::FltDisp* s) {
             s->check("Check2")->setChecked(true);
             s->check("Check4")->setChecked(true);
             s->check("Check3")->setChecked(false);
             s->box("Text4")->setText("2000");
             s->combo("Combo7")->setCurrentIndex(1);
         },
         {{63, 0xFF}, {78, 0}, {68, 16000 & 0xFF}, {69, 16000 >> 8}, {76, 1}},
         0x0800},
        // From 28: the sweet spot indicator off and the owner/operator group.
        {28,
         [](qwl3::FltDisp* s) {
             s->check("chkEnableSwSpotOXD")->setChecked(false);
             s->combo("cboOXDOptions")->setCurrentIndex(2);
             s->box("Text5")->setText("55");
         },
         {{150, 1}, {46, 22660 & 0xFF}, {47, 22660 >> 8}},
         0x0FFF},
        // From 36: the oil change reset, Sentrix and its threshold; a signed braking word.
        {36,
         [](qwl3::FltDisp* s) {
             s->check("chkResetviaSwitch")->setChecked(false);
             s->check("chkSentrix")->setChecked(false);
             s->box("txtSentrixThld")->setText("20");
             s->box("Text8")->setText("-3");
         },
         {{151, 0}, {152, 0}, {154, 20}, {58, 64300 & 0xFF}, {59, 64300 >> 8}},
         0x0800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        atStep(c.step);
        setFleet(oddFleet());
        setMask(0x0800);
        freshMsgBoxes();
        qwl3::FltDisp* screen = open();
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(screen->state(), State::Editing);
        c.edit(screen);
        save(screen);
        EXPECT_EQ(eeprom(FleetTable), withBytes(oddFleet(), c.fleetBytes));
        EXPECT_EQ(wordAt(eeprom(OxdTable), 2), c.mask);
    }
}

// A customer parameter's data type is a way of showing it: choosing one changes nothing
// stored; only an entry typed after the choice is converted and written.
TEST_F(FltDispScreen, ADataTypeChoiceAloneKeepsTheCustomerParameter) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> types; // row, data type
        std::vector<std::pair<int, QString>> typed;
        std::vector<std::pair<std::size_t, std::uint8_t>> fleetBytes;
    };
    const Case cases[] = {
        {"engine speed and hours chosen", {{1, 7}, {2, 2}}, {}, {}},
        {"a choice, then an entry",
         {{1, 7}, {2, 2}},
         {{1, "200"}},
         {{54, 1600 & 0xFF}, {55, 1600 >> 8}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        atStep(69);
        setFleet(oddFleet());
        freshMsgBoxes();
        qwl3::FltDisp* screen = open();
        ASSERT_NE(screen, nullptr);
        for (const auto& [row, type] : c.types) {
            QComboBox* combo = screen->combo(QString("cboParam%1").arg(row));
            combo->setCurrentIndex(type);
            emit combo->activated(type);
        }
        EXPECT_EQ(screen->box("Text10")->text(), "154");
        EXPECT_EQ(screen->label("lblParam1")->text(), "1234");
        EXPECT_EQ(screen->label("lblParam2")->text(), "65535");
        for (const auto& [row, text] : c.typed) {
            QLineEdit* box = screen->box(QString("Text%1").arg(9 + row));
            box->setFocus();
            box->setText(text);
        }
        save(screen);
        EXPECT_EQ(eeprom(FleetTable), withBytes(oddFleet(), c.fleetBytes));
    }
}

// From step 69 the idle data type list has no "True Idle": a stored 1 shows as a code without an
// entry and is kept while the list is left alone.
TEST_F(FltDispScreen, IdleDataTypeOneFromStep69IsShownAsUnknown) {
    struct Case {
        int step;
        int choose; // -1: left alone
        QString shown;
        std::uint8_t written;
    };
    const Case cases[] = {
        {69, -1, "Unknown (1)", 1},
        {69, 0, "Total Idle", 0},
        {69, 1, "", 0},
        {64, -1, "True Idle", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.step) + " " + std::to_string(c.choose));
        atStep(c.step);
        setFleet(withBytes(oddFleet(), {{66, 1}}));
        freshMsgBoxes();
        qwl3::FltDisp* screen = open();
        ASSERT_NE(screen, nullptr);
        QComboBox* idle = screen->combo("Combo6");
        if (c.choose >= 0) {
            idle->setCurrentIndex(c.choose);
            emit idle->activated(c.choose);
        }
        EXPECT_EQ(idle->currentText(), c.shown);
        save(screen);
        EXPECT_EQ(eeprom(FleetTable), withBytes(oddFleet(), {{66, c.written}}));
    }
}

TEST_F(FltDispScreen, DriverEnteredCodeOnOxdEnablesItsLengthAfterLoading) {
    atStep(28);
    setFleet(withBytes(oddFleet(), {{62, 2}, {76, 3}, {77, 5}}));
    qwl3::FltDisp* screen = open();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->combo("Combo1")->currentIndex(), 2);
    ASSERT_EQ(screen->combo("Combo7")->currentIndex(), 3);
    EXPECT_TRUE(screen->combo("Combo10")->isEnabled());
    EXPECT_TRUE(screen->label("Label12")->isEnabled());
    EXPECT_EQ(screen->combo("Combo10")->currentIndex(), 4);
}

TEST_F(FltDispScreen, PickingNoDisplayClearsWhatItDisables) {
    atStep(28);
    const Bytes stored = withBytes(oddFleet(), {{62, 2}, {150, 1}});
    setFleet(stored);
    setMask(0x0A1C);
    qwl3::FltDisp* screen = open();
    ASSERT_NE(screen, nullptr);
    QComboBox* type = screen->combo("Combo1");
    ASSERT_EQ(type->currentIndex(), 2);
    ASSERT_EQ(screen->combo("cboOXDOptions")->currentIndex(), 1);
    type->setCurrentIndex(0);
    emit type->activated(0);
    for (const char* name : {"Check1", "Check2", "Check3", "Check4", "Check5", "Check6", "Check7",
                             "Check8", "Check9", "Check10", "Check11", "Check12", "Check13"}) {
        EXPECT_FALSE(screen->check(name)->isChecked()) << name;
        EXPECT_FALSE(screen->check(name)->isEnabled()) << name;
    }
    EXPECT_TRUE(screen->check("chkEnableSwSpotOXD")->isChecked());
    EXPECT_FALSE(screen->combo("cboOXDOptions")->isEnabled());
    EXPECT_FALSE(screen->combo("Combo10")->isEnabled());
    save(screen);
    // 63 loses bits 0-2 and 34 bits 0-5; the lists go to their first entries; the trip code
    // length stays as read since a code is no longer the name source.
    EXPECT_EQ(eeprom(FleetTable), withBytes(stored, {{62, 0},
                                                     {63, 0xF8},
                                                     {34, 0xC0},
                                                     {38, 0},
                                                     {40, 0},
                                                     {75, 0},
                                                     {78, 0},
                                                     {150, 0},
                                                     {64, 1},
                                                     {76, 0}}));
    EXPECT_EQ(wordAt(eeprom(OxdTable), 2), 0);
}

TEST_F(FltDispScreen, TheOwnerOperatorGroupLocksTheMaintenanceReset) {
    atStep(28);
    setFleet(withBytes(oddFleet(), {{62, 2}, {78, 0}}));
    setMask(0x0A1C);
    qwl3::FltDisp* screen = open();
    ASSERT_NE(screen, nullptr);
    QCheckBox* reset = screen->check("Check3");
    QComboBox* options = screen->combo("cboOXDOptions");
    ASSERT_FALSE(reset->isChecked());
    options->setCurrentIndex(2);
    emit options->activated(2);
    EXPECT_TRUE(reset->isChecked()) << "the group includes the reset";
    EXPECT_TRUE(msgBoxes->shown().empty());
    answer(MsgBoxResult::Ok);
    reset->setChecked(false);
    ASSERT_EQ(msgBoxes->shown().size(), 1u);
    EXPECT_EQ(msgBoxes->shown()[0].text, "Maintenance Reset via O.X.D. is included with the O.X.D. "
                                         "Owner/Operator Programming Group.");
    EXPECT_EQ(msgBoxes->shown()[0].title, "Maintenance Reset via O.X.D.");
    EXPECT_EQ(msgBoxes->shown()[0].buttons, platform::MsgBoxButtons::OK);
    EXPECT_TRUE(reset->isChecked());
    // Under the fleet group the reset is free again.
    options->setCurrentIndex(1);
    emit options->activated(1);
    reset->setChecked(false);
    EXPECT_EQ(msgBoxes->shown().size(), 1u);
    options->setCurrentIndex(2);
    emit options->activated(2);
    save(screen);
    EXPECT_EQ(eeprom(FleetTable).at(78), 1);
    EXPECT_EQ(wordAt(eeprom(OxdTable), 2), 0x0FFF);
}

TEST_F(FltDispScreen, ARefusedReadOffersOnlyCancel) {
    atStep(69);
    // The incentive mode and the display type answer; the save mode's read is refused.
    side(142)->setFault(sim::Request::tableRead, {sim::ReplyFault::Kind::refusal, 1, 0, {}, 2, -1});
    qwl3::FltDisp* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->state(), State::ReadFailed);
    EXPECT_FALSE(screen->cmdSaveExit()->isEnabled());
    EXPECT_TRUE(screen->cmdCancel()->isEnabled());
    ASSERT_FALSE(msgBoxes->shown().empty());
    EXPECT_EQ(msgBoxes->shown().back().title, "Read Error");
    const std::size_t boxes = msgBoxes->shown().size();
    QTest::keyClick(screen->cmdCancel(), Qt::Key_F9);
    EXPECT_EQ(msgBoxes->shown().size(), boxes) << "nothing to save";
    side(142)->clearFaults();
    const std::size_t savesBefore = side(142)->saves().size();
    QPointer<QWidget> watch(screen);
    screen->cmdCancel_Click();
    ASSERT_TRUE(waitGone(watch));
    EXPECT_EQ(side(142)->saves().size(), savesBefore);
    EXPECT_EQ(ram(FleetTable), oddFleet());
    EXPECT_EQ(eeprom(FleetTable), oddFleet());
    EXPECT_EQ(ram(OxdTable), wordImage(4, {{2, 0x0800}}));
    EXPECT_EQ(ram(UnprotTable).at(26), 9);
}

TEST_F(FltDispScreen, ARefusedWriteStopsWithoutHistory) {
    atStep(69);
    qwl3::FltDisp* screen = open();
    ASSERT_NE(screen, nullptr);
    screen->check("chkEnableSwSpotOXD")->setChecked(false);
    screen->combo("cboOXDOptions")->setCurrentIndex(1);
    screen->box("Text2")->setText("2000");
    // The display type, the sweet spot byte and the dash display mask are written; the oil
    // change reset is refused.
    side(142)->setFault(sim::Request::tableWrite,
                        {sim::ReplyFault::Kind::refusal, 1, 0, {}, 3, -1});
    session::sessionState().ProgDataType = 0;
    save(screen);
    ASSERT_FALSE(msgBoxes->shown().empty());
    EXPECT_EQ(msgBoxes->shown().back().title, "Programming Error");
    const Bytes expected = withBytes(oddFleet(), {{150, 1}});
    EXPECT_EQ(ram(FleetTable), expected) << "the engine speed after the refusal is not written";
    EXPECT_EQ(eeprom(FleetTable), expected);
    EXPECT_EQ(wordAt(ram(OxdTable), 2), 0x0A1C);
    EXPECT_EQ(eeprom(OxdTable), wordImage(4, {{2, 0x0800}})) << "441 not committed";
    const std::vector<std::uint8_t> saves = side(142)->saves();
    EXPECT_EQ(std::count(saves.begin(), saves.end(), OxdTable), 0);
    EXPECT_EQ(session::sessionState().ProgDataType, 0) << "no history";
    side(142)->clearFaults();
}

TEST_F(FltDispScreen, BoxesFilterKeysAndTheBrakingBoxKeepsItsMinus) {
    atStep(69);
    qwl3::FltDisp* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->pos(), QPoint(0, 0)) << "at the main window's top left";
    QLineEdit* braking = screen->box("Text8");
    braking->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(braking->text(), "-5");
    EXPECT_EQ(braking->selectedText(), "5");
    platform::BeepCounter beeps;
    QTest::keyClicks(braking, "7");
    EXPECT_EQ(braking->text(), "-7");
    QTest::keyClicks(braking, "-x12");
    EXPECT_EQ(braking->text(), "-71") << "a second minus, a letter and a fourth character";
    EXPECT_EQ(beeps.count(), 3);
    QLineEdit* traction = screen->box("Text9");
    traction->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(traction->selectedText(), traction->text());
    QTest::keyClicks(traction, "1-23");
    EXPECT_EQ(traction->text(), "12");
    EXPECT_EQ(beeps.count(), 5);
    QLineEdit* target = screen->box("Text1");
    target->setFocus();
    QApplication::processEvents();
    QTest::keyClicks(target, "8.5.01");
    EXPECT_EQ(target->text(), "8.501");
    EXPECT_EQ(beeps.count(), 6);
    screen->cmdCancel_Click();
}

// Under a decimal comma a comma typed into a box that takes a point is the point, and the
// value saves as typed; a box without a point refuses the comma.
TEST_F(FltDispScreen, ACommaTypedIsThePoint) {
    testsupport::CommaLocale comma;
    ASSERT_TRUE(comma.active()) << "no locale with a decimal comma";
    atStep(69);
    qwl3::FltDisp* screen = open();
    ASSERT_NE(screen, nullptr);
    platform::BeepCounter beeps;
    typeInto(screen->box("Text1"), "8,5");
    EXPECT_EQ(screen->box("Text1")->text(), "8.5");
    typeInto(screen->box("Text7"), "3,5");
    EXPECT_EQ(screen->box("Text7")->text(), "35");
    EXPECT_EQ(beeps.count(), 1);
    screen->box("Text2")->setFocus();
    save(screen);
    // Target 8.5 as 850, idle delay 35 minutes as 2100 seconds.
    EXPECT_EQ(eeprom(FleetTable),
              withBytes(oddFleet(), {{160, 0x52}, {161, 0x03}, {50, 0x34}, {51, 0x08}}));
}

TEST_F(FltDispScreen, HintsOfTheBoxesAndCaptions) {
    atStep(69);
    qwl3::FltDisp* screen = open();
    ASSERT_NE(screen, nullptr);
    const auto focus = QEvent::FocusIn;
    const auto mouse = QEvent::Enter;
    expectHelp(
        screen,
        {
            {screen->box("Text1"), focus, "The valid range for this field is 0 to 25 mpg.", 59},
            {screen->box("Text5"), focus,
             "The Vehicle Overspeed Logging with Fuel Limit has a valid range of 40 to 100 mph.",
             153},
            {screen->box("Text8"), mouse,
             "The Hard Braking Threshold has a valid range of -12 to -1 mph/sec.", 79},
            {screen->box("Text9"), focus,
             "The Traction Loss Threshold has a valid range of 1 to 12 mph/sec.", 147},
            {screen->box("txtSample"), focus,
             "The valid range for this parameter is 20 to 250 miles.", 249},
            {screen->box("txtSample"), mouse, "The valid range for this field is 20 to 250 miles.",
             249},
            {screen->label("Label37"), mouse,
             "If the vehicle deceleration exceeds this value than the event will be recorded.", 79},
            {screen->label("Label12"), mouse,
             "If the driver code is to be entered for a trip you must enter the maximum number "
             "of characters in any possible code.",
             1},
        });
    // The sweet spot box writes its hint as its value changes; the programming options only
    // set the topic.
    QCheckBox* sweet = screen->check("chkEnableSwSpotOXD");
    screen->SSPanel1()->setText("before");
    sweet->setChecked(!sweet->isChecked());
    EXPECT_EQ(screen->SSPanel1()->text(),
              "When selected, the Sweet Spot information will be displayed on the O.X.D.");
    EXPECT_EQ(platform::helpContextId(screen), 223);
    expectHelp(screen,
               {{screen->combo("cboOXDOptions"), focus, "before", 226},
                {screen->label("lblOXDOptions"), mouse, "before", 226}},
               "before");
    // The value boxes take the hint of their row's data type once one is chosen.
    QComboBox* type = screen->combo("cboParam1");
    type->setCurrentIndex(3);
    emit type->activated(3);
    expectHelp(screen, {{screen->box("Text10"), focus,
                         "The valid range for this field is 0 to 1092 minutes.", 1}});
    screen->cmdCancel_Click();
}

} // namespace
