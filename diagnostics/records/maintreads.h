#pragma once

// The maintenance data log's reads from the vehicle controller: the customer labels, the due
// table, the VIN, the interval table, the status word and the live and due counters, in the
// log's order. The first read that fails ends the load; what was not read shows as not
// available.

#include "diagnostics/records/maintlog.h"

namespace tvx3::records {

struct MaintenanceLoad {
    MaintenanceReadings readings;
    bool complete = false; // every read was made and answered
};

// The status-line text of a load that ended early.
inline constexpr const char* MaintenanceReadFailed = "Failed to read maintenance data";

MaintenanceLoad readMaintenance(int step);

} // namespace tvx3::records
