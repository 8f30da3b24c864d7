#pragma once

#include <cstdint>
#include <vector>

namespace serialtest {

// A J1708 message with its checksum appended: the sum of all bytes is then 0 modulo 256.
inline std::vector<std::uint8_t> withChecksum(std::vector<std::uint8_t> message) {
    unsigned sum = 0;
    for (auto b : message)
        sum += b;
    message.push_back(static_cast<std::uint8_t>(-sum));
    return message;
}

} // namespace serialtest
