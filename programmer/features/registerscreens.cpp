#include "registerscreens.h"

#include "cdatgenf.h"
#include "fanover.h"
#include "shutdown.h"
#include "vocation.h"

namespace qwl3::features {

namespace {

// The factory of a screen class that takes the main window and the hub.
template <class T> ScreenFactory factory() {
    return [](QWidget* mainWindow, QWidget* hub) -> QWidget* { return new T(mainWindow, hub); };
}

} // namespace

void registerScreens(ScreenRegistry& registry) {
    registry.add("CDatGenF", factory<CDatGenF>());
    registry.add("Shutdown", factory<Shutdown>());
    registry.add("Vocation", factory<Vocation>());
    registry.add("FanOver", factory<FanOver>());
}

} // namespace qwl3::features
