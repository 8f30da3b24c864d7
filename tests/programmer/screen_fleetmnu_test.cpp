// The fleet data menu: its gates per button without a truck, and against the simulated truck
// opened from the main menu with stand-in screens: each button connects, checks its gate, reads
// the histories, asks the fleet data password and shows its screen; a failed gate never asks
// the password; a refused password or a failed connect leaves the menu enabled; a second click
// while the sequence runs does nothing; the menu comes back enabled with the focus on its first
// button.
#include "screen_fixture.h"

#include "fleetid/fleetmnu.h"

#include "session/dalform.h"
#include "session/sessionstate.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace screentest;
using qwl3::FleetMnu;

// The tests address the table by this number when they fault a read; addTable also takes 244, the
// directory entry that leads to it.
constexpr std::uint8_t FleetTable = 90; // directory entry 244
constexpr std::size_t FleetSize = 264;
// One byte decides the display gate: setDisplayType writes it, and the refused-read case aims its
// fault at the same offset.
constexpr std::uint16_t DisplayTypeOffset = 62;

const char* const TheftTitle = "Theft Deterrence Not Available";
const char* const DriverIdTitle = "Driver ID Settings Not Available";
const char* const VersionTitle = "Wrong K-DOR Version";

// The seven buttons the menu switches while it works.
const std::vector<QString> MenuButtons{"cmdFleetTheft",    "cmdFleetDisplay",    "cmdFleetEvents",
                                       "cmdFleetTriggers", "cmdCustomerDefined", "cmdDriverID",
                                       "cmdMainMenu"};

// Calls gateFailure directly, with no window or truck. The display type decides for theft and
// driver ID, where 0 and a failed read both fail. The step decides for events and triggers, with
// 15 failing and 16 passing as the boundary. The remaining buttons pass whatever they are given.
TEST(FleetMnuGates, ByButtonDisplayTypeAndStep) {
    struct Case {
        const char* button;
        std::optional<int> displayType; // nullopt: the read failed
        int step;
        const char* title; // null: the button passes
    };
    const Case cases[] = {
        {"cmdFleetTheft", 0, 16, TheftTitle},
        {"cmdFleetTheft", std::nullopt, 69, TheftTitle},
        {"cmdFleetTheft", 1, 12, nullptr},
        {"cmdFleetTheft", 2, 16, nullptr},
        {"cmdDriverID", 0, 69, DriverIdTitle},
        {"cmdDriverID", std::nullopt, 16, DriverIdTitle},
        {"cmdDriverID", 1, 16, nullptr},
        {"cmdDriverID", 2, 12, nullptr},
        {"cmdFleetEvents", 2, 12, VersionTitle},
        {"cmdFleetEvents", 0, 15, VersionTitle},
        {"cmdFleetEvents", 0, 16, nullptr},
        {"cmdFleetTriggers", 2, 12, VersionTitle},
        {"cmdFleetTriggers", std::nullopt, 16, nullptr},
        {"cmdFleetDisplay", 0, 12, nullptr},
        {"cmdCustomerDefined", std::nullopt, 12, nullptr},
        {"OXDCustom", 0, 12, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.button << " display " << (c.displayType ? *c.displayType : -1) << " step "
                     << c.step);
        const auto failure = qwl3::gateFailure(c.button, c.displayType, c.step);
        // A passing button yields no failure object, so the loop must move on before the title and
        // text are dereferenced below.
        if (!c.title) {
            EXPECT_FALSE(failure);
            continue;
        }
        ASSERT_TRUE(failure);
        EXPECT_STREQ(failure->title, c.title);
        // The expected text is chosen by comparing pointers, not characters. This works because
        // the table rows use the title constants themselves; a row with the same words as a
        // separate literal might take the wrong branch.
        EXPECT_STREQ(failure->text,
                     c.title == VersionTitle
                         ? "This screen is only available for K-DOR III 7QZ316 and above."
                         : "A Dashvue or O.X.D. dash display is required for this feature to "
                           "function.");
    }
}

class FleetMenu : public ScreenTruck {
protected:
    void SetUp() override {
        ScreenTruck::SetUp();
        controller(142)->setFaults({});
        side(142)->setPassword(3, "SIMFLEET");
        // Type 2 passes the theft and driver ID gates, so a test that sets no type of its own is
        // not stopped by them.
        setDisplayType(2);
    }

