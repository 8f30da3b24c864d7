/*
 * Answers the monitor's queries by calling the datalink library's exports, found by name for each
 * query, and substitutes a fixed result when an export is not found. readSwitchData uses readPID
 * first to tell a missing store from a store without data. activeCodes instead goes through the
 * session::dal wrappers.
 */
#include "diagnostics/livedata/dalcoresource.h"

#include "session/dalcoreextras.h"
#include "session/utility.h"

#include <algorithm>

namespace livedata {
namespace {

using TotalFn = std::uint32_t(std::uint32_t);
using BytesFn = std::int32_t(std::uint32_t, std::uint8_t*);

// A null result makes total() return 0 without asking the library.
const char* totalExport(int pid) {
    switch (pid) {
    case 235:
        return "getTotalIdleHours";
    case 236:
        return "getTotalIdleFuel";
    case 244:
        return "getTotalTripDist";
    case 245:
        return "getTotalVDist";
    case 246:
        return "getTotalVHours";
    case 247:
        return "getTotalEHours";
    case 248:
        return "getTotalPTOHours";
    case 249:
        return "getTotalERevs";
    case 250:
        return "getTotalFuelUsed";
    default:
        return nullptr;
    }
}

// The bytes are zeroed first, so a missing export leaves zeros rather than the caller's old
// values. The library signals success with 0.
bool threeBytes(const char* name, std::uint8_t mid, std::array<std::uint8_t, 3>& out) {
    out = {};
    auto* f = session::dalcoreExport<BytesFn>(name);
    return f && f(mid, out.data()) == 0;
}

// getList examines at most this many slots of a controller's list.
constexpr int ListSlots = 256;

} // namespace

std::int32_t DalcoreLiveSource::readPID(std::uint8_t mid, int pid) {
    auto* f = session::dalcoreExport<decltype(::readPID)>("readPID");
    return f ? f(mid, static_cast<std::uint32_t>(pid)) : -1;
}

std::uint32_t DalcoreLiveSource::total(std::uint8_t mid, int pid) {
    const char* name = totalExport(pid);
    auto* f = name ? session::dalcoreExport<TotalFn>(name) : nullptr;
    // A 0 may be a real total, a PID without a total or a missing library; callers cannot tell
    // them apart.
    return f ? f(mid) : 0;
}

bool DalcoreLiveSource::date(std::uint8_t mid, std::array<std::uint8_t, 3>& out) {
    return threeBytes("getDate", mid, out);
}

bool DalcoreLiveSource::clock(std::uint8_t mid, std::array<std::uint8_t, 3>& out) {
    return threeBytes("getClock", mid, out);
}

int numNewMessages() {
    auto* f = session::dalcoreExport<decltype(::numNewMessages)>("numNewMessages");
    return f ? f() : 0;
}

SwitchDataRead readSwitchData() {
    SwitchDataRead read;
    DalcoreLiveSource source;
    // Any PID reads -1 only when the library holds no store for the MID.
    if (source.readPID(session::SecondToolMid, 0) < 0)
        return read;
    // The store exists from here on, so a missing export or a refused read returns NoData with no
    // bytes.
    read.state = SwitchDataState::NoData;
    auto* f = session::dalcoreExport<decltype(::read100Buffer)>("read100Buffer");
    std::vector<std::uint8_t> bytes(10, 0);
    if (!f ||
        f(session::SecondToolMid, static_cast<std::uint16_t>(bytes.size()), bytes.data()) != 0)
        return read;
    // The library copies at most its reply's length; bytes past it stay 0.
    read.state = SwitchDataState::Held;
    read.bytes = std::move(bytes);
    return read;
}

ActiveCodes activeCodes(std::uint8_t mid) {
    ActiveCodes codes;
    codes.count = session::dal::getListLength(mid, 1);
    // The library's count is handed on as it is, even when negative, with an empty PID list.
    if (codes.count <= 0)
        return codes;
    std::vector<DiagnosticCodeEntry> items(ListSlots);
    // The clamp keeps the loop inside items: a negative result becomes 0 and nothing above 256 is
    // used. It is a second call after getListLength, so count and the number of PIDs may differ.
    const int n =
        std::clamp<int>(session::dal::getList(mid, items.data(), 1, ListSlots), 0, ListSlots);
    for (int i = 0; i < n; ++i)
        codes.pids.push_back(items[static_cast<std::size_t>(i)].pid);
    return codes;
}

} // namespace livedata
