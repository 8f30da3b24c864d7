// The line's framing over any bytes, run after run: its messages follow one another within the
// bytes it was handed, each a complete message of 3 to 150 bytes with a valid checksum and none
// of a MID below 128 it did not know when it read them (the same reading may then forget it on
// the evidence of other pieces); the bytes it keeps are the ones it did not deliver. The input's
// first byte says how many of the following bytes are read positions (offsets inside the bytes
// where no message may begin or end, as the tty's reads show, unless the framing found the
// times wrong for the run, and then only a well-formed message of a MID it knows does).
#include "serialdrv/framing.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

using namespace platform::j1708;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::size_t marks = std::min<std::size_t>(data[0] % 16, size - 1);
    std::vector<std::size_t> joined(data + 1, data + 1 + marks);
    std::sort(joined.begin(), joined.end());
    const std::span<const std::uint8_t> run(data + 1 + marks, size - 1 - marks);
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
            const bool acrossTimes =
                (p.offset > 0 && std::binary_search(joined.begin(), joined.end(), p.offset)) ||
                (p.offset + p.size < pending.size() &&
                 std::binary_search(joined.begin(), joined.end(), p.offset + p.size));
            if (acrossTimes && (!split.timesOverruled ||
                                !wellFormed(std::span(pending).subspan(p.offset, p.size)) ||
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
        check(i % 3 == 2 ? line.leading(pending, true, t, joined)
                         : line.ended(pending, true, t, joined));
        t += std::chrono::seconds(1);
    }
    before = line.known();
    check(line.settled(pending, t, joined));
    if (!pending.empty())
        __builtin_trap(); // a line idle for good keeps nothing
    return 0;
}
