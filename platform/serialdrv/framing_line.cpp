// The framing of one line: what of a run's reading goes out (rule 11), and what is kept for the
// next run.
#include "serialdrv/framing.h"
#include "serialdrv/framing_steps.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace platform::j1708 {

namespace detail {

namespace {

// next[i]: the end of the first part of the earliest cutting of run[i..n) into complete
// messages of which every part after the first starts with a MID that `accepted` takes; 0
// when there is none.
template <class Accepted>
std::vector<std::size_t> earliestCuts(std::span<const std::uint8_t> run, Accepted accepted) {
    const std::size_t n = run.size();
    std::vector<std::size_t> next(n + 1, 0);
    for (std::size_t i = n; i-- > 0;) {
        messageEnds(run, i, [&](std::size_t end) {
            if (end == n || (next[end] != 0 && accepted(run[end]))) {
                next[i] = end;
                return true;
            }
            return false;
        });
    }
    return next;
}

bool cutsInTwoOrMore(const std::vector<std::size_t>& next) {
    const std::size_t n = next.size() - 1;
    return n > 0 && next[0] != 0 && next[0] != n;
}

// The messages of the reading that go out, and how much of a guess they were.
Split deliverable(const RunMarks& marks, Reading r, bool noise, const BusMids& mids,
                  BusMids::Clock::time_point now) {
    const auto run = marks.run;
    Split split;
    split.pieces = std::move(r.pieces);
    // In a run that also had bytes that are none (noise), a message that runs on across an
    // observed idle needs a MID the bus has shown (rule 11): random bytes read as J1587 now and
    // then, the more readily the more idles a reading may cross.
    if (noise)
        std::erase_if(split.pieces, [&](const Piece& p) {
            const std::uint8_t mid = run[p.offset];
            return !mids.known().has(mid) && !mids.heardLately(mid, now) &&
                   std::any_of(marks.idles.begin(), marks.idles.end(), [&](std::size_t i) {
                       return i > p.offset && i < p.offset + p.size;
                   });
        });
    split.used = r.used;
    const bool guessed = std::any_of(split.pieces.begin(), split.pieces.end(), [&](const Piece& p) {
        return !marks.boundary(p.offset) || !marks.boundary(p.offset + p.size);
    });
    if (guessed) {
        split.guess = Guess::cut;
    } else if (split.pieces.size() == 1 &&
               cutsInTwoOrMore(
                   earliestCuts(run.subspan(split.pieces[0].offset, split.pieces[0].size),
                                [](std::uint8_t) { return true; }))) {
        split.guess = Guess::whole;
    }
    return split;
}

} // namespace

} // namespace detail

