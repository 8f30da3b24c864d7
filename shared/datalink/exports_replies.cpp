/*
 * Gives callers the replies that the stores hold for each controller, one group of calls per
 * message number. The usual pattern is to clear a value, send the request elsewhere, then poll the
 * getter until its "nothing yet" value changes. Every access goes through withStore, which
 * supplies a fallback result when the MID has no store. These fallbacks differ from call to call,
 * and several equal the cleared value.
 */
#include "dalcore.h"
#include "diagtests.h"
#include "process_state.h"
#include "replies.h"

#include <algorithm>

using dalcore::lowByte;
using dalcore::MidStore;
using dalcore::processState;
using dalcore::withStore;

namespace {

// For calls that return nothing: withStore needs a result, so a dummy 0 is used, and a missing
// store is passed over silently.
template <class F> void ifStore(std::uint32_t mid, F&& f) {
    withStore(mid, 0, [&](MidStore& s) {
        f(s);
        return 0;
    });
}

// read83Buffer, read100Buffer: a held reply is copied and stays held.
std::int32_t copyHeldReply(const std::vector<std::uint8_t>& reply, std::uint16_t max,
                           std::uint8_t* out) {
    // An empty vector means no reply here, so a reply without bytes cannot be told from none.
    if (reply.empty())
        return -1;
    dalcore::copyBounded(reply, max, out);
    return 0;
}

} // namespace

extern "C" {

std::int16_t get66status(std::uint32_t mid) {
    return withStore(mid, std::int16_t{-1}, [](MidStore& s) { return s.read.status; });
}

// Uses takeReadBuffer, not copyHeldReply, because message 66 data is kept in its own read state.
std::int32_t read66Buffer(std::uint32_t mid, std::uint16_t max, std::uint8_t* out) {
    return withStore(mid, std::int32_t{-1},
                     [&](MidStore& s) { return dalcore::takeReadBuffer(s.read, max, out); });
}

void clear66status(std::uint32_t mid) {
    ifStore(mid, [](MidStore& s) {
        // Status and buffer are reset together under the lock, so no caller sees one without the
        // other.
        s.read.status = -1;
        s.read.release();
    });
}

// -1 is both the cleared value and the answer for a MID without a store; get86 works the same way.
std::int16_t get79(std::uint32_t mid) {
    return withStore(mid, std::int16_t{-1}, [](MidStore& s) { return s.replies.oWord; });
}

void clear79(std::uint32_t mid) {
    ifStore(mid, [](MidStore& s) { s.replies.oWord = -1; });
}

std::int16_t get86(std::uint32_t mid) {
    return withStore(mid, std::int16_t{-1}, [](MidStore& s) { return s.replies.vWord; });
}

void clear86(std::uint32_t mid) {
    ifStore(mid, [](MidStore& s) { s.replies.vWord = -1; });
}

std::int32_t read83Buffer(std::uint32_t mid, std::uint16_t max, std::uint8_t* out) {
    return withStore(mid, std::int32_t{-1},
                     [&](MidStore& s) { return copyHeldReply(s.replies.reply83, max, out); });
}

void clear83Buffer(std::uint32_t mid) {
    // The swap frees the memory and leaves the vector empty, which read83Buffer reports as -1.
    ifStore(mid, [](MidStore& s) { std::vector<std::uint8_t>().swap(s.replies.reply83); });
}

std::int16_t get96response(std::uint32_t mid, std::int16_t max, std::uint8_t* out) {
    return withStore(mid, std::int16_t{-1}, [&](MidStore& s) -> std::int16_t {
        // reply96 is an optional, so an empty reply can be held and differs from none.
        if (!s.replies.reply96)
            return -1;
        // Unlike read83Buffer, this returns what copyBounded returns instead of 0.
        return dalcore::copyBounded(*s.replies.reply96, max, out);
    });
}

void clear96response(std::uint32_t mid) {
    ifStore(mid, [](MidStore& s) { s.replies.reply96.reset(); });
}

std::int32_t read100Buffer(std::uint32_t mid, std::uint16_t max, std::uint8_t* out) {
    return withStore(mid, std::int32_t{-1},
                     [&](MidStore& s) { return copyHeldReply(s.replies.reply100, max, out); });
}

void clear100Buffer(std::uint32_t mid) {
    ifStore(mid, [](MidStore& s) { std::vector<std::uint8_t>().swap(s.replies.reply100); });
}

// 0 when not busy, and also when the MID has no store.
std::int16_t get95status(std::uint32_t mid) {
    return withStore(mid, std::int16_t{0}, [](MidStore& s) { return s.tableWrite.busy; });
}

// -2 marks a missing store here and in the two address getters below.
std::int32_t getCheckSum(std::uint32_t mid) {
    return withStore(mid, std::int32_t{-2}, [](MidStore& s) { return s.replies.checksum; });
}

std::int32_t getStartAddress(std::uint32_t mid) {
    return withStore(mid, std::int32_t{-2}, [](MidStore& s) { return s.replies.startAddress; });
}

std::int32_t getEndAddress(std::uint32_t mid) {
    return withStore(mid, std::int32_t{-2}, [](MidStore& s) { return s.replies.endAddress; });
}

std::int16_t get110status(std::uint32_t mid) {
    return withStore(mid, std::int16_t{0}, [](MidStore& s) { return s.replies.crcStatus; });
}

std::int16_t getCRCData(std::uint32_t mid, std::uint8_t* out) {
    return withStore(mid, std::int16_t{-1}, [&](MidStore& s) -> std::int16_t {
        // The data is given out only once crcStatus is no longer 0.
        if (s.replies.crcStatus == 0)
            return -1;
        // All of crcData is copied without a limit, so out must have room for it.
        std::copy(s.replies.crcData.begin(), s.replies.crcData.end(), out);
        return 0;
    });
}

// 255 covers both a missing store and a test without a held reply.
std::uint8_t get68length(std::uint32_t mid, std::uint32_t test) {
    return withStore(mid, std::uint8_t{255},
                     [&](MidStore& s) { return dalcore::testReplyLength(s, lowByte(test)); });
}

std::int16_t get68response(std::uint32_t mid, std::uint32_t test, std::int16_t max,
                           std::uint8_t* out) {
    return withStore(mid, std::int16_t{-1}, [&](MidStore& s) {
        return dalcore::copyTestReply(s, lowByte(test), max, out);
    });
}

// Besides releasing the reply, this makes the test idle so that it can be started again. It does
// nothing while no reply is held.
void clear68status(std::uint32_t mid, std::uint32_t test) {
    ifStore(mid, [&](MidStore& s) { dalcore::clearTestReply(s, lowByte(test)); });
}

std::uint16_t get68statusCount(std::uint32_t mid, std::uint32_t test) {
    return withStore(mid, std::uint16_t{0},
                     [&](MidStore& s) { return dalcore::testStatusCount(s, lowByte(test)); });
}

// No check for an empty vector is made here: -1 means only that the store is missing, unless
// copyBounded itself returns it.
std::int16_t get196Data(std::uint32_t mid, std::uint8_t* out, std::int16_t max) {
    return withStore(mid, std::int16_t{-1},
                     [&](MidStore& s) { return dalcore::copyBounded(s.pid196Data, max, out); });
}

std::int16_t get196Length(std::uint32_t mid) {
    return withStore(mid, std::int16_t{0}, [](MidStore& s) { return s.pid196Data.size(); });
}

void clear196Data(std::uint32_t mid) {
    ifStore(mid, [](MidStore& s) { std::vector<std::uint8_t>().swap(s.pid196Data); });
}

} // extern "C"
