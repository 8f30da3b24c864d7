// The parameter screen frame against the simulated truck, through a small probe screen: the
// identity header, the keys, the numeric fields, loading once per opening, failed reads and
// refused writes, the scrolling panel and the help line.
#include "screen_fixture.h"

#include "session/sessionstate.h"

#include "forms/help.h"
#include "forms/keyfilters.h"
#include "forms/twips.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

#include <memory>

namespace {

using namespace screentest;
using State = qwl3::ParameterScreenFrame::State;

// The probe's parameters: a plain word (238 offsets 28-29) and a switch byte (offset 25).
constexpr tables::Parameter ProbeWord{
    .name = "ProbeWord", .entry = 238, .offset = 28, .kind = tables::Kind::Word};
constexpr tables::Parameter ProbeFlag{
    .name = "ProbeFlag", .entry = 238, .offset = 25, .kind = tables::Kind::Flag};

// A screen with a word field (clamped to 100-2000) and a check field, a signed box that is not
// written, and a check box without the F9 handler.
class Probe : public qwl3::ParameterScreenFrame {
public:
    Probe(QWidget* mainWindow, QWidget* menu, bool panel)
        : ParameterScreenFrame(mainWindow, menu, layoutFor(panel)) {
        setObjectName("Probe");
        QWidget* parent = panel ? PictureContent() : static_cast<QWidget*>(this);
        group = new QGroupBox("Probe options:", parent);
        group->setObjectName("Frame1");
        if (panel) {
            platform::setGeometryTwips(group, 0, 240, 4335, 4920);
        } else {
            platform::setGeometryTwips(group, 360, 2880, 5175, 2535);
            addWorkingWidget(group);
        }
        value = new QLineEdit(group);
        value->setObjectName("Text1");
        platform::setGeometryTwips(value, 120, 360, 975, 315);
        temperature = new QLineEdit(group);
        temperature->setObjectName("Text2");
        platform::setGeometryTwips(temperature, 120, panel ? 4440 : 1920, 975, 315);
        flag = new QCheckBox("Flag:", group);
        flag->setObjectName("Check1");
        platform::setGeometryTwips(flag, 120, 840, 2000, 315);
        quiet = new QCheckBox("Quiet:", group);
        quiet->setObjectName("Check2");
        platform::setGeometryTwips(quiet, 120, 1320, 2000, 315);

        addNumberField(value, qwl3::NumberRule{qwl3::KeyRule::Digits, 4, 100, 2000, "500", {}});
        addNumberField(temperature,
                       qwl3::NumberRule{qwl3::KeyRule::SignedDigits, 3, -40, 120, "0", {}});
        bind(ProbeWord, value);
        bind(ProbeFlag, flag);
        setHelp(value, "Value help", 110);
        setHelp(flag, "Flag help", 7, OnMouse);
        clearsHelp(group);
        withoutF9(quiet);
        setExitRule(temperature, [this] { ++exits; });
    }

    static qwl3::FrameLayout layoutFor(bool panel) {
        qwl3::FrameLayout layout;
        layout.caption = "Probe Screen";
        layout.heading = "Probe Options:";
        layout.headingName = "Label2";
        layout.saveTitle = "Probe Options";
        if (panel)
            layout.panel = qwl3::FramePanel{};
        return layout;
    }

    bool readFields() override {
        ++reads;
        return ParameterScreenFrame::readFields();
    }
    void onLeave() override { ++leaves; }
    bool isEdited(const QWidget* c) const { return edited(c); }
    // The temperature box's exit rule, counted where the count outlives the screen.
    void countExitsIn(std::shared_ptr<int> count) {
        setExitRule(temperature, [count] { ++*count; });
    }

    QGroupBox* group;
    QLineEdit* value;
    QLineEdit* temperature;
    QCheckBox* flag;
    QCheckBox* quiet;
    int reads = 0;
    int leaves = 0;
    int exits = 0; // runs of the temperature box's exit rule
};

class Frame : public ScreenTruck {
protected:
    void SetUp() override {
        ScreenTruck::SetUp();
        setCustomerData({{25, 5}, {28, 0xE8}, {29, 0x03}}); // flag 5, value 1000
    }

