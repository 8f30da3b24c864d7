// The judgement of a stretch's times by its contents (rules 8 and 9), and what of a doubtful
// stretch goes out (rule 10).
#include "serialdrv/framing.h"
#include "serialdrv/framing_steps.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace platform::j1708::detail {

// The stretches of a run of n bytes between the observed idles, the first one going on from the
// bytes before the run unless the run begins at an idle.
std::vector<Stretch> stretchesOf(const std::vector<std::size_t>& idles, std::size_t n,
                                 const Stretch& carried) {
    std::vector<Stretch> out;
    const bool fresh = std::find(idles.begin(), idles.end(), 0) != idles.end();
    out.push_back({0, n, fresh ? 0 : carried.before, !fresh && carried.overruled, false, {}});
    for (std::size_t i : idles) {
        if (i == 0 || i >= n || i <= out.back().from)
            continue;
        out.back().to = i;
        out.push_back({i, n, 0, false, false, {}});
    }
    return out;
}

// The joined offsets that lie in stretches whose times are believed.
std::vector<std::size_t> believedJoins(std::span<const std::size_t> joined,
                                       const std::vector<Stretch>& stretches) {
    std::vector<std::size_t> out;
    for (auto j : joined)
        if (std::none_of(stretches.begin(), stretches.end(),
                         [&](const Stretch& s) { return s.overruled && j > s.from && j < s.to; }))
            out.push_back(j);
    return out;
}

