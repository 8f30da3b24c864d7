// The fault table list of both programs fed what a faulty controller leaves in the datalink
// library and what the dictionary gives: any list length (negative, zero, absurd), a list call
// that fills fewer entries or claims more than asked, entries of any number, FMI and count,
// and dictionary texts and name lengths at their extremes, each within what the library and
// the dictionary may write.

#include "session/faulttablelist.h"

#include "faultdict/fdict32.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

namespace {

class FaultListInput {
public:
    explicit FaultListInput(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint8_t byte() { return at_ < bytes_.size() ? bytes_[at_++] : 0; }
    std::int16_t word() { return static_cast<std::int16_t>(byte() | byte() << 8); }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FaultListInput in({data, size});
    const std::uint8_t mid = in.byte();
    const std::uint8_t shape = in.byte();
    session::FaultTableSource source;
    source.listLength = [&](std::uint8_t) {
        return shape & 1 ? in.word() : static_cast<std::int16_t>(in.byte() % 24);
    };
    source.list = [&](std::uint8_t, DiagnosticCodeEntry* items, std::int16_t max) {
        const int filled = std::min<int>(in.byte() % 32, max);
        for (int i = 0; i < filled; ++i) {
            DiagnosticCodeEntry& e = items[i];
            e.pid = static_cast<std::uint16_t>(in.word());
            e.sid = static_cast<std::uint16_t>(in.word());
            e.fmi = in.byte();
            e.count = in.byte();
            e.active = in.byte();
            e.inUse = in.byte();
        }
        return shape & 2 ? in.word() : static_cast<std::int16_t>(filled);
    };
    if (!(shape & 4)) {
        source.dictionary = [&](std::uint8_t type, const std::uint8_t*, std::uint8_t* out) {
            const std::size_t room =
                type == FDICT32_DEVICE_NAME ? FDICT32_DEVICE_NAME_SIZE : FDICT32_FAULT_TEXTS_MAX;
            const std::size_t n = std::min<std::size_t>(in.byte() * 3u, room);
            for (std::size_t i = 0; i < n; ++i)
                out[i] = in.byte();
            const std::uint8_t answer = in.byte();
            if (type == FDICT32_DEVICE_NAME)
                return answer % 4 == 0 ? std::int32_t{FDICT32_NOT_FOUND}
                                       : static_cast<std::int32_t>(in.word());
            return answer % 4 == 0 ? std::int32_t{FDICT32_NOT_FOUND} : std::int32_t{0};
        };
    }
    const session::FaultTableList list = session::BuildFaultTableList(mid, source);
    // At most the list's 21 entries, each a few lines.
    if (list.text.size() > 64 * 1024)
        std::abort();
    return 0;
}
