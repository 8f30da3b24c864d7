/*
 * Turns one TripCounters value into the state a ProprietarySide serves: life values as entries,
 * two byte tables, and the list of copies that a trip reset performs. The Fields array drives the
 * work, each row giving a counter's place in the snapshot table before and from step 69.
 * addTripCounters walks it once, so a snapshot and its reset copy share one offset. The step also
 * sets the table's length, which must cover every offset written.
 */
#include "trip_tables.h"

#include <array>

namespace sim {

namespace {

// One row of the layout map. The offsets are byte positions of four-byte values, and only the
// later one is -1 in some rows: counter 5 sits at 14 below step 69 and has no place from 69.
struct Field {
    std::uint16_t entry;
    int earlier;
    int later;
    bool maximum;
};

// Counter, offset below step 69, offset from 69 (-1: none), whether it is a maximum.
constexpr std::array<Field, 48> Fields{{
    {3, 10, 10, false},     {5, 14, -1, false},     {6, 18, -1, false},     {7, 22, -1, false},
    {300, 26, 14, false},   {301, 30, 18, false},   {302, 34, 22, false},   {303, 38, 26, false},
    {304, 42, -1, false},   {305, 46, -1, false},   {306, 50, 30, false},   {307, 54, -1, false},
    {308, 58, -1, false},   {309, 62, 34, false},   {310, 66, 38, false},   {311, 70, 42, false},
    {312, 74, 46, false},   {314, 82, 54, false},   {316, 90, -1, false},   {317, 94, -1, false},
    {318, 98, 62, false},   {319, 102, 66, false},  {320, 106, 70, false},  {321, 110, 74, false},
    {322, 114, 78, false},  {2, 118, 82, false},    {4, 122, 86, false},    {8, 126, 90, false},
    {9, 130, 94, false},    {323, 134, 98, false},  {324, 138, 102, false}, {325, 142, 106, false},
    {326, 146, 110, false}, {327, 150, 114, false}, {328, 154, 118, false}, {329, 158, 122, false},
    {330, 162, 126, false}, {331, 166, 130, true},  {332, 170, 134, false}, {333, 174, 138, false},
    {334, 178, 142, false}, {335, 182, 146, true},  {79, 186, 150, false},  {86, 190, 154, true},
    {16, 194, 158, true},   {567, 198, 162, false}, {568, 202, 166, false}, {569, 206, 170, false},
}};

// These three follow the 234 bytes of the step-69 layout without a gap: 234, 238 and 242, ending
// at 246, the size tripTotalsSize gives from step 79.
constexpr int SevereOverspeedsAt = 234;
constexpr int SevereOverspeedMaxAt = 238;
constexpr int FanClutchAt = 242;
constexpr std::uint16_t SevereOverspeedsEntry = 81;
constexpr std::uint16_t SevereOverspeedMaxEntry = 82;

// Writes the lowest byte first: 0x12345678 becomes 78 56 34 12. The caller must leave four bytes
// from `at` inside the image.
void putDword(Bytes& image, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i)
        image[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

} // namespace

// An unknown counter and one without a place at this step both give -1. Counters 81 and 82 are not
// in Fields, so they give -1 even at step 79.
int tripSnapshotOffset(int step, std::uint16_t counterEntry) {
    for (const Field& f : Fields)
        if (f.entry == counterEntry)
            return step >= 69 ? f.later : f.earlier;
    return -1;
}

std::vector<std::uint16_t> tripCounterEntries() {
    std::vector<std::uint16_t> entries;
    for (const Field& f : Fields)
        entries.push_back(f.entry);
    return entries;
}

// The 79 test must come first, since such a step also passes the 69 test. Below 69 the last
// snapshot starts at 206, so it ends at 210.
std::size_t tripTotalsSize(int step) {
    if (step >= 79)
        return 246;
    return step >= 69 ? 234 : 210;
}

void addTripCounters(ProprietarySide& side, const TripCounters& c, std::uint8_t totalsTable,
                     std::uint8_t tripTable) {
    for (const auto& [entry, value] : c.life)
        side.setEntry(entry, dwordBytes(value));
    Bytes totals(tripTotalsSize(c.step), 0);
    std::vector<ProprietarySide::SnapshotCopy> copies;
    using Copy = ProprietarySide::SnapshotCopy;
    for (const Field& f : Fields) {
        const int at = c.step >= 69 ? f.later : f.earlier;
        // Must precede the casts below, which would turn -1 into a huge offset.
        if (at < 0)
            continue;
        // A counter without a given snapshot keeps the zeros the buffer was filled with, yet still
        // gets its reset copy.
        if (const auto it = c.snapshots.find(f.entry); it != c.snapshots.end())
            putDword(totals, static_cast<std::size_t>(at), it->second);
        const bool tripMaximum = f.maximum && c.step >= 79;
        copies.push_back({tripMaximum ? Copy::From::Zero : Copy::From::Entry, f.entry, 0,
                          totalsTable, static_cast<std::uint16_t>(at)});
    }
    if (c.step >= 79) {
        putDword(totals, SevereOverspeedsAt, c.severeOverspeedsSnapshot);
        putDword(totals, SevereOverspeedMaxAt, c.severeOverspeedMaxSnapshot);
        putDword(totals, FanClutchAt, c.fanClutchCyclesSnapshot);
        copies.push_back({Copy::From::Entry, SevereOverspeedsEntry, 0, totalsTable,
                          static_cast<std::uint16_t>(SevereOverspeedsAt)});
        copies.push_back({Copy::From::Zero, SevereOverspeedMaxEntry, 0, totalsTable,
                          static_cast<std::uint16_t>(SevereOverspeedMaxAt)});
        // The source offset 10 is where the fan clutch life value is put in the trip table below;
        // the two must change together.
        copies.push_back({Copy::From::Table, 10, tripTable, totalsTable,
                          static_cast<std::uint16_t>(FanClutchAt)});
    }
    // Two leading zero bytes and three four-byte values: 2 + 3 * 4 = 14.
    Bytes trip(14, 0);
    putDword(trip, 2, c.severeOverspeeds);
    putDword(trip, 6, c.severeOverspeedMax);
    putDword(trip, 10, c.fanClutchCycles);
    side.addTable(totalsTable, std::move(totals), 280);
    side.addTable(tripTable, std::move(trip), 276);
    side.setTripReset(std::move(copies));
}

} // namespace sim
