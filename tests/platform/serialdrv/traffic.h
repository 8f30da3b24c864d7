#pragma once

// Generated J1587 broadcasts as a truck's controllers send them: a few MIDs, each message a
// handful of the common one-byte, two-byte and counted parameters with random values.
#include "checksum.h"

#include <array>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace serialtest {

class Traffic {
public:
    using Bytes = std::vector<std::uint8_t>;

    // The controllers on the generated bus.
    static constexpr std::array<std::uint8_t, 5> kMids{128, 130, 136, 142, 172};

    explicit Traffic(std::uint32_t seed) : random_(seed) {}

    // One message of a bus MID, checksum included.
    Bytes message() { return message(kMids[pick(kMids.size())]); }

    Bytes message(std::uint8_t mid) {
        // One-byte: road speed, throttle, load, fuel level, oil pressure, boost, coolant.
        static constexpr std::array<std::uint8_t, 7> oneByte{84, 91, 92, 96, 100, 102, 110};
        // Two-byte: battery, fuel rate, instantaneous and average economy, engine speed.
        static constexpr std::array<std::uint8_t, 5> twoByte{168, 183, 184, 185, 190};
        // Counted: active faults, software id, component id.
        static constexpr std::array<std::uint8_t, 3> counted{194, 234, 243};
        Bytes m{mid};
        const std::size_t params = 1 + pick(5);
        for (std::size_t i = 0; i < params; ++i) {
            const auto kind = pick(10);
            if (kind < 5) {
                m.push_back(oneByte[pick(oneByte.size())]);
                m.push_back(byte());
            } else if (kind < 9) {
                m.push_back(twoByte[pick(twoByte.size())]);
                m.push_back(byte());
                m.push_back(byte());
            } else {
                m.push_back(counted[pick(counted.size())]);
                const std::size_t n = 1 + pick(12);
                m.push_back(static_cast<std::uint8_t>(n));
                for (std::size_t k = 0; k < n; ++k)
                    m.push_back(byte());
            }
        }
        return withChecksum(std::move(m));
    }

private:
    std::size_t pick(std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_);
    }
    std::uint8_t byte() { return static_cast<std::uint8_t>(pick(256)); }

    std::mt19937 random_;
};

} // namespace serialtest
