/*
 * Turns raw controller bytes into decisions, numbers and texts for the self-tests, keeping no
 * state of its own between calls. Condition checks all read through goodValue, which accepts a
 * value only when two reads agree. Replies pass a length check before they are decoded; a run-up
 * record then goes through runUpRate, cylinderAverage and evaluateRunUp in that order. Vane limits
 * are decoded as counts, converted by millivolts for the comparisons, and packed again by
 * vaneLimitBytes. Missing or unusable data mostly travels as an empty optional, so that it is not
 * mistaken for a measured 0.
 */
#include "diagnostics/livedata/selftests.h"

#include "session/dalformdlldeclarations.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>

namespace livedata::selftest {

namespace {

const std::string CrLf = "\r\n";

struct Reason {
    int code;
    const char* text;
};

// The codes jump from 6 to 16, so GetReasonText searches by code instead of indexing. New entries
// may go anywhere, but with a duplicate code the first one wins.
constexpr Reason Reasons[] = {
    {0, "Test Started"},
    {1, "Test is (still) active"},
    {2, "Test is (was) not active"},
    {3, "Test was finished by its own ending conditions"},
    {4, "Test was stopped by command"},
    {5, "Test was stopped by Test Time-out"},
    {6, "Test was stopped by trigger time out"},
    {16, "Coolant Temperature too low for requested Test"},
    {17, "Coolant Temperature too high for requested Test"},
    {18, "Coolant Temperature Sensor defective"},
    {19, "Inlet Air Temperature too low for requested Test"},
    {20, "Inlet Air Temperature too high for requested Test"},
    {21, "Inlet Air Temperature Sensor defective"},
    {22, "Fuel Temperature too low for requested Test"},
    {23, "Fuel Temperature too high for requested Test"},
    {24, "Fuel Temperature Sensor defective"},
    {25, "Engine Speed too low for requested Test"},
    {26, "Engine Speed too high for requested Test"},
    {27, "Engine Speed Sensor defective"},
    {28, "Vehicle Speed too high for requested Test"},
    {29, "Vehicle Speed too low for requested Test"},
    {30, "Vehicle Speed Sensor defective"},
    {31, "Accelerator Pedal Value too low for requested Test"},
    {32, "Accelerator Pedal Value too high for requested Test"},
    {33, "Accelerator Pedal defective"},
    {34, "Parking Brake not applied"},
    {35, "Cylinder shut off Function active"},
    {36, "Solenoid Valve(s) defective"},
    {37, "Requested Cylinder Number out of Range"},
    {38, "Battery voltage too low"},
    {39, "Battery voltage too high"},
    {40, "Battery voltage sensing is defective"},
    {41, "Oil pressure is too low"},
    {42, "Oil pressure sensor is defective"},
    {43, "Turbine wheel speed is too high"},
    {44, "Turbine wheel speed is too low"},
    {45, "Turbine whee speed sensor is defective"},
    {46, "Engine fuel rate is too high"},
    {47, "Vane position sensor defective"},
    {48, "Vane position actuator is defective"},
    {49, "VGT mode out of range"},
    {50, "Cycle key and run calibration"},
};

// A number right-aligned in three places ("###"): no padding, as the format gives.
std::string num(int value) {
    return std::to_string(value);
}

} // namespace

std::string GetReasonText(int code) {
    for (const Reason& r : Reasons)
        if (r.code == code)
            return r.text;
    return {};
}

// An empty reply counts as status 0. A two-byte reply is written with its reason unless the status
// is 1: {3, 0} from MID 128 gives "Response data: 3 0 (Test was finished by its own ending
// conditions) Mid 128". Those lines already end in CR LF, so the one added at the return leaves a
// blank line after them.
std::string statusLogLine(std::uint8_t mid, std::uint8_t test, std::span<const std::uint8_t> reply,
                          bool& activeShown) {
    static_cast<void>(test);
    const std::uint8_t status = reply.empty() ? 0 : reply[0];
    std::string line;
    if (status != 1 && reply.size() == 2)
        line = "Response data: " + num(status) + " " + num(reply[1]) + " (" +
               GetReasonText(status) + ")" + " Mid " + num(mid) + CrLf;
    else if (status == 0)
        line = "Test started at MID " + num(mid);
    else if (status != 1)
        line = "Response data: " + num(status) + " Mid " + num(mid) + CrLf;
    // Polling can deliver status 1 many times; the caller's flag limits the line to once until the
    // caller clears it.
    if (status == 1 && !activeShown) {
        line += "Test is (still) active Mid " + num(mid);
        activeShown = true;
    }
    return line.empty() ? line : line + CrLf;
}

std::string noReplyLine(std::uint8_t mid, std::uint8_t test) {
    return "Failed to read response for test " + num(test) + " MID " + num(mid) + CrLf;
}

// For "X327*" the part is "7QZX327" and the level 327; for "38P2*" they are "7QZ38P2" and 38,
// since the digits stop at the "P". Without a "*" the defaults stay: "INVALID" and level 0.
EngineSoftware parseEngineSoftware(std::string_view id) {
    const auto star = id.find('*');
    if (star == std::string_view::npos)
        return {};
    const std::string_view field = id.substr(0, star);
    EngineSoftware out;
    out.part = "7QZ" + std::string(field);
    const std::size_t skip = !field.empty() && field.front() == 'X' ? 1 : 0;
    std::string digits;
    // The bound is the whole id, yet the loop cannot run past the field, because the "*" is not a
    // digit. Three digits at most also keep std::stoi from overflowing.
    for (std::size_t i = skip; i < skip + 3 && i < id.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(id[i])))
            break;
        digits += id[i];
    }
    out.level = digits.empty() ? 0 : std::stoi(digits);
    return out;
}

