#include "ptocustom/registerscreens.h"

#include "ptocustom/ptocustomscreen.h"

namespace qwl3::ptocustom {

void registerScreens(ScreenRegistry& registry) {
    registry.add("PTOCust1", [](QWidget* mainWindow, QWidget* hub) -> QWidget* {
        return new PtoCustomScreen(mainWindow, hub, ::ptocustom::pto12());
    });
    registry.add("PTOCust2", [](QWidget* mainWindow, QWidget* hub) -> QWidget* {
        return new PtoCustomScreen(mainWindow, hub, ::ptocustom::pto34());
    });
}

} // namespace qwl3::ptocustom