    void setDisplayType(std::uint8_t type) {
        side(142)->addTable(FleetTable, wordImage(FleetSize, {}, {{DisplayTypeOffset, type}}), 244);
    }

    // A step for the next connect.
    void atStep(int step) {
        // The buttons connect when clicked, so the old link has to be closed for the next click to
        // meet the new id. Step 16 gives "7QZ316A01", the first step that passes the version gate.
        session::Close_Port();
        setVecuId("7QZ3" + std::to_string(step) + "A01");
    }

    // The main menu on a connected kernel with the program's screens and a stand-in for each
    // fleet screen, and the fleet menu opened from it.
    FleetMnu* openFleetMenu() {
        connectedShell();
        menu = new qwl3::MainMenu(window.get());
        registerProgramScreens(*menu);
        for (const char* command :
             {"FltTheft", "FltProg", "FltDisp", "FltEvent", "FltTrig", "CdLabels", "frmOXDRMON"}) {
            menu->screenRegistry().add(command, [this, command](QWidget* main, QWidget* hub) {
                opened.push_back(command);
                hubs.push_back(hub);
                auto* screen = new QWidget(main);
                screen->setObjectName(command);
                return screen;
            });
        }
        menu->Form_Load();
        window->show();
        menu->show();
        // Drops the traffic of connecting the shell, so whatever is received afterwards was caused
        // by the fleet menu.
        truck().clearReceived();
        menu->button("CmdProgFleet")->click();
        return window->findChild<FleetMnu*>();
    }

    // Leaves the stand-in screen shown last as a fleet screen does: the menu shown again.
    void leaveScreen(FleetMnu* fleet) {
        // Needs at least one opened screen, since back() on an empty vector is undefined; callers
        // check opened first.
        QWidget* screen = window->findChild<QWidget*>(QString::fromStdString(opened.back()));
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(screen->isVisible());
        delete screen;
        fleet->show();
    }

    void expectIdle(FleetMnu* fleet) {
        EXPECT_TRUE(fleet->isVisible());
        for (const QString& name : MenuButtons)
            EXPECT_TRUE(fleet->button(name)->isEnabled()) << name.toStdString();
        EXPECT_FALSE(fleet->button("OXDCustom")->isEnabled());
        // isVisibleTo asks whether the button would show if the menu did, so the check is about
        // the button's own hidden state.
        EXPECT_FALSE(fleet->button("OXDCustom")->isVisibleTo(fleet));
    }

    std::vector<std::string> opened;
    std::vector<QWidget*> hubs;
};

TEST_F(FleetMenu, TheMainMenuShowsItWithoutConnecting) {
    FleetMnu* fleet = openFleetMenu();
    ASSERT_NE(fleet, nullptr);
    EXPECT_TRUE(fleet->isVisible());
    EXPECT_FALSE(menu->isVisible());
    EXPECT_TRUE(truck().received().empty()) << "nothing sent";
    EXPECT_EQ(fleet->windowTitle(), "Program Fleet Data");
    EXPECT_TRUE(fleet->findChild<QLabel*>("Label4")->text().startsWith(qwl3::hubTitle() + "\n"));
    EXPECT_EQ(fleet->findChild<QLabel*>("Label3")->text(), "Program Fleet Data:");
    EXPECT_EQ(fleet->pos(), QPoint(0, 0));
    EXPECT_EQ(fleet->focusWidget(), fleet->button("cmdFleetTheft"));
    expectIdle(fleet);
    // The help line follows the pointer over the buttons and clears over the frame.
    QTest::mouseMove(fleet->button("cmdFleetTriggers"));
    EXPECT_EQ(fleet->SSPanel1()->text(), "Fleet Log Filter and Trigger Settings");
    QTest::mouseMove(fleet->findChild<QLabel*>("Label2"), QPoint(5, 5));
    EXPECT_EQ(fleet->SSPanel1()->text(), "");
    // Return to the main menu: the fleet menu is released.
    QPointer<FleetMnu> watch(fleet);
    fleet->button("cmdMainMenu")->click();
    EXPECT_TRUE(menu->isVisible());
    // The release may happen only once events are processed, so the test waits for the QPointer to
    // turn null.
    EXPECT_TRUE(waitUntil([&] { return watch.isNull(); }));
}

