/*
 * Gives the registry one factory per fleet screen, under the command name that the matching fleet
 * menu row carries. The menu later calls the factory, which returns a new screen.
 */
#include "fleet/registerscreens.h"

#include "fleet/fltdisp.h"
#include "fleet/fltevent.h"
#include "fleet/flttrig.h"

namespace qwl3::fleet {

void registerScreens(ScreenRegistry& registry) {
    registry.add("FltDisp", [](QWidget* mainWindow, QWidget* hub) -> QWidget* {
        return new FltDisp(mainWindow, hub);
    });
    registry.add("FltEvent", [](QWidget* mainWindow, QWidget* hub) -> QWidget* {
        return new FltEvent(mainWindow, hub);
    });
    registry.add("FltTrig", [](QWidget* mainWindow, QWidget* hub) -> QWidget* {
        return new FltTrig(mainWindow, hub);
    });
}

} // namespace qwl3::fleet