    // The probe on the shutdown button, opened and loaded.
    Probe* open(const std::function<void()>& beforeLoading = {}) {
        if (!menu) {
            openVehicleMenu([this](qwl3::MainMenu& m) {
                m.setVehicleScreen("cmdShutdown", [this](QWidget* main, QWidget* hub) {
                    return new Probe(main, hub, panel);
                });
            });
        }
        return openScreen<Probe>("cmdShutdown", beforeLoading);
    }

    // Leaves the screen with a key and waits until it is gone.
    void leaveWith(Probe* screen, QWidget* target, Qt::Key key) {
        QPointer<QWidget> watch(screen);
        QTest::keyClick(target, key);
        ASSERT_TRUE(waitGone(watch));
    }

    // What leaving must have done: the hub shown, the reset sent once, the link closed.
    void expectLeft() {
        EXPECT_TRUE(menu->vehicleMenu()->isVisible());
        EXPECT_TRUE(waitForSessionMessages(LeavingMessages.size()));
        EXPECT_EQ(sessionMessages(), LeavingMessages);
        EXPECT_FALSE(session::sessionState().PortOpen);
    }

    bool panel = false;
    Bytes loaded;
};

TEST(FrameHeader, IdentityPartsAndVersion) {
    const std::string full = DefaultIdentity;
    const qwl3::IdentityParts all = qwl3::splitIdentity(full);
    EXPECT_EQ(all.vehicleId, "1KDOR3SIM00000042");
    EXPECT_EQ(all.vehicleSn, "SN4242");
    EXPECT_EQ(all.engineSn, "EN0042");
    EXPECT_EQ(all.datafile, "DF7QZ34101");

    // A short read fills what it reached and leaves the rest empty.
    const qwl3::IdentityParts part = qwl3::splitIdentity(full.substr(0, 20));
    EXPECT_EQ(part.vehicleId, "1KDOR3SIM00000042");
    EXPECT_EQ(part.vehicleSn, "SN4");
    EXPECT_EQ(part.engineSn, "");
    EXPECT_EQ(part.datafile, "");
    EXPECT_EQ(qwl3::splitIdentity(full.substr(0, 44)).datafile, "DF7QZ");
    EXPECT_EQ(qwl3::splitIdentity("").vehicleId, "");

    struct Case {
        const char* version;
        const char* shown;
    };
    for (const Case c : {Case{"7QZ341B03-EXTRA", "7QZ341B03"}, Case{"7QZ341B03", "7QZ341B03"},
                         Case{"7QZ3", "7QZ3"}, Case{"", ""}})
        EXPECT_EQ(qwl3::headerSoftwareVersion(c.version), c.shown) << c.version;
}

TEST_F(Frame, HeaderShowsTitleHistoriesSerialsAndVersion) {
    setVecuId("7QZ341B03-EXTRA");
    Probe* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->state(), State::Editing);
    EXPECT_EQ(screen->windowTitle(), "Probe Screen");
    EXPECT_EQ(screen->headerBox("lblTitle")->text(),
              QStringLiteral("K-DOR\u00AE III SYSTEM INFORMATION"));
    EXPECT_EQ(screen->headerBox("lblVehID")->text(), "1KDOR3SIM00000042");
    EXPECT_EQ(screen->headerBox("lblVehSN")->text(), "SN4242");
    EXPECT_EQ(screen->headerBox("lblEngSN")->text(), "EN0042");
    EXPECT_EQ(screen->headerBox("lblDatafile")->text(), "DF7QZ34101");
    EXPECT_EQ(screen->headerBox("lblSVersion")->text(), "7QZ341B03");
    const auto& histories = session::sessionState().ProgHistorySummary;
    EXPECT_FALSE(histories[2].empty());
    EXPECT_EQ(screen->headerBox("lblCustInfo")->text().toStdString(), histories[2]);
    EXPECT_EQ(screen->headerBox("lblOemInfo")->text().toStdString(), histories[0]);
    EXPECT_EQ(screen->value->text(), "1000");
    EXPECT_TRUE(screen->flag->isChecked());
    EXPECT_TRUE(screen->group->isVisible());
    EXPECT_FALSE(screen->LoadingLabel()->isVisible());
    EXPECT_EQ(screen->focusWidget(), screen->cmdSaveExit());
}