TEST_F(FleetMenu, EachButtonOpensItsScreenAfterThePassword) {
    // Step 69 passes the version gate and type 2 from SetUp the display gate, so all six buttons
    // can open in one run.
    atStep(69);
    FleetMnu* fleet = openFleetMenu();
    ASSERT_NE(fleet, nullptr);
    const std::pair<const char*, const char*> buttons[] = {
        {"cmdFleetTheft", "FltTheft"},      {"cmdFleetDisplay", "FltDisp"},
        {"cmdFleetEvents", "FltEvent"},     {"cmdFleetTriggers", "FltTrig"},
        {"cmdCustomerDefined", "CdLabels"}, {"cmdDriverID", "FltProg"},
    };
    for (const auto& [button, screen] : buttons) {
        SCOPED_TRACE(button);
        // Prompts and accesses add up over the loop, so each pass compares with its own starting
        // counts.
        const std::size_t prompts = script->prompts.size();
        const std::size_t accesses = side(142)->accesses().size();
        script->typing = {typed("SIMFLEET")};
        fleet->button(button)->click();
        ASSERT_FALSE(opened.empty());
        EXPECT_EQ(opened.back(), screen);
        EXPECT_EQ(hubs.back(), fleet) << "the screen returns to the fleet menu";
        EXPECT_FALSE(fleet->isVisible());
        EXPECT_EQ(script->prompts.size(), prompts + 1);
        ASSERT_EQ(side(142)->accesses().size(), accesses + 1);
        // 3 is the number under which SetUp stored SIMFLEET.
        EXPECT_EQ(side(142)->accesses().back(), (sim::ProprietarySide::Access{3, true, false}));
        EXPECT_FALSE(session::sessionState().ProgHistorySummary[3].empty())
            << "histories read first";
        leaveScreen(fleet);
        expectIdle(fleet);
        EXPECT_EQ(fleet->focusWidget(), fleet->button("cmdFleetTheft"));
    }
    EXPECT_TRUE(msgBoxes->shown().empty());
}

TEST_F(FleetMenu, AFailedGateShowsItsMessageAndNeverAsksThePassword) {
    struct Case {
        int step;
        std::optional<std::uint8_t> displayType; // nullopt: its read is refused
        const char* button;
        const char* title;  // the gate's message title; null: the screen opens
        const char* screen; // the stand-in it opens
    };
    const Case cases[] = {
        {16, 0, "cmdFleetTheft", TheftTitle, nullptr},
        {16, 0, "cmdDriverID", DriverIdTitle, nullptr},
        {16, std::nullopt, "cmdFleetTheft", TheftTitle, nullptr},
        {16, 1, "cmdFleetTheft", nullptr, "FltTheft"},
        {12, 2, "cmdDriverID", nullptr, "FltProg"},
        {12, 2, "cmdFleetEvents", VersionTitle, nullptr},
        {12, 2, "cmdFleetTriggers", VersionTitle, nullptr},
        {12, 0, "cmdFleetDisplay", nullptr, "FltDisp"},
        {16, 0, "cmdFleetEvents", nullptr, "FltEvent"},
        {16, 0, "cmdFleetTriggers", nullptr, "FltTrig"},
    };
    FleetMnu* fleet = openFleetMenu();
    ASSERT_NE(fleet, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.button << " at step " << c.step);
        atStep(c.step);
        // For a refused read the table still holds 2, a type that would pass, so only the refusal
        // itself can make the gate fail.
        setDisplayType(c.displayType.value_or(2));
        // Clears the refusal of an earlier case, which would otherwise fail the display gate of
        // the cases after it.
        side(142)->clearFaults();
        if (!c.displayType)
            side(142)->setReadFault(FleetTable, DisplayTypeOffset,
                                    {sim::ReplyFault::Kind::refusal, 1, 0, {}, 0, -1});
        freshMsgBoxes();
        const std::size_t prompts = script->prompts.size();
        const std::size_t openings = opened.size();
        // Queued even where the gate should fail: a prompt that wrongly appeared would then be
        // answered and show up in the count.
        script->typing = {typed("SIMFLEET")};
        fleet->button(c.button)->click();
        if (c.title) {
            ASSERT_EQ(msgBoxes->shown().size(), 1u);
            EXPECT_EQ(msgBoxes->shown()[0].title, c.title);
            EXPECT_EQ(script->prompts.size(), prompts) << "no password asked";
            EXPECT_EQ(opened.size(), openings);
            // The gate needs the step and display type from the truck, so the connection is made
            // first and a failed gate does not undo it.
            EXPECT_TRUE(session::sessionState().PortOpen) << "the link stays as connected";
            expectIdle(fleet);
        } else {
            EXPECT_TRUE(msgBoxes->shown().empty());
            ASSERT_EQ(opened.size(), openings + 1);
            EXPECT_EQ(opened.back(), c.screen);
            EXPECT_EQ(script->prompts.size(), prompts + 1);
            leaveScreen(fleet);
            expectIdle(fleet);
        }
    }
    side(142)->clearFaults();
}

