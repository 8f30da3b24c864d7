#pragma once

#include "diagnostics/shell/screen.h"

namespace tvx3::livedata {

// Registers the live-data screens: the parameter monitor.
void registerScreens(ScreenRegistry& registry);

} // namespace tvx3::livedata