namespace {

bool joinsIn(const Stretch& s, std::span<const std::size_t> joined) {
    return std::any_of(joined.begin(), joined.end(),
                       [&](std::size_t j) { return j > s.from && j < s.to; });
}

// Whether bytes [from, to) read as two or more well-formed J1587 messages back to back, of
// MIDs that `accepted` takes, none beginning at a `joined` offset.
template <class Accepted>
bool readsAsChain(std::span<const std::uint8_t> bytes, std::size_t from, std::size_t to,
                  std::span<const std::size_t> joined, Accepted accepted) {
    const auto run = bytes.first(to);
    std::vector<int> parts(to + 1, -1); // the most messages of such a reading from i on
    parts[to] = 0;
    for (std::size_t i = to; i-- > from;) {
        if (run[i] < kFirstJ1587Mid || !accepted(run[i]) ||
            (i > from && std::binary_search(joined.begin(), joined.end(), i)))
            continue;
        messageEnds(run, i, [&](std::size_t end) {
            if (parts[end] >= 0)
                parts[i] = std::max(parts[i], parts[end] + 1);
            return false;
        });
    }
    return parts[from] >= 2;
}

// Whether the reads' times leave no offset of a stretch open over more bytes than the longest
// message: no boundary the times allow is far enough from the one before.
bool noPlaceForABoundary(const Stretch& s, const std::vector<bool>& inside) {
    std::size_t lastOpen = s.from;
    for (std::size_t at = s.from + 1; at <= s.to; ++at) {
        if (at < s.to && inside[at])
            continue;
        if (at - lastOpen > kMaxMessageBytes)
            return true;
        lastOpen = at;
    }
    return false;
}

// Where the messages of the chains in a stretch meet: the reading of its bytes by their contents
// alone that covers the most of them with chains of well-formed J1587 messages (two or more back
// to back) of MIDs that `likely` takes, and of those the one with the most messages. Where the
// line keeps the shortest idle they meet at offsets the reads' times leave open, but where a
// message's start reads as two; noise seldom reads as such a chain.
template <class Likely>
std::vector<std::size_t> chainEnds(const Stretch& s, std::span<const std::uint8_t> run,
                                   Likely likely) {
    const auto bytes = run.first(s.to);
    const std::size_t n = s.to - s.from;
    // From each offset on: the best reading with no chain going on there (`loose`: the byte
    // skipped, or a chain begun: a message, then a linked one) and with a message beginning
    // there that goes on a chain (`linked`: the message, then a linked one or none), as bytes
    // covered and messages; where the message beginning there ends, and what follows it.
    struct Best {
        long bytes = -1;
        long messages = 0;
        std::size_t next = 0;
        bool linkedAfter = false;
        bool better(long b, long m) const { return b > bytes || (b == bytes && m > messages); }
    };
    std::vector<Best> loose(n + 1), linked(n + 1);
    loose[n] = {0, 0, n, false};
    for (std::size_t k = n; k-- > 0;) {
        loose[k] = {loose[k + 1].bytes, loose[k + 1].messages, k + 1, false};
        const std::size_t i = s.from + k;
        if (bytes[i] < kFirstJ1587Mid || !likely(bytes[i]))
            continue;
        messageEnds(bytes, i, [&](std::size_t e) {
            const std::size_t ke = e - s.from;
            const long size = static_cast<long>(e - i);
            const Best& on = linked[ke];
            const Best& off = loose[ke];
            if (on.bytes >= 0 && linked[k].better(size + on.bytes, on.messages + 1))
                linked[k] = {size + on.bytes, on.messages + 1, ke, true};
            if (linked[k].better(size + off.bytes, off.messages + 1))
                linked[k] = {size + off.bytes, off.messages + 1, ke, false};
            if (on.bytes >= 0 && loose[k].better(size + on.bytes, on.messages + 1))
                loose[k] = {size + on.bytes, on.messages + 1, ke, true};
            return false;
        });
    }
    std::vector<std::size_t> ends;
    bool inChain = false;
    for (std::size_t k = 0; k < n;) {
        const Best& b = inChain ? linked[k] : loose[k];
        if (b.linkedAfter)
            ends.push_back(s.from + b.next);
        inChain = b.linkedAfter;
        k = b.next;
    }
    return ends;
}

// Where the messages of a stretch's chains meet (chainEnds) show what the line's times are worth:
// each joined offset a lie, each open one a hold (LineTimes).
void weighChainEnds(const Stretch& s, const std::vector<bool>& inside, std::size_t used,
                    LineTimes& times, BusMids::Clock::time_point now) {
    for (auto e : s.chainEnds) {
        if (e >= used)
            break;
        if (inside[e])
            times.lied(now);
        else
            times.held();
    }
}

// Whether a stretch lies between two observed idles (or an idle and the end of a run that
// ended) and the reads' times join bytes in it.
bool judged(const Stretch& s, const RunMarks& marks, std::span<const std::size_t> joined) {
    return s.before == 0 && marks.atIdle(s.from) && marks.boundary(s.to) && joinsIn(s, joined);
}

} // namespace

// Where the chains meet in each stretch over more bytes than the longest message whose bytes the
// reads' times join, of the MIDs the bus has shown (any while it has shown none).
void readChains(std::vector<Stretch>& stretches, std::span<const std::uint8_t> run,
                std::span<const std::size_t> joined, const BusView& bus) {
    const KnownMids& known = bus.mids.known();
    auto likely = [&](std::uint8_t mid) {
        return !known.any() || known.has(mid) || bus.mids.heardLately(mid, bus.now);
    };
    for (auto& s : stretches)
        if (s.bytes() > kMaxMessageBytes && joinsIn(s, joined))
            s.chainEnds = chainEnds(s, run, likely);
}

// Overrules the reads' times in every stretch where they join bytes while the line's times are
// doubted (rule 9), and in each stretch with no observed idle over more bytes than the longest
// message where they leave no place for a boundary or where its chains, counted on from the
// times of such stretches before (`longTimes`), leave them doubted (rule 8). A stretch whose
// times are overruled, and one over more bytes than the longest message where they join bytes,
// is doubtful (rule 10).
void overruleTimes(std::vector<Stretch>& stretches, const std::vector<bool>& inside,
                   std::span<const std::size_t> joined, bool doubted, const LineTimes& longTimes,
                   BusMids::Clock::time_point now) {
    for (auto& s : stretches) {
        const bool joins = joinsIn(s, joined);
        const bool longer = s.bytes() > kMaxMessageBytes && joins;
        if (!s.overruled && doubted && joins) {
            s.overruled = true;
        } else if (!s.overruled && longer) {
            LineTimes trial = longTimes;
            weighChainEnds(s, inside, s.to, trial, now);
            s.overruled = noPlaceForABoundary(s, inside) || trial.doubted(now);
        }
        s.doubtful = s.overruled || longer;
    }
}

