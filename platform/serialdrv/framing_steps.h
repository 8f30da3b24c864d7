#pragma once

// The steps of LineFraming's reading of a run, shared by its sources: the reading of the bytes
// (framing.cpp), what a reading teaches of the bus (framing_learn.cpp), the judgement of a
// stretch's times and the withholding of what a doubtful stretch reads (framing_stretch.cpp), and
// what goes out of a run (framing_line.cpp). The rules they name are those of framing.h.
#include "serialdrv/framing.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace platform::j1708::detail {

inline constexpr std::uint8_t kFirstJ1587Mid = 128;

// Bytes of the parameter starting at p, its PID included; 0 when its count lies past the
// end of the run.
inline std::size_t parameterSize(std::span<const std::uint8_t> run, std::size_t p) {
    constexpr std::uint8_t kFirstWordPid = 128;
    constexpr std::uint8_t kFirstCountedPid = 192;
    constexpr std::uint8_t kProprietaryPid = 254;
    constexpr std::uint8_t kPageEscape = 255;
    const std::uint8_t pid = run[p];
    if (pid == kPageEscape)
        return 1;
    if (pid < kFirstWordPid)
        return 2;
    if (pid < kFirstCountedPid)
        return 3;
    if (pid < kProprietaryPid) // PID, count, data
        return p + 1 < run.size() ? 2 + std::size_t{run[p + 1]} : 0;
    // PID 254: addressed MID, message id, count, data
    return p + 3 < run.size() ? 4 + std::size_t{run[p + 3]} : 0;
}

// Calls found(end) for every end (one past the checksum) of a complete message that starts
// at `start`, in increasing order, until found returns true. A J1587 message (MID 128 and
// above) ends where its parameters end at a checksum that makes its sum 0; a message of
// another standard has no layout known here and ends wherever its sum is 0 (rule 1).
template <class Found>
void messageEnds(std::span<const std::uint8_t> run, std::size_t start, Found found) {
    unsigned sum = run[start];
    if (run[start] < kFirstJ1587Mid) {
        for (std::size_t p = start + 1; p < run.size() && p - start < kMaxMessageBytes; ++p) {
            sum += run[p];
            if (p - start >= 2 && (sum & 0xFFu) == 0 && found(p + 1))
                return;
        }
        return;
    }
    std::size_t p = start + 1;
    while (p < run.size() && p - start < kMaxMessageBytes) {
        if (p - start >= 2 && ((sum + run[p]) & 0xFFu) == 0 && found(p + 1))
            return;
        const std::size_t n = parameterSize(run, p);
        if (n == 0 || p + n > run.size())
            return;
        for (std::size_t i = p; i < p + n; ++i)
            sum += run[i];
        p += n;
    }
}

// A MID below 128 starts a message only while it is known (rule 1).
inline bool mayStart(std::uint8_t mid, const KnownMids& known) {
    return mid >= kFirstJ1587Mid || known.has(mid);
}

// The offsets of bytes [0, n] at which the reads' times allow no boundary.
std::vector<bool> joinedAt(std::span<const std::size_t> joined, std::size_t n);

// A well-formed message from MID 128 on.
bool wellFormedJ1587(std::span<const std::uint8_t> run, const Piece& p);

// Where runs began in the bytes the framing reads (after an observed idle, or the line's first
// byte read), and whether each teaches: it followed an observed idle and the bytes before it
// ended in messages.
struct RunMarks {
    std::span<const std::uint8_t> run;
    RunEnd end = RunEnd::idle;
    std::vector<std::size_t> idles;
    std::vector<bool> clean;

    std::size_t idleAt(std::size_t at) const {
        return static_cast<std::size_t>(std::find(idles.begin(), idles.end(), at) - idles.begin());
    }
    bool atIdle(std::size_t at) const { return idleAt(at) < idles.size(); }
    bool teaches(std::size_t at) const {
        const std::size_t k = idleAt(at);
        return k < idles.size() && clean[k];
    }
    // An observed idle, or the end of a run that ended.
    bool boundary(std::size_t at) const {
        return atIdle(at) || (at == run.size() && end != RunEnd::open);
    }
};