// Goes by exact part names, not by the level: the listed parts are refused, and a part that merely
// begins like one of them is not.
bool CheckSWVersion(const EngineSoftware& engine, std::string_view eecuPartField3) {
    if (engine.part == "INVALID" || eecuPartField3 == "7QZ5134")
        return false;
    for (const char* old : {"7QZ38P2", "7QZ38", "7QZ317", "7QZ317Z"})
        if (engine.part == old)
            return false;
    return true;
}

bool wireTestVersionOk(std::string_view vecuSoftwareVersion) {
    // An id of four characters or fewer yields no digits, hence 0 and a refusal; the size test
    // also keeps substr from throwing on a shorter one. "ABCD16" gives 16 and passes, "ABCD9"
    // gives 9 and does not.
    const std::string_view digits =
        vecuSoftwareVersion.size() > 4 ? vecuSoftwareVersion.substr(4, 2) : std::string_view{};
    int value = 0;
    for (const char c : digits) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            break;
        value = value * 10 + (c - '0');
    }
    return value >= 16;
}

// The run-up, compression and engine brake tests share one software condition, while cylinder
// cut-out depends on the part field alone.
RestEnabling restEnabling(std::string_view eecuPartField3, int step, bool softwareRecent,
                          bool advancedEngine) {
    RestEnabling e;
    e.cylinderCutout = eecuPartField3 != "7QZ5134";
    e.wire = step > 27;
    e.runUp = e.compression = e.engineBrake = softwareRecent;
    e.vgt = advancedEngine;
    return e;
}

// Makes up to six reads. Reads of 5 and 6 disagree and are dropped; a following pair of 6 and 6
// returns 6. The count is clamped to 1 to 4 because the result holds 32 bits.
std::optional<std::uint32_t> goodValue(const RamMonitorReader& read, int index, int count) {
    count = std::clamp(count, 1, 4);
    auto once = [&]() -> std::optional<std::uint32_t> {
        std::array<std::uint8_t, 21> buffer{};
        if (read(index, count, buffer) != 0)
            return std::nullopt;
        std::uint32_t value = 0;
        // Starts at the highest byte, as the least significant one comes first: 2C 01 becomes
        // 0x012C, which is 300.
        for (int i = count - 1; i >= 0; --i)
            value = value << 8 | buffer[static_cast<std::size_t>(i)];
        return value;
    };
    for (int attempt = 0; attempt < 3; ++attempt) {
        const auto first = once();
        const auto second = once();
        if (first && second && *first == *second)
            return second;
    }
    return std::nullopt;
}

