/*
 * Maps the command names CDEECU and UPCal to factories, each creating a new screen from the main
 * window and menu.
 */
#include "registerscreens.h"

#include "cdeecu.h"
#include "upcal.h"

namespace qwl3::engine {

void registerScreens(ScreenRegistry& registry) {
    registry.add("CDEECU", [](QWidget* mainWindow, QWidget* menu) -> QWidget* {
        return new CDEECU(mainWindow, menu);
    });
    registry.add("UPCal", [](QWidget* mainWindow, QWidget* menu) -> QWidget* {
        return new UPCal(mainWindow, menu);
    });
}

} // namespace qwl3::engine
