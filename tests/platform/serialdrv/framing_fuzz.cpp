// Any run of bytes cuts into pieces that follow one another from the run's start, each of 2
// to 150 bytes with a valid checksum, every piece after the first starting with a MID the
// bus has shown and none with an unknown MID below 128: all of the run when it ended, a
// beginning of it when it is still growing. The input's first byte says how many of the
// following bytes are MIDs the bus has shown. The line's framing reads the same bytes run
// after run.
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
    // The line's framing, run after run: its messages follow one another within the bytes it
    // was handed, each a complete message of 2 to 150 bytes with a valid checksum and none of
    // a MID below 128 it did not know when it read them (the same reading may then forget it on
    // the evidence of other pieces); the bytes it keeps are the ones it did not deliver.
    LineFraming line;
    auto t = LineFraming::Clock::time_point{};
    std::vector<std::uint8_t> pending;
    KnownMids before;
    auto check = [&](const Split& split) {
        std::size_t at = 0;
        for (const auto& p : split.pieces) {
            if (p.offset < at || p.size < kMinMessageBytes || p.size > kMaxMessageBytes ||
                p.offset + p.size > split.used ||
                !checksumValid(std::span(pending).subspan(p.offset, p.size)) ||
                (pending[p.offset] < 128 && !before.has(pending[p.offset]) &&
                 !line.known().has(pending[p.offset])))
                __builtin_trap();
            at = p.offset + p.size;
        }
        if (split.used > pending.size())
            __builtin_trap();
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(split.used));
    };
    for (int i = 0; i < BusMids::kRunsToLearnBelow128 + 1; ++i) {
        pending.insert(pending.end(), run.begin(), run.end());
        before = line.known();
        check(i % 3 == 2 ? line.leading(pending, true, t) : line.ended(pending, true, t));
        t += std::chrono::seconds(1);
    }
    before = line.known();
    check(line.settled(pending, t));
    if (!pending.empty())
        __builtin_trap(); // a line idle for good keeps nothing
    return 0;
}
