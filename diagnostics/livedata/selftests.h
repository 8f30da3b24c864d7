#pragma once

// the controllers' self-tests without widgets: the test table, the status and reason texts,
// the status log lines, the engine software level, the enabling at rest, the stable RAM
// monitor read and the preconditions built on it, and the results file.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace livedata::selftest {

inline constexpr std::uint8_t EngineMid = 128;
inline constexpr std::uint8_t VehicleMid = 142;
inline constexpr std::uint8_t ToolMid = 172;
inline constexpr std::uint8_t TestMessageId = 68;

// Test numbers: those carried in the messages, and the screen's own for a mode and no test.
inline constexpr std::uint8_t CylinderCutoutTest = 1;
inline constexpr std::uint8_t WireTest = 2;
inline constexpr std::uint8_t EngineBrakeTest = 3;
inline constexpr std::uint8_t CompressionTest = 4;
inline constexpr std::uint8_t RunUpTest = 5;
inline constexpr std::uint8_t VgtTest = 8;
inline constexpr std::uint8_t ChassisDynoMode = 9;
inline constexpr std::uint8_t NoTest = 99;

inline constexpr int CylinderCount = 6; // GetNumberOfCylinders
inline constexpr std::uint8_t AllCylinders = 9;

// The status and reason text of a status byte; empty for a code without one.
std::string GetReasonText(int code);

// The line ReadDiagTestStatus appends for a stored reply (its data bytes), CR LF included;
// empty when nothing is to be written. activeShown is the "still active" line's flag.
std::string statusLogLine(std::uint8_t mid, std::uint8_t test, std::span<const std::uint8_t> reply,
                          bool& activeShown);
// The line written when no reply is stored.
std::string noReplyLine(std::uint8_t mid, std::uint8_t test);
// A status byte that keeps the test going.
constexpr bool testGoesOn(std::uint8_t status) {
    return status < 2;
}

// The engine controller's software part and level from its software id.
struct EngineSoftware {
    std::string part = "INVALID"; // "7QZ" and the id's first "*" field, or "INVALID"
    int level = 0;                // the leading digits (at most three) after one "X"
    bool operator==(const EngineSoftware&) const = default;
};
EngineSoftware parseEngineSoftware(std::string_view id);
// The engine software is recent enough for the run-up, compression and engine brake tests.
// An id without "*" (or none) is not.
bool CheckSWVersion(const EngineSoftware& engine, std::string_view eecuPartField3);

// The wire test's vehicle controller check: the 5th and 6th characters of its software id,
// read as a number (leading digits), are 16 or more.
bool wireTestVersionOk(std::string_view vecuSoftwareVersion);
// The wire test also runs on the engine controller from software level 327 on.
constexpr bool wireTestOnEngine(int engineSoftwareLevel) {
    return engineSoftwareLevel > 326;
}

// Which test buttons are enabled at rest (chassis dyno mode and Back always are).
struct RestEnabling {
    bool cylinderCutout = false;
    bool wire = false;
    bool runUp = false;
    bool compression = false;
    bool engineBrake = false;
    bool vgt = false;
    bool operator==(const RestEnabling&) const = default;
};
RestEnabling restEnabling(std::string_view eecuPartField3, int step, bool softwareRecent,
                          bool advancedEngine);

// Reads count bytes of a vehicle controller RAM monitor entry; 0 on success.
using RamMonitorReader = std::function<int(int index, int count, std::span<std::uint8_t> out)>;
// GoodValue: up to three attempts of two reads that must both succeed and agree; the value
// (least significant byte first), or nothing.
std::optional<std::uint32_t> goodValue(const RamMonitorReader& read, int index, int count);

// The preconditions, each from two agreeing reads of the vehicle controller's RAM monitor; a
// read that fails or does not settle is a condition not met.
enum class Precondition { VehicleSpeed, EngineSpeed, ThrottlePedal, ParkingBrake };
struct PreconditionEntry {
    Precondition what;
    int entry;
    int bytes;
};
inline constexpr std::array<PreconditionEntry, 4> PreconditionEntries{{
    {Precondition::VehicleSpeed, 103, 2},
    {Precondition::EngineSpeed, 111, 2},
    {Precondition::ThrottlePedal, 104, 2},
    {Precondition::ParkingBrake, 203, 1},
}};
// Whether a value read meets the condition (vehicle speed below 3, engine stopped, pedal at 0,
// parking brake set).
bool meets(Precondition what, std::uint32_t value);
bool checkPrecondition(const RamMonitorReader& read, Precondition what);
// The same; nothing when no stable value could be read.
std::optional<bool> readPrecondition(const RamMonitorReader& read, Precondition what);

// The text a failed precondition appends to the message area (CR LF before and after).
std::string preconditionText(Precondition what);

// A colour of the toolkit's 16-colour palette (numbers 0-15: black, blue (0,0,128), ...,
// grey (128,128,128), light blue (0,0,255), ..., bright white); black outside it.
struct PaletteColour {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
    bool operator==(const PaletteColour&) const = default;
};
PaletteColour paletteColour(int number);

// The results file's name: the final name component's extension becomes "txt" (everything
// after its first "."; ".txt" appended without one); the folders stay as they are.
std::filesystem::path resultsFileName(const std::filesystem::path& chosen);
// A name proposed from controller data: letters, digits, blanks, '-' and '_' only.
std::string safeFileName(std::string_view text);
// Writes data and CR LF (replacing the file); false when it cannot be written.
bool writeResultsFile(const std::filesystem::path& file, std::string_view data);

