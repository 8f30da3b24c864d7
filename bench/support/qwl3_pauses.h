#pragma once

// The pauses QWL3's kernel makes for the reads it sends to the truck: 100 ms after a vehicle
// table read or a directory look-up of a table, 10 ms after an engine table read or a
// RAM-monitor value read.

#include "truck.h"

#include <initializer_list>
#include <set>

namespace benchsupport {

// The RAM-monitor entries a screen reads as values (with the short pause); other directory
// reads look a table up.
inline double qwl3PauseMs(const sim::Bytes& m, const std::set<int>& valueEntries) {
    constexpr std::uint8_t TableAccess = 95;
    constexpr std::uint8_t DirectoryTable = 255;
    if (m.size() < 11 || m[0] != 172 || m[1] != 254 || m[3] != TableAccess || m[5] != 'R')
        return 0;
    if (m[2] == 128)
        return 10;
    if (m[6] == DirectoryTable && valueEntries.contains(m[7] | m[8] << 8))
        return 10;
    return 100;
}

} // namespace benchsupport
