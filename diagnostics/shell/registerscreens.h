#pragma once

#include "diagnostics/shell/screen.h"

namespace tvx3::shell {

// Commands of the shell's own screens, opened from its hubs.
inline constexpr const char* FaultCodesMenu = "FltMenu";
inline constexpr const char* ActiveFaults = "ActFaults";
inline constexpr const char* FaultTable = "DefaultController";
// Opened by the main menu; its screen is registered by the records library.
inline constexpr const char* DiagnosticTools = "DiagnosticToolsMenu";
inline constexpr const char* Utilities = "UtilitiesMenu";

// Registers the shell's screens that its hubs open: the fault codes menu, the active faults
// screen, the controller fault table and the utilities menu.
void registerScreens(ScreenRegistry& registry);

} // namespace tvx3::shell
