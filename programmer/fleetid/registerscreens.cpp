/*
 * Fills a screen registry with one factory per fleet screen, keyed by the name under which it is
 * looked up. No screen is built during registration; each factory captures nothing and makes a new
 * widget from the main window and hub passed to it.
 */
#include "fleetid/registerscreens.h"

#include "fleetid/editownerstg.h"
#include "fleetid/fleetmnu.h"
#include "fleetid/fltheft.h"
#include "fleetid/fltprog.h"
#include "fleetid/frmoxdrmon.h"
#include "fleetid/progvcp.h"
#include "mainmenu.h"

namespace qwl3::fleetid {

void registerScreens(ScreenRegistry& registry) {
    // The fleet menu opens its screens from the registry of the menu that opened it.
    registry.add("FleetMnu", [](QWidget* mainWindow, QWidget* hub) -> QWidget* {
        // The cast yields null when the hub is null or not a MainMenu, and the fleet menu then
        // gets an empty registry instead of a null dereference.
        auto* main = qobject_cast<MainMenu*>(hub);
        return new FleetMnu(mainWindow, hub, main ? main->screenRegistry() : ScreenRegistry{});
    });
    registry.add("FltTheft", [](QWidget* mainWindow, QWidget* hub) -> QWidget* {
        return new FltTheft(mainWindow, hub);
    });
    registry.add("FltProg", [](QWidget* mainWindow, QWidget* hub) -> QWidget* {
        return new FltProg(mainWindow, hub);
    });
    registry.add("frmOXDRMON", [](QWidget* mainWindow, QWidget* hub) -> QWidget* {
        return new FrmOxdRmon(mainWindow, hub);
    });
    registry.add("EditOwnerStg", [](QWidget* mainWindow, QWidget* hub) -> QWidget* {
        return new EditOwnerStg(mainWindow, hub);
    });
    registry.add("ProgVCP", [](QWidget* mainWindow, QWidget* hub) -> QWidget* {
        return new ProgVCP(mainWindow, hub);
    });
}

} // namespace qwl3::fleetid