// The general rules, for tests with the engine stopped. The run-up needs a turning engine and
// tolerates a little pedal, so runUpConditionFailure uses only the speed and brake rules from
// here.
bool meets(Precondition what, std::uint32_t value) {
    switch (what) {
    case Precondition::VehicleSpeed:
        return value < 3;
    case Precondition::EngineSpeed:
    case Precondition::ThrottlePedal:
        return value == 0;
    case Precondition::ParkingBrake:
        return value == 1;
    }
    return false;
}

// Keeps "could not be read" (nothing) apart from "read, but not met" (false).
std::optional<bool> readPrecondition(const RamMonitorReader& read, Precondition what) {
    for (const PreconditionEntry& e : PreconditionEntries)
        if (e.what == what) {
            const auto value = goodValue(read, e.entry, e.bytes);
            if (!value)
                return std::nullopt;
            return meets(what, *value);
        }
    return std::nullopt;
}

// Folds an unreadable value into false, so a test cannot start on a condition that was never
// confirmed.
bool checkPrecondition(const RamMonitorReader& read, Precondition what) {
    return readPrecondition(read, what).value_or(false);
}

std::string preconditionText(Precondition what) {
    switch (what) {
    case Precondition::VehicleSpeed:
        return CrLf +
               "The vehicle speed must be 0 and be a valid signal(MID 142, or < 3 MPH if not MID "
               "filtered) to perform the current Test." +
               CrLf + "Adjust vehicle speed to continue the test." + CrLf;
    case Precondition::ParkingBrake:
        return CrLf + "The parking brake must be set to perform the current Test." + CrLf + CrLf;
    case Precondition::ThrottlePedal:
        return CrLf + "The throttle pedal must be 0 to perform the current Test." + CrLf +
               "Adjust throttle pedal to continue the test." + CrLf;
    case Precondition::EngineSpeed:
        return CrLf + "The engine must not be running to perform the current Test." + CrLf + CrLf;
    }
    return {};
}

PaletteColour paletteColour(int number) {
    static constexpr PaletteColour Palette[16] = {
        {0, 0, 0},       {0, 0, 128},   {0, 128, 0},   {0, 128, 128},
        {128, 0, 0},     {128, 0, 128}, {128, 128, 0}, {192, 192, 192},
        {128, 128, 128}, {0, 0, 255},   {0, 255, 0},   {0, 255, 255},
        {255, 0, 0},     {255, 0, 255}, {255, 255, 0}, {255, 255, 255},
    };
    if (number < 0 || number >= 16)
        return Palette[0];
    return Palette[number];
}

std::filesystem::path resultsFileName(const std::filesystem::path& chosen) {
    const std::string name = chosen.filename().string();
    // A leading dot belongs to the name and is skipped in the search: "run.1.dat" becomes
    // "run.txt", ".log.old" becomes ".log.txt".
    const auto dot = name.find('.', name.empty() || name.front() != '.' ? 0 : 1);
    const std::string base = dot == std::string::npos ? name : name.substr(0, dot);
    return chosen.parent_path() / (base + ".txt");
}

// Dots and path separators are dropped too, so the result brings in neither a folder nor an
// extension. It can come out empty. The cast is needed because std::isalnum is undefined for
// negative char values.
std::string safeFileName(std::string_view text) {
    std::string out;
    for (const char c : text)
        if (std::isalnum(static_cast<unsigned char>(c)) || c == ' ' || c == '-' || c == '_')
            out += c;
    return out;
}

bool writeResultsFile(const std::filesystem::path& file, std::string_view data) {
    // Binary mode keeps the CR LF pairs as they are; text mode on Windows would write a second CR
    // before each LF.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out << data << CrLf;
    // Closing flushes the buffer, so a write error such as a full disk may show only now; the
    // state is therefore tested afterwards.
    out.close();
    return !out.fail();
}

