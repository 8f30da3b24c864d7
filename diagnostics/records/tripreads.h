#pragma once

// The vehicle data log's reads from the vehicle controller: the two tables, the VIN and the
// life counters of the step. The first read that fails ends the load; what was not read
// shows as not available.

#include "diagnostics/records/triplog.h"

#include <optional>
#include <string>

namespace tvx3::records {

struct TripLoad {
    TripReadings readings;
    bool complete = false; // every read was made and answered
};

// The status-line text of a load that ended early.
inline constexpr const char* TripReadFailed = "Failed to read trip data";

TripLoad readTrips(int step);

} // namespace tvx3::records