// The times are overruled in a stretch between two observed idles that is no well-formed
// message but reads as well-formed J1587 messages back to back only across offsets they join
// (rule 9; noise does so about once in a million runs).
void overruleChains(std::vector<Stretch>& stretches, const RunMarks& marks,
                    std::span<const std::size_t> joined) {
    auto any = [](std::uint8_t) { return true; };
    for (auto& s : stretches)
        if (judged(s, marks, joined) && !wellFormed(marks.run.subspan(s.from, s.to - s.from)) &&
            readsAsChain(marks.run, s.from, s.to, {}, any) &&
            !readsAsChain(marks.run, s.from, s.to, joined, any))
            s.overruled = true;
}

// What the stretches the reading is done with (begun before `used`: the bytes kept from them
// are read again with no observed idle before) show of the line's times
// (LineTimes, rule 9): where the contents read as well-formed messages of known MIDs back to
// back only across offsets the times join, the times lie; where the stretch is one such
// message and reads so no other way, they held.
void weighTimes(const std::vector<Stretch>& stretches, const RunMarks& marks,
                std::span<const std::size_t> joined, const std::vector<bool>& inside,
                std::size_t used, const KnownMids& known, LineTimes& times, LineTimes& longTimes,
                BusMids::Clock::time_point now) {
    const auto run = marks.run;
    auto isKnown = [&](std::uint8_t mid) { return known.has(mid); };
    for (const auto& s : stretches) {
        weighChainEnds(s, inside, used, longTimes, now);
        if (s.from >= used || !judged(s, marks, joined))
            continue;
        const auto bytes = run.subspan(s.from, s.to - s.from);
        if (readsAsChain(run, s.from, s.to, {}, isKnown)) {
            if (!readsAsChain(run, s.from, s.to, joined, isKnown))
                times.lied(now);
        } else if (wellFormed(bytes) && known.has(bytes[0])) {
            times.held();
        }
    }
}

// Where the times were overruled, only what the contents show beyond doubt goes out (rule 10): a
// well-formed message of a known MID that meets another such message at its start or end, or
// starts at an observed idle. Noise read by its contents would otherwise pass for the bus's own
// messages: now and then it reads as a message of a bus MID, but seldom as one beside another.
// The rest is withheld; how many.
// `afterSure`: the run begins with kept bytes that followed such a message.
std::size_t withholdDoubtful(std::vector<Piece>& pieces, const std::optional<Piece>& kept,
                             bool afterSure, const std::vector<Stretch>& stretches,
                             const RunMarks& marks, const KnownMids& known) {
    const auto run = marks.run;
    auto sure = [&](const Piece& p) {
        return wellFormed(run.subspan(p.offset, p.size)) && known.has(run[p.offset]);
    };
    std::vector<Piece> all = pieces;
    if (kept)
        all.push_back(*kept);
    auto meets = [&](const Piece& p) {
        const bool sureNeighbour = std::any_of(all.begin(), all.end(), [&](const Piece& q) {
            return (q.offset + q.size == p.offset || p.offset + p.size == q.offset) && sure(q);
        });
        return sureNeighbour || marks.atIdle(p.offset) || (p.offset == 0 && afterSure);
    };
    auto doubtful = [&](const Piece& p) {
        return std::any_of(stretches.begin(), stretches.end(),
                           [&](const Stretch& s) { return s.doubtful && s.holds(p); }) &&
               !(sure(p) && meets(p));
    };
    return static_cast<std::size_t>(std::erase_if(pieces, doubtful));
}

} // namespace platform::j1708::detail
