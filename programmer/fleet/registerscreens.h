#pragma once

#include "screens.h"

namespace qwl3::fleet {

// Registers the fleet display, driver event and incident log screens for the fleet menu's
// buttons.
void registerScreens(ScreenRegistry& registry);

} // namespace qwl3::fleet
