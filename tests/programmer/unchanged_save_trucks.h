#pragma once

// The trucks of the unchanged-save walk (unchanged_save_test.cpp): the default truck at the
// steps of the screens' gates, trucks with stored values no display round trip keeps, and
// random trucks drawn from a seed.

#include "pid254_side.h"

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

namespace walktest {

using sim::Bytes;

// Stored values no display round trip keeps, put into every vehicle controller table but the
// identity, the option table, the dash display programming options and the histories.
enum class Awkward {
    None,
    OddLow,      // odd low bit in every non-zero word: not a multiple of any display factor
    Saturated,   // every byte 0xFF: words above every bound, unknown codes, spare bits and
                 // reserved bytes set, the last character of every text
    StateNoMask, // every word 0x00FF: state bits without their mask bits, high bytes clear
    LineEnds,    // bare LF and lone CR between letters in every byte run (texts)
};

// One stored double word put into a vehicle controller table (RAM and EEPROM) before the
// screen opens: a single field that no display round trip keeps.
struct StoredDword {
    int entry = 0; // table-255 directory entry; 0: none
    int offset = 0;
    std::uint32_t value = 0;
};

// A truck as a screen meets it: the default truck at a software step, in a unit system, with
// stored values that no display round trip keeps; or, with a seed, a random truck: its step,
// unit system and every byte of its tables and directory entries drawn from the seed.
struct TruckCase {
    const char* name;
    int step;
    const char* units;
    Awkward awkward = Awkward::None;
    const char* profile = "default.json";
    StoredDword stored = {};
    std::uint32_t seed = 0; // 0: not random
};

// The maintenance intervals: one 18-byte record per item from offset 2; the distance (0.01
// km), engine-hours and time (seconds) double words at 0, 6 and 12 of a record.
inline constexpr int IntervalEntry = 248;
// The fleet data: the dash display type at 62.
inline constexpr int DisplayOptionsEntry = 244;
constexpr int intervalAt(int record, int field) {
    return 2 + 18 * record + field;
}

// The seeds of the random trucks of a run: trucks at steps 79, 28 and 69. KDOR_WALK_SEED=S
// replaces them by S, S+1 and S+2 (to replay a failure, or to try other trucks).
inline constexpr std::uint32_t RandomSeeds[] = {23, 165, 58};

// The steps of the screens' gates (45 is not a step the program supports: 43 and 49 stand for
// it), each in English units; the default step in metric units; the awkward values at the
// default and the last step; the cruise driver incentive in metric units; the random trucks.
inline constexpr TruckCase Trucks[] = {
    {"Step41English", 41, "English"},
    {"Step41Metric", 41, "Metric"},
    {"Step12English", 12, "English"},
    {"Step16English", 16, "English"},
    {"Step28English", 28, "English"},
    {"Step36English", 36, "English"},
    {"Step43English", 43, "English"},
    {"Step49English", 49, "English"},
    {"Step64English", 64, "English"},
    {"Step69Metric", 69, "Metric"},
    {"Step79English", 79, "English"},
    {"Awkward41Metric", 41, "Metric", Awkward::OddLow},
    {"Awkward79English", 79, "English", Awkward::OddLow},
    {"Saturated41English", 41, "English", Awkward::Saturated},
    {"Saturated79Metric", 79, "Metric", Awkward::Saturated},
    {"StateNoMask79English", 79, "English", Awkward::StateNoMask},
    {"LineEnds79English", 79, "English", Awkward::LineEnds},
    {"Incentive69Metric", 69, "Metric", Awkward::None, "cruise_incentive.json"},
    {"EngineType5English", 41, "English", Awkward::None, "engine_customer_type5.json"},
    {"EngineType100Metric", 41, "Metric", Awkward::None, "engine_customer_type100.json"},
    {"EngineType4English", 41, "English", Awkward::None, "engine_customer_type4.json"},
    {"EngineType10Metric", 41, "Metric", Awkward::None, "engine_customer_type10.json"},
    {"UnitPumpType5English", 41, "English", Awkward::None, "unitpump_type5.json"},
    {"UnitPumpType103Metric", 41, "Metric", Awkward::None, "unitpump_type103.json"},
    // Single maintenance intervals the monitor's boxes cannot show exactly: 250.5 engine hours
    // (power steering), 150000 miles (241402 km) in a five-character box (oil change), 12
    // months in a one-character box (clutch lube).
    {"HalfHourInterval41English",
     41,
     "English",
     Awkward::None,
     "default.json",
     {IntervalEntry, intervalAt(7, 6), 901800}},
    {"LongDistanceInterval41Metric",
     41,
     "Metric",
     Awkward::None,
     "default.json",
     {IntervalEntry, intervalAt(1, 0), 24140160}},
    {"TwelveMonthInterval41English",
     41,
     "English",
     Awkward::None,
     "default.json",
     {IntervalEntry, intervalAt(0, 12), 12 * 30 * 86400}},
    // The dash display type 1 (244:62) at step 28, the bytes after it as the default truck
    // holds them: its settings differ from what the type implies.
    {"DisplayType1Step28English",
     28,
     "English",
     Awkward::None,
     "default.json",
     {DisplayOptionsEntry, 62, 0x0A010701}},
    {"Random1", 0, nullptr, Awkward::None, "default.json", {}, RandomSeeds[0]},
    {"Random2", 0, nullptr, Awkward::None, "default.json", {}, RandomSeeds[1]},
    {"Random3", 0, nullptr, Awkward::None, "default.json", {}, RandomSeeds[2]},
};

// A random truck's seed: the case's own, or with KDOR_WALK_SEED=S set, S plus the truck's
// place among the random trucks (each random truck of a run its own seed).
std::uint32_t seedOf(const TruckCase& t);

// The engine controller's software type of a truck's profile; 0 for a profile whose engine
// no engine screen serves.
int engineTypeOf(std::string_view profile);

// The random truck of a seed: its step and unit system, drawn first from the generator.
void drawStepAndUnits(TruckCase& t, std::mt19937& rng);

// Puts a stored double word into the vehicle controller table of its directory entry (RAM and
// EEPROM); false when the truck has no such table.
bool putStored(sim::ProprietarySide& vehicle, const StoredDword& stored);

// Stored values the screens cannot show exactly, in every vehicle controller table but the
// identity, the programming histories, the option table and the dash display programming
// options.
void makeAwkward(sim::ProprietarySide& vehicle, Awkward kind);

// A random controller: every table but the identity and the programming histories, RAM and
// EEPROM drawn apart, and every directory entry that does not name a table or its length.
void makeRandom(sim::ProprietarySide& side, std::uint8_t mid, std::mt19937& rng);

// The bytes that gate screens in the menus, drawn again on a random vehicle controller (RAM
// and EEPROM) until they offer every screen the truck's step allows: the maker's own engine
// (option byte 224:17; another make's engine hides the vehicle controller, engine, fleet and
// maintenance buttons) and a dash display (display type 244:62 not 0; none refuses the theft
// and driver ID screens).
void offerEveryScreen(sim::ProprietarySide& vehicle, std::mt19937& rng);

} // namespace walktest
