/*
 * Turns a simulated truck's controllers into the test trucks of a walk, by rewriting their table
 * images and directory entries in place. One path is fixed: a chosen byte pattern or a single
 * stored double word goes into the RAM and EEPROM images alike. The other is random: a seed gives
 * step and units, then table bytes and entries, then a few bytes are drawn again. The random
 * functions share one generator, so the order and number of draws are part of what a seed means.
 * The redraw of gating bytes has to follow the general draw, which would otherwise overwrite it.
 */
#include "unchanged_save_trucks.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <set>

namespace walktest {

namespace {

constexpr std::uint8_t IdentityTable = 7;
constexpr std::uint8_t VehicleHistoryTable = 9;
constexpr std::uint8_t OptionTable = 15;
constexpr std::uint8_t DashOptionsTable = 55;
constexpr std::uint8_t EngineHistoryTable = 0;

// A byte of a random truck: often 0, 1, 2 or 0xFF (the values options and gates test), else
// any. Drawn from the generator's own numbers so that a seed gives the same truck everywhere.
std::uint8_t randomByte(std::mt19937& rng) {
    // The weights are 3 in 10 for 0, 2 for 1, and 1 each for 2 and 0xFF. The remaining 3 in 10
    // take a second number from the generator, so changing a case shifts every later byte of a
    // seed's truck.
    switch (rng() % 10) {
    case 0:
    case 1:
    case 2:
        return 0;
    case 3:
    case 4:
        return 1;
    case 5:
        return 2;
    case 6:
        return 0xFF;
    default:
        return static_cast<std::uint8_t>(rng() & 0xFF);
    }
}

std::uint8_t awkwardByte(Awkward kind, const Bytes& b, std::size_t i) {
    switch (kind) {
    case Awkward::OddLow: {
        // Only the low byte of a complete little-endian word changes: 00 02 becomes 01 02, while
        // 00 00 stays zero. The last byte of an odd-sized table has no partner and is left alone.
        const bool low = i % 2 == 0 && i + 1 < b.size();
        return low && (b[i] != 0 || b[i + 1] != 0) ? static_cast<std::uint8_t>(b[i] | 0x01) : b[i];
    }
    case Awkward::Saturated:
        return 0xFF;
    case Awkward::StateNoMask:
        return i % 2 == 0 ? 0xFF : 0x00;
    case Awkward::LineEnds: {
        constexpr std::uint8_t run[] = {'A', '\n', 'B', '\r', 'C', '\r', '\n'};
        return run[i % std::size(run)];
    }
    case Awkward::None:
        break;
    }
    return b[i];
}

// The directory entries that name a table and hold its length (after the naming entry, or
// before it as for the dash display programming options).
std::set<int> tablePointers(const sim::ProprietarySide& side) {
    std::set<int> pointers;
    for (int n = 0; n < 256; ++n) {
        const auto number = static_cast<std::uint8_t>(n);
        const auto ram = side.ramImage(number);
        if (!ram)
            continue;
        // A length entry is two bytes, low byte first, and must equal the RAM image's size: 48 00
        // (hex) fits a table of 72 bytes.
        const auto lengthAt = [&side, &ram](int e) {
            const auto length = side.entry(static_cast<std::uint16_t>(e));
            return length && length->size() == 2 &&
                   ((*length)[0] | (*length)[1] << 8) == static_cast<int>(ram->size());
        };
        for (int e = 1; e + 1 < 1024; ++e) {
            const auto named = side.entry(static_cast<std::uint16_t>(e));
            // A one-byte entry can equal a table number by chance, so it counts as a name only
            // when a neighbour holds that table's length. The loop's bounds keep both neighbours
            // within 0 to 1023.
            if (!named || *named != Bytes{number})
                continue;
            for (const int length : {e + 1, e - 1}) {
                if (lengthAt(length)) {
                    pointers.insert(e);
                    pointers.insert(length);
                    break;
                }
            }
        }
    }
    return pointers;
}

// The default truck's vehicle data table (entry 236) is 64 bytes, too short for the driver
// incentive words (66-71) that a random truck's option and fleet bytes may turn on from step
// 69: a random truck has it at the 72 bytes of a truck of that step, the bytes added drawn too.
void lengthenVehicleData(sim::ProprietarySide& side, const std::set<int>& pointers,
                         std::mt19937& rng) {
    constexpr std::uint16_t entry = 236;
    constexpr std::size_t size = 72;
    const auto named = side.entry(entry);
    // Entry 237 must be a recognised pointer because it is rewritten below with the new length.
    if (!named || named->size() != 1 || !pointers.contains(entry + 1))
        return;
    const auto number = (*named)[0];
    Bytes ram = side.ramImage(number).value_or(Bytes{});
    Bytes eeprom = side.eepromImage(number).value_or(Bytes{});
    // The loop below tests only the RAM size but extends both images, so they have to start
    // equally long.
    if (ram.size() >= size || eeprom.size() != ram.size())
        return;
    while (ram.size() < size) {
        eeprom.push_back(randomByte(rng));
        ram.push_back(randomByte(rng));
    }
    side.addTable(number, eeprom);
    side.setRamImage(number, ram);
    side.setEntry(entry + 1, {static_cast<std::uint8_t>(size), 0});
}

} // namespace

std::uint32_t seedOf(const TruckCase& t) {
    const char* env = std::getenv("KDOR_WALK_SEED");
    // A truck with seed 0 keeps it whatever the environment says, so the override never makes a
    // fixed truck random.
    if (!t.seed || !env || !*env)
        return t.seed;
    const auto* place = std::find(std::begin(RandomSeeds), std::end(RandomSeeds), t.seed);
    // With KDOR_WALK_SEED=100, the truck of seed 58 is at place 2 and gets 102. Base 0 also
    // accepts hexadecimal with 0x, and reads a leading 0 as octal.
    return static_cast<std::uint32_t>(std::strtoul(env, nullptr, 0)) +
           static_cast<std::uint32_t>(place - std::begin(RandomSeeds));
}

int engineTypeOf(std::string_view profile) {
    constexpr std::pair<std::string_view, int> types[] = {
        {"engine_customer_type4.json", 4},
        {"engine_customer_type5.json", 5},
        {"engine_customer_type8.json", 8},
        {"engine_customer_type10.json", 10},
        {"engine_customer_type100.json", 100},
        {"engine_customer_type103.json", 103},
        {"unitpump_type5.json", 5},
        {"unitpump_type9.json", 9},
        {"unitpump_type103.json", 103},
    };
    for (const auto& [name, type] : types) {
        // The whole file name must match; a name with a directory in front would give 0.
        if (name == profile)
            return type;
    }
    return 0;
}

void drawStepAndUnits(TruckCase& t, std::mt19937& rng) {
    // The generator's number picks by position, so adding, removing or reordering steps changes
    // which step each seed gives, including those noted beside RandomSeeds.
    constexpr int steps[] = {12, 16, 20, 28, 36, 41, 43, 49, 64, 69, 79};
    t.step = steps[rng() % std::size(steps)];
    t.units = rng() % 2 ? "Metric" : "English";
}

bool putStored(sim::ProprietarySide& vehicle, const StoredDword& stored) {
    const auto named = vehicle.entry(static_cast<std::uint16_t>(stored.entry));
    if (!named || named->empty())
        return false;
    const auto number = (*named)[0];
    auto image = vehicle.ramImage(number);
    // All four bytes must fit, so the last usable offset is the image's size less 4.
    if (!image || static_cast<std::size_t>(stored.offset) + 4 > image->size())
        return false;
    Bytes b = *image;
    // Low byte first: 901800 is 0x000DC2A8, stored as A8 C2 0D 00. For record 7, field 6, that is
    // offsets 134 to 137.
    for (std::size_t i = 0; i < 4; ++i)
        b[static_cast<std::size_t>(stored.offset) + i] =
            static_cast<std::uint8_t>(stored.value >> (8 * i));
    vehicle.setRamImage(number, b);
    // The EEPROM gets the whole RAM image, not just the four bytes, so any earlier difference
    // between the two is gone.
    vehicle.addTable(number, b);
    return true;
}

void makeAwkward(sim::ProprietarySide& vehicle, Awkward kind) {
    for (int n = 0; n < 256; ++n) {
        const auto number = static_cast<std::uint8_t>(n);
        auto image = vehicle.ramImage(number);
        if (!image || number == IdentityTable || number == VehicleHistoryTable ||
            number == OptionTable || number == DashOptionsTable)
            continue;
        Bytes b = *image;
        // Working in place is sound for OddLow: it reads the byte after the current one, which has
        // not been visited yet.
        for (std::size_t i = 0; i < b.size(); ++i)
            b[i] = awkwardByte(kind, b, i);
        vehicle.setRamImage(number, b);
        vehicle.addTable(number, b);
    }
}

void makeRandom(sim::ProprietarySide& side, std::uint8_t mid, std::mt19937& rng) {
    // Taken before anything is drawn, since random entry values could no longer be told from real
    // table names and lengths.
    const std::set<int> pointers = tablePointers(side);
    for (int n = 0; n < 256; ++n) {
        const auto number = static_cast<std::uint8_t>(n);
        const auto ram = side.ramImage(number);
        // Table numbers belong to a controller, so the kept set depends on mid. Unlike
        // makeAwkward, this draws the option and dash option tables too.
        const bool kept = mid == 142 ? (number == IdentityTable || number == VehicleHistoryTable)
                                     : number == EngineHistoryTable;
        if (!ram || kept)
            continue;
        // Both images take the RAM image's size, which keeps the length entries true.
        Bytes eeprom(ram->size());
        Bytes image(ram->size());
        for (auto& b : eeprom)
            b = randomByte(rng);
        for (auto& b : image)
            b = randomByte(rng);
        side.addTable(number, eeprom);
        side.setRamImage(number, image);
    }
    // Runs after the tables are drawn because it appends to their new bytes; the entry it updates
    // is a pointer, so the loop below leaves it alone.
    if (mid == 142)
        lengthenVehicleData(side, pointers, rng);
    for (int e = 0; e < 1024; ++e) {
        const auto value = side.entry(static_cast<std::uint16_t>(e));
        if (!value || pointers.contains(e))
            continue;
        // Only the content is drawn; each entry keeps its size.
        Bytes b(value->size());
        for (auto& byte : b)
            byte = randomByte(rng);
        side.setEntry(static_cast<std::uint16_t>(e), b);
    }
}

void offerEveryScreen(sim::ProprietarySide& vehicle, std::mt19937& rng) {
    const auto redraw = [&vehicle, &rng](std::uint16_t entry, std::size_t offset,
                                         bool (*offers)(std::uint8_t)) {
        const auto named = vehicle.entry(entry);
        if (!named || named->size() != 1)
            return;
        const auto number = (*named)[0];
        auto ram = vehicle.ramImage(number);
        auto eeprom = vehicle.eepromImage(number);
        if (!ram || !eeprom || offset >= ram->size() || offset >= eeprom->size())
            return;
        for (Bytes* image : {&*eeprom, &*ram}) {
            std::uint8_t b = (*image)[offset];
            // A byte that already passes costs no draw. The test must accept some value randomByte
            // can give, or this loop never ends.
            while (!offers(b))
                b = randomByte(rng);
            (*image)[offset] = b;
        }
        vehicle.addTable(number, *eeprom);
        vehicle.setRamImage(number, *ram);
    };
    redraw(224, 17, [](std::uint8_t b) { return b == 0; });
    redraw(244, 62, [](std::uint8_t b) { return b != 0; });
}

} // namespace walktest
