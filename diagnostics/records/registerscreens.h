#pragma once

#include "diagnostics/livedata/commands.h"
#include "diagnostics/shell/screen.h"

namespace tvx3::records {

// Commands of the screens the diagnostic tools menu opens.
inline constexpr const char* VehicleInformationCommand = "VehicleInfo";
inline constexpr const char* VehicleHistoryCommand = "VehicleHistory";
inline constexpr const char* SwitchStatusCommand = livedata::SwitchStatusCommand;
inline constexpr const char* VehicleDataLogCommand = "VehicleDataLog";
inline constexpr const char* MaintenanceLogCommand = "VehicleMaintenance";

// Registers the diagnostic tools and vehicle records screens; registered after the shell's,
// they take the place of its stand-ins.
void registerScreens(ScreenRegistry& registry);

} // namespace tvx3::records
