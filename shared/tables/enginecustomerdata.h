#pragma once

// EngineCustomerData (engine controller table 3) of both engine families: where each customer
// field lies (the earlier family's words low byte first, the EDC7 family's high byte first),
// the engine temperature code, and the engine brake decoding of the four brake configuration
// groups. EngineCalibrationData (engine table 2) gives the boost pressure output byte. The
// report and the engine screens read them.

#include <array>
#include <functional>
#include <optional>
#include <string_view>

namespace tables::EngineCustomerData {

inline constexpr int TableNumber = 3;

enum class Family { Earlier, Edc7 };
// Types 100 and above are the EDC7 family; every other type the earlier one.
Family familyOf(int engineSoftwareType);

// Field offsets of one family; -1 where the family has no such field.
struct Layout {
    bool bigEndian;
    int fuelTemperatureSensor;      // byte, 1 = yes
    int oilLevelSensor;             // byte, 1 = yes
    int oilTemperatureSensor;       // byte, 1 = yes
    int coolantFanOn;               // word, engine temperature code
    int coolantFanOff;              // word, engine temperature code
    int airFanOn;                   // word, engine temperature code
    int fanMovingTime;              // word, 0.05 s
    int fanWhenMoving;              // byte, 1 = yes
    int fanWhenParked;              // byte, 1 = yes
    int acOverrideTime;             // word, 0.05 s
    int highIdle;                   // word, rpm
    int sleepMode;                  // byte, 1 = on
    std::array<int, 4> brakeGroups; // in the decoding's reading order
    int smartFan;                   // byte
    int ptoDropout;                 // byte, 1 = yes
    int ptoThreshold;               // word, in units of ptoRpmPerCount
    double ptoRpmPerCount;
    int noAirConditioning; // byte, 1 = no A/C fitted
    int veltrig;           // byte, 1 = yes
};

inline constexpr Layout EarlierLayout{.bigEndian = false,
                                      .fuelTemperatureSensor = 0,
                                      .oilLevelSensor = 1,
                                      .oilTemperatureSensor = 2,
                                      .coolantFanOn = 4,
                                      .coolantFanOff = 6,
                                      .airFanOn = 8,
                                      .fanMovingTime = 12,
                                      .fanWhenMoving = 14,
                                      .fanWhenParked = 15,
                                      .acOverrideTime = 18,
                                      .highIdle = 20,
                                      .sleepMode = 30,
                                      .brakeGroups = {32, 44, 36, 40},
                                      .smartFan = 48,
                                      .ptoDropout = 55,
                                      .ptoThreshold = 60,
                                      .ptoRpmPerCount = 3.815,
                                      .noAirConditioning = 66,
                                      .veltrig = -1};

inline constexpr Layout Edc7Layout{.bigEndian = true,
                                   .fuelTemperatureSensor = -1,
                                   .oilLevelSensor = 23,
                                   .oilTemperatureSensor = 24,
                                   .coolantFanOn = 25,
                                   .coolantFanOff = 27,
                                   .airFanOn = 29,
                                   .fanMovingTime = -1,
                                   .fanWhenMoving = -1,
                                   .fanWhenParked = -1,
                                   .acOverrideTime = 39,
                                   .highIdle = 45,
                                   .sleepMode = 1,
                                   .brakeGroups = {2, 17, 7, 12},
                                   .smartFan = 42,
                                   .ptoDropout = 53,
                                   .ptoThreshold = 51,
                                   .ptoRpmPerCount = 2,
                                   .noAirConditioning = 41,
                                   .veltrig = 71};

const Layout& layoutOf(Family family);

// An engine temperature code in degrees Fahrenheit, not rounded:
// (code + 284.4444) x 460.6875 / 4096.
double engineTemperatureF(unsigned code);

// The brake decoding's outcome.
struct Brakes {
    enum class Kind { None, EngineOnly, EngineAndExhaust, Unknown };
    Kind kind = Kind::None;
    bool anySet = false; // some brake byte read was not 0
    bool operator==(const Brakes&) const = default;
};
// The engine brake and exhaust brake texts of an outcome: "NO"/"NA", "YES"/"NO", "YES"/"YES",
// "Unknown"/"Unknown".
std::string_view engineBrakeText(const Brakes& b);
std::string_view exhaustBrakeText(const Brakes& b);

// One brake byte of table 3 at an offset; nothing when it could not be read.
using ByteReader = std::function<std::optional<unsigned>(int offset)>;
// Reads the groups at the four offsets (three bytes each, one read a byte) while the earlier
// groups match: the first all 0, the second (n, 1, 1), the third and fourth (n, 1, 0); the
// counts n add up. Nothing when a byte could not be read.
std::optional<Brakes> DecodeEngineBrakes(const std::array<int, 4>& offsets, const ByteReader& read);

} // namespace tables::EngineCustomerData

namespace tables::EngineCalibrationData {

inline constexpr int TableNumber = 2;
// Boost pressure output on the J1587 datalink, 1 = yes (earlier engine family).
inline constexpr int BoostOutputOffset = 368;

} // namespace tables::EngineCalibrationData