TEST_F(Frame, EscLeavesFromAnywhereWithoutWriting) {
    const Bytes before = ram();
    for (const char* target : {"Text1", "Check1", "cmdSaveExit", "cmdCancel"}) {
        SCOPED_TRACE(target);
        Probe* screen = open();
        ASSERT_NE(screen, nullptr);
        screen->value->setText("1234");
        screen->flag->setChecked(false);
        truck().clearReceived();
        leaveWith(screen, screen->findChild<QWidget*>(target), Qt::Key_Escape);
        expectLeft();
        EXPECT_EQ(ram(), before);
        EXPECT_EQ(eeprom(), before);
        EXPECT_TRUE(side(142)->saves().empty());
        EXPECT_TRUE(msgBoxes->shown().empty());
    }
}

TEST_F(Frame, EnterInAFieldClampsThenConfirmsAndNoKeepsTheEntries) {
    const Bytes before = ram();
    Probe* screen = open();
    ASSERT_NE(screen, nullptr);
    screen->value->setFocus();
    screen->value->selectAll();
    QTest::keyClicks(screen->value, "9999");
    EXPECT_EQ(screen->value->text(), "9999");
    answer(MsgBoxResult::No);
    QTest::keyClick(screen->value, Qt::Key_Return);
    ASSERT_EQ(msgBoxes->shown().size(), 1u);
    EXPECT_EQ(msgBoxes->shown()[0].title, "Confirm Save Settings");
    EXPECT_EQ(msgBoxes->shown()[0].text, "You are about to save changes made in Probe Options.  "
                                         "Are you sure you wish to continue?");
    EXPECT_EQ(screen->value->text(), "2000") << "clamped before the confirmation, and kept";
    EXPECT_EQ(screen->state(), State::Editing);
    EXPECT_EQ(screen->focusWidget(), screen->cmdCancel());
    EXPECT_EQ(ram(), before);
    EXPECT_TRUE(side(142)->saves().empty());
    EXPECT_TRUE(session::sessionState().PortOpen);

    // Enter on the focused Cancel chooses it.
    truck().clearReceived();
    leaveWith(screen, screen->cmdCancel(), Qt::Key_Return);
    expectLeft();
    EXPECT_EQ(ram(), before);
}

