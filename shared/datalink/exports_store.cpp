/*
 * Creates, checks and destroys the stores and reads the parameter values kept in them. initMID
 * comes first for a controller, since the getters give only their fallback until its store exists.
 * Requests and reads are separate steps: requestData queues a request, and readPID or a getter
 * later returns what the store holds. The fallback for a missing store is 0 for lengths and totals
 * and negative for most other values.
 */
#include "dalcore.h"
#include "j1587_parser.h"
#include "process_state.h"

#include <algorithm>

using dalcore::lowByte;
using dalcore::MidStore;
using dalcore::processState;
using dalcore::withStore;

namespace {

// Copies min(max, size) bytes of a text; a negative max copies nothing.
std::int16_t copyText(const std::vector<std::uint8_t>& text, std::int16_t max, std::uint8_t* out) {
    // The sign is tested before the cast, as a negative max would become a huge size. With 10
    // bytes stored, max 4 copies 4, max 20 copies 10 and max -1 copies 0. No terminator is added.
    const std::size_t n =
        max > 0 ? std::min<std::size_t>(static_cast<std::size_t>(max), text.size()) : 0;
    std::copy_n(text.begin(), n, out);
    return static_cast<std::int16_t>(n);
}

// This overload reads a total that is a plain member of the store; the one below asks the store
// for a total by PID.
std::uint32_t totalOf(std::uint32_t mid, std::uint32_t MidStore::*field) {
    return withStore(mid, std::uint32_t{0}, [&](MidStore& s) { return s.*field; });
}

std::uint32_t totalOf(std::uint32_t mid, std::uint8_t pid) {
    return withStore(mid, std::uint32_t{0}, [&](MidStore& s) { return s.total(pid); });
}

} // namespace

extern "C" {

void initMID(std::uint32_t mid) {
    processState().stores.initMID(lowByte(mid));
}

std::int16_t checkMID(std::uint32_t mid) {
    return processState().stores.checkMID(lowByte(mid)) ? 1 : 0;
}

// Once the store is gone, the getters for this MID return their fallbacks.
void destroyMID(std::uint32_t mid) {
    processState().stores.destroyMID(lowByte(mid));
}

std::int16_t readMIDMessage(std::uint32_t mid, KMessage* message) {
    // -3 is for a missing store; other results come from takeStoredRecord.
    return withStore(mid, std::int16_t{-3},
                     [&](MidStore& s) { return dalcore::takeStoredRecord(s, message); });
}

// No store is needed to send the request, so its result says nothing about whether an answer can
// be kept.
std::int16_t requestData(std::uint32_t destMid, std::uint32_t ownMid, std::uint32_t pid) {
    return processState().sendKMessage(dalcore::makeParameterRequest(
        lowByte(destMid), lowByte(ownMid), static_cast<std::uint16_t>(pid & 0xFFFF)));
}

std::int32_t readPID(std::uint32_t mid, std::uint32_t pid) {
    // The mask keeps the low 16 bits, the same width that requestData sends.
    return withStore(mid, std::int32_t{-1},
                     [&](MidStore& s) { return dalcore::storedParameter(s, pid & 0xFFFF); });
}

std::int32_t getClock(std::uint32_t mid, std::uint8_t* out) {
    return withStore(mid, std::int32_t{-1}, [&](MidStore& s) {
        // The whole array is copied with no limit from the caller, so out must hold all of it;
        // getDate does the same.
        std::copy(s.clock.begin(), s.clock.end(), out);
        return 0;
    });
}

std::int32_t getDate(std::uint32_t mid, std::uint8_t* out) {
    return withStore(mid, std::int32_t{-1}, [&](MidStore& s) {
        std::copy(s.date.begin(), s.date.end(), out);
        return 0;
    });
}

std::int16_t getSoftwareID(std::uint32_t mid, std::int16_t max, std::uint8_t* out) {
    // -1 means no store, while 0 means a store with no text yet or a max of 0 or less.
    return withStore(mid, std::int16_t{-1},
                     [&](MidStore& s) { return copyText(s.softwareId, max, out); });
}

std::int16_t getSoftwareIDLen(std::uint32_t mid) {
    return withStore(mid, std::int16_t{0}, [](MidStore& s) { return s.softwareId.size(); });
}

void clearSoftwareID(std::uint32_t mid) {
    withStore(mid, 0, [](MidStore& s) {
        // Frees the text's memory, after which getSoftwareIDLen gives 0 until a new text is
        // stored.
        std::vector<std::uint8_t>().swap(s.softwareId);
        return 0;
    });
}

std::int16_t getComponentID(std::uint32_t mid, std::int16_t max, std::uint8_t* out) {
    return withStore(mid, std::int16_t{-1},
                     [&](MidStore& s) { return copyText(s.componentId, max, out); });
}

std::int16_t getComponentIDLen(std::uint32_t mid) {
    return withStore(mid, std::int16_t{0}, [](MidStore& s) { return s.componentId.size(); });
}

void clearComponentID(std::uint32_t mid) {
    withStore(mid, 0, [](MidStore& s) {
        std::vector<std::uint8_t>().swap(s.componentId);
        return 0;
    });
}

// 0 may be the stored number or a missing store; checkMID tells them apart.
std::int16_t getUnitNumber(std::uint32_t mid) {
    return withStore(mid, std::int16_t{0}, [](MidStore& s) { return s.unitNumber; });
}

std::int16_t getVINLen(std::uint32_t mid) {
    return withStore(mid, std::int16_t{0}, [](MidStore& s) { return s.vin.size(); });
}

// The two idle totals are read from members, the totals after them by PID 244 to 250.
std::uint32_t getTotalIdleHours(std::uint32_t mid) {
    return totalOf(mid, &MidStore::totalIdleHours);
}
std::uint32_t getTotalIdleFuel(std::uint32_t mid) {
    return totalOf(mid, &MidStore::totalIdleFuel);
}
std::uint32_t getTotalTripDist(std::uint32_t mid) {
    return totalOf(mid, 244);
}
std::uint32_t getTotalVDist(std::uint32_t mid) {
    return totalOf(mid, 245);
}
std::uint32_t getTotalVHours(std::uint32_t mid) {
    return totalOf(mid, 246);
}
std::uint32_t getTotalEHours(std::uint32_t mid) {
    return totalOf(mid, 247);
}
std::uint32_t getTotalPTOHours(std::uint32_t mid) {
    return totalOf(mid, 248);
}
std::uint32_t getTotalERevs(std::uint32_t mid) {
    return totalOf(mid, 249);
}
std::uint32_t getTotalFuelUsed(std::uint32_t mid) {
    return totalOf(mid, 250);
}

// -2 is returned when the MID has no store, here and in getLongitude.
std::int32_t getLatitude(std::uint32_t mid) {
    return withStore(mid, std::int32_t{-2}, [](MidStore& s) { return s.latitude; });
}

std::int32_t getLongitude(std::uint32_t mid) {
    return withStore(mid, std::int32_t{-2}, [](MidStore& s) { return s.longitude; });
}

} // extern "C"
