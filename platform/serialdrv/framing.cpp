// The reading of a run's bytes by their structure and times (rules 1 to 6, readRun), and the
// record of the bus's MIDs and of what the line's times have shown (BusMids, LineTimes).
#include "serialdrv/framing.h"
#include "serialdrv/framing_steps.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace platform::j1708 {

using detail::kFirstJ1587Mid;
using detail::mayStart;
using detail::messageEnds;

bool checksumValid(std::span<const std::uint8_t> line) {
    unsigned sum = 0;
    for (auto b : line)
        sum += b;
    return (sum & 0xFFu) == 0;
}

std::vector<std::size_t> joinedReads(std::span<const TtyRead> reads) {
    std::vector<std::size_t> joined;
    for (std::size_t k = 1; k + 1 < reads.size(); ++k)
        if (!reads[k - 1].full && reads[k + 1].at - reads[k - 1].at < kShortestBoundary)
            joined.push_back(reads[k + 1].offset);
    return joined;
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
    if (r.count >= (mid < kFirstJ1587Mid ? kRunsToLearnBelow128 : kRunsToLearn))
        known_.learn(mid);
}

bool BusMids::heardLately(std::uint8_t mid, Clock::time_point now) const {
    const Runs& r = runs_[mid];
    return r.count >= kRunsToBeLikely && now - r.last <= kGap;
}

void LineTimes::lied(Clock::time_point at) {
    if (lies_ > 0 && (at - lastLie_ > kGap || holdsSinceLie_ >= kHoldsToTrust))
        lies_ = 0;
    ++lies_;
    lastLie_ = at;
    holdsSinceLie_ = 0;
}

bool LineTimes::doubted(Clock::time_point now) const {
    return lies_ >= kLiesToDoubt && now - lastLie_ <= kGap && holdsSinceLie_ < kHoldsToTrust;
}

namespace detail {

// The offsets of bytes [0, n] at which the reads' times allow no boundary.
std::vector<bool> joinedAt(std::span<const std::size_t> joined, std::size_t n) {
    std::vector<bool> inside(n + 1, false);
    for (auto j : joined)
        if (j > 0 && j < n)
            inside[j] = true;
    return inside;
}

bool wellFormedJ1587(std::span<const std::uint8_t> run, const Piece& p) {
    return run[p.offset] >= kFirstJ1587Mid && wellFormed(run.subspan(p.offset, p.size));
}

} // namespace detail

