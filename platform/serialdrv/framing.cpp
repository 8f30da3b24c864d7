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

// A MID below 128 starts a message only while it is known (rule 1).
bool mayStart(std::uint8_t mid, const KnownMids& known) {
    return mid >= kFirstJ1587Mid || known.has(mid);
}

// The offsets of bytes [0, n] at which the reads' times allow no boundary.
std::vector<bool> joinedAt(std::span<const std::size_t> joined, std::size_t n) {
    std::vector<bool> inside(n + 1, false);
    for (auto j : joined)
        if (j > 0 && j < n)
            inside[j] = true;
    return inside;
}

} // namespace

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
        // Nothing reads: keep what may begin a message the next bytes complete (rule 12).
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

namespace {

bool wellFormedJ1587(std::span<const std::uint8_t> run, const Piece& p) {
    return run[p.offset] >= kFirstJ1587Mid && wellFormed(run.subspan(p.offset, p.size));
}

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

// Whether a piece of the reading ends or starts at an offset.
bool endsAt(const std::vector<Piece>& pieces, std::size_t at) {
    return std::any_of(pieces.begin(), pieces.end(),
                       [&](const Piece& p) { return p.offset + p.size == at; });
}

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
    // Whether the bytes just before `at` in this run ended in a message (or there are none).
    auto afterMessage = [&](std::size_t at) {
        return at == 0 || endsAt(r.pieces, at) ||
               std::any_of(r.skipped.begin(), r.skipped.end(), [&](const Piece& q) {
                   return q.offset + q.size == at && checksumValid(run.subspan(q.offset, q.size));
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
        else if (marks.teaches(p.offset) && afterMessage(p.offset) && formed)
            mids.heard(mid, now);
    }
}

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

// Whether a stretch lies between two observed idles (or an idle and the end of a run that
// ended) and the reads' times join bytes in it.
bool judged(const Stretch& s, const RunMarks& marks, std::span<const std::size_t> joined) {
    return s.before == 0 && marks.atIdle(s.from) && marks.boundary(s.to) && joinsIn(s, joined);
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

} // namespace

Split LineFraming::read(std::span<const std::uint8_t> run, bool afterIdle, RunEnd end,
                        Clock::time_point now, std::span<const std::size_t> joined) {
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
    const BusView view{mids_, now};
    const Stretch carried{
        0, 0, kept > 0 ? keptStretchBytes_ : 0, kept > 0 && keptStretchOverruled_, false, {}};
    auto stretches = stretchesOf(marks.idles, n, carried);
    const auto inside = joinedAt(joined, n);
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
