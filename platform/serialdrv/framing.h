#pragma once

// Cutting the bytes received from a J1708 line into messages.
//
// J1708 separates messages by an idle line of at least 10 bit times. The driver ends a run
// of bytes where the tty shows such an idle, but a tty hands bytes over in chunks and late,
// so two messages with a short gap between them can arrive as one run. Such a run is cut
// where every part is a complete J1587 message: a MID of 128 or above, at least one whole
// parameter, the parameters ending exactly at a checksum that makes the part's sum 0.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace platform::j1708 {

// Bytes of one message on the line, checksum included.
inline constexpr std::size_t kMinMessageBytes = 2;
inline constexpr std::size_t kMaxMessageBytes = 150;

// The sum of all bytes, checksum included, is 0 modulo 256.
bool checksumValid(std::span<const std::uint8_t> line);

// One message of a run: where it starts and its size, checksum included.
struct Piece {
    std::size_t offset = 0;
    std::size_t size = 0;
    bool operator==(const Piece&) const = default;
};

// The messages of a run. The run is cut into two or more complete J1587 messages where it
// can be, the earliest cut first; otherwise a run of 2 to 150 bytes with a valid checksum is
// one message (J1587 or not), and anything else is no message at all. Linear in the run's
// size.
std::vector<Piece> splitRun(std::span<const std::uint8_t> run);

// The messages at the start of a run that has not ended yet but grew too long to wait for:
// the longest beginning of the run that cuts into complete J1587 messages, cut as splitRun
// cuts it. The bytes after the last piece stay for the rest of the run.
std::vector<Piece> splitLeading(std::span<const std::uint8_t> run);

} // namespace platform::j1708
