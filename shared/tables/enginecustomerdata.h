#pragma once

// EngineCustomerData (engine controller table 3) of both engine families: where each customer
// field lies (the earlier family's words low byte first, the EDC7 family's high byte first),
// the engine temperature code, and the engine brake decoding of the four brake configuration
// groups. EngineCalibrationData (engine table 2) gives the boost pressure output byte. The
// report and the engine screens read them.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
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
    int airFanOff;         // word, engine temperature code (written only)
    int savedFlag;         // byte, 1 in every image written
    int fuelCalibration;   // word, fuel calibration factor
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
                                      .veltrig = -1,
                                      .airFanOff = 10,
                                      .savedFlag = 22,
                                      .fuelCalibration = 56};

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
                                   .veltrig = 71,
                                   .airFanOff = 31,
                                   .savedFlag = 57,
                                   .fuelCalibration = 55};

const Layout& layoutOf(Family family);

// Engine brake installed (not 0), at the same byte in both families.
inline constexpr int EngineBrakeInstalled = 19;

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
// The same on an image (the family's groups); nothing when the image ends before a group.
std::optional<Brakes> DecodeEngineBrakes(Family family, std::string_view image);

// ---- Writing the table -------------------------------------------------------------------

// Bytes of the image read and written from offset 0: 56 (type 4), 62 (5), 67 (6-99), 61
// (100-102), 72 (103 and above).
int imageLength(int engineSoftwareType);
// Whether a field lies inside the type's image.
bool inImage(int engineSoftwareType, int offset, int width);

// The leading number of a box's text: blanks ignored, reading stops at the first character
// that cannot belong to a number; 0 without one.
double numberOf(std::string_view text);
// Nearest whole number, halves to the even one, as a signed 16-bit value (clamped).
std::int16_t roundEven(double x);

// Temperatures: shown in degrees Celsius (celsius) or Fahrenheit.
double toFahrenheit(double shown, bool celsius);
// A Fahrenheit value in the unit shown, a whole number (halves to the even neighbour).
double fromFahrenheit(double fahrenheit, bool celsius);
// The stored code of a shown temperature: round(F x 4096 / 460.6875) - 284.
std::uint16_t temperatureCode(double shown, bool celsius);
// The shown temperature of a stored code: the Fahrenheit value rounded, in the unit shown.
double temperatureShown(unsigned code, bool celsius);

// Times in steps of 0.05 s.
std::uint16_t timeCode(double seconds);
double timeShown(unsigned code);
// The driveshaft PTO dropout rate in rpm/s: the family's step (3.815 or 2 rpm/s a count).
std::uint16_t rateCode(Family family, double rpmPerSecond);
// Whole rpm/s after one blank: " 1000".
std::string rateText(Family family, unsigned code);

// A word in the family's byte order.
std::string wordBytes(Family family, unsigned value);
unsigned wordAt(Family family, std::string_view image, int offset);
// Replaces the bytes at offset (the image must reach that far).
void putBytes(std::string& image, int offset, std::string_view bytes);

// The brake configuration written from the two boxes. The earlier family: groups G0 (0,0,0),
// G1 and G2 (E,1,0), G3 (E,1,1) with E the exhaust brake, or all twelve bytes 0 without an
// engine brake. The EDC7 family: bytes 2-21 zero, then 8, 13, 18 and 19 set to 1 with an
// engine brake.
void writeBrakes(Family family, std::string& image, bool engineBrake, bool exhaustBrake);

// The vehicle controller's fuel counters (0.01 litre, low byte first) that the fuel
// calibration compares: the life total and the vehicle total.
inline constexpr int LifeTotalsTable = 268;
inline constexpr int VehicleTotalsTable = 280;
inline constexpr int FuelCounterOffset = 10;
inline constexpr int FuelCounterLength = 4;

} // namespace tables::EngineCustomerData

namespace tables::EngineCalibrationData {

inline constexpr int TableNumber = 2;

// The unit pump calibration of each cylinder. Maps and words lie in slot order (see the unit
// pump screen's CylinderSlot), pump records in cylinder order.
// EDC7 family: six pump records from byte 1 (code 4, "*", serial number 9, "*").
inline constexpr int PumpRecordsOffset = 1;
inline constexpr int PumpRecordLength = 15;
inline constexpr int PumpRecordCount = 6;
// Earlier family: a 46-byte slot each, its first 30 bytes the map (15 words, low byte first).
inline constexpr int EarlierMapOffset = 0;
inline constexpr int EarlierMapSlot = 46;
inline constexpr int EarlierMapLength = 30;
// EDC7 family: a 48-byte slot each from byte 106, its first 34 bytes the map (17 words, high
// byte first).
inline constexpr int Edc7MapOffset = 106;
inline constexpr int Edc7MapSlot = 48;
inline constexpr int Edc7MapLength = 34;
// Boost pressure output on the J1587 datalink, 1 = yes (earlier engine family).
inline constexpr int BoostOutputOffset = 368;
// Earlier family, types 8-10: one calibration word per slot from byte 370, low byte first.
inline constexpr int EarlierWordOffset = 370;
// EDC7 family: one calibration word per slot from byte 500, high byte first.
inline constexpr int Edc7WordOffset = 500;

} // namespace tables::EngineCalibrationData
