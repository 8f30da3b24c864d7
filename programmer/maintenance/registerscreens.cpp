#include "maintenance/registerscreens.h"

#include "maintenance/cdlabels.h"
#include "maintenance/mmonitor.h"

namespace qwl3::maintenance {

void registerScreens(ScreenRegistry& registry) {
    registry.add("MMonitor", [](QWidget* mainWindow, QWidget* hub) -> QWidget* {
        return new MMonitor(mainWindow, hub);
    });
    registry.add("CdLabels", [](QWidget* mainWindow, QWidget* hub) -> QWidget* {
        return new CdLabels(mainWindow, hub);
    });
}

} // namespace qwl3::maintenance
