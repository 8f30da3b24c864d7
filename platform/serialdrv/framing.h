#pragma once

// Cutting the bytes received from a J1708 line into messages.
//
// J1708 separates messages by an idle line of at least 10 bit times (12 and more once a
// sender's priority wait is added). The driver ends a run wherever it saw the line idle. A
// tty hands bytes over late and in chunks, though: two messages with a short gap arrive as
// one run, a line that never idles where the tty can see it gives runs of any length, and a
// USB adapter's latency timer or a loaded machine makes the line look idle inside a message.
// So an observed idle is a hint, not a boundary, and the bytes are read by their structure
// (readRun): a J1587 message's parameters end exactly at a byte that makes its sum 0. Two
// valid messages back to back always have a valid checksum together, and when the first
// one's checksum byte is below 128 the pair also parses exactly as one longer J1587 message
// (the checksum reads as a PID whose data byte is the second MID); what settles such a
// reading is the MIDs the bus has shown (BusMids). The times of the tty's reads bound where a
// boundary can lie: between bytes that arrived closer together than a byte and the shortest
// idle, none does (joinedReads), where the line keeps that idle.
//
// Line noise must not teach MIDs: one run of random bytes in 256 has a valid checksum, and
// about one in a thousand also parses as J1587. So a MID is known only once it has started
// several runs of its own after an observed idle, or shown itself in chains of well-formed
// messages, and a MID below 128, whose messages have no layout known here, is delivered
// only while it is known. A known MID stays known while the line is open.
//
// What stays ambiguous: a single message that happens to read as messages of MIDs the bus
// has shown is cut, and a pair whose second MID the bus has not shown lately stays whole
// when it also reads as one message. Both are counted (FramingCounts) so that a trace shows
// how often framing had to guess.
//
// The rules that decide what a message is and what goes out, each with where it is applied
// (the code names them by these numbers).
//
// Reading a run (readRun):
//  1. Messages: a MID, at least one data byte and a checksum that makes the sum 0. A J1587
//     message's (MID 128 on) parameters end exactly at its checksum; a message of another
//     standard (below MID 128, no layout known here) ends at any such byte, and starts only
//     under a known MID (messageEnds, mayStart). A run between two observed idles that passes
//     the checksum is a message on the idles' word only, and not before bytes that may still
//     complete a message begun in it.
//  2. Boundaries: no message begins or ends at an offset the reads' times join (joinedReads:
//     where read k+1 begins, when it returned less than 2.2 ms, kShortestBoundary, after read
//     k-1 and read k-1 did not fill the driver's 256 bytes, kReadBytes), except where they are
//     overruled (rules 8 and 9); no offset is a boundary on its timing alone. Where the line was
//     also seen idle at such an offset (the driver's poll waited its frame idle after read k,
//     and read k+1 still came within 2.2 ms of read k-1, which two reads a moment apart allow),
//     the times hold: the idle was a late hand-over, and the offset is no observed idle for any
//     rule, also where rules 8 and 9 overrule the times of the stretch around it (LineFraming).
//  3. Scores: the bytes are read as the sequence of messages that scores best. A message of a
//     known MID scores 4, one of a MID heard lately 2, a MID never heard -1 (2 until some MID is
//     known), each 1 more for each of its ends at an observed idle; a run that only passes the
//     checksum between two observed idles scores 0. Bytes between two observed idles that read
//     as nothing are dropped at a cost of 2, and so is a message of another standard whose MID
//     is not known between two messages; other bytes that read as nothing cost 3. Bytes kept
//     for the next run (rule 6) cost 1 for each observed idle they span, at most 2, and 3 from
//     150 bytes on. A message of another standard whose MID is not known
//     that starts at an observed idle and whose first bytes came one read per byte (the reads'
//     times join its second and third bytes) is held back: it scores as a message of a MID
//     never heard and does not go out (Reading::skipped), so that it is not read as the end of
//     the message before.
//  4. Ties: of two readings that score the same, the one with fewer messages wins, and of those
//     not the one that cuts a message where its start passes the checksum and reads its rest on
//     as a message of another standard (beats, readsOnAsOtherStandard).
//  5. Checksum-only runs: a run that only passes the checksum from MID 128 on is no message
//     where it reads as well-formed J1587 messages and messages below MID 128: those stand
//     instead, the ones below MID 128 held back where their MID is not known (partsOf).
//  6. Kept bytes: the last message before bytes that do not end a message is kept with them,
//     and so is the last message of bytes whose end is not settled: a message may look complete
//     where the tty made up an idle inside it; the end is settled once the line has stayed idle
//     for 24 ms (kSettleTime, longer than a USB adapter's 16 ms latency timer). Bytes at the
//     start that begin no reading are dropped at a cost of 1 at an observed idle, 3 elsewhere
//     (readingStart).
//
// What goes out of a reading (LineFraming):
//  7. A message that runs on across an observed idle into a message of another standard whose
//     MID is not known but heard lately ends at the idle where its part before the idle is
//     well-formed; the rest is held back and counts towards its MID (endAtIdles).
//  8. The reads' times are overruled in a stretch between two observed idles that holds more
//     bytes than the longest message (kMaxMessageBytes, 150; the stretch's bytes an earlier run
//     read counted) and offsets they join, where its contents show them false: they leave no
//     offset open over more than 150 bytes, or the offsets where the messages meet in the
//     reading by contents alone that covers most of the stretch with chains of well-formed J1587
//     messages (two or more back to back) of MIDs known or heard lately (any while none is
//     known), of those the one with the most messages (chainEnds), each joined one a lie and each
//     open one a hold, leave the times of such stretches doubted as rule 9 counts (a LineTimes of
//     their own, weighed with the stretches read before). Where the line keeps the shortest idle
//     its messages meet at open offsets, and a message whose start reads as two gives a single
//     lie; lateness of the hand-overs joins some offsets where messages meet and opens others
//     inside them. The stretch is read by its contents until the
//     next observed idle; a run that delivers a message from such a stretch counts as cut on a
//     guess (overruleTimes).
//  9. They are overruled too in a stretch between two observed idles that is no well-formed
//     message but reads as well-formed J1587 messages back to back only across offsets they
//     join (overruleChains), and in every stretch where they join bytes while the line's times
//     are doubted (LineTimes): after 3 stretches (kLiesToDoubt) that read as messages of known
//     MIDs back to back only across joined offsets, each within 10 minutes (kGap) of the one
//     before and with fewer than 1,000 (kHoldsToTrust) stretches that are one such message
//     between (weighTimes). A line whose controllers leave no idle between messages shows such
//     stretches; one with idles, where a single message reads so about 50 times in a million,
//     does not.
// 10. Of a stretch whose times were overruled, or that holds more than 150 bytes and offsets they
//     join (noise bursts whose gaps the driver does not see make such stretches), only a
//     well-formed message of a known MID that meets another such message (one the bytes kept
//     before the run followed too) or starts at an observed idle goes out; the rest is withheld
//     and counted as dropped (withholdDoubtful): a message read out of a burst of noise that
//     merely ends at an idle does not.
// 11. In a run that also has bytes that are no message (noise), a message that runs on across
//     an observed idle goes out only under a MID known or heard lately (deliverable).
// 12. When nothing reads (no message in the run, and its first byte begins none, as in a run
//     cut for its length), the bytes are kept for the next run from the first of their last 149
//     (kMaxMessageBytes less one) that may begin a message (readRun). Bytes the line stayed
//     idle after always read, as dropped.
//
// Learning the bus's MIDs (BusMids::heard; a run is read again when the bytes it dropped taught
// a MID). A MID is known once it has been heard so 3 times (kRunsToLearn; 5 below MID 128,
// kRunsToLearnBelow128), none more than 10 minutes (kGap) after the one before, and stays known
// while the line is open; it counts as heard lately after 2 (kRunsToBeLikely), the last within
// 10 minutes.
// 13. A run teaches its first message's MID when it followed an observed idle, the message is
//     well-formed, and the run before it ended in messages: noise comes in bursts of runs that
//     do not, and a run of a burst that passes the checksum mostly follows one
//     (learnFromMessages).
// 14. Chains: each message of two or more well-formed J1587 messages with no observed idle
//     between them and no dropped bytes beside them (learnFromMessages; a message kept where
//     the times were overruled counts as chained to the one before it when read again), and of
//     three or more of one MID in bytes the reading dropped, a new controller alone on a line
//     that never looks idle (learnFromDropped). Noise gives such a chain about once in a million
//     runs.
// 15. A message of another standard whose MID is not known: alone between two observed idles
//     after messages, between two well-formed messages, or behind the well-formed J1587 first
//     message of a run that teaches, split off a run that passes the checksum only or dropped
//     behind it (learnFromDropped).
#include <array>
#include <bitset>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace platform::j1708 {

