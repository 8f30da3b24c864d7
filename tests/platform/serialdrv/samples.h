#pragma once

// Messages the framing tests send, each chosen for what it reads as besides itself.
#include "checksum.h"

#include <cstdint>
#include <vector>

namespace serialtest {

// MID 131's road speed, then MID 132's PID 190: back to back they also read as one message
// of MID 131 with PIDs 84, 41 and 190.
inline const std::vector<std::uint8_t> speed{0x83, 0x54, 0x00, 0x29};
inline const std::vector<std::uint8_t> engine{0x84, 0xBE, 0x00, 0x00, 0xBE};
inline const std::vector<std::uint8_t> clockAndDate =
    withChecksum({142, 251, 3, 40, 30, 12, 252, 3, 8, 5, 38});
// A message of another standard (MID below 128).
inline const std::vector<std::uint8_t> other{0x45, 0x01, 0xBA};
// One message of MID 128 with PIDs 84, 190, 92, 91, 110 and 100: its first four parameters
// sum to 0, and the rest reads as a message of MID 153 (no such controller on the bus).
inline const std::vector<std::uint8_t> zeroSumInside{0x80, 0x54, 0x8C, 0xBE, 0xE2, 0x0F, 0x5C, 0xB8,
                                                     0x5B, 0x14, 0x6E, 0x99, 0x64, 0x5C, 0xA7};
inline const std::vector<std::uint8_t> noise{0x55, 0x13, 0xF0};

} // namespace serialtest
