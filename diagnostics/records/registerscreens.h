#pragma once

#include "diagnostics/livedata/commands.h"
#include "diagnostics/shell/screen.h"

namespace tvx3::records {

// Commands of the screens the diagnostic tools menu opens.
inline constexpr const char* VehicleInformation = "VehicleInfo";
inline constexpr const char* ProgrammingHistory = "VehicleHistory";
inline constexpr const char* SwitchStatus = livedata::SwitchStatusCommand;
inline constexpr const char* VehicleDataLog = "VehicleDataLog";
inline constexpr const char* MaintenanceLog = "VehicleMaintenance";

// Registers the diagnostic tools and vehicle records screens; registered after the shell's,
// they take the place of its stand-ins.
void registerScreens(ScreenRegistry& registry);

} // namespace tvx3::records
