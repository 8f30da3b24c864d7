#pragma once

#include "diagnostics/livedata/commands.h"
#include "diagnostics/shell/screen.h"

namespace tvx3::livedata {

// Registers the live data screens: the parameter menu and the parameter monitor.
void registerScreens(ScreenRegistry& registry);

} // namespace tvx3::livedata
