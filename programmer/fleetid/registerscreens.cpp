#include "fleetid/registerscreens.h"

#include "fleetid/editownerstg.h"
#include "fleetid/progvcp.h"

namespace qwl3::fleetid {

void registerScreens(ScreenRegistry& registry) {
    registry.add("EditOwnerStg", [](QWidget* mainWindow, QWidget* hub) -> QWidget* {
        return new EditOwnerStg(mainWindow, hub);
    });
    registry.add("ProgVCP", [](QWidget* mainWindow, QWidget* hub) -> QWidget* {
        return new ProgVCP(mainWindow, hub);
    });
}

} // namespace qwl3::fleetid
