#pragma once

#include "diagnostics/livedata/commands.h"
#include "diagnostics/shell/screen.h"

namespace tvx3::livedata {

// Registers the live data screens: the parameter menu, the parameter monitor and the
// controller self-tests.
void registerScreens(ScreenRegistry& registry);

} // namespace tvx3::livedata
