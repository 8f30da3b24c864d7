#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "pid254_side.h"

namespace testsupport {

// What a simulated controller's tables hold, RAM and EEPROM, keyed by (controller, table).
struct TableImages {
    std::map<std::pair<int, int>, sim::Bytes> ram;
    std::map<std::pair<int, int>, sim::Bytes> eeprom;
};

// Adds every table the controller holds to the images.
inline void addTableImages(TableImages& images, int mid, const sim::ProprietarySide& side) {
    for (int n = 0; n < 256; ++n) {
        const auto number = static_cast<std::uint8_t>(n);
        if (auto ram = side.ramImage(number))
            images.ram[{mid, n}] = *ram;
        if (auto eeprom = side.eepromImage(number))
            images.eeprom[{mid, n}] = *eeprom;
    }
}

// A table write the truck received: (controller, table, offset, first data byte).
using TableWrite = std::tuple<int, int, int, int>;

// The table writes (proprietary message 95, 'w') among the messages sent to the truck, from
// the message `from` on.
inline std::vector<TableWrite> tableWrites(const std::vector<sim::Bytes>& sent,
                                           std::size_t from = 0) {
    std::vector<TableWrite> out;
    for (std::size_t i = from; i < sent.size(); ++i) {
        const sim::Bytes& m = sent[i];
        if (m.size() >= 12 && m[0] == 172 && m[1] == 254 && m[3] == 95 && m[5] == 'w')
            out.emplace_back(m[2], m[6], m[7] | m[8] << 8, m[11]);
    }
    return out;
}

} // namespace testsupport
