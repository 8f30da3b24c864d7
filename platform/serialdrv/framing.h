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
// Line noise must not teach MIDs: one run of random bytes in 256 has a valid checksum. So a
// MID is known only once it has started several runs that each hold one well-formed message
// (BusMids), and a MID below 128, whose messages have no layout known here, is delivered
// only while it is known.
//
// What stays ambiguous: a single message that happens to read as messages of MIDs the bus
// has shown (a parameter boundary where the sum is 0, followed by a one-byte parameter whose
// data byte is one of those MIDs) is cut; a pair whose second MID is not yet known is kept
// whole. Both cases are counted (FramingCounts) so that a trace shows how often framing had
// to guess.
#include <array>
#include <bitset>
#include <chrono>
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

// A set of MIDs: those that cuts may start a part with.
class KnownMids {
public:
    void learn(std::uint8_t mid) { seen_.set(mid); }
    void forget(std::uint8_t mid) { seen_.reset(mid); }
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
// checksum is one message, and anything else is no message at all. A part that starts with
// a MID below 128 not in `known` is no message either: a run that starts so gives nothing.
Split splitRun(std::span<const std::uint8_t> run, const KnownMids& known);

// The messages at the start of a run that has not ended yet but grew too long to wait for:
// the longest beginning of the run that cuts as splitRun cuts. The bytes after the last
// piece stay for the rest of the run.
Split splitLeading(std::span<const std::uint8_t> run, const KnownMids& known);

// A message whose first byte names its sender beyond doubt when it follows an idle line:
// at least one byte between MID and checksum, and from MID 128 on parameters that end
// exactly at the checksum (which must make the sum 0).
bool wellFormed(std::span<const std::uint8_t> message);

// The MIDs of the controllers on a bus, learned from the runs that follow an observed idle.
// A MID is known once it has started kRunsToLearn such runs (kRunsToLearnBelow128 below
// MID 128), each no more than kMemory after the one before, and forgotten when it has
// started none for kMemory. Random bytes pass the checksum and parse as J1587 at most about
// once in a thousand runs, spread over 128 MIDs: several such runs of one MID in a short
// time do not come from noise, while a controller on the bus starts runs every second or so.
class BusMids {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kRunsToLearn = 3;
    static constexpr int kRunsToLearnBelow128 = 5;
    static constexpr std::chrono::seconds kMemory{30};

    // A run that began with a well-formed message of `mid` after an observed idle.
    void heard(std::uint8_t mid, Clock::time_point at);
    // Forgets the MIDs that started no such run within kMemory before `now`.
    void forgetSilent(Clock::time_point now);
    const KnownMids& known() const { return known_; }

private:
    struct Runs {
        int count = 0;
        Clock::time_point last{};
    };
    std::array<Runs, 256> runs_{};
    KnownMids known_;
};

// The framing of one line: cuts its runs and learns its bus's MIDs from them. A run teaches
// its first byte only when it followed an observed idle, ended at one, and began with a
// well-formed message (the whole run, or the first part of a run cut into messages), and
// the run before it was not noise (bytes that do not sum to 0). Noise comes in bursts of
// such runs: a run of a burst that happens to pass the checksum mostly follows one.
class LineFraming {
public:
    using Clock = BusMids::Clock;

    // A run that ended at an observed idle; `afterIdle` when the line was seen idle before
    // its first byte.
    Split ended(std::span<const std::uint8_t> run, bool afterIdle, Clock::time_point now);
    // The messages at the start of a run grown too long to wait for its idle (splitLeading).
    // It teaches nothing: where its first message ends shows only in its content.
    Split leading(std::span<const std::uint8_t> run) const;
    const KnownMids& known() const { return mids_.known(); }

private:
    BusMids mids_;
    bool afterNoise_ = false;
};

// What the framing of one line has done since it was opened.
struct FramingCounts {
    std::uint64_t runs = 0;         // runs ended at an observed idle or cut for length
    std::uint64_t messages = 0;     // messages delivered
    std::uint64_t guessedCuts = 0;  // runs cut by content
    std::uint64_t guessedWhole = 0; // runs kept whole though they could have been cut
    std::uint64_t dropped = 0;      // runs that gave no message (none valid, or of a MID
                                    // below 128 not known)
    bool operator==(const FramingCounts&) const = default;
};

} // namespace platform::j1708
