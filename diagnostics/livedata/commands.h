#pragma once

// Commands of the live-data screens, by which the menus open them.

namespace tvx3::livedata {

inline constexpr const char* ParamMonitorCommand = "ParamMonitor";

} // namespace tvx3::livedata