// Bytes of one message on the line: MID, at least one data byte, checksum.
inline constexpr std::size_t kMinMessageBytes = 3;
inline constexpr std::size_t kMaxMessageBytes = 150;

// The sum of all bytes, checksum included, is 0 modulo 256.
bool checksumValid(std::span<const std::uint8_t> line);

// A set of MIDs: those that cuts may start a part with.
class KnownMids {
public:
    void learn(std::uint8_t mid) { seen_.set(mid); }
    bool has(std::uint8_t mid) const { return seen_.test(mid); }
    bool any() const { return seen_.any(); }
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
    std::size_t used = 0; // bytes of the run done with; the rest is kept (LineFraming)
    // The reads' times were overruled in a stretch of the run (rules 8 and 9).
    bool timesOverruled = false;
    // Messages read in a doubtful stretch that rule 10 does not let out.
    std::size_t withheld = 0;
};

// The most bytes the driver takes from the tty in one read.
inline constexpr std::size_t kReadBytes = 256;

// One read of the tty: where its bytes begin in the run, when it returned, and whether it
// filled the driver's buffer (bytes that had arrived may have waited for the next read).
struct TtyRead {
    std::size_t offset = 0;
    std::chrono::steady_clock::time_point at;
    bool full = false;
};

// The shortest time from the arrival of one message's last byte to the next message's first:
// a byte time and the shortest idle with its priority wait (22 bit times, 2.29 ms at 9600
// baud), less the baud rate's tolerance.
inline constexpr std::chrono::microseconds kShortestBoundary{2200};

