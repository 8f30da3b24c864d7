#include "programscreens.h"

#include "drivectl/registerscreens.h"
#include "engine/registerscreens.h"
#include "features/registerscreens.h"
#include "fleet/registerscreens.h"
#include "fleetid/registerscreens.h"
#include "maintenance/registerscreens.h"
#include "ptocustom/registerscreens.h"
#include "ptostd/registerscreens.h"
#include "report/registerscreens.h"

namespace qwl3 {

void registerProgramScreens(ScreenRegistry& registry) {
    features::registerScreens(registry);
    drivectl::registerScreens(registry);
    ptostd::registerScreens(registry);
    ptocustom::registerScreens(registry);
    report::registerScreens(registry);
    maintenance::registerScreens(registry);
    engine::registerScreens(registry);
    fleet::registerScreens(registry);
    fleetid::registerScreens(registry);
}

} // namespace qwl3