// A box's bounds and exit rule run when the focus leaves it after the technician typed there:
// not on a focus passing through or a click into it, not when the window loses the focus,
// and at Save/Exit by Enter for the edited box that still has the focus.
TEST_F(Frame, BoxRulesRunOnlyAfterTyping) {
    Probe* screen = open();
    ASSERT_NE(screen, nullptr);
    screen->temperature->setText("500"); // as a stored value outside the bounds shows
    passFocusThroughControls(screen);
    screen->cmdCancel()->setFocus();
    EXPECT_EQ(screen->temperature->text(), "500");
    EXPECT_EQ(screen->exits, 0);

    typeInto(screen->temperature, "150");
    QTest::keyClick(screen->temperature, Qt::Key_Tab);
    EXPECT_EQ(screen->temperature->text(), "120");
    EXPECT_EQ(screen->exits, 1);

    screen->temperature->setFocus(Qt::MouseFocusReason);
    screen->cmdCancel()->setFocus();
    EXPECT_EQ(screen->exits, 1) << "entered and left again without typing";

    typeInto(screen->temperature, "-70");
    QFocusEvent deactivated(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(screen->temperature, &deactivated);
    EXPECT_EQ(screen->temperature->text(), "-70");
    EXPECT_EQ(screen->exits, 1) << "the window lost the focus: the box was not left";
    answer(MsgBoxResult::No);
    QTest::keyClick(screen->temperature, Qt::Key_Return);
    EXPECT_EQ(screen->temperature->text(), "-40");
    EXPECT_EQ(screen->exits, 2);
    leaveWith(screen, screen->cmdCancel(), Qt::Key_Escape);
}

// A screen deleted (as a deferred delete after its close) while a box it holds has the focus
// and was typed into: the focus leaves the box as the screen's children go, after the frame's
// members, and must not reach the frame's rules then. The link is reset and closed as at any
// release without a leave, and nothing is written.
TEST_F(Frame, DeletedWithAnEditedBoxFocusedRunsNoRuleOfTheFrame) {
    Probe* screen = open();
    ASSERT_NE(screen, nullptr);
    const Bytes before = ram();
    const auto exits = std::make_shared<int>(0);
    screen->countExitsIn(exits);
    typeInto(screen->temperature, "150");
    ASSERT_TRUE(screen->temperature->hasFocus());
    truck().clearReceived();
    delete screen;
    EXPECT_EQ(*exits, 0) << "the exit rule ran on a screen being destroyed";
    EXPECT_TRUE(waitForSessionMessages(LeavingMessages.size()));
    EXPECT_EQ(sessionMessages(), LeavingMessages);
    EXPECT_FALSE(session::sessionState().PortOpen);
    EXPECT_EQ(ram(), before);
}

// The frame's one meaning of an edit: a change since the opening, or a box typed into and left
// whatever text it then holds. A focus pass, a click into a box and a check set back are none,
// and a box's bounds apply to an edit only.
TEST_F(Frame, AnEditIsAChangeOrATypedLeaveNeverAPassOrAClick) {
    setCustomerData({{25, 5}, {28, 0xC4}, {29, 0x09}}); // value 2500, above the box's 2000
    Probe* screen = open();
    ASSERT_NE(screen, nullptr);
    passFocusThroughControls(screen);
    QTest::mouseClick(screen->value, Qt::LeftButton);
    screen->flag->click();
    screen->flag->click();
    screen->cmdCancel()->setFocus();
    for (const QWidget* c : std::initializer_list<const QWidget*>{
             screen->value, screen->temperature, screen->flag, screen->quiet})
        EXPECT_FALSE(screen->isEdited(c)) << c->objectName().toStdString();
    EXPECT_EQ(screen->value->text(), "2500");

    typeInto(screen->value, "2500"); // the text read, typed again
    QTest::keyClick(screen->value, Qt::Key_Tab);
    EXPECT_TRUE(screen->isEdited(screen->value));
    EXPECT_EQ(screen->value->text(), "2000") << "the box's bounds apply to an edit";
    EXPECT_FALSE(screen->isEdited(screen->flag));

    answer(MsgBoxResult::Yes);
    QPointer<QWidget> watch(screen);
    clickSaveExit(screen);
    ASSERT_TRUE(waitGone(watch));
    EXPECT_EQ(ram()[25], 5);
    EXPECT_EQ(ram()[28], 2000 & 0xFF);
    EXPECT_EQ(ram()[29], 2000 >> 8);
}

TEST_F(Frame, NumericFieldsFilterKeysAndClampSilently) {
    Probe* screen = open();
    ASSERT_NE(screen, nullptr);
    struct Case {
        const char* field;
        const char* start;
        bool selectAll;
        const char* keys;
        const char* typed;
        int beeps;
        const char* left; // after losing the focus
    };
    const Case cases[] = {
        {"Text1", "", false, "12a3", "123", 1, "123"},
        {"Text1", "", false, "12345", "1234", 1, "1234"},
        {"Text1", "1234", true, "7", "7", 0, "100"},
        {"Text1", "", false, "", "", 0, ""}, // nothing typed: no rule runs
        {"Text1", "7", false, "\b", "", 0, "500"},
        {"Text1", "", false, "3000", "3000", 0, "2000"},
        {"Text1", "", false, "-5", "5", 1, "100"},
        {"Text2", "", false, "-45", "-45", 0, "-40"},
        {"Text2", "", false, "4-", "4", 1, "4"},
        {"Text2", "", false, "130", "130", 0, "120"},
        {"Text2", "", false, "-", "-", 0, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.keys);
        auto* box = screen->findChild<QLineEdit*>(c.field);
        box->setText(c.start);
        box->setFocus();
        if (c.selectAll)
            box->selectAll();
        else
            box->end(false);
        platform::BeepCounter beeps;
        QTest::keyClicks(box, c.keys);
        EXPECT_EQ(box->text(), c.typed);
        EXPECT_EQ(beeps.count(), c.beeps);
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(box, &out);
        EXPECT_EQ(box->text(), c.left);
    }
    EXPECT_TRUE(msgBoxes->shown().empty());
}

TEST_F(Frame, FocusSelectsTheWholeText) {
    Probe* screen = open();
    ASSERT_NE(screen, nullptr);
    QFocusEvent in(QEvent::FocusIn, Qt::OtherFocusReason);
    QApplication::sendEvent(screen->value, &in);
    EXPECT_EQ(screen->value->selectedText(), "1000");
}

TEST_F(Frame, SaveWritesConfirmedValuesAndUnchangedBytesAsRead) {
    Probe* screen = open();
    ASSERT_NE(screen, nullptr);
    screen->value->setText("1500");
    answer(MsgBoxResult::Yes);
    truck().clearReceived();
    QPointer<QWidget> watch(screen);
    QTest::keyClick(screen->value, Qt::Key_F9);
    ASSERT_TRUE(waitGone(watch));
    Bytes expected(CustomerTableSize, 0);
    expected[25] = 5; // unchanged: written back as read, not as 1
    expected[28] = 1500 & 0xFF;
    expected[29] = 1500 >> 8;
    EXPECT_EQ(ram(), expected);
    EXPECT_EQ(eeprom(), expected);
    // Each write saved, then the history commit of the customer data.
    EXPECT_EQ(side(142)->saves(), (std::vector<std::uint8_t>{12, 12, 12}));
    EXPECT_EQ(session::sessionState().ProgDataType, 2);
    expectLeft();
}

TEST_F(Frame, F9DoesNothingOnAControlWithoutItsHandler) {
    Probe* screen = open();
    ASSERT_NE(screen, nullptr);
    QTest::keyClick(screen->quiet, Qt::Key_F9);
    EXPECT_TRUE(msgBoxes->shown().empty());
    answer(MsgBoxResult::No);
    QTest::keyClick(screen->flag, Qt::Key_F9);
    EXPECT_EQ(msgBoxes->shown().size(), 1u);
}

TEST_F(Frame, LoadingRunsOncePerOpening) {
    Probe* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->reads, 1);
    screen->value->setText("1234");

    // Shown again, activated again, a message box answered: no second loading.
    screen->hide();
    screen->show();
    window->activateWindow();
    QApplication::setActiveWindow(window.get());
    answer(MsgBoxResult::No);
    screen->cmdSaveExit_Click();
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    EXPECT_EQ(screen->reads, 1);
    EXPECT_EQ(screen->value->text(), "1234");

    // A new opening is a new screen that loads afresh.
    leaveWith(screen, screen->cmdCancel(), Qt::Key_Escape);
    Probe* again = open();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->reads, 1);
    EXPECT_EQ(again->value->text(), "1000");
}

