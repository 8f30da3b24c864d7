#pragma once

#include "dalcore.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace dalcore {

// The frame handed to a transport for one record of n message bytes: count (n + 1),
// priority, the message bytes, and a checksum that makes the message bytes sum to 0.
struct TransmitFrame {
    std::array<std::uint8_t, 153> bytes{};
    std::size_t size = 0;

    std::span<const std::uint8_t> view() const { return {bytes.data(), size}; }
};

// The longest message a frame can carry: its count byte is read as a signed 8-bit value.
constexpr std::size_t maxFramedMessage = 126;

std::uint8_t j1708Checksum(std::span<const std::uint8_t> message);

// No frame for a record longer than maxFramedMessage bytes: such a record is dropped.
std::optional<TransmitFrame> buildTransmitFrame(const KMessage& record);

} // namespace dalcore
