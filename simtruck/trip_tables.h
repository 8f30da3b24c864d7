#pragma once

// The vehicle controller's trip data as the simulated truck keeps it: the life counters as
// four-byte RAM-monitor entries, the snapshot table of directory entry 280 (the earlier
// layout below step 69, the later one from 69, with the step-79 fields) and the table of
// directory entry 276. The trip reset copies every life counter into its snapshot; from
// step 79 the trip maxima start again from 0.

#include "pid254_side.h"

#include <cstdint>
#include <map>

namespace sim {

struct TripCounters {
    int step = 79;
    std::map<std::uint16_t, std::uint32_t> life;      // by RAM-monitor entry
    std::map<std::uint16_t, std::uint32_t> snapshots; // by the counter's RAM-monitor entry
    // The life values the table of entry 276 holds, and the step-79 snapshots of them.
    std::uint32_t severeOverspeeds = 0;
    std::uint32_t severeOverspeedMax = 0; // 1/8 rpm
    std::uint32_t fanClutchCycles = 0;
    std::uint32_t severeOverspeedsSnapshot = 0;
    std::uint32_t severeOverspeedMaxSnapshot = 0;
    std::uint32_t fanClutchCyclesSnapshot = 0;
};

// The snapshot's offset of a counter at the step; -1 when the layout has none.
int tripSnapshotOffset(int step, std::uint16_t counterEntry);
// Every counter with a snapshot in some layout.
std::vector<std::uint16_t> tripCounterEntries();
std::size_t tripTotalsSize(int step);

// Sets the counters, both tables and the reset on the side (tables 85 and 86 unless given).
void addTripCounters(ProprietarySide& side, const TripCounters& counters,
                     std::uint8_t totalsTable = 85, std::uint8_t tripTable = 86);

} // namespace sim
