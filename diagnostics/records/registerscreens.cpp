#include "diagnostics/records/registerscreens.h"

#include "diagnostics/records/vehicledatalog.h"
#include "diagnostics/records/vehiclehistory.h"

namespace tvx3::records {

void registerScreens(ScreenRegistry& registry) {
    registry.add(VehicleHistoryCommand, [](MDIMain& main) { return new VehicleHistory(main); });
    registry.add(VehicleDataLogCommand, [](MDIMain& main) { return new VehicleDataLog(main); });
}

} // namespace tvx3::records