TEST_F(Frame, AFailedReadOffersOnlyCancel) {
    using Kind = sim::ReplyFault::Kind;
    struct Case {
        const char* name;
        std::optional<Kind> fault;
        int after; // table reads answered first: 0 the identity, 1 the first field
        std::size_t identitySize;
    };
    const Case cases[] = {
        {"identity refused", Kind::refusal, 0, 64},
        {"identity silent", Kind::silence, 0, 64},
        {"identity table too short", std::nullopt, 0, 40},
        {"first field refused", Kind::refusal, 1, 64},
        {"second field silent", Kind::silence, 2, 64},
    };
    const Bytes before = ram();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setIdentity(DefaultIdentity, c.identitySize);
        Probe* screen = open([&] {
            if (c.fault)
                side(142)->setFault(sim::Request::tableRead, {*c.fault, 1, 0, {}, c.after, -1});
        });
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->state(), State::ReadFailed);
        EXPECT_FALSE(screen->cmdSaveExit()->isEnabled());
        EXPECT_TRUE(screen->cmdCancel()->isEnabled());
        EXPECT_FALSE(screen->group->isVisible()) << "nothing shown for editing";
        ASSERT_EQ(msgBoxes->shown().size(), 1u);
        EXPECT_EQ(msgBoxes->shown()[0].title, "Read Error");
        QTest::keyClick(screen->cmdCancel(), Qt::Key_F9);
        screen->cmdSaveExit_Click();
        EXPECT_EQ(msgBoxes->shown().size(), 1u) << "no confirmation";
        side(142)->clearFaults();
        truck().clearReceived();
        leaveWith(screen, screen->cmdCancel(), Qt::Key_Escape);
        expectLeft();
        EXPECT_EQ(ram(), before);
        EXPECT_TRUE(side(142)->saves().empty());
        setIdentity(DefaultIdentity);
        freshMsgBoxes();
    }
}

