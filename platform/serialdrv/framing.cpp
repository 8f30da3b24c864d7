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

// Calls found(end) for every end (one past the checksum) of a complete J1587 message that
// starts at `start`, in increasing order, until found returns true.
template <class Found>
void messageEnds(std::span<const std::uint8_t> run, std::size_t start, Found found) {
    if (run[start] < kFirstJ1587Mid)
        return;
    unsigned sum = run[start];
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

} // namespace

bool checksumValid(std::span<const std::uint8_t> line) {
    unsigned sum = 0;
    for (auto b : line)
        sum += b;
    return (sum & 0xFFu) == 0;
}

std::vector<Piece> splitRun(std::span<const std::uint8_t> run) {
    const std::size_t n = run.size();
    // next[i]: the end of the first message of the earliest cutting of run[i..n) into
    // complete messages; 0 when there is none.
    std::vector<std::size_t> next(n + 1, 0);
    for (std::size_t i = n; i-- > 0;) {
        messageEnds(run, i, [&](std::size_t end) {
            if (end == n || next[end] != 0) {
                next[i] = end;
                return true;
            }
            return false;
        });
    }
    std::vector<Piece> pieces;
    if (n > 0 && next[0] != 0 && next[0] != n) {
        for (std::size_t at = 0; at < n; at = next[at])
            pieces.push_back({at, next[at] - at});
        return pieces;
    }
    if (n >= kMinMessageBytes && n <= kMaxMessageBytes && checksumValid(run))
        pieces.push_back({0, n});
    return pieces;
}

std::vector<Piece> splitLeading(std::span<const std::uint8_t> run) {
    // reached[e]: run[0..e) cuts into complete messages.
    std::vector<bool> reached(run.size() + 1, false);
    reached[0] = true;
    std::size_t longest = 0;
    for (std::size_t i = 0; i < run.size(); ++i) {
        if (!reached[i])
            continue;
        messageEnds(run, i, [&](std::size_t end) {
            reached[end] = true;
            longest = std::max(longest, end);
            return false;
        });
    }
    return longest == 0 ? std::vector<Piece>{} : splitRun(run.first(longest));
}

} // namespace platform::j1708
