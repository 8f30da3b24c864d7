#include "vehiclescreens.h"

#include "fanover.h"
#include "mainmenu.h"

namespace qwl3 {

void registerVehicleScreens(MainMenu& menu) {
    menu.setVehicleScreen("cmdFanOverride", [](QWidget* mainWindow, QWidget* hub) -> QWidget* {
        return new FanOver(mainWindow, hub);
    });
}

} // namespace qwl3
