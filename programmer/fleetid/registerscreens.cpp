#include "fleetid/registerscreens.h"

#include "fleetid/fleetmnu.h"
#include "mainmenu.h"

namespace qwl3::fleetid {

void registerScreens(ScreenRegistry& registry) {
    // The fleet menu opens its screens from the registry of the menu that opened it.
    registry.add("FleetMnu", [](QWidget* mainWindow, QWidget* hub) -> QWidget* {
        auto* main = qobject_cast<MainMenu*>(hub);
        return new FleetMnu(mainWindow, hub, main ? main->screenRegistry() : ScreenRegistry{});
    });
}

} // namespace qwl3::fleetid
