#include "session/unittables.h"

namespace session {

namespace {

constexpr const char* DegreesF = "\xC2\xBA"
                                 "F";
constexpr const char* DegreesC = "\xC2\xBA"
                                 "C";

// Exact conversions behind the economy and volume entries.
constexpr double KmPerMile = 1.609344;
constexpr double LitresPerUsGallon = 3.785411784;
constexpr double LitresPerImperialGallon = 4.54609;

void fillMetric(bool setAcceleration, UnitNamesRecord& n, UnitFactorsRecord& f) {
    n.Distance = "kms.";
    n.DistanceLong = "kilometers";
    n.Speed = "kph";
    if (setAcceleration)
        n.Acceleration = "kph/sec";
    n.Volume = "ltr.";
    n.VolumeLong = "liters";
    n.Economy = "kpl";
    n.Temperature = DegreesC;
    n.RevsPerDistance = "revs/km";
    n.Torque = "Newton-m";

    f.Distance = 1.60934f;
    f.DistanceFromKm = 1.0f;
    f.DistanceCount = 0.01f;
    f.Volume = 3.785f;
    f.VolumeCount = 0.01f;
    // km per litre for one mile per US gallon.
    f.Economy = static_cast<float>(KmPerMile / LitresPerUsGallon);
    f.TempScale = 1.8f;
    f.TempOffset = 32.0f;
    f.Torque = 1.35582f;
    f.SpeedDivisor = 256.0f;
    f.VolumeDivisor = 100.0f;
    f.RateDivisor = 256.0f;
}

void fillEnglish(bool setAcceleration, UnitNamesRecord& n, UnitFactorsRecord& f) {
    n.Distance = "miles";
    n.DistanceLong = "miles";
    n.Speed = "mph";
    if (setAcceleration)
        n.Acceleration = "mph/sec";
    n.Volume = "gal.";
    n.VolumeLong = "gallons";
    n.Economy = "mpg";
    n.Temperature = DegreesF;
    n.RevsPerDistance = "revs/mile";
    n.Torque = "lb-ft";

    f.Distance = 1.0f;
    f.DistanceFromKm = 0.62137f;
    f.DistanceCount = 0.0062137f;
    f.Volume = 1.0f;
    f.VolumeCount = 0.002642f;
    f.Economy = 1.0f;
    f.TempScale = 1.0f;
    f.TempOffset = 0.0f;
    f.Torque = 1.0f;
    f.SpeedDivisor = 412.0f;
    f.VolumeDivisor = 378.54f;
    f.RateDivisor = 412.0f;
}

void applyImperial(UnitNamesRecord& n, UnitFactorsRecord& f) {
    n.Volume = "imp. gal.";
    n.VolumeLong = "imperial gallons";
    n.Economy = "imp. mpg";
    n.Temperature = DegreesC;

    f.Volume = 0.83267f;
    f.VolumeCount = 0.0021999141f;
    // Miles per imperial gallon for one mile per US gallon.
    f.Economy = static_cast<float>(LitresPerImperialGallon / LitresPerUsGallon);
    f.TempScale = 1.8f;
    f.TempOffset = 32.0f;
    // Controller counts of 0.01 l in one imperial gallon.
    f.VolumeDivisor = static_cast<float>(LitresPerImperialGallon * 100.0);
}

} // namespace

void fillUnitTables(bool metricUnits, bool imperialUnits, bool setAcceleration,
                    UnitNamesRecord& names, UnitFactorsRecord& factors) {
    if (metricUnits) {
        fillMetric(setAcceleration, names, factors);
        return;
    }
    fillEnglish(setAcceleration, names, factors);
    if (imperialUnits)
        applyImperial(names, factors);
}

} // namespace session
