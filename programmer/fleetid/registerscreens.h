#pragma once

#include "screens.h"

namespace qwl3::fleetid {

// Registers the fleet data hub and its screens for the menus' commands.
void registerScreens(ScreenRegistry& registry);

} // namespace qwl3::fleetid