// Reading a run's bytes teaches the bus (framing_learn.cpp).

// Rule 7 (endAtIdles).
void endAtIdles(const RunMarks& marks, Reading& r, const BusMids& mids,
                BusMids::Clock::time_point now);
// Rules 14 and 15: what the bytes the reading did not deliver show of the bus; whether a MID
// became known.
bool learnFromDropped(BusMids& mids, const RunMarks& marks, const Reading& r, std::size_t first,
                      BusMids::Clock::time_point now);
// The offset of the first byte the reading delivered, kept or dropped as a piece, and whether the
// run had bytes that are no message.
std::pair<std::size_t, bool> noiseOf(std::span<const std::uint8_t> run, const Reading& r);
// Rules 13 and 14: what the delivered and kept messages teach.
void learnFromMessages(BusMids& mids, const RunMarks& marks, const Reading& r, std::size_t first,
                       bool afterFormed, BusMids::Clock::time_point now);

// The stretches of a run and their times (framing_stretch.cpp).

// A stretch of a run between two observed idles (or the run's ends), and whether the reads'
// times are believed in it.
struct Stretch {
    std::size_t from = 0;
    std::size_t to = 0;
    std::size_t before = 0; // bytes of the stretch ahead of the run (kept ones read before)
    bool overruled = false;
    // What its contents read goes out only where rule 10 lets it: its times are overruled, or it
    // holds more than the longest message's bytes and offsets they join.
    bool doubtful = false;
    // Of a stretch over more bytes than the longest message whose bytes the times join: where
    // the messages of its chains meet (chainEnds).
    std::vector<std::size_t> chainEnds;

    std::size_t bytes() const { return to - from + before; }
    bool holds(const Piece& p) const { return p.offset < to && p.offset + p.size > from; }
};

// The stretches of a run of n bytes between the observed idles, the first one going on from the
// bytes before the run unless the run begins at an idle.
std::vector<Stretch> stretchesOf(const std::vector<std::size_t>& idles, std::size_t n,
                                 const Stretch& carried);
// The joined offsets that lie in stretches whose times are believed.
std::vector<std::size_t> believedJoins(std::span<const std::size_t> joined,
                                       const std::vector<Stretch>& stretches);
// Where the chains meet in each long stretch whose bytes the times join (rule 8).
void readChains(std::vector<Stretch>& stretches, std::span<const std::uint8_t> run,
                std::span<const std::size_t> joined, const BusView& bus);
// Rule 8, and rule 9 where the line's times are doubted; which stretches are doubtful (rule 10).
void overruleTimes(std::vector<Stretch>& stretches, const std::vector<bool>& inside,
                   std::span<const std::size_t> joined, bool doubted, const LineTimes& longTimes,
                   BusMids::Clock::time_point now);
// Rule 9: a stretch that is no well-formed message but reads as a chain only across joined
// offsets.
void overruleChains(std::vector<Stretch>& stretches, const RunMarks& marks,
                    std::span<const std::size_t> joined);
// What the stretches the reading is done with show of the line's times (rules 8 and 9).
void weighTimes(const std::vector<Stretch>& stretches, const RunMarks& marks,
                std::span<const std::size_t> joined, const std::vector<bool>& inside,
                std::size_t used, const KnownMids& known, LineTimes& times, LineTimes& longTimes,
                BusMids::Clock::time_point now);
// Rule 10: withholds what doubtful stretches read but for what their contents show beyond doubt;
// how many.
std::size_t withholdDoubtful(std::vector<Piece>& pieces, const std::optional<Piece>& kept,
                             bool afterSure, const std::vector<Stretch>& stretches,
                             const RunMarks& marks, const KnownMids& known);

} // namespace platform::j1708::detail
