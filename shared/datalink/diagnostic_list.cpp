#include "diagnostic_list.h"

#include "j1587_parser.h"

#include "j1587/j1587.h"

#include <cstring>

namespace dalcore {

namespace {

constexpr std::uint8_t countFollows = 0x80;
constexpr std::uint8_t inactiveBit = 0x40;
constexpr std::uint8_t standardBit = 0x20;
constexpr std::uint8_t sidBit = 0x10;

bool holds(const DiagnosticCodeEntry& e, std::uint16_t number, bool sid) {
    return e.inUse && (sid ? e.sid == number && e.pid == 0 : e.pid == number && e.sid == 0);
}

} // namespace

std::optional<std::size_t> findDiagnosticCode(const MidStore& store, std::uint16_t number,
                                              bool sid) {
    for (std::size_t i = 0; i < store.codes.size(); ++i) {
        if (holds(store.codes[i], number, sid))
            return i;
    }
    return std::nullopt;
}

std::optional<std::size_t> findDiagnosticSlot(const MidStore& store, std::uint16_t number,
                                              bool sid) {
    if (auto found = findDiagnosticCode(store, number, sid))
        return found;
    for (std::size_t i = 0; i < store.codes.size(); ++i) {
        if (!store.codes[i].inUse)
            return i;
    }
    return std::nullopt;
}

void addDiagnosticCode(MidStore& store, std::size_t slot, std::uint16_t number, bool sid,
                       std::uint8_t fmi, bool active, std::optional<std::uint8_t> count) {
    DiagnosticCodeEntry& e = store.codes[slot];
    if (!e.inUse)
        e.count = 0;
    e.pid = sid ? 0 : number;
    e.sid = sid ? number : 0;
    e.fmi = fmi;
    e.active = active ? 1 : 0;
    if (count)
        e.count = *count;
    e.inUse = 1;
}

void storeDiagnosticTable(MidStore& store, std::span<const std::uint8_t> data) {
    std::size_t i = 0;
    while (i + 1 < data.size()) {
        const std::uint8_t code = data[i];
        const std::uint8_t character = data[i + 1];
        i += 2;
        std::optional<std::uint8_t> count;
        if (character & countFollows) {
            if (i >= data.size())
                return; // the count byte is cut off: the code is incomplete
            count = data[i++];
        }
        const bool sid = (character & sidBit) != 0;
        const auto number =
            static_cast<std::uint16_t>(code + ((character & standardBit) ? 0 : 256));
        if (const auto slot = findDiagnosticSlot(store, number, sid))
            addDiagnosticCode(store, *slot, number, sid, character & 0x0F,
                              (character & inactiveBit) == 0, count);
    }
}

std::int16_t diagnosticListLength(const MidStore& store, bool activeOnly) {
    std::int16_t n = 0;
    for (const auto& e : store.codes) {
        if (e.inUse && (!activeOnly || e.active))
            ++n;
    }
    return n;
}

std::int16_t copyDiagnosticList(const MidStore& store, DiagnosticCodeEntry* items, bool activeOnly,
                                std::int16_t max) {
    if (max <= 0)
        return 0;
    const std::size_t scan =
        std::min<std::size_t>(static_cast<std::size_t>(max), store.codes.size());
    std::int16_t copied = 0;
    for (std::size_t i = 0; i < scan; ++i) {
        const DiagnosticCodeEntry& e = store.codes[i];
        if (!e.inUse || (activeOnly && !e.active))
            continue;
        // Bytes 0-6: the in-use byte of the caller's item is left as it is.
        std::memcpy(reinterpret_cast<std::uint8_t*>(items + copied), &e, 7);
        ++copied;
    }
    return copied;
}

void emptyDiagnosticList(MidStore& store) {
    store.codes.fill(DiagnosticCodeEntry{});
}

KMessage makeClearCodesRequest(std::uint8_t mid, std::uint8_t ownMid) {
    const std::uint8_t bytes[] = {ownMid, j1587::pid::diagnosticRequest, 3, mid, 0, 128};
    return makeRecord(bytes);
}

} // namespace dalcore
