#pragma once

namespace tvx3::livedata {

inline constexpr const char* ParamMonitorCommand = "ParamMonitor";

} // namespace tvx3::livedata
