// QWL3's two hubs as their row tables give them, and their buttons enabled by the screens the
// program registers.
#include "hub_check.h"

#include "cdatvecu.h"
#include "drivectl/registerscreens.h"
#include "features/registerscreens.h"
#include "mainmenu.h"
#include "ptocustom/registerscreens.h"

#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>

namespace {

// Checks, against real hub widgets, that which buttons can be pressed follows from what is in the
// screen registry. Each test builds a main menu in a fresh window; those about buttons then fill
// the menu's registry through a registerScreens function, build the vehicle hub on that same
// registry and switch it on with SetVehicleMenuEnabled(1) before reading any button. Registration
// comes first throughout, so the state read afterwards reflects the full set of commands.
class Qwl3Hubs : public ::testing::Test {
protected:
    // Passed as parent to the hubs, which the tests create with new and never delete; a new window
    // for each test keeps one test's registrations out of the next.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
};

TEST_F(Qwl3Hubs, RowTablesHold) {
    auto* menu = new qwl3::MainMenu(window.get());
    hubtest::expectRowTableHolds(menu, qwl3::MainMenu::rows());
    auto* vehicle = new qwl3::CDatVECU(window.get(), menu);
    hubtest::expectRowTableHolds(vehicle, qwl3::CDatVECU::rows());
}

// Each command button of both hubs enabled exactly when the program registers a screen for
// its command; every other button enabled.
TEST_F(Qwl3Hubs, ButtonsOfTheProgramsScreensAreEnabledAndNoOthers) {
    auto* menu = new qwl3::MainMenu(window.get());
    qwl3::features::registerScreens(menu->screenRegistry());
    const qwl3::ScreenRegistry& registry = menu->screenRegistry();
    menu->SetMainMenuEnabled(1);
    auto* vehicle = new qwl3::CDatVECU(window.get(), menu, registry);
    vehicle->SetVehicleMenuEnabled(1);
    // Gives the two hub classes one shape, a row table and a lookup by button name, so a single
    // loop can check both.
    struct Hub {
        std::span<const screens::HubRow> rows;
        std::function<QPushButton*(const char*)> button;
    };
    const Hub hubs[] = {
        {qwl3::MainMenu::rows(), [menu](const char* name) { return menu->button(name); }},
        {qwl3::CDatVECU::rows(), [vehicle](const char* name) { return vehicle->button(name); }},
    };
    // Collects commands from both hubs, since a registered screen may be opened from either; the
    // loop after it checks the reverse direction, from registry to buttons.
    std::set<std::string> opened;
    for (const Hub& hub : hubs) {
        for (const screens::HubRow& row : hub.rows) {
            SCOPED_TRACE(row.name);
            // A row without a command must be enabled whatever is registered, and the short
            // circuit keeps has() from being asked about a missing command.
            EXPECT_EQ(hub.button(row.name)->isEnabled(), !row.command || registry.has(row.command));
            if (row.command)
                opened.insert(row.command);
        }
    }
    // Every screen the program registers is opened by a button.
    for (const std::string& command : registry.commands())
        EXPECT_TRUE(opened.contains(command)) << command;
    // Pins the number of screens, so adding one to the features registration means updating this
    // count too.
    EXPECT_EQ(registry.commands().size(), 4u);
    for (const char* name : {"cmdGenFeatures", "cmdShutdown", "cmdVocational", "cmdFanOverride"})
        EXPECT_TRUE(vehicle->button(name)->isEnabled()) << name;
}

// The speed control screens' registration enables the hand throttle button alone.
TEST_F(Qwl3Hubs, SpeedControlScreensEnableTheHandThrottleButton) {
    auto* menu = new qwl3::MainMenu(window.get());
    qwl3::drivectl::registerScreens(menu->screenRegistry());
    const qwl3::ScreenRegistry& registry = menu->screenRegistry();
    // The count together with the two has() checks fixes the exact set: a third command, or a
    // renamed one, fails here.
    ASSERT_EQ(registry.commands().size(), 2u);
    EXPECT_TRUE(registry.has("Throttle"));
    EXPECT_TRUE(registry.has("Cruise"));
    auto* vehicle = new qwl3::CDatVECU(window.get(), menu, registry);
    vehicle->SetVehicleMenuEnabled(1);
    EXPECT_TRUE(vehicle->button("cmdThrottleSet")->isEnabled());
    EXPECT_TRUE(vehicle->button("cmdCruiseControl")->isEnabled());
    // Two buttons outside this registration stand as samples that the rest stay disabled even with
    // the hub switched on.
    for (const char* name : {"cmdGenFeatures", "cmdPTOSet2"})
        EXPECT_FALSE(vehicle->button(name)->isEnabled()) << name;
}

// The custom PTO screens' registration enables the two custom buttons alone.
TEST_F(Qwl3Hubs, CustomPtoScreensEnableTheirButtons) {
    auto* menu = new qwl3::MainMenu(window.get());
    qwl3::ptocustom::registerScreens(menu->screenRegistry());
    const qwl3::ScreenRegistry& registry = menu->screenRegistry();
    ASSERT_EQ(registry.commands().size(), 2u);
    EXPECT_TRUE(registry.has("PTOCust1"));
    EXPECT_TRUE(registry.has("PTOCust2"));
    auto* vehicle = new qwl3::CDatVECU(window.get(), menu, registry);
    vehicle->SetVehicleMenuEnabled(1);
    EXPECT_TRUE(vehicle->button("cmdPTOSet")->isEnabled());
    EXPECT_TRUE(vehicle->button("cmdPTOSet3")->isEnabled());
    // cmdPTOSet2 lies between the two enabled names, so a match on the shared prefix instead of
    // the row's command would show up here.
    for (const char* name : {"cmdPTOSet2", "cmdThrottleSet"})
        EXPECT_FALSE(vehicle->button(name)->isEnabled()) << name;
}

} // namespace
