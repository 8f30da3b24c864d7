// The line's framing over any bytes, run after run, called as the serial driver calls it: a run
// that ends at an observed idle is read by `ended`, one grown too long by `leading`, and the bytes
// kept at a run's end by `settled` once the line stays quiet; a run follows an observed idle
// unless the run before it was cut for its length (then the line was not seen idle before it).
// Its messages follow one another within the bytes it was handed, each a complete message of 3
// to 150 bytes with a valid checksum and none of a MID below 128 it did not know when it read
// them (the same reading may then forget it on the evidence of other pieces); the bytes it keeps
// are the ones it did not deliver, and a line quiet for good keeps nothing.
//
// The input: its first byte's low four bits say how many of the following bytes are read
// positions (offsets inside the bytes handed over where no message may begin or end, as the
// tty's reads show, also where the line looked idle, unless the framing found the times wrong
// for the run, and then only a well-formed message of a MID it knows does); of its high four
// bits, the top one says the line was watched idle before the first run (else the port opened
// inside a message), and the three below it after which of the first three runs the line stays
// quiet; the rest is the bytes of each run.
#include "serialdrv/framing.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

using namespace platform::j1708;

namespace {

// The framing of one line and the bytes it kept, in the driver's hands.
class DriverOrder {
public:
    DriverOrder(std::vector<std::size_t> joined, bool idleFirst)
        : joined_(std::move(joined)), afterIdle_(idleFirst) {}

    // New bytes that ended at an observed idle, or grew too long to wait for one.
    void run(std::span<const std::uint8_t> bytes, bool cutForLength) {
        pending_.insert(pending_.end(), bytes.begin(), bytes.end());
        before_ = line_.known();
        check(cutForLength ? line_.leading(pending_, afterIdle_, t_, joined_)
                           : line_.ended(pending_, afterIdle_, t_, joined_));
        afterIdle_ = !cutForLength;
        t_ += std::chrono::seconds(1);
    }

    // The line stays quiet: the kept bytes are read for good, and the next run follows an idle.
    void quiet() {
        if (!pending_.empty()) {
            before_ = line_.known();
            check(line_.settled(pending_, t_ + kSettleTime, joined_));
            if (!pending_.empty())
                __builtin_trap(); // a line idle for good keeps nothing
        }
        afterIdle_ = true;
        t_ += std::chrono::seconds(1);
    }

private:
    bool joinedAt(std::size_t offset) const {
        return offset > 0 && offset < pending_.size() &&
               std::binary_search(joined_.begin(), joined_.end(), offset);
    }

    void check(const Split& split) {
        std::size_t at = 0;
        for (const auto& p : split.pieces) {
            if (p.offset < at || p.size < kMinMessageBytes || p.size > kMaxMessageBytes ||
                p.offset + p.size > split.used)
                __builtin_trap();
            const auto message = std::span(pending_).subspan(p.offset, p.size);
            const std::uint8_t mid = message[0];
            if (!checksumValid(message) ||
                (mid < 128 && !before_.has(mid) && !line_.known().has(mid)))
                __builtin_trap();
            // Where the reads' times join the bytes, an observed idle there included, only a
            // well-formed message of a known MID in a stretch whose times were overruled ends.
            if ((joinedAt(p.offset) || joinedAt(p.offset + p.size)) &&
                (!split.timesOverruled || !wellFormed(message) || !line_.known().has(mid)))
                __builtin_trap();
            at = p.offset + p.size;
        }
        if (split.used > pending_.size())
            __builtin_trap();
        pending_.erase(pending_.begin(),
                       pending_.begin() + static_cast<std::ptrdiff_t>(split.used));
    }

    LineFraming line_;
    std::vector<std::size_t> joined_;
    std::vector<std::uint8_t> pending_;
    KnownMids before_;
    bool afterIdle_;
    LineFraming::Clock::time_point t_{};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::size_t marks = std::min<std::size_t>(data[0] % 16, size - 1);
    const bool idleFirst = (data[0] & 0x80u) != 0;
    const unsigned quietAfter = data[0] / 16 % 8;
    std::vector<std::size_t> joined(data + 1, data + 1 + marks);
    std::sort(joined.begin(), joined.end());
    const std::span<const std::uint8_t> bytes(data + 1 + marks, size - 1 - marks);
    DriverOrder driver(std::move(joined), idleFirst);
    for (int i = 0; i < BusMids::kRunsToLearnBelow128 + 1; ++i) {
        driver.run(bytes, i % 3 == 2);
        if (i < 3 && (quietAfter >> i & 1u) != 0)
            driver.quiet();
    }
    driver.quiet();
    return 0;
}
