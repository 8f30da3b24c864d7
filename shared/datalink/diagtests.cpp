/*
 * Keeps a small state machine for each test number in a MidStore and builds the messages that
 * start and poll the tests. Starting a test records its requester and moves it out of idle; stored
 * status replies then move it on or end it, and the polls go out under the recorded requester.
 * State changes go through setTestState, because polledTests must agree with the slots. The get4
 * and get14 calls change a flag in the store and queue the matching message under the same store
 * lock.
 */
#include "diagtests.h"

#include "replies.h"
#include "requests.h"

#include <array>

namespace dalcore {

namespace {

constexpr std::uint8_t subStart = 1;
constexpr std::uint8_t subPoll = 2;
constexpr std::uint8_t subStatus = 4;
constexpr std::uint8_t subData = 5;

constexpr std::uint8_t stateIdle = 0;
constexpr std::uint8_t stateStarted = 1;
constexpr std::uint8_t stateRunning0 = 2;
constexpr std::uint8_t stateRunning1 = 3;

// Test 8 is polled from its start on; the others once a status says they run.
constexpr std::uint8_t polledFromStart = 8;

// For these tests the start message carries a third byte; for the others a parameter given by the
// caller is dropped.
bool takesParameter(std::uint8_t test) {
    return test == 1 || test == 3 || test == 5 || test == 8;
}

bool polled(const DiagnosticTestSlot& slot, std::size_t test) {
    return slot.state == stateRunning0 || slot.state == stateRunning1 ||
           (test == polledFromStart && slot.state == stateStarted);
}

// Queues message while the store lock is held (the lock order is stores, then the ring).
template <class F>
std::int16_t sendWithStore(LibraryState& state, std::uint8_t mid, std::int16_t noStore, F&& build) {
    // build may change the store as well as read it: its change and the queued message form one
    // step for other users of the store lock. Without a store, build does not run and noStore is
    // returned.
    return state.stores.withStore(mid, noStore, [&](MidStore& s) {
        const KMessage message = build(s);
        return state.sendKMessage(message);
    });
}

void putIds(std::vector<std::uint8_t>& data, std::span<const std::int32_t> ids) {
    for (const std::int32_t id : ids) {
        // Low byte first: id 0x12345 is sent as 45 23, its upper bits dropped.
        data.push_back(static_cast<std::uint8_t>(id & 0xFF));
        data.push_back(static_cast<std::uint8_t>((id >> 8) & 0xFF));
    }
}

} // namespace

std::int16_t startDiagnosticTest(LibraryState& state, std::uint8_t mid, std::uint8_t ownMid,
                                 std::span<const std::uint8_t> bytes) {
    if (bytes.empty())
        return -2;
    const std::uint8_t test = bytes[0];
    // A missing parameter is sent as 0 by the tests that take one.
    const std::uint8_t parameter = bytes.size() >= 2 ? bytes[1] : 0;
    return state.stores.withStore(mid, std::int16_t{-1}, [&](MidStore& s) -> std::int16_t {
        DiagnosticTestSlot& slot = s.tests[test];
        // Check and state change happen under one store lock, so two callers cannot both start the
        // same test.
        if (slot.state != stateIdle)
            return test;
        // Polls are sent later without a caller at hand, so the slot keeps the MID they must come
        // from.
        slot.requester = ownMid;
        setTestState(s, test, stateStarted);
        const KMessage start = takesParameter(test)
                                   ? makeProprietaryMessage(ownMid, mid, message_id::diagnosticTest,
                                                            std::array{test, subStart, parameter})
                                   : makeProprietaryMessage(ownMid, mid, message_id::diagnosticTest,
                                                            std::array{test, subStart});
        return state.sendKMessage(start);
    });
}

void storeTestReply(MidStore& store, std::span<const std::uint8_t> data) {
    // Both the test number and the sub-id must be present; other sub-ids leave the slot untouched.
    if (data.size() < 2 || (data[1] != subStatus && data[1] != subData))
        return;
    DiagnosticTestSlot& slot = store.tests[data[0]];
    const auto reply = data.subspan(2);
    // The newest reply replaces the one before. A reply without bytes is still held, which is why
    // replyHeld exists beside the vector.
    slot.reply.assign(reply.begin(), reply.end());
    slot.replyHeld = true;
    if (data[1] == subStatus)
        ++slot.statusReplies;
    // A status moves only a test that was started here: one that no caller started (or that
    // already ended) is never polled on a controller's word alone.
    if (data[1] == subStatus && slot.state != stateIdle && !reply.empty()) {
        // For data {3, 4, 1}, test 3 gets a status whose first byte is 1, so it becomes
        // stateRunning1 and is polled. A first byte of 2 or more makes the test idle, which ends
        // its polls.
        const std::uint8_t next = reply[0] == 0   ? stateRunning0
                                  : reply[0] == 1 ? stateRunning1
                                                  : stateIdle;
        setTestState(store, data[0], next);
    }
}

std::uint8_t testReplyLength(const MidStore& store, std::uint8_t test) {
    const DiagnosticTestSlot& slot = store.tests[test];
    // A held but empty reply gives 0, which keeps it apart from the 255 for none.
    return slot.replyHeld ? static_cast<std::uint8_t>(slot.reply.size()) : 255;
}

std::int16_t copyTestReply(const MidStore& store, std::uint8_t test, std::int32_t max,
                           std::uint8_t* out) {
    const DiagnosticTestSlot& slot = store.tests[test];
    if (!slot.replyHeld)
        return -1;
    copyBounded(slot.reply, max, out);
    return 0;
}

void clearTestReply(MidStore& store, std::uint8_t test) {
    DiagnosticTestSlot& slot = store.tests[test];
    if (!slot.replyHeld)
        return;
    // Swapping with a temporary gives the memory back, which clear() need not do.
    std::vector<std::uint8_t>().swap(slot.reply);
    slot.replyHeld = false;
    // Going through setTestState also takes a test that is still running out of the polled count.
    // Without a held reply this point is not reached and the state stays.
    setTestState(store, test, stateIdle);
}

std::uint16_t testStatusCount(const MidStore& store, std::uint8_t test) {
    return store.tests[test].statusReplies;
}

void setTestState(MidStore& store, std::uint8_t test, std::uint8_t state) {
    DiagnosticTestSlot& slot = store.tests[test];
    // Only a crossing between polled and not polled changes the count. Test 3 going from started
    // to running adds 1, a change between the two running states adds nothing, and test 8 is
    // counted at its start, so its later running status adds nothing.
    const bool before = polled(slot, test);
    slot.state = state;
    const bool after = polled(slot, test);
    if (after && !before)
        ++store.polledTests;
    else if (before && !after)
        --store.polledTests;
}

void pollDiagnosticTests(const MidStore& store, std::uint8_t mid, std::vector<KMessage>& out) {
    // The count spares the walk over all slots when nothing runs.
    if (store.polledTests == 0)
        return;
    for (std::size_t test = 0; test < store.tests.size(); ++test) {
        const DiagnosticTestSlot& slot = store.tests[test];
        // The index is the test number sent in the poll. Messages are appended to out and not
        // queued here.
        if (polled(slot, test))
            out.push_back(
                makeProprietaryMessage(slot.requester, mid, message_id::diagnosticTest,
                                       std::array{static_cast<std::uint8_t>(test), subPoll}));
    }
}

bool testsNeedPolls(const MidStore& store) {
    return store.polledTests > 0;
}

std::int16_t startGet4(LibraryState& state, std::uint8_t mid, std::uint8_t ownMid,
                       std::span<const std::int32_t, 4> ids) {
    return sendWithStore(state, mid, 0, [&](MidStore& s) {
        s.replies.get4Flag = 1;
        std::vector<std::uint8_t> data;
        putIds(data, ids);
        return makeProprietaryMessage(ownMid, mid, message_id::get4, data);
    });
}

std::int16_t stopGet4(LibraryState& state, std::uint8_t mid, std::uint8_t ownMid) {
    return sendWithStore(state, mid, 0, [&](MidStore& s) {
        s.replies.get4Flag = 0;
        // The stop uses the same message id as the start, but with no ids in it.
        return makeProprietaryMessage(ownMid, mid, message_id::get4, {});
    });
}

std::int16_t startGet14(LibraryState& state, std::uint8_t mid, std::uint8_t ownMid,
                        std::span<const std::int32_t, 14> ids) {
    return state.stores.withStore(mid, std::int16_t{0}, [&](MidStore& s) {
        s.replies.get14Flag = 1;
        std::int16_t result = 0;
        // The ids go out as two messages of seven, 14 data bytes each: ids 0-6 first, then 7-13.
        // The store lock is held across both, and the result returned is that of the second.
        for (std::size_t half = 0; half < 2; ++half) {
            std::vector<std::uint8_t> data;
            putIds(data, ids.subspan(half * 7, 7));
            result =
                state.sendKMessage(makeProprietaryMessage(ownMid, mid, message_id::get14, data));
        }
        return result;
    });
}

std::int16_t stopGet14(LibraryState& state, std::uint8_t mid, std::uint8_t ownMid) {
    return sendWithStore(state, mid, 0, [&](MidStore& s) {
        s.replies.get14Flag = 0;
        return makeProprietaryMessage(ownMid, mid, message_id::get14, {});
    });
}

} // namespace dalcore