// With six boxes, only the third checked gives 3, all six give 9, and two give 0. The test for all
// comes before the test for one, so a span of a single checked box also gives 9.
int cylinderParameter(std::span<const bool> checked) {
    int count = 0;
    int last = 0;
    for (std::size_t i = 0; i < checked.size(); ++i)
        if (checked[i]) {
            ++count;
            last = static_cast<int>(i) + 1;
        }
    if (count == 0)
        return 0;
    if (count == static_cast<int>(checked.size()))
        return AllCylinders;
    return count == 1 ? last : 0;
}

// AllCylinders is 9 and so falls outside 1 to 8, which is why it has no gauge.
std::optional<int> gaugeOf(int parameter) {
    if (parameter >= 1 && parameter <= 8)
        return parameter - 1;
    return std::nullopt;
}

int clampToGauge(double value, int minimum, int maximum) {
    if (!(value >= minimum)) // NaN included
        return minimum;
    if (value > maximum)
        return maximum;
    // Both limits are tested first because converting a double outside int's range is undefined.
    // Halves go to the even neighbour in the default rounding mode: 2.5 gives 2, 3.5 gives 4.
    return static_cast<int>(std::nearbyint(value));
}

// ---- The measuring tests ----

namespace {

// The cast to 16 bits restores the sign: FE FF reads as -2. The caller must make sure that byte i
// + 1 exists, which the record functions do by checking the length first.
int wordLE(std::span<const std::uint8_t> b, std::size_t i) {
    return static_cast<std::int16_t>(b[i] | b[i + 1] << 8);
}

int wordBE(std::span<const std::uint8_t> b, std::size_t i) {
    return static_cast<std::int16_t>(b[i] << 8 | b[i + 1]);
}

// std::round takes halves away from zero, unlike the std::nearbyint used for rates and gauges:
// 0.125 to two decimals becomes 0.13.
double roundAway(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

} // namespace

// Stops at the first condition not met, so the order decides which message appears and later
// entries are not read at all.
std::string runUpConditionFailure(const RamMonitorReader& read) {
    auto value = [&](Precondition what) -> std::optional<std::uint32_t> {
        for (const PreconditionEntry& e : PreconditionEntries)
            if (e.what == what)
                return goodValue(read, e.entry, e.bytes);
        return std::nullopt;
    };
    const std::string test = " to perform the Engine RunUp Test.";
    const auto speed = value(Precondition::VehicleSpeed);
    if (!speed || !meets(Precondition::VehicleSpeed, *speed))
        return CrLf + "The vehicle speed must be 0 and must be a valid signal" + test + CrLf +
               "Adjust vehicle speed to continue the test." + CrLf;
    const auto brake = value(Precondition::ParkingBrake);
    if (!brake || !meets(Precondition::ParkingBrake, *brake))
        return CrLf + "The parking brake must be set" + test + CrLf + CrLf;
    const auto engine = value(Precondition::EngineSpeed);
    // The reverse of the EngineSpeed rule in meets: here a speed of 0 is the failure.
    if (!engine || *engine == 0)
        return CrLf + "The engine must be running" + test + CrLf + CrLf;
    const auto pedal = value(Precondition::ThrottlePedal);
    if (!pedal || *pedal >= 2)
        return CrLf + "The throttle pedal must be less than 2%" + test + CrLf +
               "Adjust throttle pedal to continue the test." + CrLf;
    return {};
}

std::string fixedText(double value, int decimals) {
    std::string text = session::FixedDecimalsText(roundAway(value, decimals), decimals);
    // A small negative value rounds to minus zero: -0.004 with two decimals would read "-0.00" and
    // is shown as "0.00".
    if (text.find_first_not_of("-0.") == std::string::npos && text.front() == '-')
        text.erase(0, 1); // no "-0.00"
    return text;
}

// Trims the output of fixedText: "3000.000" becomes "3000." and "-0.250" becomes "-.25". The
// trimming loop ends at the point at the latest, since three decimals are always requested. A
// value of 0 leaves just the point.
std::string millivoltText(double value) {
    std::string text = fixedText(value, 3);
    while (text.back() == '0')
        text.pop_back();
    const bool negative = text.front() == '-';
    const std::size_t digits = negative ? 1 : 0;
    if (text.compare(digits, 2, "0.") == 0)
        text.erase(digits, 1);
    return text;
}

// The width is a minimum: a longer number is kept whole and pushes the column to the right.
std::string rightAligned(int value, int width) {
    std::string text = std::to_string(value);
    if (static_cast<int>(text.size()) < width)
        text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    return text;
}

std::optional<CompressionRecord> compressionRecord(std::span<const std::uint8_t> reply,
                                                   int cylinderAsked) {
    // The length is compared first, so an empty reply is turned away before its first byte is
    // read.
    if (reply.size() != CompressionRecordLength || reply[0] != cylinderAsked)
        return std::nullopt;
    return CompressionRecord{wordLE(reply, 1), wordLE(reply, 3)};
}

double compressionRatio(int first, int second) {
    return second > 0 ? static_cast<double>(first) / second : 0.0;
}

// A ratio of 1.5 shows as 15 and 1.25 as 12, the half going to the even number; from 5.0 upwards
// the gauge stays at 50.
int compressionGauge(double ratio) {
    return clampToGauge(ratio * 10, 0, CompressionGaugeMaximum);
}

std::optional<RunUpRecord> runUpRecord(std::span<const std::uint8_t> reply, int cylinderAsked) {
    if (reply.size() != RunUpRecordLength || reply[0] != cylinderAsked)
        return std::nullopt;
    // Each byte is widened before the shift, as a plain int could overflow at 24 bits. 40 42 0F 00
    // gives 1,000,000 microseconds, and masking the top bit keeps the duration from turning
    // negative.
    const std::uint32_t raw =
        static_cast<std::uint32_t>(reply[1]) | static_cast<std::uint32_t>(reply[2]) << 8 |
        static_cast<std::uint32_t>(reply[3]) << 16 | static_cast<std::uint32_t>(reply[4]) << 24;
    return RunUpRecord{static_cast<std::int32_t>(raw & 0x7FFFFFFFu), wordLE(reply, 5),
                       wordLE(reply, 7)};
}

// From 600 to 1100 rpm in 500,000 microseconds is 500 / 0.5, a rate of 1000. A duration of 0 also
// guards the division and yields a rate of 0, which counts as delivered.
std::optional<int> runUpRate(const RunUpRecord& record) {
    if (record.duration <= 0)
        return 0;
    const double seconds = record.duration / 1'000'000.0;
    const double rate = std::nearbyint((record.second - record.first) / seconds);
    // Tested before the cast, which would be undefined out of range: a change of 3000 rpm in one
    // microsecond is 3,000,000,000 and gives nothing.
    if (!(rate >= std::numeric_limits<std::int32_t>::min() &&
          rate <= std::numeric_limits<std::int32_t>::max()))
        return std::nullopt;
    return static_cast<int>(rate);
}

std::string runUpHint(std::string_view caption) {
    auto has = [caption](std::string_view word) {
        return std::search(caption.begin(), caption.end(), word.begin(), word.end(),
                           [](char a, char b) {
                               return std::tolower(static_cast<unsigned char>(a)) ==
                                      std::tolower(static_cast<unsigned char>(b));
                           }) != caption.end();
    };
    if (has("start"))
        return "Start Engine Run Up";
    if (has("stop"))
        return "Stop Engine Run Up";
    return "Engine Run Up Test";
}

// Divides by the rates present, not by the number of passes: 900, none and 1000 average to 950.
RunUpRate cylinderAverage(std::span<const RunUpRate> rates) {
    double sum = 0;
    int delivered = 0;
    for (const RunUpRate& r : rates)
        if (r) {
            sum += *r;
            ++delivered;
        }
    if (delivered == 0)
        return std::nullopt;
    return static_cast<int>(std::nearbyint(sum / delivered));
}

// Averages of 1000, 1010, 990, 1200, 700 and none leave out 1200 and 700, so the engine's average
// is 3000 / 3 = 1000. The 1200 and the 700 are then marked, being 200 and 300 away. The cylinder
// without an average is neither counted nor marked, and if none has one the average stays 0.
RunUpEvaluation evaluateRunUp(std::span<const RunUpRate> averages) {
    RunUpEvaluation out;
    out.marked.assign(averages.size(), false);
    // Holds the indices of the cylinders that have an average. Further down, k counts within this
    // list, and rated[k] leads back to the cylinder.
    std::vector<std::size_t> rated;
    for (std::size_t i = 0; i < averages.size(); ++i)
        if (averages[i])
            rated.push_back(i);
    if (rated.empty())
        return out;
    const auto n = rated.size();
    const auto at = [&](std::size_t k) { return *averages[rated[k]]; };
    std::size_t highest = 0;
    for (std::size_t k = 1; k < n; ++k)
        if (at(k) > at(highest))
            highest = k;
    // The lowest among the others, so that two different cylinders are left out.
    std::optional<std::size_t> lowest;
    for (std::size_t k = 0; k < n; ++k)
        if (k != highest && (!lowest || at(k) < at(*lowest)))
            lowest = k;
    double sum = 0;
    int summed = 0;
    for (std::size_t k = 0; k < n; ++k)
        if (n <= 2 || (k != highest && k != lowest)) {
            sum += at(k);
            ++summed;
        }
    out.average = static_cast<int>(std::nearbyint(sum / summed));
    // The two cylinders left out of the average are judged as well. The difference is taken in 64
    // bits because two 32-bit values can lie further apart than an int holds; exactly 100 is not
    // marked.
    for (std::size_t k = 0; k < n; ++k)
        out.marked[rated[k]] =
            std::abs(std::int64_t{at(k)} - std::int64_t{out.average}) > RunUpMarkDifference;
    return out;
}

// Scales both limits by the same factor: 1000 counts become 1221.896 mV.
VaneMillivolts millivolts(const VaneLimits& counts) {
    return {counts.max * MillivoltsPerCount, counts.min * MillivoltsPerCount};
}

VaneLimits storedVaneLimits(std::span<const std::uint8_t, 4> bytes) {
    return {wordBE(bytes, 0), wordBE(bytes, 2)};
}

// The record carries the minimum before the maximum, the opposite of the stored table, so the
// words are swapped here. Reading both formats with one function would exchange the limits.
std::optional<VaneLimits> vgtRecord(std::span<const std::uint8_t> reply) {
    if (reply.size() != VgtRecordLength)
        return std::nullopt;
    return VaneLimits{wordBE(reply, 3), wordBE(reply, 1)};
}

// The inverse of storedVaneLimits, maximum first: 1000 is written as 03 E8. Only the low 16 bits
// of each limit are kept.
std::array<std::uint8_t, 4> vaneLimitBytes(const VaneLimits& limits) {
    auto hi = [](int v) { return static_cast<std::uint8_t>((v >> 8) & 0xFF); };
    auto lo = [](int v) { return static_cast<std::uint8_t>(v & 0xFF); };
    return {hi(limits.max), lo(limits.max), hi(limits.min), lo(limits.min)};
}

bool calibrationRequired(const VaneMillivolts& stored, const VaneMillivolts& fresh) {
    const double dMax = std::abs(fresh.max - stored.max);
    const double dMin = std::abs(fresh.min - stored.min);
    // Written as a negation so that a change of exactly 100 mV, or a NaN, asks for calibration.
    return !(dMax < 100 && dMin < 100);
}

// The minimum is the larger voltage of the two, so the ranges alone guarantee a span of at least
// 1000 mV. The last test can therefore reject only when the minimum has moved by more than that:
// 3300 and 900 against a stored minimum of 3600 give a span of 2400 and a change of 300, which is
// accepted.
bool vaneLimitsAccepted(const VaneMillivolts& stored, const VaneMillivolts& fresh) {
    if (!(fresh.min >= 3000 && fresh.min <= 4500 && fresh.max >= 450 && fresh.max <= 2000))
        return false;
    // An exact comparison works here, because 0 counts times the factor is exactly 0.
    if (stored.min == 0)
        return true;
    return fresh.min - fresh.max >= std::abs(fresh.min - stored.min);
}

} // namespace livedata::selftest
