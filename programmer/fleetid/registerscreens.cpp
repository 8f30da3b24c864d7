#include "fleetid/registerscreens.h"

namespace qwl3::fleetid {

void registerScreens([[maybe_unused]] ScreenRegistry& registry) {}

} // namespace qwl3::fleetid
