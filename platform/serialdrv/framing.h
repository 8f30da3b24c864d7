#pragma once

// Cutting the bytes received from a J1708 line into messages.
//
// J1708 separates messages by an idle line of at least 10 bit times (12 and more once a
// sender's priority wait is added). The driver ends a run wherever it saw the line idle.
// A tty hands bytes over late and in chunks, though, so two messages with a short gap can
// arrive as one run, and nothing in the bytes alone tells such a pair from one message: two
// valid messages back to back always have a valid checksum together, and when the first
// one's checksum byte is below 128 the pair also parses exactly as one longer J1587 message
// (the checksum reads as a PID whose data byte is the second MID). What can tell them apart
// is the MIDs the bus has shown: the first byte after an observed idle is always a MID, so
// a run is cut only into parts that each start with such a MID. A cut that would start a
// part with a MID never seen (a controller that is not on the bus) keeps the run whole.
//
// What stays ambiguous: a single message that happens to read as messages of MIDs the bus
// has shown (a parameter boundary where the sum is 0, followed by a one-byte parameter whose
// data byte is one of those MIDs) is cut; a pair whose second MID has not yet started a run
// of its own is kept whole. Both cases are counted (FramingCounts) so that a trace shows how
// often framing had to guess.
#include <bitset>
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

// The MIDs a bus has shown as the first byte of a run that held a valid message.
class KnownMids {
public:
    void learn(std::uint8_t mid) { seen_.set(mid); }
    bool has(std::uint8_t mid) const { return seen_.test(mid); }
    void clear() { seen_.reset(); }

private:
    std::bitset<256> seen_;
};

// One message of a run: where it starts and its size, checksum included.
struct Piece {
    std::size_t offset = 0;
    std::size_t size = 0;
    bool operator==(const Piece&) const = default;
};

// How a run was delivered when its bytes allowed more than one reading.
enum class Guess {
    none,  // one reading only (or nothing valid)
    cut,   // cut by content into two or more messages
    whole, // kept whole although a cut into complete messages existed
};

struct Split {
    std::vector<Piece> pieces;
    Guess guess = Guess::none;
};

// The messages of a run that ended at an observed idle. The run is cut into two or more
// parts, the earliest cut first, when every part is a complete message with a valid
// checksum (a J1587 message, or below MID 128 one of unknown layout) and every part after
// the first starts with a MID in `known`. Otherwise a run of 2 to 150 bytes with a valid
// checksum is one message, and anything else is no message at all.
Split splitRun(std::span<const std::uint8_t> run, const KnownMids& known);

// The messages at the start of a run that has not ended yet but grew too long to wait for:
// the longest beginning of the run that cuts as splitRun cuts. The bytes after the last
// piece stay for the rest of the run.
Split splitLeading(std::span<const std::uint8_t> run, const KnownMids& known);

// What the framing of one line has done since it was opened.
struct FramingCounts {
    std::uint64_t runs = 0;         // runs ended at an observed idle or cut for length
    std::uint64_t messages = 0;     // messages delivered
    std::uint64_t guessedCuts = 0;  // runs cut by content
    std::uint64_t guessedWhole = 0; // runs kept whole though they could have been cut
    std::uint64_t dropped = 0;      // runs that held no valid message
    bool operator==(const FramingCounts&) const = default;
};

} // namespace platform::j1708
