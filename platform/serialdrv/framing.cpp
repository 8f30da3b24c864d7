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

bool noise(std::span<const std::uint8_t> run) {
    return run.size() < kMinMessageBytes || !checksumValid(run);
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
    if (r.count > 0 && at - r.last > kMemory) {
        r.count = 0;
        known_.forget(mid);
    }
    ++r.count;
    r.last = at;
    if (r.count >= (mid < kFirstJ1587Mid ? kRunsToLearnBelow128 : kRunsToLearn))
        known_.learn(mid);
}

void BusMids::forgetSilent(Clock::time_point now) {
    for (std::size_t mid = 0; mid < runs_.size(); ++mid) {
        Runs& r = runs_[mid];
        if (r.count > 0 && now - r.last > kMemory) {
            r = Runs{};
            known_.forget(static_cast<std::uint8_t>(mid));
        }
    }
}

Split LineFraming::ended(std::span<const std::uint8_t> run, bool afterIdle, Clock::time_point now) {
    mids_.forgetSilent(now);
    Split split = splitRun(run, mids_.known());
    if (afterIdle && !afterNoise_ && !run.empty()) {
        // The first message: the run's first part, or all of a run whose MID below 128 is not
        // known yet (such a run is delivered only once its MID is).
        const std::size_t first = !split.pieces.empty() ? split.pieces.front().size
                                  : noise(run)          ? 0
                                                        : run.size();
        if (first > 0 && wellFormed(run.first(first))) {
            mids_.heard(run[0], now);
            if (split.pieces.empty())
                split = splitRun(run, mids_.known());
        }
    }
    afterNoise_ = noise(run);
    return split;
}

Split LineFraming::leading(std::span<const std::uint8_t> run) const {
    return splitLeading(run, mids_.known());
}

} // namespace platform::j1708
