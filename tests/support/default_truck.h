#pragma once

// What the default truck (simtruck/profiles/default.json) holds that both programs show: the
// cases of each program read these back from their own screens, so that QWL3 and TVX3 agree.

#include <cstdint>
#include <ostream>

namespace defaulttruck {

inline constexpr const char* EngineSerial = "EN0042";
inline constexpr const char* VehicleSerial = "SN4242";
inline constexpr const char* UnitId = "TRUCK 42";
// The engine idles at its idle speed.
inline constexpr double IdleRpm = 650;

// The maintenance items' intervals by record (the controller's order): distance in miles,
// engine hours, time in days (records 1-4) or months (the others); 0 where none is set.
struct MaintenanceInterval {
    double miles;
    double hours;
    double time;
};
inline constexpr MaintenanceInterval MaintenanceIntervals[15] = {
    {25000, 0, 3},   {25000, 500, 90}, {50000, 1000, 180}, {20000, 0, 180}, {0, 0, 180},
    {10000, 0, 2},   {100000, 0, 12},  {0, 2000, 18},      {0, 0, 0},       {150000, 0, 24},
    {250000, 0, 24}, {0, 3000, 0},     {200000, 0, 12},    {15000, 0, 4},   {30000, 0, 8},
};
// The customer defined items' labels.
inline constexpr const char* CustomerLabel1 = "PUMP SERVICE";
inline constexpr const char* CustomerLabel2 = "DEF";

// The truck's life on its meters, lived at about 90 miles and 12 engine hours a day: every
// date it holds lies that far behind the clock it runs from.
inline constexpr double LifeMiles = 76712;
inline constexpr double LifeEngineHours = 10000;
inline constexpr double MilesADay = 90;
inline constexpr double EngineHoursADay = 12;

// Sentrix is installed and enabled: TVX3's vehicle information and maintenance log say so, and
// QWL3's fleet display screen shows it ticked.
inline constexpr bool SentrixEnabled = true;

// A value a technician believes: inside [low, high].
struct Range {
    double low;
    double high;
    bool holds(double v) const { return v >= low && v <= high; }
};

// The PC dates the truck is run at: today's, and one four years on.
struct PcDate {
    const char* name;
    std::int64_t fromToday; // seconds
};
inline void PrintTo(const PcDate& date, std::ostream* out) {
    *out << date.name;
}
inline constexpr PcDate PcDates[] = {{"Today", 0}, {"InFourYears", 1461 * 86400}};

} // namespace defaulttruck