TEST_F(Frame, ARefusedWriteStopsWithoutHistory) {
    struct Case {
        const char* name;
        sim::Request request;
        sim::ReplyFault::Kind kind;
        int after;
        bool valueInRam;          // the first write (offsets 28-29) reached RAM
        bool valueInEeprom;       // and was saved
        std::size_t saveRequests; // the kernel asks four times before it gives up a save
    };
    using Kind = sim::ReplyFault::Kind;
    // A save fails only unanswered (any answer is a done save); the truck here stores the
    // table but its answers are lost.
    const Case cases[] = {
        {"first write refused", sim::Request::tableWrite, Kind::refusal, 0, false, false, 0},
        {"second write refused", sim::Request::tableWrite, Kind::refusal, 1, true, true, 1},
        {"first save unanswered", sim::Request::tableSave, Kind::silence, 0, true, true, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setCustomerData({{25, 5}, {28, 0xE8}, {29, 0x03}});
        const Bytes before = ram();
        Probe* screen = open();
        ASSERT_NE(screen, nullptr);
        screen->value->setText("1500");
        screen->flag->setChecked(false);
        side(142)->setFault(c.request, {c.kind, 1, 0, {}, c.after, -1});
        const auto historyBefore = session::sessionState().ProgDataType;
        const std::size_t savesBefore = side(142)->saves().size();
        answer(MsgBoxResult::Yes);
        truck().clearReceived();
        QPointer<QWidget> watch(screen);
        screen->cmdSaveExit()->click();
        ASSERT_TRUE(waitGone(watch));
        ASSERT_EQ(msgBoxes->shown().size(), 2u);
        EXPECT_EQ(msgBoxes->shown()[1].title, "Programming Error");
        Bytes withValue = before;
        withValue[28] = 1500 & 0xFF;
        withValue[29] = 1500 >> 8;
        EXPECT_EQ(ram(), c.valueInRam ? withValue : before);
        EXPECT_EQ(eeprom(), c.valueInEeprom ? withValue : before);
        EXPECT_EQ(ram()[25], 5) << "nothing written after the failure";
        EXPECT_EQ(session::sessionState().ProgDataType, historyBefore) << "no history commit";
        EXPECT_EQ(side(142)->saves().size() - savesBefore, c.saveRequests)
            << "no save after the failure, no history commit";
        EXPECT_TRUE(waitForSessionMessages(LeavingMessages.size()));
        EXPECT_EQ(sessionMessages(), LeavingMessages);
        EXPECT_FALSE(session::sessionState().PortOpen);
        side(142)->clearFaults();
        freshMsgBoxes();
    }
}

TEST_F(Frame, ScrolledPanelPagesAndKeepsTheFocusedFieldInView) {
    panel = true;
    Probe* screen = open();
    ASSERT_NE(screen, nullptr);
    QScrollBar* bar = screen->VScroll1();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->objectName(), "VScroll1");
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), 0);
    const int page = platform::twipsToPixels(1000);
    const int max = bar->maximum();
    struct Case {
        int from;
        Qt::Key key;
        int to;
    };
    for (const Case c : {Case{0, Qt::Key_PageDown, page}, Case{max - page, Qt::Key_PageDown, max},
                         Case{max, Qt::Key_PageDown, max}, Case{page, Qt::Key_PageUp, 0},
                         Case{page + 5, Qt::Key_PageUp, 5}}) {
        bar->setValue(c.from);
        QTest::keyClick(screen->cmdSaveExit(), c.key);
        EXPECT_EQ(bar->value(), c.to) << c.from;
    }
    // A field does not page.
    bar->setValue(0);
    QTest::keyClick(screen->value, Qt::Key_PageDown);
    EXPECT_EQ(bar->value(), 0);
    // The helper scrolls the focused field into view.
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    screen->temperature->setFocus();
    QApplication::sendEvent(screen->temperature, &in);
    EXPECT_GT(bar->value(), 0);
    EXPECT_EQ(screen->PictureContent()->y(), -bar->value());
}