// The offsets between two reads at which no message can end. A read that does not fill the
// driver's buffer takes every byte that has arrived, so when read k-1 did not, the last byte
// of read k arrived after read k-1 returned, and the first byte of read k+1 before it
// returned: where read k+1 returned less than kShortestBoundary after read k-1, those two
// bytes arrived too close together for a boundary between them. Bytes handed over one read
// per byte, a byte time apart, are joined so; a backlog taken in full reads is not.
std::vector<std::size_t> joinedReads(std::span<const TtyRead> reads);

// A message whose first byte names its sender beyond doubt when it follows an idle line:
// at least one byte between MID and checksum, and from MID 128 on parameters that end
// exactly at the checksum (which must make the sum 0).
bool wellFormed(std::span<const std::uint8_t> message);

// The MIDs of the controllers on a bus, learned from the runs that follow an observed idle
// and from chains of well-formed messages. A MID is known once it has started kRunsToLearn
// such runs (kRunsToLearnBelow128 below MID 128), none more than kGap after the one before,
// and stays known while the line is open.
// Random bytes pass the checksum and parse as J1587 at most about once in a thousand runs,
// spread over 128 MIDs, and noise comes in bursts: several such runs of one MID, each within
// minutes of the one before, do not come from noise.
class BusMids {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kRunsToLearn = 3;
    static constexpr int kRunsToLearnBelow128 = 5;
    static constexpr std::chrono::minutes kGap{10};
    // Runs after which a MID not known yet counts as a likely controller.
    static constexpr int kRunsToBeLikely = 2;

    // A run that began with a well-formed message of `mid` after an observed idle, or a
    // message of `mid` in a chain.
    void heard(std::uint8_t mid, Clock::time_point at);
    const KnownMids& known() const { return known_; }
    // A MID that started kRunsToBeLikely runs, the last within kGap before `now`.
    bool heardLately(std::uint8_t mid, Clock::time_point now) const;

private:
    struct Runs {
        int count = 0;
        Clock::time_point last{};
    };
    std::array<Runs, 256> runs_{};
    KnownMids known_;
};

// Whether the reads' times of a line hold where they join bytes between two observed idles
// (rule 9): a device that re-times the bytes leaves no idle between messages, and a line with
// idles now and then shows stretches of several messages whose times join them. The times are
// doubted once kLiesToDoubt stretches read as messages back to back, none more than kGap after
// the one before and fewer than kHoldsToTrust stretches that read as one message between them.
class LineTimes {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kLiesToDoubt = 3;
    static constexpr std::size_t kHoldsToTrust = 1000;
    static constexpr std::chrono::minutes kGap{10};

    void lied(Clock::time_point at);
    void held() { ++holdsSinceLie_; }
    bool doubted(Clock::time_point now) const;

private:
    int lies_ = 0;
    Clock::time_point lastLie_{};
    std::size_t holdsSinceLie_ = 0;
};

