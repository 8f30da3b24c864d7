/*
 * Exports the diagnostic code list of a controller's store: requesting it, clearing it, and
 * reading or emptying the local copy. readTable only starts a refresh, so callers read the list
 * later with getListLength and getList. Each list access runs inside withStore.
 */
#include "dalcore.h"
#include "diagnostic_list.h"
#include "j1587_parser.h"
#include "process_state.h"

#include "j1587/j1587.h"

using dalcore::lowByte;
using dalcore::MidStore;
using dalcore::processState;

extern "C" {

// The old list is emptied before the request is queued; the other way round, a quick answer could
// be wiped. The 0 returned says that the store exists, not that the request was queued.
std::int16_t readTable(std::uint32_t mid, std::uint32_t ownMid) {
    auto& state = processState();
    const bool held = state.stores.withStore(lowByte(mid), false, [](MidStore& s) {
        dalcore::emptyDiagnosticList(s);
        return true;
    });
    if (!held)
        return -1;
    state.sendKMessage(
        dalcore::makeParameterRequest(lowByte(mid), lowByte(ownMid), j1587::pid::diagnosticCodes));
    return 0;
}

void clearTable(std::uint32_t mid, std::uint32_t ownMid) {
    auto& state = processState();
    // Without a store nothing is sent to the controller either.
    if (!state.stores.checkMID(lowByte(mid)))
        return;
    state.sendKMessage(dalcore::makeClearCodesRequest(lowByte(mid), lowByte(ownMid)));
    state.stores.withStore(lowByte(mid), 0, [](MidStore& s) {
        dalcore::emptyDiagnosticList(s);
        return 0;
    });
}

std::int16_t getListLength(std::uint32_t mid, std::int16_t activeOnly) {
    return processState().stores.withStore(lowByte(mid), std::int16_t{-1}, [&](MidStore& s) {
        return dalcore::diagnosticListLength(s, activeOnly != 0);
    });
}

// The caller's items must have room for max entries, or for the whole list if that is shorter.
std::int16_t getList(std::uint32_t mid, DiagnosticCodeEntry* items, std::int16_t activeOnly,
                     std::int16_t max) {
    return processState().stores.withStore(lowByte(mid), std::int16_t{-1}, [&](MidStore& s) {
        return dalcore::copyDiagnosticList(s, items, activeOnly != 0, max);
    });
}

std::int16_t destroyList(std::uint32_t mid) {
    return processState().stores.withStore(lowByte(mid), std::int16_t{-1}, [](MidStore& s) {
        dalcore::emptyDiagnosticList(s);
        return std::int16_t{0};
    });
}

} // extern "C"
