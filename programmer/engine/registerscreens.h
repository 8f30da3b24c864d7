#pragma once

#include "screens.h"

namespace qwl3::engine {

// Registers the engine controller screens (the engine customer data screen, the unit pump
// calibration screen) for the commands of their main menu buttons.
void registerScreens(ScreenRegistry& registry);

} // namespace qwl3::engine
