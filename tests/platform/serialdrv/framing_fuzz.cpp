// Any run of bytes cuts into pieces that follow one another from the run's start, each of 2
// to 150 bytes with a valid checksum, every piece after the first starting with a MID the
// bus has shown and none with an unknown MID below 128: all of the run when it ended, a
// beginning of it when it is still growing. The input's first byte says how many of the
// following bytes are MIDs the bus has shown.
#include "serialdrv/framing.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

using namespace platform::j1708;

namespace {

std::size_t checkedEnd(std::span<const std::uint8_t> run, const std::vector<Piece>& pieces,
                       const KnownMids& known) {
    std::size_t at = 0;
    for (const auto& p : pieces) {
        if (p.offset != at || p.size < kMinMessageBytes || p.size > kMaxMessageBytes ||
            p.offset + p.size > run.size() || !checksumValid(run.subspan(p.offset, p.size)) ||
            ((at > 0 || run[at] < 128) && !known.has(run[at])))
            __builtin_trap();
        at += p.size;
    }
    return at;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::size_t mids = std::min<std::size_t>(data[0] % 16, size - 1);
    KnownMids known;
    for (std::size_t i = 1; i <= mids; ++i)
        known.learn(data[i]);
    const std::span<const std::uint8_t> run(data + 1 + mids, size - 1 - mids);
    const auto whole = splitRun(run, known).pieces;
    if (!whole.empty() && checkedEnd(run, whole, known) != run.size())
        __builtin_trap();
    checkedEnd(run, splitLeading(run, known).pieces, known);
    // The line's framing, after the run's MID has started enough runs to be known.
    LineFraming line;
    auto t = LineFraming::Clock::time_point{};
    for (int i = 0; i < BusMids::kRunsToLearnBelow128; ++i) {
        const auto pieces = line.ended(run, true, t).pieces;
        if (!pieces.empty() && checkedEnd(run, pieces, line.known()) != run.size())
            __builtin_trap();
        t += std::chrono::seconds(1);
    }
    return 0;
}
