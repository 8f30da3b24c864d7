#include "diagnostics/records/drvincentive.h"

#include "diagnostics/livedata/pidscale.h"

#include "session/dalformdlldeclarations.h"

#include "tables/featurecontroldata.h"
#include "tables/fleetdata.h"
#include "tables/vehicledata.h"

namespace tvx3::records {

namespace {

namespace Fleet = tables::FleetData;
namespace Feature = tables::FeatureControlData;
namespace Vehicle = tables::VehicleData;
// Raw speed counts per mile an hour.
constexpr double SpeedCountsPerMph = 412;

} // namespace

const std::array<IncentiveValue, IncentiveValueCount> IncentiveValues = {{
    {"lblRSL", "Road Speed Limit:              ", Vehicle::RoadSpeedLimit, IncentiveKind::Speed},
    {"lblAdjRSL", "    Adj. Road Speed Limit:            ", Vehicle::AdjustedRoadSpeedLimit,
     IncentiveKind::Speed},
    {"lblCruise", "Cruise Max Road Speed:    ", Feature::CruiseMaxRoadSpeed, IncentiveKind::Speed},
    {"lblAdjCruise", "    Adj. Cruise Max Road Speed:  ", Feature::AdjustedCruiseMaxRoadSpeed,
     IncentiveKind::Speed},
    {"lblFleetMpg", "Fleet Fuel Economy Target:             ", Fleet::FleetFuelEconomy260,
     IncentiveKind::Economy},
    {"lblIncMpgTarget", "Incentive Fuel Economy Target:      ", Fleet::FleetFuelEconomyTargetFrom69,
     IncentiveKind::Economy},
    {"lblPenaltyMpg", "Penalty Fuel Economy Threshold:    ", Fleet::PenaltyThreshold,
     IncentiveKind::Economy},
}};

std::string incentiveCaption(const IncentiveValue& value, std::optional<unsigned> word,
                             const session::UnitNamesRecord& names,
                             const session::UnitFactorsRecord& factors) {
    if (!word)
        return std::string(value.prefix) + "N/A";
    double shown = 0;
    const std::string* unit = nullptr;
    if (value.kind == IncentiveKind::Speed) {
        shown = session::RoundToInteger(*word / SpeedCountsPerMph * factors.Distance);
        unit = &names.Speed;
    } else {
        shown = session::RoundToDecimals(*word / 100.0 * factors.Economy, 2);
        unit = &names.Economy;
    }
    return value.prefix + ::livedata::blankSignedNumberText(shown) + " " + *unit;
}

} // namespace tvx3::records
