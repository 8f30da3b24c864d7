#pragma once

#include <string>

namespace session {

// Unit texts shown beside values (UTF-8; the degree texts use U+00BA).
struct UnitNamesRecord {
    std::string Distance;
    std::string DistanceLong;
    std::string Speed;
    std::string Acceleration;
    std::string Volume;
    std::string VolumeLong;
    std::string Economy;
    std::string Temperature;
    std::string RevsPerDistance;
    std::string Torque;
};

// Conversion factors between the fixed unit of each row and the display unit.
struct UnitFactorsRecord {
    float Distance = 0;       // display units per mile
    float DistanceFromKm = 0; // display units per kilometre
    float DistanceCount = 0;  // display units per 0.01 km count
    float Volume = 0;         // display units per US gallon
    float VolumeCount = 0;    // display units per 0.01 litre count
    float Economy = 0;        // display economy per mile per US gallon
    float TempScale = 0;      // display = (degrees F - TempOffset) / TempScale
    float TempOffset = 0;
    float Torque = 0;        // display units per lb-ft
    float SpeedDivisor = 0;  // controller speed counts (1/256 km/h) per display unit
    float VolumeDivisor = 0; // controller volume counts (0.01 l) per display unit
    float RateDivisor = 0;   // controller speed counts per display unit per second
};

// Fills the two records for the unit system of the flags (Metric wins when both are set).
// The acceleration text is written only when `setAcceleration`.
void fillUnitTables(bool metricUnits, bool imperialUnits, bool setAcceleration,
                    UnitNamesRecord& names, UnitFactorsRecord& factors);

} // namespace session
