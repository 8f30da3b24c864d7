#pragma once

#include "diagnostics/shell/screen.h"

namespace tvx3::livedata {

// The command of the parameter menu, which the main menu's Monitor Parameters opens.
inline constexpr const char* ParamMenuCommand = "ParamMenu";

// Registers the live data screens: the parameter menu.
void registerScreens(ScreenRegistry& registry);

} // namespace tvx3::livedata