Split LineFraming::read(std::span<const std::uint8_t> run, bool afterIdle, RunEnd end,
                        Clock::time_point now, std::span<const std::size_t> joined) {
    using namespace detail;
    if (run.empty()) { // nothing to read, and no kept bytes handed back
        kept_.clear();
        keptAfterSure_ = false;
        keptAfterFormed_ = false;
        keptIdles_.clear();
        keptStretchBytes_ = 0;
        keptStretchOverruled_ = false;
        return {};
    }
    const std::size_t n = run.size();
    const std::size_t kept =
        kept_.size() <= n && std::equal(kept_.begin(), kept_.end(), run.begin()) ? kept_.size() : 0;
    RunMarks marks{run, end, {}, {}};
    if (kept > 0) {
        for (const auto& [at, teaches] : keptIdles_) {
            marks.idles.push_back(at);
            marks.clean.push_back(teaches);
        }
    }
    if ((afterIdle || !started_) && kept < n) {
        marks.idles.push_back(kept);
        marks.clean.push_back(afterIdle && !afterNoise_);
    }
    started_ = true;
    const auto inside = joinedAt(joined, n);
    // Where the reads' times join the bytes, the line only looked idle (rule 2).
    for (std::size_t k = marks.idles.size(); k-- > 0;) {
        if (inside[marks.idles[k]]) {
            marks.idles.erase(marks.idles.begin() + static_cast<std::ptrdiff_t>(k));
            marks.clean.erase(marks.clean.begin() + static_cast<std::ptrdiff_t>(k));
        }
    }
    const BusView view{mids_, now};
    const Stretch carried{
        0, 0, kept > 0 ? keptStretchBytes_ : 0, kept > 0 && keptStretchOverruled_, false, {}};
    auto stretches = stretchesOf(marks.idles, n, carried);
    readChains(stretches, run, joined, view);
    overruleChains(stretches, marks, joined);
    overruleTimes(stretches, inside, joined, times_.doubted(now), longTimes_, now);
    const auto believed = believedJoins(joined, stretches);

    Reading r = readRun(run, marks.idles, believed, end, view);
    endAtIdles(marks, r, mids_, now);
    // Read again where the dropped bytes taught a MID (rules 14 and 15).
    if (learnFromDropped(mids_, marks, r, noiseOf(run, r).first, now)) {
        r = readRun(run, marks.idles, believed, end, view);
        endAtIdles(marks, r, mids_, now);
    }
    const auto [first, noise] = noiseOf(run, r);
    learnFromMessages(mids_, marks, r, first, kept > 0 && keptAfterFormed_, now);
    weighTimes(stretches, marks, joined, inside, r.used, mids_.known(), times_, longTimes_, now);
    const bool keptAfterFormed =
        r.kept && !marks.atIdle(r.kept->offset) && !noise &&
        std::any_of(r.pieces.begin(), r.pieces.end(), [&](const Piece& p) {
            return p.offset + p.size == r.kept->offset && wellFormedJ1587(run, p);
        });

    // A run after which bytes were kept that do not complete a message did not end in
    // messages either.
    afterNoise_ = noise || (r.used < n && !(r.kept && r.kept->offset + r.kept->size == n));
    kept_.assign(run.begin() + static_cast<std::ptrdiff_t>(r.used), run.end());
    keptStretchBytes_ = 0;
    keptStretchOverruled_ = false;
    for (const auto& s : stretches) {
        if (s.from <= r.used && r.used < s.to) {
            keptStretchBytes_ = r.used - s.from + s.before;
            keptStretchOverruled_ = s.overruled;
        }
    }
    keptAfterFormed_ = keptAfterFormed && keptStretchOverruled_;
    keptIdles_.clear();
    for (std::size_t k = 0; k < marks.idles.size(); ++k)
        if (marks.idles[k] >= r.used && marks.idles[k] < n)
            keptIdles_.emplace_back(marks.idles[k] - r.used, marks.clean[k]);
    const auto keptPiece = r.kept;
    Split split = deliverable(marks, std::move(r), noise, mids_, now);
    split.timesOverruled = std::any_of(stretches.begin(), stretches.end(),
                                       [](const Stretch& s) { return s.overruled; });
    if (std::any_of(stretches.begin(), stretches.end(),
                    [](const Stretch& s) { return s.doubtful; }))
        split.withheld = withholdDoubtful(split.pieces, keptPiece, kept > 0 && keptAfterSure_,
                                          stretches, marks, mids_.known());
    keptAfterSure_ = std::any_of(split.pieces.begin(), split.pieces.end(), [&](const Piece& p) {
        return p.offset + p.size == split.used && wellFormed(run.subspan(p.offset, p.size)) &&
               mids_.known().has(run[p.offset]);
    });
    if (split.timesOverruled && !split.pieces.empty())
        split.guess = Guess::cut;
    return split;
}

Split LineFraming::ended(std::span<const std::uint8_t> run, bool afterIdle, Clock::time_point now,
                         std::span<const std::size_t> joined) {
    return read(run, afterIdle, RunEnd::idle, now, joined);
}

Split LineFraming::leading(std::span<const std::uint8_t> run, bool afterIdle, Clock::time_point now,
                           std::span<const std::size_t> joined) {
    return read(run, afterIdle, RunEnd::open, now, joined);
}

Split LineFraming::settled(std::span<const std::uint8_t> run, Clock::time_point now,
                           std::span<const std::size_t> joined) {
    return read(run, false, RunEnd::settled, now, joined);
}

} // namespace platform::j1708
