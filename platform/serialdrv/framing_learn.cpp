// What a run's reading teaches of the bus (rules 13 to 15), and rule 7's end at an idle.
#include "serialdrv/framing.h"
#include "serialdrv/framing_steps.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace platform::j1708::detail {

namespace {

// Whether a piece of the reading ends or starts at an offset.
bool endsAt(const std::vector<Piece>& pieces, std::size_t at) {
    return std::any_of(pieces.begin(), pieces.end(),
                       [&](const Piece& p) { return p.offset + p.size == at; });
}

} // namespace

// Rule 7: a message that runs on across an observed idle into bytes that read as a message of
// another standard whose MID is not known but has shown itself lately (kRunsToBeLikely): where the
// part before the idle is itself a well-formed message, that part is the message, and the rest is
// held back as the message of a MID not known yet (it counts towards its MID). Both readings
// are valid; this one does not cross the idle. A MID that has not shown itself lately gets no
// such cut: a latency timer's chunk edge inside one message whose start reads as a message,
// before a data byte below 128, shows the same bytes and times, and is far more common than
// a new controller below MID 128.
void endAtIdles(const RunMarks& marks, Reading& r, const BusMids& mids,
                BusMids::Clock::time_point now) {
    const auto run = marks.run;
    const KnownMids& known = mids.known();
    for (auto& p : r.pieces) {
        for (std::size_t i : marks.idles) {
            if (i <= p.offset || i >= p.offset + p.size)
                continue;
            const Piece rest{i, p.offset + p.size - i};
            if (run[i] >= kFirstJ1587Mid || known.has(run[i]) || !mids.heardLately(run[i], now) ||
                rest.size < kMinMessageBytes || !wellFormed(run.subspan(p.offset, i - p.offset)))
                continue;
            r.skipped.push_back(rest);
            p.size = i - p.offset;
            break;
        }
    }
    std::sort(r.skipped.begin(), r.skipped.end(),
              [](const Piece& a, const Piece& b) { return a.offset < b.offset; });
}

// What the bytes the reading did not deliver show of the bus: a message of another standard
// whose MID is not known, alone between two observed idles after messages or between two
// well-formed messages (rule 15); a chain of three or more well-formed J1587 messages of one MID
// (rule 14: a new controller alone on a line that never looks idle). Whether a MID became known. (A
// message of another standard read on as the end of the message before across an observed idle
// teaches nothing: a latency timer's chunk boundary inside one J1587 message, where its start
// happens to read as a message, shows the same bytes and times.)
bool learnFromDropped(BusMids& mids, const RunMarks& marks, const Reading& r, std::size_t first,
                      BusMids::Clock::time_point now) {
    const auto run = marks.run;
    const std::size_t n = run.size();
    std::vector<Piece> formed; // the well-formed J1587 messages of the reading
    for (const auto& p : r.pieces)
        if (wellFormedJ1587(run, p))
            formed.push_back(p);
    if (r.kept && wellFormedJ1587(run, *r.kept))
        formed.push_back(*r.kept);
    bool learned = false;
    auto hear = [&](std::uint8_t mid) {
        const bool before = mids.known().has(mid);
        mids.heard(mid, now);
        learned = learned || (!before && mids.known().has(mid));
    };
    for (const auto& q : r.skipped) {
        const std::uint8_t mid = run[q.offset];
        if (mid >= kFirstJ1587Mid || !wellFormed(run.subspan(q.offset, q.size)))
            continue;
        const std::size_t to = q.offset + q.size;
        const bool alone =
            marks.teaches(q.offset) && (marks.atIdle(to) || (to == n && marks.end != RunEnd::open));
        const bool between =
            endsAt(formed, q.offset) && std::any_of(formed.begin(), formed.end(),
                                                    [&](const Piece& p) { return p.offset == to; });
        // Split off the end of a run that passed the checksum only (partsOf, rule 15), behind a
        // well-formed J1587 message that began the run after an idle that followed messages
        // (as a run that teaches its first MID): noise seldom follows messages so, and seldom
        // reads as two such messages between two idles.
        const bool splitOff = (marks.atIdle(to) || (to == n && marks.end != RunEnd::open)) &&
                              std::any_of(formed.begin(), formed.end(), [&](const Piece& p) {
                                  return p.offset + p.size == q.offset && marks.teaches(p.offset);
                              });
        if (alone || between || splitOff)
            hear(mid);
    }
    // Chains of one MID in the bytes dropped at the start and between messages (rule 14).
    std::vector<Piece> spans = r.skipped;
    if (first > 0)
        spans.push_back({0, first});
    for (const auto& span : spans) {
        constexpr int kChainToLearn = 3;
        const std::size_t to = span.offset + span.size;
        for (std::size_t at = span.offset; at < to;) {
            const std::uint8_t mid = run[at];
            std::vector<std::size_t> starts;
            std::size_t p = at;
            while (mid >= kFirstJ1587Mid && p < to && run[p] == mid) {
                std::size_t next = 0;
                messageEnds(run.first(to), p, [&](std::size_t e) {
                    if (!wellFormed(run.subspan(p, e - p)))
                        return false;
                    next = e;
                    return true;
                });
                if (next == 0)
                    break;
                starts.push_back(p);
                p = next;
            }
            if (starts.size() < kChainToLearn) {
                ++at;
                continue;
            }
            for (std::size_t k = 0; k < starts.size(); ++k)
                hear(mid);
            at = p;
        }
    }
    return learned;
}

