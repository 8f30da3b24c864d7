#include "transmit_frame.h"

#include <algorithm>

namespace dalcore {

std::uint8_t j1708Checksum(std::span<const std::uint8_t> message) {
    std::uint8_t sum = 0;
    for (const std::uint8_t b : message)
        sum = static_cast<std::uint8_t>(sum + b);
    return static_cast<std::uint8_t>(-sum);
}

std::optional<TransmitFrame> buildTransmitFrame(const KMessage& record) {
    const std::size_t n = record.length;
    if (n > maxFramedMessage)
        return std::nullopt;
    TransmitFrame frame;
    frame.bytes[0] = static_cast<std::uint8_t>(n + 1);
    frame.bytes[1] = static_cast<std::uint8_t>(record.priority & 0xFF);
    std::copy_n(record.bytes, n, frame.bytes.begin() + 2);
    frame.bytes[n + 2] = j1708Checksum({record.bytes, n});
    frame.size = n + 3;
    return frame;
}

} // namespace dalcore
