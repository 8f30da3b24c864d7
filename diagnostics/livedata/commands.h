#pragma once

// Commands of the live-data screens, by which the menus open them.

namespace tvx3::livedata {

// The parameter menu, which the main menu's Monitor Parameters opens.
inline constexpr const char* ParamMenuCommand = "ParamMenu";

inline constexpr const char* ParamMonitorCommand = "ParamMonitor";

// The switch status display, which the diagnostic tools menu opens.
inline constexpr const char* SwitchStatusCommand = "SwitchStatusForm";

} // namespace tvx3::livedata