// The offset of the first byte the reading delivered, kept or dropped as a piece (bytes
// before it were dropped as beginning no reading), and whether the run had bytes that are no
// message: dropped bytes that fail the checksum.
std::pair<std::size_t, bool> noiseOf(std::span<const std::uint8_t> run, const Reading& r) {
    std::size_t first = r.kept ? r.kept->offset : r.used;
    for (const auto& p : r.pieces)
        first = std::min(first, p.offset);
    bool noise = false;
    for (const auto& q : r.skipped) {
        first = std::min(first, q.offset);
        noise = noise || !checksumValid(run.subspan(q.offset, q.size));
    }
    noise = noise || (first > 0 && !checksumValid(run.first(first)));
    noise = noise || (r.pieces.empty() && !r.kept && r.skipped.empty() && r.used == run.size());
    return {first, noise};
}

// What the delivered and kept messages teach: chains of well-formed J1587 messages away from
// dropped bytes (rule 14), and a well-formed message after an idle that followed messages (rule
// 13).
void learnFromMessages(BusMids& mids, const RunMarks& marks, const Reading& r, std::size_t first,
                       bool afterFormed, BusMids::Clock::time_point now) {
    const auto run = marks.run;
    std::vector<Piece> all = r.pieces;
    if (r.kept)
        all.push_back(*r.kept);
    // A message next to dropped bytes may be noise that reads as one.
    auto nearDropped = [&](const Piece& p) {
        return (p.offset > 0 && p.offset == first) ||
               std::any_of(r.skipped.begin(), r.skipped.end(), [&](const Piece& q) {
                   return q.offset + q.size == p.offset || p.offset + p.size == q.offset;
               });
    };
    for (std::size_t j = 0; j < r.pieces.size(); ++j) {
        const Piece& p = all[j];
        const std::uint8_t mid = run[p.offset];
        // Two well-formed messages with no observed idle between them.
        auto chainedTo = [&](const Piece& q) {
            return wellFormedJ1587(run, q) &&
                   ((q.offset + q.size == p.offset && !marks.atIdle(p.offset)) ||
                    (p.offset + p.size == q.offset && !marks.atIdle(q.offset)));
        };
        const bool formed = wellFormed(run.subspan(p.offset, p.size));
        const bool chained =
            wellFormedJ1587(run, p) &&
            ((p.offset == 0 && afterFormed && !marks.atIdle(0)) ||
             (j > 0 && chainedTo(all[j - 1]) && !nearDropped(all[j - 1])) ||
             (j + 1 < all.size() && chainedTo(all[j + 1]) && !nearDropped(all[j + 1])));
        if (chained && !nearDropped(p))
            mids.heard(mid, now);
        else if (marks.teaches(p.offset) && formed)
            mids.heard(mid, now);
    }
}

} // namespace platform::j1708::detail
