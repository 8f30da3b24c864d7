#include "serialdrv/framing.h"

#include <algorithm>

namespace platform::j1708 {

namespace {

constexpr std::uint8_t kFirstJ1587Mid = 128;
constexpr std::uint8_t kFirstWordPid = 128;
constexpr std::uint8_t kFirstCountedPid = 192;
constexpr std::uint8_t kProprietaryPid = 254;
constexpr std::uint8_t kPageEscape = 255;

// Bytes of the parameter starting at p, its PID included; 0 when its count lies past the
// end of the run.
std::size_t parameterSize(std::span<const std::uint8_t> run, std::size_t p) {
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
// another standard has no layout known here and ends wherever its sum is 0.
template <class Found>
void messageEnds(std::span<const std::uint8_t> run, std::size_t start, Found found) {
    unsigned sum = run[start];
    if (run[start] < kFirstJ1587Mid) {
        for (std::size_t p = start + 1; p < run.size() && p - start < kMaxMessageBytes; ++p) {
            sum += run[p];
            if ((sum & 0xFFu) == 0 && found(p + 1))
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

// A MID below 128 starts a message only while it is known.
bool mayStart(std::uint8_t mid, const KnownMids& known) {
    return mid >= kFirstJ1587Mid || known.has(mid);
}

} // namespace

bool checksumValid(std::span<const std::uint8_t> line) {
    unsigned sum = 0;
    for (auto b : line)
        sum += b;
    return (sum & 0xFFu) == 0;
}

Split splitRun(std::span<const std::uint8_t> run, const KnownMids& known) {
    const std::size_t n = run.size();
    if (n > 0 && !mayStart(run[0], known))
        return {};
    const auto next = earliestCuts(run, [&](std::uint8_t mid) { return known.has(mid); });
    Split split;
    if (cutsInTwoOrMore(next)) {
        for (std::size_t at = 0; at < n; at = next[at])
            split.pieces.push_back({at, next[at] - at});
        split.guess = Guess::cut;
        return split;
    }
    if (n >= kMinMessageBytes && n <= kMaxMessageBytes && checksumValid(run)) {
        split.pieces.push_back({0, n});
        if (cutsInTwoOrMore(earliestCuts(run, [](std::uint8_t) { return true; })))
            split.guess = Guess::whole;
    }
    return split;
}

Split splitLeading(std::span<const std::uint8_t> run, const KnownMids& known) {
    if (!run.empty() && !mayStart(run[0], known))
        return {};
    // reached[e]: run[0..e) cuts into complete messages as splitRun cuts.
    std::vector<bool> reached(run.size() + 1, false);
    reached[0] = true;
    std::size_t longest = 0;
    for (std::size_t i = 0; i < run.size(); ++i) {
        if (!reached[i] || (i > 0 && !known.has(run[i])))
            continue;
        messageEnds(run, i, [&](std::size_t end) {
            reached[end] = true;
            longest = std::max(longest, end);
            return false;
        });
    }
    if (longest == 0)
        return {};
    // The end of the last piece is a guess too: the line showed no idle there.
    Split split = splitRun(run.first(longest), known);
    split.guess = Guess::cut;
    return split;
}

bool wellFormed(std::span<const std::uint8_t> message) {
    if (message.size() < 3 || message.size() > kMaxMessageBytes || !checksumValid(message))
        return false;
    if (message[0] < kFirstJ1587Mid)
        return true;
    bool exact = false;
    messageEnds(message, 0, [&](std::size_t end) { return exact = end == message.size(); });
    return exact;
}

void BusMids::heard(std::uint8_t mid, Clock::time_point at) {
    Runs& r = runs_[mid];
    if (r.count > 0 && at - r.last > kGap)
        r = Runs{};
    ++r.count;
    r.last = at;
    r.doubts = 0;
    if (r.count >= (mid < kFirstJ1587Mid ? kRunsToLearnBelow128 : kRunsToLearn))
        known_.learn(mid);
}

void BusMids::doubt(std::uint8_t mid) {
    Runs& r = runs_[mid];
    if (++r.doubts >= kDoubtsToForget) {
        r = Runs{};
        known_.forget(mid);
    }
}

bool BusMids::heardLately(std::uint8_t mid, Clock::time_point now) const {
    const Runs& r = runs_[mid];
    return r.count >= kRunsToBeLikely && now - r.last <= kGap;
}

namespace {

// The best reading of the bytes from one offset on (readRun).
struct Best {
    bool valid = false;
    bool kept = false; // the bytes from here are kept: no message starts here
    bool skip = false; // the bytes up to `next` are dropped
    int score = 0;
    int messages = 0;
    std::size_t next = 0; // the end of the message that starts here
};

bool beats(int score, int messages, const Best& b) {
    return !b.valid || score > b.score || (score == b.score && messages < b.messages);
}

constexpr int kKnownScore = 4;
constexpr int kChainedScore = 2;
constexpr int kIdleScore = 1;
constexpr int kDropAtIdle = 1;
constexpr int kDropInside = 3;
constexpr int kDropBetweenIdles = 2;
constexpr int kDropOther = 2;
constexpr int kKeptOverIdle = 1;
// A run between two observed idles that passes the checksum but reads as no message of a known
// layout: it beats dropping the bytes, but a message of a MID the bus has shown followed by
// dropped bytes beats it, and so does keeping the bytes for the next run (a tty's hand-over
// may have made up either idle).
constexpr int kChecksumOnlyScore = 0;
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

} // namespace

Reading readRun(std::span<const std::uint8_t> bytes, std::span<const std::size_t> idles, RunEnd end,
                const BusView& bus) {
    const std::size_t n = bytes.size();
    const KnownMids& known = bus.mids.known();
    std::vector<bool> atIdle(n + 1, false);
    for (auto i : idles)
        if (i <= n)
            atIdle[i] = true;
    atIdle[n] = atIdle[n] || end != RunEnd::open;
    const int unseenScore = known.any() ? -1 : kChainedScore;
    auto midScore = [&](std::uint8_t mid) {
        return known.has(mid)                       ? kKnownScore
               : bus.mids.heardLately(mid, bus.now) ? kChainedScore
                                                    : unseenScore;
    };

    std::vector<Best> best(n + 1);
    best[n] = {true, false, false, 0, 0, n};
    std::size_t nextIdle = n;
    // Where a reading that drops bytes from some offset on resumes best, past that offset: at
    // a message, or at the end once the line is idle for good (before that, bytes at the end
    // that read as nothing may begin a message).
    std::size_t resume = end == RunEnd::settled ? n : kNone;
    for (std::size_t i = n; i-- > 0;) {
        if (atIdle[i + 1])
            nextIdle = i + 1;
        Best b;
        auto consider = [&](std::size_t end, int score, bool message) {
            const Best& after = best[end];
            if (!after.valid)
                return;
            const int total = score + after.score;
            const int messages = after.messages + (message ? 1 : 0);
            if (beats(total, messages, b))
                b = {true, false, !message, total, messages, end};
        };
        // What lies between two observed idles and reads as nothing is dropped, and so is
        // anything else that reads as nothing, at a higher cost.
        if (atIdle[i] && atIdle[nextIdle])
            consider(nextIdle, -kDropBetweenIdles, false);
        if (resume != kNone)
            consider(resume, -kDropInside, false);
        if (!mayStart(bytes[i], known)) {
            // A message of another standard whose MID is not known yet, between messages.
            if (bytes[i] < kFirstJ1587Mid)
                messageEnds(bytes, i, [&](std::size_t end) {
                    if (end - i > kMinMessageBytes && best[end].messages > 0)
                        consider(end, -kDropOther, false);
                    return false;
                });
            best[i] = b;
            continue;
        }
        // Kept bytes that span an observed idle are less likely the start of one message, and
        // more than a message's worth are none: they are kept only to be dropped once more
        // comes (what ends a run cannot be told from what only paused).
        const int keptScore = n - i >= kMaxMessageBytes ? -kDropInside
                              : nextIdle < n            ? -kKeptOverIdle
                                                        : 0;
        if (end != RunEnd::settled && beats(keptScore, 0, b))
            b = {true, true, false, keptScore, 0, n};
        const int base = midScore(bytes[i]) + (atIdle[i] ? kIdleScore : 0);
        messageEnds(bytes, i, [&](std::size_t end) {
            consider(end, base + (atIdle[end] ? kIdleScore : 0), true);
            return false;
        });
        // Between two observed idles the checksum alone makes a message, on the idles' word
        // only.
        if (atIdle[i] && atIdle[nextIdle] && nextIdle - i >= kMinMessageBytes &&
            nextIdle - i <= kMaxMessageBytes && checksumValid(bytes.subspan(i, nextIdle - i)))
            consider(nextIdle, kChecksumOnlyScore, true);
        best[i] = b;
        if (b.valid && !b.skip && b.messages > 0 &&
            (resume == kNone || b.score > best[resume].score ||
             (b.score == best[resume].score && b.messages <= best[resume].messages)))
            resume = i;
    }

    // Where the reading starts: at the first byte, or past bytes that begin none.
    std::size_t start = 0;
    int total = best[0].valid ? best[0].score : 0; // past dropped bytes, above 0 to count
    for (std::size_t s = 1; s < n; ++s) {
        if (!best[s].valid || best[s].messages == 0)
            continue;
        const int t = best[s].score - (atIdle[s] ? kDropAtIdle : kDropInside);
        if (t > total) {
            start = s;
            total = t;
        }
    }
    Reading r;
    if (!best[start].valid) {
        // Nothing reads: keep what may begin a message the next bytes complete.
        r.used = n;
        for (std::size_t s = n > kMaxMessageBytes ? n - kMaxMessageBytes + 1 : 0;
             s < n && end != RunEnd::settled; ++s) {
            if (mayStart(bytes[s], known)) {
                r.used = s;
                break;
            }
        }
        return r;
    }
    std::size_t at = start;
    bool lastIsMessage = false;
    while (at < n && !best[at].kept) {
        lastIsMessage = !best[at].skip;
        (lastIsMessage ? r.pieces : r.skipped).push_back({at, best[at].next - at});
        at = best[at].next;
    }
    if (at == n && end == RunEnd::settled) {
        r.used = n;
        return r;
    }
    // The last message may go on in the bytes still to come, unless bytes after it are
    // already kept across an observed idle.
    const bool keptOverIdle = at < n && std::any_of(idles.begin(), idles.end(),
                                                    [&](std::size_t i) { return i > at && i < n; });
    if (lastIsMessage && !keptOverIdle) {
        r.kept = r.pieces.back();
        r.pieces.pop_back();
        r.used = r.kept->offset;
    } else {
        r.used = at;
    }
    return r;
}

namespace {

bool wellFormedJ1587(std::span<const std::uint8_t> run, const Piece& p) {
    return run[p.offset] >= kFirstJ1587Mid && wellFormed(run.subspan(p.offset, p.size));
}

} // namespace

Split LineFraming::read(std::span<const std::uint8_t> run, bool afterIdle, RunEnd end,
                        Clock::time_point now) {
    const std::size_t n = run.size();
    const std::size_t kept =
        kept_.size() <= n && std::equal(kept_.begin(), kept_.end(), run.begin()) ? kept_.size() : 0;
    // Offsets where a run began (after an observed idle, or the line's first byte read), and
    // whether each teaches: it followed an observed idle and the bytes before it ended in
    // messages.
    std::vector<std::size_t> idles;
    std::vector<bool> clean;
    if (kept > 0) {
        for (const auto& [at, teaches] : keptIdles_) {
            idles.push_back(at);
            clean.push_back(teaches);
        }
    }
    if ((afterIdle || !started_) && kept < n) {
        idles.push_back(kept);
        clean.push_back(afterIdle && !afterNoise_);
    }
    started_ = true;
    auto idleAt = [&](std::size_t at) {
        return static_cast<std::size_t>(std::find(idles.begin(), idles.end(), at) - idles.begin());
    };
    auto atIdle = [&](std::size_t at) { return idleAt(at) < idles.size(); };
    const BusView view{mids_, now};

    Reading r = readRun(run, idles, end, view);
    // A message of another standard whose MID is not known is dropped, but shows its MID when
    // it lay alone between two idles after messages, or between two well-formed messages.
    bool learned = false;
    for (const auto& q : r.skipped) {
        const std::uint8_t mid = run[q.offset];
        if (mid >= kFirstJ1587Mid || !wellFormed(run.subspan(q.offset, q.size)))
            continue;
        const bool alone =
            atIdle(q.offset) && clean[idleAt(q.offset)] &&
            (atIdle(q.offset + q.size) || (q.offset + q.size == n && end != RunEnd::open));
        auto endsAt = [&](std::size_t to) {
            return std::any_of(r.pieces.begin(), r.pieces.end(), [&](const Piece& p) {
                return p.offset + p.size == to && wellFormedJ1587(run, p);
            });
        };
        auto startsAt = [&](std::size_t from) {
            return std::any_of(r.pieces.begin(), r.pieces.end(),
                               [&](const Piece& p) {
                                   return p.offset == from && wellFormedJ1587(run, p);
                               }) ||
                   (r.kept && r.kept->offset == from && wellFormedJ1587(run, *r.kept));
        };
        if (alone || (endsAt(q.offset) && startsAt(q.offset + q.size))) {
            mids_.heard(mid, now);
            learned = learned || mids_.known().has(mid);
        }
    }
    if (learned)
        r = readRun(run, idles, end, view);

    // The run ended in messages unless it had bytes that are none: dropped bytes that fail
    // the checksum.
    std::size_t first = r.kept ? r.kept->offset : r.used;
    for (const auto& p : r.pieces)
        first = std::min(first, p.offset);
    bool noise = false;
    for (const auto& q : r.skipped) {
        first = std::min(first, q.offset);
        noise = noise || !checksumValid(run.subspan(q.offset, q.size));
    }
    noise = noise || (first > 0 && !checksumValid(run.first(first)));
    noise = noise || (r.pieces.empty() && !r.kept && r.skipped.empty() && r.used == n);

    // What the reading teaches: chains of well-formed J1587 messages away from dropped bytes,
    // and a well-formed message after an idle that followed messages. A cut at a known MID into a
    // part that is not well-formed speaks against it, in a run that is not noise.
    std::vector<Piece> all = r.pieces;
    if (r.kept)
        all.push_back(*r.kept);
    // Whether the bytes just before `at` in this run ended in a message (or there are none).
    auto afterMessage = [&](std::size_t at) {
        auto endsAt = [&](const Piece& q) { return q.offset + q.size == at; };
        return at == 0 || std::any_of(r.pieces.begin(), r.pieces.end(), endsAt) ||
               std::any_of(r.skipped.begin(), r.skipped.end(), [&](const Piece& q) {
                   return endsAt(q) && checksumValid(run.subspan(q.offset, q.size));
               });
    };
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
                   ((q.offset + q.size == p.offset && !atIdle(p.offset)) ||
                    (p.offset + p.size == q.offset && !atIdle(q.offset)));
        };
        const bool formed = wellFormed(run.subspan(p.offset, p.size));
        const bool chained =
            wellFormedJ1587(run, p) &&
            ((j > 0 && chainedTo(all[j - 1]) && !nearDropped(all[j - 1])) ||
             (j + 1 < all.size() && chainedTo(all[j + 1]) && !nearDropped(all[j + 1])));
        if (chained && !nearDropped(p))
            mids_.heard(mid, now);
        else if (atIdle(p.offset) && clean[idleAt(p.offset)] && afterMessage(p.offset) && formed)
            mids_.heard(mid, now);
        if (!noise && !atIdle(p.offset) && !formed && mids_.known().has(mid))
            mids_.doubt(mid);
    }

    Split split;
    split.pieces = std::move(r.pieces);
    // A message below MID 128 goes out only under a MID still known after what this reading
    // taught: bytes that one reading both took for such a message and spoke against are dropped.
    std::erase_if(split.pieces, [&](const Piece& p) {
        return run[p.offset] < kFirstJ1587Mid && !mids_.known().has(run[p.offset]);
    });
    // In a run that also had bytes that are none (noise), a message that runs on across an
    // observed idle needs a MID the bus has shown: random bytes read as J1587 now and then,
    // the more readily the more idles a reading may cross.
    if (noise)
        std::erase_if(split.pieces, [&](const Piece& p) {
            const std::uint8_t mid = run[p.offset];
            return !mids_.known().has(mid) && !mids_.heardLately(mid, now) &&
                   std::any_of(idles.begin(), idles.end(), [&](std::size_t i) {
                       return i > p.offset && i < p.offset + p.size;
                   });
        });
    split.used = r.used;
    auto boundary = [&](std::size_t at) { return atIdle(at) || (at == n && end != RunEnd::open); };
    bool guessed = false;
    for (const auto& p : split.pieces)
        guessed = guessed || !boundary(p.offset) || !boundary(p.offset + p.size);
    if (guessed) {
        split.guess = Guess::cut;
    } else if (split.pieces.size() == 1 &&
               cutsInTwoOrMore(
                   earliestCuts(run.subspan(split.pieces[0].offset, split.pieces[0].size),
                                [](std::uint8_t) { return true; }))) {
        split.guess = Guess::whole;
    }

    // A run after which bytes were kept that do not complete a message did not end in
    // messages either.
    afterNoise_ = noise || (r.used < n && !(r.kept && r.kept->offset + r.kept->size == n));
    kept_.assign(run.begin() + static_cast<std::ptrdiff_t>(r.used), run.end());
    keptIdles_.clear();
    for (std::size_t k = 0; k < idles.size(); ++k)
        if (idles[k] >= r.used && idles[k] < n)
            keptIdles_.emplace_back(idles[k] - r.used, clean[k]);
    return split;
}

Split LineFraming::ended(std::span<const std::uint8_t> run, bool afterIdle, Clock::time_point now) {
    return read(run, afterIdle, RunEnd::idle, now);
}

Split LineFraming::leading(std::span<const std::uint8_t> run, bool afterIdle,
                           Clock::time_point now) {
    return read(run, afterIdle, RunEnd::open, now);
}

Split LineFraming::settled(std::span<const std::uint8_t> run, Clock::time_point now) {
    return read(run, false, RunEnd::settled, now);
}

} // namespace platform::j1708
