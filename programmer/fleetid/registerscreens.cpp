#include "fleetid/registerscreens.h"

#include "fleetid/fltheft.h"
#include "fleetid/fltprog.h"
#include "fleetid/frmoxdrmon.h"

namespace qwl3::fleetid {

void registerScreens(ScreenRegistry& registry) {
    registry.add("FltTheft", [](QWidget* mainWindow, QWidget* hub) -> QWidget* {
        return new FltTheft(mainWindow, hub);
    });
    registry.add("FltProg", [](QWidget* mainWindow, QWidget* hub) -> QWidget* {
        return new FltProg(mainWindow, hub);
    });
    registry.add("frmOXDRMON", [](QWidget* mainWindow, QWidget* hub) -> QWidget* {
        return new FrmOxdRmon(mainWindow, hub);
    });
}

} // namespace qwl3::fleetid
