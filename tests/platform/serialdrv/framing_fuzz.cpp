// Any run of bytes cuts into pieces that follow one another from the run's start, each of 2
// to 150 bytes with a valid checksum: all of the run when it ended, a beginning of it when
// it is still growing.
#include "serialdrv/framing.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

using namespace platform::j1708;

namespace {

std::size_t checkedEnd(std::span<const std::uint8_t> run, const std::vector<Piece>& pieces) {
    std::size_t at = 0;
    for (const auto& p : pieces) {
        if (p.offset != at || p.size < kMinMessageBytes || p.size > kMaxMessageBytes ||
            p.offset + p.size > run.size() || !checksumValid(run.subspan(p.offset, p.size)))
            __builtin_trap();
        at += p.size;
    }
    return at;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> run(data, size);
    const auto whole = splitRun(run);
    if (!whole.empty() && checkedEnd(run, whole) != size)
        __builtin_trap();
    checkedEnd(run, splitLeading(run));
    return 0;
}