// The cylinder parameter byte of a selection: the one checked cylinder, 9 with all in use
// checked, 0 with none; several but not all checked give 0 (one cylinder is selected at a
// time).
int cylinderParameter(std::span<const bool> checked);
// The gauge (0-7) that shows a cylinder parameter; nothing for none or all.
std::optional<int> gaugeOf(int parameter);
// A gauge value within its range.
int clampToGauge(double value, int minimum, int maximum);

// ---- The measuring tests: compression, run-up, VGT calibration ----

// The run-up's conditions in order: the vehicle standing, the parking brake set, the engine
// turning, the pedal below 2; the text of the first one not met, empty when all are. A value
// that cannot be read meets none of them.
std::string runUpConditionFailure(const RamMonitorReader& read);

// A number with at least one digit before the point and `decimals` after ("##0.00",
// "###0.0"), rounded half away from zero.
std::string fixedText(double value, int decimals);
// "####.###": the digits before the point only as far as needed, at most three after it,
// rounded, the point always written (3000 -> "3000.", 0.5 -> ".5").
std::string millivoltText(double value);
// A number right-aligned in a field of `width` characters.
std::string rightAligned(int value, int width);

// The data bytes of a data reply make a result record only at the record's length; a status
// reply (two bytes) held at the time never does.
inline constexpr std::size_t CompressionRecordLength = 5;
inline constexpr std::size_t RunUpRecordLength = 9;
inline constexpr std::size_t VgtRecordLength = 5;

// Compression: cylinder, then two signed words, least significant byte first. Only a record
// naming the cylinder asked for counts.
struct CompressionRecord {
    int first = 0;
    int second = 0;
};
std::optional<CompressionRecord> compressionRecord(std::span<const std::uint8_t> reply,
                                                   int cylinderAsked);
// first / second; 0 when second is not above 0.
double compressionRatio(int first, int second);
inline constexpr int CompressionGaugeMaximum = 50;
// The gauge shows ten times the ratio, halves to even, within 0..50.
int compressionGauge(double ratio);

// Run-up: cylinder, the duration in microseconds (32 bits, least significant first, top bit
// dropped), then the first and second engine speed as signed words.
struct RunUpRecord {
    std::int32_t duration = 0;
    int first = 0;
    int second = 0;
};
std::optional<RunUpRecord> runUpRecord(std::span<const std::uint8_t> reply, int cylinderAsked);
// rpm/sec, halves to even; 0 when the duration is not above 0; none when the rate does not
// fit a 32-bit integer (a few microseconds for a change of speed).
std::optional<int> runUpRate(const RunUpRecord& record);
// The run-up button's status line hint, by its caption (compared without regard to case).
std::string runUpHint(std::string_view caption);
inline constexpr int RunUpPasses = 3;
inline constexpr int RunUpGaugeMaximum = 2000;
inline constexpr int RunUpMarkDifference = 100;
// A rate in rpm/sec; none when the pass delivered no record for the cylinder.
using RunUpRate = std::optional<int>;
// A cylinder's average: the mean of the rates its passes delivered, halves to even; none when
// no pass delivered one.
RunUpRate cylinderAverage(std::span<const RunUpRate> rates);
// The engine's average over the cylinders with an average: it leaves out one highest and one
// lowest cylinder (two different ones; with all equal any two) and divides by the number
// summed; a cylinder more than 100 rpm/sec away from it is marked.
struct RunUpEvaluation {
    int average = 0;
    std::vector<bool> marked;
};
RunUpEvaluation evaluateRunUp(std::span<const RunUpRate> averages);

// VGT vane limits in counts of the position sensor (1.221896 mV a count).
inline constexpr double MillivoltsPerCount = 1.221896;
inline constexpr int VgtTable = 2;
inline constexpr int VgtOffset = 488;
struct VaneLimits {
    int max = 0;
    int min = 0;
    bool operator==(const VaneLimits&) const = default;
};
// The same limits in millivolts, as every comparison and text takes them.
struct VaneMillivolts {
    double max = 0;
    double min = 0;
};
VaneMillivolts millivolts(const VaneLimits& counts);
// The stored limits from the table's four bytes: maximum, then minimum, signed words, most
// significant byte first.
VaneLimits storedVaneLimits(std::span<const std::uint8_t, 4> bytes);
// A result record: byte 0 unused, then the new minimum and maximum, signed words, most
// significant byte first.
std::optional<VaneLimits> vgtRecord(std::span<const std::uint8_t> reply);
// The four bytes written at offset 488.
std::array<std::uint8_t, 4> vaneLimitBytes(const VaneLimits& limits);
// The new limits differ from the stored ones by 100 mV or more in either limit.
bool calibrationRequired(const VaneMillivolts& stored, const VaneMillivolts& fresh);
// The new minimum within 3000-4500 mV and the maximum within 450-2000 mV; and, against a
// calibrated table, a span (minimum - maximum) no smaller than the minimum's change. A stored
// minimum of 0 is an uncalibrated table, whose change would reject every calibration, so
// only the ranges apply there.
bool vaneLimitsAccepted(const VaneMillivolts& stored, const VaneMillivolts& fresh);
// The engine controllers the calibration is for: level 334 on, except 363.
constexpr bool vgtLevelSupported(int engineSoftwareLevel) {
    return engineSoftwareLevel >= 334 && engineSoftwareLevel != 363;
}

} // namespace livedata::selftest
