/*
 * Exports the diagnostic test start and the get4 and get14 streams with C argument types. Starting
 * a stream sets its flag in the store, the data calls answer only while that flag is set, and
 * stopping clears it. MIDs pass through lowByte before they select a store.
 */
#include "dalcore.h"
#include "diagtests.h"
#include "process_state.h"
#include "replies.h"

#include <span>

using dalcore::lowByte;
using dalcore::MidStore;
using dalcore::processState;
using dalcore::withStore;

extern "C" {

// A count whose low byte is 0 gives an empty span and so -2, before the store is looked up.
std::int16_t startdiagtest(std::uint32_t mid, std::uint32_t ownMid, std::uint32_t count,
                           const std::uint8_t* bytes) {
    return dalcore::startDiagnosticTest(processState(), lowByte(mid), lowByte(ownMid),
                                        {bytes, lowByte(count)});
}

// ids must point to four values; the fixed-size span takes the pointer without a check.
std::int16_t startGet4(std::uint32_t mid, std::uint32_t ownMid, const std::int32_t* ids) {
    return dalcore::startGet4(processState(), lowByte(mid), lowByte(ownMid),
                              std::span<const std::int32_t, 4>(ids, 4));
}

std::int16_t stopGet4(std::uint32_t mid, std::uint32_t ownMid) {
    return dalcore::stopGet4(processState(), lowByte(mid), lowByte(ownMid));
}

// 0 stands both for a stopped stream and for a MID without a store.
std::int16_t get4Active(std::uint32_t mid) {
    return withStore(mid, std::int16_t{0}, [](MidStore& s) { return s.replies.get4Flag; });
}

std::int16_t get4data(std::uint32_t mid, std::int16_t max, std::uint8_t* out) {
    return withStore(mid, std::int16_t{-1}, [&](MidStore& s) -> std::int16_t {
        // Once the stream is stopped, data still in the store is no longer given out.
        if (!s.replies.get4Flag)
            return -1;
        dalcore::copyBounded(s.replies.get4Data, max, out);
        // Success is 0, not the number of bytes copied.
        return 0;
    });
}

// As for startGet4, but ids must point to fourteen values.
std::int16_t startGet14(std::uint32_t mid, std::uint32_t ownMid, const std::int32_t* ids) {
    return dalcore::startGet14(processState(), lowByte(mid), lowByte(ownMid),
                               std::span<const std::int32_t, 14>(ids, 14));
}

std::int16_t stopGet14(std::uint32_t mid, std::uint32_t ownMid) {
    return dalcore::stopGet14(processState(), lowByte(mid), lowByte(ownMid));
}

std::int16_t get14Active(std::uint32_t mid) {
    return withStore(mid, std::int16_t{0}, [](MidStore& s) { return s.replies.get14Flag; });
}

std::int16_t get14data(std::uint32_t mid, std::int16_t max, std::uint8_t* out) {
    return withStore(mid, std::int16_t{-1}, [&](MidStore& s) -> std::int16_t {
        if (!s.replies.get14Flag)
            return -1;
        dalcore::copyBounded(s.replies.get14Data, max, out);
        return 0;
    });
}

} // extern "C"
