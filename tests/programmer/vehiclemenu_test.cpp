// The vehicle controller menu against the simulated truck: connect, histories and the
// customer-data password before each screen, refusals, the cab fan gate and the way back.
#include "shell_fixture.h"

#include "cdatvecu.h"
#include "mainmenu.h"

#include <QPushButton>

namespace {

using namespace shelltest;

class VehicleMenu : public ShellTruck {
protected:
    // The window owns the main menu as its child, so both are destroyed while what ShellTruck set
    // up still exists.
    void TearDown() override {
        window.reset();
        ShellTruck::TearDown();
    }

    // The main menu loaded on a connected kernel, with stand-in screens for these buttons,
    // and the vehicle menu opened from it.
    qwl3::CDatVECU* openVehicleMenu(std::initializer_list<const char*> screens) {
        controller(142)->setFaults({});
        connectedShell();
        menu = new qwl3::MainMenu(window.get());
        for (const char* name : screens) {
            // The callback runs long after this loop has moved on, so it captures its own copy of
            // the name.
            const QString button = name;
            menu->setVehicleScreen(button, [this, button](QWidget* main, QWidget*) {
                opened.push_back(button);
                return new QWidget(main);
            });
        }
        menu->Form_Load();
        window->show();
        menu->show();
        menu->button("CmdVehicleECU")->click();
        // A plain EXPECT, because the ASSERT macros return without a value and can't be used in a
        // function that returns a pointer.
        EXPECT_FALSE(menu->isVisible());
        return menu->vehicleMenu();
    }

    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    // Owned by the window; not to be deleted here.
    qwl3::MainMenu* menu = nullptr;
    std::vector<QString> opened;
};

TEST_F(VehicleMenu, AnApprovedPasswordOpensTheScreen) {
    qwl3::CDatVECU* vehicle = openVehicleMenu({"cmdShutdown"});
    ASSERT_NE(vehicle, nullptr);
    EXPECT_TRUE(vehicle->isVisible());
    EXPECT_TRUE(vehicle->button("cmdShutdown")->isEnabled());
    EXPECT_FALSE(vehicle->button("cmdVocational")->isEnabled()) << "no screen yet";
    script->typing = {typed("SIMCUST")};
    vehicle->button("cmdShutdown")->click();
    EXPECT_EQ(opened, std::vector<QString>{"cmdShutdown"});
    EXPECT_FALSE(vehicle->isVisible());
    // Exactly one access is expected, so a second password request for the same click would fail
    // here.
    EXPECT_EQ(side(142)->accesses(), (std::vector<sim::ProprietarySide::Access>{{2, true, false}}));
    EXPECT_FALSE(session::sessionState().ProgHistorySummary[2].empty()) << "histories read first";
}

TEST_F(VehicleMenu, ARefusedPasswordKeepsTheMenuWithoutAMessage) {
    qwl3::CDatVECU* vehicle = openVehicleMenu({"cmdShutdown"});
    // One wrong entry for each of three prompts.
    script->typing = {typed("WRONG"), typed("WRONG"), typed("WRONG")};
    vehicle->button("cmdShutdown")->click();
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(vehicle->isVisible());
    EXPECT_TRUE(vehicle->button("cmdShutdown")->isEnabled());
    EXPECT_TRUE(boxTexts().empty());
    // No access may have been approved; the loop does not demand that the truck saw a particular
    // number of attempts.
    for (const auto& access : side(142)->accesses())
        EXPECT_FALSE(access.approved);
}

// Unlike the shutdown button, this one tells the user when access is refused, here by cancelling
// the password prompt.
TEST_F(VehicleMenu, GeneralFeaturesRefusedSaysFailedToGetAccess) {
    qwl3::CDatVECU* vehicle = openVehicleMenu({"cmdGenFeatures"});
    script->typing = {cancelled()};
    vehicle->button("cmdGenFeatures")->click();
    EXPECT_TRUE(opened.empty());
    ASSERT_EQ(msgBoxes->shown().size(), 1u);
    EXPECT_EQ(msgBoxes->shown()[0].text, "Failed to get access");
    EXPECT_EQ(msgBoxes->shown()[0].title, "Password Error");
}

TEST_F(VehicleMenu, CabFanBelowStep16IsRefusedWithoutPassword) {
    // Set before the menu is opened, because opening it connects to the truck.
    setVecuId("7QZ312A01");
    qwl3::CDatVECU* vehicle = openVehicleMenu({"cmdFanOverride"});
    EXPECT_FALSE(vehicle->button("cmdFanOverride")->isVisibleTo(vehicle)) << "hidden at step 12";
    // Qt's click() works on a hidden button as long as it is enabled, so this reaches the
    // handler's own check of the step.
    vehicle->button("cmdFanOverride")->click();
    EXPECT_TRUE(opened.empty());
    ASSERT_EQ(msgBoxes->shown().size(), 1u);
    EXPECT_EQ(msgBoxes->shown()[0].text,
              "This screen is only available for K-DOR III 7QZ316 and above.");
    EXPECT_EQ(msgBoxes->shown()[0].title, "Wrong K-DOR Version");
    // The refusal comes before any password is sent to the controller.
    EXPECT_TRUE(side(142)->accesses().empty());
}

TEST_F(VehicleMenu, ReturnShowsTheMainMenuAndUnloads) {
    qwl3::CDatVECU* vehicle = openVehicleMenu({});
    // QPointer turns null when the menu is destroyed, which may happen only once events are
    // processed; hence the wait below.
    QPointer<qwl3::CDatVECU> watch(vehicle);
    vehicle->button("cmdMainMenu")->click();
    EXPECT_TRUE(menu->isVisible());
    EXPECT_TRUE(waitUntil([&] { return watch.isNull(); })) << "unloaded";
    EXPECT_TRUE(session::sessionState().PortOpen) << "the port is not touched";
}

TEST_F(VehicleMenu, AFailedConnectGoesBackToTheMainMenu) {
    qwl3::CDatVECU* vehicle = openVehicleMenu({"cmdShutdown"});
    QPointer<qwl3::CDatVECU> watch(vehicle);
    // With the port closed, the click has to connect again, and it then meets a controller that
    // does not answer.
    session::Close_Port();
    sim::Controller::Misbehaviour silent;
    silent.silent = true;
    controller(142)->setMisbehaviour(silent);
    // The answer for the connection error must be ready before the click that raises it.
    shell->choices = {session::ConnectErrorChoice::Quit};
    vehicle->button("cmdShutdown")->click();
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(waitUntil([&] { return watch.isNull(); }));
}

} // namespace
