/*
 * Ties each records command to a factory that builds its screen for the main window when the
 * factory is called.
 */
#include "diagnostics/records/registerscreens.h"

#include "diagnostics/records/diagnostictoolsmenu.h"
#include "diagnostics/records/vehicledatalog.h"
#include "diagnostics/records/vehiclehistory.h"
#include "diagnostics/records/vehicleinfo.h"
#include "diagnostics/records/vehiclemaintenance.h"

#include "diagnostics/shell/registerscreens.h"

namespace tvx3::records {

namespace {

// T alone decides what is built, as the lambda captures nothing. Each call returns a new object,
// and T must be constructible from an MDIMain&.
template <class T> ScreenFactory factory() {
    return [](MDIMain& main) -> Screen* { return new T(main); };
}

} // namespace

void registerScreens(ScreenRegistry& registry) {
    registry.add(shell::DiagnosticTools, factory<DiagnosticToolsMenu>());
    registry.add(VehicleInformationCommand, factory<VehicleInfo>());
    registry.add(VehicleHistoryCommand, factory<VehicleHistory>());
    registry.add(VehicleDataLogCommand, factory<VehicleDataLog>());
    registry.add(MaintenanceLogCommand, factory<VehicleMaintenance>());
}

} // namespace tvx3::records
