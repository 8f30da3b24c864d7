#pragma once

#include "screens.h"

namespace qwl3::maintenance {

// Registers the maintenance monitor for the main menu's command and the customer label screen
// for the fleet menu's.
void registerScreens(ScreenRegistry& registry);

} // namespace qwl3::maintenance