TEST_F(Frame, HelpLineAndTopics) {
    Probe* screen = open();
    ASSERT_NE(screen, nullptr);
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(screen->value, &in);
    EXPECT_EQ(screen->SSPanel1()->text(), "Value help");
    EXPECT_EQ(platform::helpContextId(screen), 110);

    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(screen->cmdCancel(), &enter);
    EXPECT_EQ(screen->SSPanel1()->text(), "Return to Customer Data/Vehicle ECU menu");
    EXPECT_EQ(platform::helpContextId(screen), 110) << "the buttons keep the topic";
    QApplication::sendEvent(screen->flag, &enter);
    EXPECT_EQ(screen->SSPanel1()->text(), "Flag help");
    EXPECT_EQ(platform::helpContextId(screen), 7);
    QApplication::sendEvent(screen->flag, &in);
    EXPECT_EQ(screen->SSPanel1()->text(), "Flag help") << "mouse only";
    QApplication::sendEvent(screen->findChild<QLabel*>("Label24"), &enter);
    EXPECT_TRUE(screen->SSPanel1()->text().isEmpty());
    QApplication::sendEvent(screen->cmdSaveExit(), &in);
    EXPECT_EQ(screen->SSPanel1()->text(),
              "After making the desired changes press here to save and exit.");
    QApplication::sendEvent(screen->group, &enter);
    EXPECT_TRUE(screen->SSPanel1()->text().isEmpty());
}

TEST_F(Frame, HelpLineFollowsThePointer) {
    for (const bool scrolled : {false, true}) {
        SCOPED_TRACE(scrolled ? "scrolled" : "fixed");
        panel = scrolled;
        Probe* screen = open();
        ASSERT_NE(screen, nullptr);
        expectHelpOver(screen, {{screen->cmdSaveExit(),
                                 "After making the desired changes press here to save and exit."},
                                {screen->cmdCancel(), "Return to Customer Data/Vehicle ECU menu"},
                                {screen->flag, "Flag help"}, // inside a frame that empties the line
                                {screen->findChild<QLabel*>("Label25"), ""},
                                {screen->findChild<QLabel*>("lblTitle"), ""}});
        EXPECT_EQ(platform::helpContextId(screen), 7);
        // Moving within a control without a rule of its own leaves the line as it is.
        helpLineOver(screen, screen->flag);
        QTest::mouseMove(screen->quiet, screen->quiet->rect().center());
        QTest::mouseMove(screen->quiet, screen->quiet->rect().center() + QPoint(1, 1));
        EXPECT_EQ(screen->SSPanel1()->text(), "Flag help");
        // The frame's own area empties it.
        QTest::mouseMove(screen->group,
                         QPoint(screen->group->width() - 2, screen->group->height() / 2));
        EXPECT_TRUE(screen->SSPanel1()->text().isEmpty());
        leaveWith(screen, screen->cmdCancel(), Qt::Key_Escape);
        menu = nullptr;
        window = std::make_unique<QWidget>();
    }
}

} // namespace
