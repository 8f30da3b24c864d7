#pragma once

#include "diagnostics/shell/screen.h"

namespace tvx3::records {

// The commands of the menu buttons that open the screens.
inline constexpr const char* VehicleHistoryCommand = "VehicleHistory";
inline constexpr const char* VehicleDataLogCommand = "VehicleDataLog";

// Registers the diagnostic tools and vehicle records screens; registered after the shell's,
// they take the place of its stand-ins.
void registerScreens(ScreenRegistry& registry);

} // namespace tvx3::records
