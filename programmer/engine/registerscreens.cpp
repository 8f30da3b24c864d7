#include "registerscreens.h"

#include "cdeecu.h"

namespace qwl3::engine {

void registerScreens(ScreenRegistry& registry) {
    registry.add("CDEECU", [](QWidget* mainWindow, QWidget* menu) -> QWidget* {
        return new CDEECU(mainWindow, menu);
    });
}

} // namespace qwl3::engine