// What the framing knows of the bus when it reads a run.
struct BusView {
    const BusMids& mids;
    BusMids::Clock::time_point now;
};

// How a run ended: not at all yet (it grew too long to wait), at an observed idle (which a
// tty that hands bytes over in chunks may have made up), or with the line idle for good.
enum class RunEnd { open, idle, settled };

// The line is idle for good once nothing came for this long: longer than a USB adapter's
// latency timer (16 ms by default), between whose hand-overs the line looks idle.
inline constexpr std::chrono::milliseconds kSettleTime{24};

// The reading of the bytes of one run: the messages it delivers and how many bytes from the
// start it is done with (delivered or dropped). The bytes after `used` are kept: they join
// the next run, since the message they begin may go on there.
struct Reading {
    std::vector<Piece> pieces;
    std::size_t used = 0;
    std::optional<Piece> kept;  // the complete message at the start of the kept bytes
    std::vector<Piece> skipped; // dropped between messages
};

// Reads bytes that the tty handed over without a visible idle between them except at
// `idles` (offsets where a run began, in increasing order) and at their `end`, by rules 1 to 6
// (no message begins or ends at the `joined` offsets).
Reading readRun(std::span<const std::uint8_t> bytes, std::span<const std::size_t> idles,
                std::span<const std::size_t> joined, RunEnd end, const BusView& bus);

// The framing of one line: reads its runs (rules 1 to 6), decides what of them goes out (rules
// 7 to 12) and learns its bus's MIDs from them (rules 13 to 15). The caller keeps the bytes after
// `used` and hands them back at the start of the next run (a run that does not start with them
// is read on its own).
class LineFraming {
public:
    using Clock = BusMids::Clock;

    // A run that ended at an observed idle (the bytes kept before, then the run's own);
    // `afterIdle` when the line was seen idle before the run's own first byte; `joined`: the
    // offsets where no message can end (joinedReads), also where the line was seen idle (rule 2).
    Split ended(std::span<const std::uint8_t> run, bool afterIdle, Clock::time_point now,
                std::span<const std::size_t> joined = {});
    // A run grown too long to wait for its idle.
    Split leading(std::span<const std::uint8_t> run, bool afterIdle, Clock::time_point now,
                  std::span<const std::size_t> joined = {});
    // The bytes kept at the last run's end, once the line stayed idle for kSettleTime.
    Split settled(std::span<const std::uint8_t> kept, Clock::time_point now,
                  std::span<const std::size_t> joined = {});
    const KnownMids& known() const { return mids_.known(); }

private:
    Split read(std::span<const std::uint8_t> run, bool afterIdle, RunEnd end, Clock::time_point now,
               std::span<const std::size_t> joined);

    BusMids mids_;
    LineTimes times_;                // judged by stretches of a message's bytes or fewer (rule 9)
    LineTimes longTimes_;            // judged by longer stretches (rule 8)
    bool started_ = false;           // a run was read
    bool afterNoise_ = false;        // the last run did not end in messages
    std::vector<std::uint8_t> kept_; // the bytes kept at the last run's end
    // Bytes before them since the last observed idle, and whether the reads' times were
    // overruled there (rule 8).
    std::size_t keptStretchBytes_ = 0;
    bool keptStretchOverruled_ = false;
    bool keptAfterSure_ = false; // they follow a well-formed message of a known MID
    // They begin with a message that follows a well-formed J1587 message with no observed idle
    // between, in a run with no noise, where the reads' times were overruled (a chain, rule 14).
    bool keptAfterFormed_ = false;
    // Where runs began in them, and whether each teaches.
    std::vector<std::pair<std::size_t, bool>> keptIdles_;
};

// What the framing of one line has done since it was opened.
struct FramingCounts {
    std::uint64_t runs = 0;         // runs ended at an observed idle or cut for length
    std::uint64_t messages = 0;     // messages delivered
    std::uint64_t guessedCuts = 0;  // runs cut by content
    std::uint64_t guessedWhole = 0; // runs kept whole though they could have been cut
    std::uint64_t dropped = 0;      // runs that gave no message (none valid, or of a MID
                                    // below 128 not known), and messages withheld from a
                                    // doubtful stretch (Split::withheld)
    bool operator==(const FramingCounts&) const = default;
};

} // namespace platform::j1708
