#pragma once

#include <cstdint>
#include <map>
#include <utility>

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

} // namespace testsupport