namespace {

using detail::joinedAt;

// The best reading of the bytes from one offset on (readRun).
struct Best {
    bool valid = false;
    bool kept = false; // the bytes from here are kept: no message starts here
    bool skip = false; // the bytes up to `next` are dropped
    int score = 0;
    int messages = 0;
    std::size_t next = 0; // the end of the message that starts here
};

// Rule 4: of two readings that score the same, the one with fewer messages.
bool beats(int score, int messages, const Best& b) {
    return !b.valid || score > b.score || (score == b.score && messages < b.messages);
}

// The tie-break of two readings from one offset that score the same with as many messages (rule 4):
// `reading` ends its message where the start of a longer one passed the checksum and goes on
// with a message of another standard (no layout checks it), `longer` reads that longer message.
bool readsOnAsOtherStandard(const Best& reading, const Best& longer,
                            std::span<const std::uint8_t> bytes, const std::vector<Best>& best) {
    if (!reading.valid || reading.kept || reading.skip || longer.score != reading.score ||
        longer.messages != reading.messages || longer.next <= reading.next ||
        reading.next >= bytes.size())
        return false;
    const Best& after = best[reading.next];
    return bytes[reading.next] < kFirstJ1587Mid && !after.skip && !after.kept;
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

// A message of a reading, or bytes held back as a message of a MID below 128 not known.
struct Part {
    Piece piece;
    bool heldBack = false;
};

// The reading of bytes [from, to) as the fewest complete messages, two or more, with no
// boundary at an `inside` offset: J1587 messages (well-formed), and messages below MID 128,
// held back when their MID is not known. Empty when there is none.
std::vector<Part> formedParts(std::span<const std::uint8_t> bytes, std::size_t from, std::size_t to,
                              const std::vector<bool>& inside, const KnownMids& known) {
    const auto run = bytes.first(to);
    std::vector<std::size_t> next(to + 1, 0);
    std::vector<std::size_t> parts(to + 1, 0);
    for (std::size_t i = to; i-- > from;) {
        if (i > from && inside[i])
            continue;
        messageEnds(run, i, [&](std::size_t end) {
            const std::size_t count = end == to ? 1 : parts[end] + 1;
            if ((end == to || next[end] != 0) && (next[i] == 0 || count < parts[i])) {
                next[i] = end;
                parts[i] = count;
            }
            return false;
        });
    }
    std::vector<Part> out;
    if (next[from] == 0 || parts[from] < 2)
        return out;
    for (std::size_t at = from; at < to; at = next[at])
        out.push_back({{at, next[at] - at}, run[at] < kFirstJ1587Mid && !known.has(run[at])});
    return out;
}

// The parts a message of the best reading goes out as (rule 5): a run that only passes the
// checksum from MID 128 on is no message where it reads as well-formed J1587 messages and
// messages below MID 128 (formedParts): those parts stand instead. Any other message is one part.
std::vector<Part> partsOf(std::span<const std::uint8_t> bytes, const Piece& piece,
                          const std::vector<bool>& inside, const KnownMids& known) {
    if (bytes[piece.offset] >= kFirstJ1587Mid &&
        !wellFormed(bytes.subspan(piece.offset, piece.size))) {
        auto parts = formedParts(bytes, piece.offset, piece.offset + piece.size, inside, known);
        if (!parts.empty())
            return parts;
    }
    return {{piece, false}};
}

// Where the best reading starts: at the first byte, or past bytes that begin none (dropped at
// a cost, rule 6).
std::size_t readingStart(const std::vector<Best>& best, const std::vector<bool>& atIdle) {
    std::size_t start = 0;
    int total = best[0].valid ? best[0].score : 0; // past dropped bytes, above 0 to count
    for (std::size_t s = 1; s + 1 < best.size(); ++s) {
        if (!best[s].valid || best[s].messages == 0)
            continue;
        const int t = best[s].score - (atIdle[s] ? kDropAtIdle : kDropInside);
        if (t > total) {
            start = s;
            total = t;
        }
    }
    return start;
}

} // namespace

Reading readRun(std::span<const std::uint8_t> bytes, std::span<const std::size_t> idles,
                std::span<const std::size_t> joined, RunEnd end, const BusView& bus) {
    const std::size_t n = bytes.size();
    const KnownMids& known = bus.mids.known();
    std::vector<bool> atIdle(n + 1, false);
    for (auto i : idles)
        if (i <= n)
            atIdle[i] = true;
    atIdle[n] = atIdle[n] || end != RunEnd::open;
    // No message begins or ends where the reads show the bytes on either side arrived too close
    // together: no reading goes on from there (rule 2).
    const std::vector<bool> inside = joinedAt(joined, n);
    const int unseenScore = known.any() ? -1 : kChainedScore;
    auto midScore = [&](std::uint8_t mid) {
        return known.has(mid)                       ? kKnownScore
               : bus.mids.heardLately(mid, bus.now) ? kChainedScore
                                                    : unseenScore;
    };

    std::vector<Best> best(n + 1);
    best[n] = {true, false, false, 0, 0, n};
    std::size_t nextIdle = n;
    int idlesAfter = 0; // observed idles inside the bytes from i to the end
    // The scores of rule 3. Where a reading that drops bytes from some offset on resumes best, past
    // that offset: at a message, or at the end once the line is idle for good (before that, bytes
    // at the end that read as nothing may begin a message).
    std::size_t resume = end == RunEnd::settled ? n : kNone;
    for (std::size_t i = n; i-- > 0;) {
        if (atIdle[i + 1]) {
            nextIdle = i + 1;
            idlesAfter += i + 1 < n ? 1 : 0;
        }
        if (inside[i])
            continue;
        Best b;
        auto consider = [&](std::size_t end, int score, bool message) {
            const Best& after = best[end];
            if (!after.valid)
                return;
            const Best candidate{
                true, false, !message, score + after.score, after.messages + (message ? 1 : 0),
                end};
            if (beats(candidate.score, candidate.messages, b) ||
                (message && readsOnAsOtherStandard(b, candidate, bytes, best)))
                b = candidate;
        };
        // What lies between two observed idles and reads as nothing is dropped, and so is
        // anything else that reads as nothing, at a higher cost.
        if (atIdle[i] && atIdle[nextIdle])
            consider(nextIdle, -kDropBetweenIdles, false);
        if (resume != kNone)
            consider(resume, -kDropInside, false);
        if (!mayStart(bytes[i], known)) {
            // A message of another standard whose MID is not known yet: dropped between
            // messages, and held back where it starts at an observed idle and its first bytes
            // came one read per byte (rule 3; a chunk of a latency timer may begin inside a
            // message).
            if (bytes[i] < kFirstJ1587Mid)
                messageEnds(bytes, i, [&](std::size_t end) {
                    if (atIdle[i] && inside[i + 2])
                        consider(end, unseenScore + kIdleScore + (atIdle[end] ? kIdleScore : 0),
                                 false);
                    else if (best[end].messages > 0)
                        consider(end, -kDropOther, false);
                    return false;
                });
            best[i] = b;
            continue;
        }
        // Kept bytes (rule 6) that span observed idles are less likely the start of one message,
        // the less the more idles they span, and more than a message's worth are none: they are
        // kept only to be dropped once more comes (what ends a run cannot be told from what
        // only paused).
        const int keptScore = n - i >= kMaxMessageBytes
                                  ? -kDropInside
                                  : -std::min(idlesAfter * kKeptOverIdle, kDropInside - 1);
        if (end != RunEnd::settled && beats(keptScore, 0, b))
            b = {true, true, false, keptScore, 0, n};
        const int base = midScore(bytes[i]) + (atIdle[i] ? kIdleScore : 0);
        messageEnds(bytes, i, [&](std::size_t end) {
            consider(end, base + (atIdle[end] ? kIdleScore : 0), true);
            return false;
        });
        // Between two observed idles the checksum alone makes a message (rule 1), on the idles'
        // word only, and not before bytes that may still complete a message begun in it (a late
        // hand-over shows an idle inside a message, whose start then passes the checksum).
        if (atIdle[i] && atIdle[nextIdle] && (nextIdle == n || end == RunEnd::settled) &&
            nextIdle - i >= kMinMessageBytes && nextIdle - i <= kMaxMessageBytes &&
            checksumValid(bytes.subspan(i, nextIdle - i)))
            consider(nextIdle, kChecksumOnlyScore, true);
        best[i] = b;
        if (b.valid && !b.skip && b.messages > 0 &&
            (resume == kNone || b.score > best[resume].score ||
             (b.score == best[resume].score && b.messages <= best[resume].messages)))
            resume = i;
    }

    const std::size_t start = readingStart(best, atIdle);
    Reading r;
    if (!best[start].valid) {
        // Nothing reads: keep what may begin a message the next bytes complete (rule 12). Bytes
        // the line stayed idle after always read, as dropped.
        r.used = n;
        for (std::size_t s = n > kMaxMessageBytes ? n - kMaxMessageBytes + 1 : 0; s < n; ++s) {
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
        const Piece piece{at, best[at].next - at};
        const auto parts =
            best[at].skip ? std::vector<Part>{{piece, true}} : partsOf(bytes, piece, inside, known);
        for (const auto& part : parts) {
            lastIsMessage = !part.heldBack;
            (lastIsMessage ? r.pieces : r.skipped).push_back(part.piece);
        }
        at = best[at].next;
    }
    if (at == n && end == RunEnd::settled) {
        r.used = n;
        return r;
    }
    // The last message may go on in the bytes still to come, unless bytes after it are
    // already kept across an observed idle (rule 6).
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

} // namespace platform::j1708
