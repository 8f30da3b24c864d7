#pragma once

// What the default truck (tests/sim/profiles/default.json) holds that both programs show: the
// cases of each program read these back from their own screens, so that QWL3 and TVX3 agree.

namespace defaulttruck {

inline constexpr const char* EngineSerial = "EN0042";
inline constexpr const char* VehicleSerial = "SN4242";
inline constexpr const char* UnitId = "TRUCK 42";
// The engine idles at its idle speed.
inline constexpr double IdleRpm = 650;

// A value a technician believes: inside [low, high].
struct Range {
    double low;
    double high;
    bool holds(double v) const { return v >= low && v <= high; }
};

} // namespace defaulttruck
