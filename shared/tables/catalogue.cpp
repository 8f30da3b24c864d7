#include "tables/catalogue.h"

#include "tables/customerdata.h"
#include "tables/customerlabeldata.h"
#include "tables/driveriddata.h"
#include "tables/engineoptiondata.h"
#include "tables/featurecontroldata.h"
#include "tables/featurespeeddata.h"
#include "tables/fleetdata.h"
#include "tables/identificationdata.h"
#include "tables/maintenanceduedata.h"
#include "tables/maintenanceminderdata.h"
#include "tables/optiondata.h"
#include "tables/oxdparameterdata.h"
#include "tables/oxdprogrammingoptions.h"
#include "tables/tripdata.h"
#include "tables/unprotecteddata.h"
#include "tables/vehicledata.h"
#include "tables/vehiclelimitdata.h"

#include <array>

namespace tables {

namespace {

constexpr std::array Tables{
    Table{"IdentificationData", Source::VehicleDirectory, IdentificationData::Entry,
          IdentificationData::Parameters},
    Table{"OptionData", Source::VehicleDirectory, OptionData::Entry, OptionData::Parameters},
    Table{"UnprotectedData", Source::VehicleDirectory, UnprotectedData::Entry,
          UnprotectedData::Parameters},
    Table{"VehicleData", Source::VehicleDirectory, VehicleData::Entry, VehicleData::Parameters},
    Table{"CustomerData", Source::VehicleDirectory, CustomerData::Entry, CustomerData::Parameters},
    Table{"FeatureControlData", Source::VehicleDirectory, FeatureControlData::Entry,
          FeatureControlData::Parameters},
    Table{"FeatureSpeedData", Source::VehicleDirectory, FeatureSpeedData::Entry,
          FeatureSpeedData::Parameters},
    Table{"VehicleLimitData", Source::VehicleDirectory, VehicleLimitData::Entry,
          VehicleLimitData::Parameters},
    Table{"FleetData", Source::VehicleDirectory, FleetData::Entry, FleetData::Parameters},
    Table{"OxdProgrammingOptions", Source::VehicleDirectory, OxdProgrammingOptions::Entry,
          OxdProgrammingOptions::Parameters},
    Table{"EngineOptionData", Source::EngineTable, EngineOptionData::TableNumber,
          EngineOptionData::Parameters},
    Table{"MaintenanceMinderControlData", Source::VehicleDirectory,
          MaintenanceMinderControlData::Entry, MaintenanceMinderControlData::Parameters},
    Table{"CustomerLabelData", Source::VehicleDirectory, CustomerLabelData::Entry,
          CustomerLabelData::Parameters},
    Table{"MaintenanceDueData", Source::VehicleDirectory, MaintenanceDueData::Entry,
          MaintenanceDueData::Parameters},
    Table{"DriverIdData", Source::VehicleDirectory, DriverIdData::Entry, DriverIdData::Parameters},
    Table{"OxdParameterData", Source::VehicleDirectory, OxdParameterData::Entry,
          OxdParameterData::Parameters},
    Table{"TripData", Source::VehicleDirectory, TripData::Entry, TripData::Parameters},
};

} // namespace

std::span<const Table> catalogue() {
    return Tables;
}

const Table* findTable(Source source, int entry) {
    for (const Table& t : Tables) {
        if (t.source == source && t.entry == entry)
            return &t;
    }
    return nullptr;
}

const Parameter* findParameter(std::string_view name) {
    for (const Table& t : Tables) {
        for (const Parameter* p : t.parameters) {
            if (p->name == name)
                return p;
        }
    }
    return nullptr;
}

} // namespace tables
