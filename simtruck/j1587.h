#pragma once

// J1708/J1587 helpers of the simulated truck: checksums, splitting line bytes into messages,
// and building parameters, long ones as PID 192 sections.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace sim {

using Bytes = std::vector<std::uint8_t>;

// The longest message a controller puts on the bus in one piece, MID first, checksum not
// counted (21 bytes on the line).
constexpr std::size_t maxMessageBytes = 20;

constexpr std::uint8_t pageEscape = 255;
constexpr std::uint8_t proprietaryPid = 254;
constexpr std::uint8_t multiSectionPid = 192;

// The byte that makes the message bytes sum to 0 modulo 256.
std::uint8_t checksum(std::span<const std::uint8_t> message);
Bytes withChecksum(std::span<const std::uint8_t> message);
bool checksumValid(std::span<const std::uint8_t> line);

// Line bytes that arrived without an idle gap between them: one message with its checksum, or
// several back to back (whose bytes then sum to 0 as a whole too). The line is read as J1587
// parameters, and a byte that completes a checksum at a parameter boundary ends a message.
// The messages with their checksums removed; none when the bytes hold no valid message.
std::vector<Bytes> splitLineBytes(std::span<const std::uint8_t> line);

// A parameter of PIDs 192-253 from mid: [mid, pid, n, data] when it fits in one message, else
// PID 192 sections (section 0 carries the total). With reorder the sections go out with the
// first two swapped.
std::vector<Bytes> variableParameter(std::uint8_t mid, std::uint8_t pid,
                                     std::span<const std::uint8_t> data, bool reorder = false);

// The PID bytes of a paged PID (0-767): 255 once for page 1, twice for page 2, then the low
// eight bits.
Bytes pidBytes(std::uint16_t pid);

// Whether a PID's value takes one byte (0-127 of a page) or two (128-191).
bool isBytePid(std::uint16_t pid);
bool isWordPid(std::uint16_t pid);

} // namespace sim
