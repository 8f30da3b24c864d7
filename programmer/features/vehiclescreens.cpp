/*
 * Gives the main menu one factory for each of four button names; registering builds no screen, and
 * each call of a factory makes a fresh one from the main window and the hub and returns it as a
 * bare pointer.
 */
#include "vehiclescreens.h"

#include "cdatgenf.h"
#include "fanover.h"
#include "mainmenu.h"
#include "shutdown.h"
#include "vocation.h"

namespace qwl3 {

void registerVehicleScreens(MainMenu& menu) {
    menu.setVehicleScreen("cmdFanOverride", [](QWidget* mainWindow, QWidget* hub) -> QWidget* {
        return new FanOver(mainWindow, hub);
    });
    menu.setVehicleScreen("cmdVocational", [](QWidget* mainWindow, QWidget* hub) -> QWidget* {
        return new Vocation(mainWindow, hub);
    });
    menu.setVehicleScreen("cmdGenFeatures", [](QWidget* mainWindow, QWidget* hub) -> QWidget* {
        return new CDatGenF(mainWindow, hub);
    });
    menu.setVehicleScreen("cmdShutdown", [](QWidget* mainWindow, QWidget* hub) -> QWidget* {
        return new Shutdown(mainWindow, hub);
    });
}

} // namespace qwl3