TEST_F(FleetMenu, ARefusedPasswordOrAFailedConnectLeavesTheMenuEnabled) {
    FleetMnu* fleet = openFleetMenu();
    ASSERT_NE(fleet, nullptr);
    for (const accesstest::Typing& t : {typed("WRONG"), cancelled()}) {
        // Three answers are queued so that repeated prompts within one click get the same bad
        // reply.
        script->typing = {t, t, t};
        fleet->button("cmdFleetEvents")->click();
        EXPECT_TRUE(opened.empty());
        expectIdle(fleet);
    }
    // Without this check the loop below would pass on an empty list.
    EXPECT_FALSE(side(142)->accesses().empty());
    for (const sim::ProprietarySide::Access& a : side(142)->accesses())
        EXPECT_FALSE(a.approved);

    // An open link would spare the next click from connecting, and the silent controller would not
    // be noticed at that stage.
    session::Close_Port();
    controller(142)->setMisbehaviour({.silent = true});
    shell->choices = {session::ConnectErrorChoice::Quit};
    freshMsgBoxes();
    const std::size_t prompts = script->prompts.size();
    fleet->button("cmdFleetDisplay")->click();
    ASSERT_FALSE(msgBoxes->shown().empty());
    EXPECT_EQ(msgBoxes->shown().back().text, "Cannot connect to K-DOR.");
    EXPECT_EQ(msgBoxes->shown().back().title, "Error");
    EXPECT_EQ(script->prompts.size(), prompts);
    EXPECT_TRUE(opened.empty());
    expectIdle(fleet);
    controller(142)->setMisbehaviour({});
}

TEST_F(FleetMenu, ASecondClickWhileTheSequenceRunsDoesNothing) {
    FleetMnu* fleet = openFleetMenu();
    ASSERT_NE(fleet, nullptr);
    std::vector<bool> enabledDuring;
    // Runs in the middle of the sequence, while the password is being asked, and tries a second
    // start by click and by key. It captures locals by reference, so it is removed once the click
    // returns.
    script->onPasswordDialog = [&] {
        for (const QString& name : MenuButtons)
            enabledDuring.push_back(fleet->button(name)->isEnabled());
        fleet->button("cmdFleetDisplay")->click();
        QTest::keyClick(fleet->button("cmdFleetTheft"), Qt::Key_Return);
    };
    // The second answer lets a wrongly started second sequence run through, where it would appear
    // as an extra screen and prompt.
    script->typing = {typed("SIMFLEET"), typed("SIMFLEET")};
    fleet->button("cmdFleetTriggers")->click();
    script->onPasswordDialog = nullptr;
    // Seven false entries also prove that the hook ran exactly once: no run would leave the vector
    // empty and two would leave fourteen.
    EXPECT_EQ(enabledDuring, std::vector<bool>(MenuButtons.size(), false));
    EXPECT_EQ(opened, std::vector<std::string>{"FltTrig"});
    EXPECT_EQ(script->prompts.size(), 1u);
    leaveScreen(fleet);
    expectIdle(fleet);
}

} // namespace
