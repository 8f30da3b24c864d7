/*
 * Exercises controller self-tests from the start request through status replies and polls to the
 * end, plus the repeated data requests that share the same message path. Starting a test queues a
 * message and marks its slot in that controller's store; status replies then move the slot, and
 * its state decides whether a due pass queues a poll. Most tests step this by hand through the
 * fixture, calling receive and pass in the order wanted. The last one runs over an in-memory
 * transport with a real transmit thread, so it waits with deadlines.
 */
#include "diagtests.h"
#include "memory_transport.h"
#include "proprietary_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <thread>

namespace {

using namespace proprietary_test;
using namespace std::chrono_literals;
using dalcore::MidStore;

// Gives two controllers a store before each test, because a start for a controller without one is
// refused with -1.
class DiagnosticTests : public ProprietaryTest {
protected:
    void SetUp() override {
        ProprietaryTest::SetUp();
        state.stores.initMID(eecu);
        state.stores.initMID(vecu);
    }
    std::int16_t start(std::uint8_t mid, const Bytes& bytes) {
        return dalcore::startDiagnosticTest(state, mid, tool, bytes);
    }
    // States as the tests use them: 0 idle, 1 started but unanswered, 2 after status 0, 3 after
    // status 1.
    std::uint8_t slotState(std::uint8_t mid, std::uint8_t test) {
        return inStore(mid, [&](MidStore& s) { return s.tests[test].state; });
    }
    // Builds a status reply as the controller would send it. The length is the data plus two, for
    // the test number and the sub-id 4: status 0 for test 3 gives 68, 3, 3, 4, 0.
    void status(std::uint8_t mid, std::uint8_t test, const Bytes& data) {
        receive(
            join({mid, 254, tool, 68, static_cast<std::uint8_t>(data.size() + 2), test, 4}, data));
    }
    Bytes poll(std::uint8_t mid, std::uint8_t test) { return {tool, 254, mid, 68, 2, test, 2}; }
};

// The bytes after the start sub-id 1 depend on the test number. Tests 2 and 4 send no parameter,
// so {4, 9} loses its 9; tests 1, 3, 5 and 8 send exactly one, so {8, 2, 7} loses the 7 and {5} is
// filled up with 0. Each case uses another test number, since a started slot would refuse a second
// start.
TEST_F(DiagnosticTests, StartMessages) {
    struct Case {
        Bytes bytes;
        Bytes message;
    };
    const Case cases[] = {
        {{3, 9}, {172, 254, 128, 68, 3, 3, 1, 9}},    {{2}, {172, 254, 128, 68, 2, 2, 1}},
        {{5}, {172, 254, 128, 68, 3, 5, 1, 0}},       {{1, 4}, {172, 254, 128, 68, 3, 1, 1, 4}},
        {{8, 2, 7}, {172, 254, 128, 68, 3, 8, 1, 2}}, {{4, 9}, {172, 254, 128, 68, 2, 4, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.bytes[0]));
        EXPECT_EQ(start(eecu, c.bytes), 0);
        EXPECT_EQ(queued(), std::vector<Bytes>{c.message});
        EXPECT_EQ(slotState(eecu, c.bytes[0]), 1);
        EXPECT_EQ(inStore(eecu, [&](MidStore& s) { return s.tests[c.bytes[0]].requester; }), tool);
    }
}

// A start returns 0 when accepted, 3 while the slot is busy, -1 without a store and -2 without a
// test number. Refused starts queue nothing.
TEST_F(DiagnosticTests, StartIsRefusedWhileTheTestIsNotIdle) {
    EXPECT_EQ(start(eecu, {3, 9}), 0);
    // Reading the queue also empties it, so the check further down sees only what came after this
    // start.
    queued();
    EXPECT_EQ(start(eecu, {3, 9}), 3) << "started";
    status(eecu, 3, {0});
    EXPECT_EQ(start(eecu, {3, 9}), 3) << "running";
    EXPECT_TRUE(queued().empty());
    EXPECT_EQ(start(vecu, {3, 9}), 0) << "each controller has its own slots";
    EXPECT_EQ(dalcore::startDiagnosticTest(state, 130, tool, Bytes{3}), -1) << "no store";
    EXPECT_EQ(start(eecu, {}), -2) << "no test number";
    // The one message is the start for the second controller.
    EXPECT_EQ(queued().size(), 1u);
    EXPECT_FALSE(state.stores.checkMID(130));
}

TEST_F(DiagnosticTests, StatusRepliesDriveTheSlot) {
    start(eecu, {3, 9});
    queued();
    struct Step {
        Bytes data;
        std::uint8_t state;
    };
    // Status 0 and 1 may alternate while the test runs, moving the slot between 2 and 3; status 2
    // ends it. Only the first data byte decides, the rest is payload.
    const Step steps[] = {{{0}, 2}, {{1, 7}, 3}, {{0, 5}, 2}, {{2}, 0}};
    for (const Step& s : steps) {
        status(eecu, 3, s.data);
        EXPECT_EQ(slotState(eecu, 3), s.state) << int(s.data[0]);
    }
    // An idle slot can be started again, and status 1 may be the very first answer, taking it from
    // 1 straight to 3.
    start(eecu, {3, 9});
    status(eecu, 3, {1});
    EXPECT_EQ(slotState(eecu, 3), 3);
    status(eecu, 3, {5, 1});
    EXPECT_EQ(slotState(eecu, 3), 0);
}

TEST_F(DiagnosticTests, RepliesThatLeaveTheStateAlone) {
    start(eecu, {3, 9});
    status(eecu, 3, {0});
    // A data reply is stored without changing the state.
    receive({128, 254, 172, 68, 4, 3, 5, 9, 9});
    EXPECT_EQ(slotState(eecu, 3), 2);
    // A status without its status byte is stored but moves nothing.
    receive({128, 254, 172, 68, 2, 3, 4});
    EXPECT_EQ(slotState(eecu, 3), 2);
    // Length 0 means a reply without data is held: it has replaced the two bytes 9, 9 of the data
    // reply before it. Nothing held would read as 255.
    EXPECT_EQ(inStore(eecu, [](MidStore& s) { return dalcore::testReplyLength(s, 3); }), 0);
    // Other sub-ids and short replies are ignored.
    receive({128, 254, 172, 68, 3, 3, 2, 9});
    receive({128, 254, 172, 68, 1, 3});
    EXPECT_EQ(inStore(eecu, [](MidStore& s) { return dalcore::testReplyLength(s, 3); }), 0);
}

TEST_F(DiagnosticTests, StatusOfATestNotStartedHereStartsNoPolls) {
    status(eecu, 6, {0});
    EXPECT_EQ(slotState(eecu, 6), 0);
    EXPECT_EQ(inStore(eecu, [](MidStore& s) { return dalcore::testReplyLength(s, 6); }), 1)
        << "the reply is kept";
    EXPECT_TRUE(pass(true).empty());
    EXPECT_FALSE(state.stepsPending());
}

// Passing true runs a pass on which polls are due. Test 8 is polled as soon as it is started, test
// 3 only after its first status, and both running states, 2 and 3, are polled. Any of the statuses
// 2, 3 and 4 used here stops the polls for its slot.
TEST_F(DiagnosticTests, PollsOnTheDuePasses) {
    start(eecu, {8, 1});
    start(eecu, {3, 9});
    start(vecu, {2});
    queued();
    EXPECT_TRUE(state.stepsPending()) << "test 8 is polled from its start";
    EXPECT_TRUE(pass(false).empty()) << "no polls before they are due";
    EXPECT_EQ(pass(true), std::vector<Bytes>{poll(eecu, 8)}) << "test 3 waits for its status";

    status(eecu, 3, {0});
    status(vecu, 2, {1});
    // All running tests of all controllers on the same pass, by MID and test number.
    EXPECT_EQ(pass(true), (std::vector<Bytes>{poll(eecu, 3), poll(eecu, 8), poll(vecu, 2)}));

    status(eecu, 3, {2});
    status(eecu, 8, {3});
    EXPECT_EQ(pass(true), std::vector<Bytes>{poll(vecu, 2)});
    status(vecu, 2, {4});
    EXPECT_TRUE(pass(true).empty());
    EXPECT_FALSE(state.stepsPending());
}

TEST_F(DiagnosticTests, PollsComeFromTheRequester) {
    // Uses 171 instead of the fixture's tool, to show that the poll takes its sender from the
    // slot.
    dalcore::startDiagnosticTest(state, eecu, 171, Bytes{8});
    queued();
    EXPECT_EQ(pass(true), (std::vector<Bytes>{{171, 254, 128, 68, 2, 8, 2}}));
}

TEST_F(DiagnosticTests, NoPollsOverTheGateway) {
    // Test 8 is chosen because its start alone would make a step pending on another port.
    start(eecu, {8});
    state.portWord = dalcore::gatewayPort;
    EXPECT_FALSE(state.stepsPending());
}

// The length is 255 and a copy returns -1 while nothing is held. The status byte counts as part of
// the reply, so 0, 12, 13, 14 has length 4.
TEST_F(DiagnosticTests, HeldReplyCopyAndClear) {
    EXPECT_EQ(inStore(eecu, [](MidStore& s) { return dalcore::testReplyLength(s, 3); }), 255);
    // The 0xEE filling shows which bytes a copy leaves untouched.
    Bytes out(8, 0xEE);
    EXPECT_EQ(
        inStore(eecu, [&](MidStore& s) { return dalcore::copyTestReply(s, 3, 8, out.data()); }),
        -1);
    start(eecu, {3, 9});
    status(eecu, 3, {0, 12, 13, 14});
    EXPECT_EQ(inStore(eecu, [](MidStore& s) { return dalcore::testReplyLength(s, 3); }), 4);
    EXPECT_EQ(
        inStore(eecu, [&](MidStore& s) { return dalcore::copyTestReply(s, 3, 2, out.data()); }), 0);
    EXPECT_EQ(out, (Bytes{0, 12, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE})) << "bounded by the maximum";
    EXPECT_EQ(
        inStore(eecu, [&](MidStore& s) { return dalcore::copyTestReply(s, 3, 8, out.data()); }), 0);
    EXPECT_EQ(out, (Bytes{0, 12, 13, 14, 0xEE, 0xEE, 0xEE, 0xEE}));

    // A shorter reply replaces a longer one.
    receive({128, 254, 172, 68, 3, 3, 5, 42});
    EXPECT_EQ(inStore(eecu, [](MidStore& s) { return dalcore::testReplyLength(s, 3); }), 1);

    // inStore passes on the callback's result, so a callback with nothing to report returns 0.
    inStore(eecu, [](MidStore& s) {
        dalcore::clearTestReply(s, 3);
        return 0;
    });
    EXPECT_EQ(inStore(eecu, [](MidStore& s) { return dalcore::testReplyLength(s, 3); }), 255);
    EXPECT_EQ(slotState(eecu, 3), 0) << "a held reply's clear makes the test idle";

    // A start never answered is not freed by a clear.
    start(eecu, {4});
    inStore(eecu, [](MidStore& s) {
        dalcore::clearTestReply(s, 4);
        return 0;
    });
    EXPECT_EQ(slotState(eecu, 4), 1);
}

// The status count tells a new status reply from the one still held: data replies, other
// tests and clears leave it.
TEST_F(DiagnosticTests, StatusCountFollowsStatusRepliesOnly) {
    auto count = [&](std::uint8_t test) {
        return inStore(eecu, [&](MidStore& s) { return dalcore::testStatusCount(s, test); });
    };
    EXPECT_EQ(count(1), 0);
    start(eecu, {1, 2});
    status(eecu, 1, {0, 0});
    EXPECT_EQ(count(1), 1);
    status(eecu, 1, {1, 0});
    status(eecu, 1, {1, 0});
    EXPECT_EQ(count(1), 3);
    receive({128, 254, 172, 68, 3, 1, 5, 42}); // a data reply
    status(eecu, 3, {1, 0});                   // another test
    EXPECT_EQ(count(1), 3);
    EXPECT_EQ(count(3), 1) << "a status of a test not started here is still stored and counted";
    inStore(eecu, [](MidStore& s) {
        dalcore::clearTestReply(s, 1);
        return 0;
    });
    EXPECT_EQ(count(1), 3) << "a clear keeps the count";
    // Sets the 16-bit counter to its highest value, so that one more reply shows the wrap to 0.
    // Callers can compare counts for a difference but not for which is larger.
    inStore(eecu, [](MidStore& s) {
        s.tests[1].statusReplies = 0xFFFF;
        return 0;
    });
    status(eecu, 1, {2, 0});
    EXPECT_EQ(count(1), 0) << "wraps";
}

TEST_F(DiagnosticTests, RepeatedDataRequests) {
    // Each value is sent as its low 16 bits, low byte first: 0x10084 becomes 0x84, 0x00 and -1
    // becomes 0xFF, 0xFF.
    const std::array<std::int32_t, 4> four{0x10084, 190, 0x1FF, -1};
    EXPECT_EQ(dalcore::startGet4(state, vecu, tool, four), 0);
    EXPECT_EQ(queued(), (std::vector<Bytes>{
                            {172, 254, 142, 67, 8, 0x84, 0x00, 190, 0, 0xFF, 0x01, 0xFF, 0xFF}}));
    std::array<std::int32_t, 14> fourteen{};
    for (std::size_t i = 0; i < fourteen.size(); ++i)
        fourteen[i] = static_cast<std::int32_t>(i + 1);
    // Fourteen values take 28 bytes and go out as two messages of seven values each, both with
    // length 14.
    EXPECT_EQ(dalcore::startGet14(state, vecu, tool, fourteen), 0);
    EXPECT_EQ(queued(),
              (std::vector<Bytes>{
                  {172, 254, 142, 77, 14, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0},
                  {172, 254, 142, 77, 14, 8, 0, 9, 0, 10, 0, 11, 0, 12, 0, 13, 0, 14, 0}}));
    EXPECT_EQ(inStore(vecu, [](MidStore& s) { return s.replies.get4Flag + s.replies.get14Flag; }),
              2);
    // A stop is the same request with length 0. It clears its own flag alone; the other request
    // stays marked as running.
    EXPECT_EQ(dalcore::stopGet14(state, vecu, tool), 0);
    EXPECT_EQ(queued(), (std::vector<Bytes>{{172, 254, 142, 77, 0}}));
    EXPECT_EQ(inStore(vecu, [](MidStore& s) { return s.replies.get14Flag; }), 0);
    EXPECT_EQ(inStore(vecu, [](MidStore& s) { return s.replies.get4Flag; }), 1);
    EXPECT_EQ(dalcore::stopGet4(state, vecu, tool), 0);
    EXPECT_EQ(queued(), (std::vector<Bytes>{{172, 254, 142, 67, 0}}));
    EXPECT_EQ(inStore(vecu, [](MidStore& s) { return s.replies.get4Flag; }), 0);

    // Without the controller's store nothing is sent.
    EXPECT_EQ(dalcore::startGet4(state, 130, tool, four), 0);
    EXPECT_EQ(dalcore::stopGet4(state, 130, tool), 0);
    EXPECT_EQ(dalcore::startGet14(state, 130, tool, fourteen), 0);
    EXPECT_EQ(dalcore::stopGet14(state, 130, tool), 0);
    EXPECT_TRUE(queued().empty());
}

// The transmit thread sleeps while nothing is queued; a status reply must wake it to poll.
TEST(DiagnosticTestsOverTheLink, StartPollAndStop) {
    dalcore::LibraryState state;
    auto transport = std::make_unique<dalcore::MemoryTransport>();
    // Taken before the move below, as the pointer is empty afterwards. The link then owns the
    // transport, and the reference is good only as long as the link keeps it.
    dalcore::MemoryTransport& bus = *transport;
    ASSERT_TRUE(state.openLink(std::move(transport), dalcore::transportSerial));
    state.stores.initMID(172);
    // Any message from 128 will do: its store is created when the message is parsed, and the start
    // below needs that store.
    bus.inject(Bytes{128, 84, 0});
    ASSERT_TRUE(bus.waitUntilDrained(10s));
    // The transport handing the message over is not yet its store: wait for the parse.
    const auto parsed = std::chrono::steady_clock::now() + 10s;
    while (!state.stores.checkMID(128) && std::chrono::steady_clock::now() < parsed)
        std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(state.stores.checkMID(128));
    // Strips two leading bytes and one trailing byte from the sent frame, leaving the message. The
    // index must already be covered by a waitForSent, as it is not checked here.
    const auto messageOf = [&](std::size_t i) {
        const auto frames = bus.sentFrames();
        return Bytes(frames[i].begin() + 2, frames[i].end() - 1);
    };

    ASSERT_EQ(dalcore::startDiagnosticTest(state, 128, 172, Bytes{3, 1}), 0);
    ASSERT_TRUE(bus.waitForSent(1, 10s));
    EXPECT_EQ(messageOf(0), (Bytes{172, 254, 128, 68, 3, 3, 1, 1}));

    // Give the transmit thread time to fall asleep (the test holds either way; it only
    // shows the missing wake when the thread did).
    std::this_thread::sleep_for(100ms);
    bus.inject(Bytes{128, 254, 172, 68, 3, 3, 4, 0});
    // Three frames are the start and two polls, which proves that polling repeats and was not a
    // single reaction to the status.
    ASSERT_TRUE(bus.waitForSent(3, 10s)) << "polled while running";
    EXPECT_EQ(messageOf(1), (Bytes{172, 254, 128, 68, 2, 3, 2}));
    EXPECT_EQ(messageOf(2), (Bytes{172, 254, 128, 68, 2, 3, 2}));

    bus.inject(Bytes{128, 254, 172, 68, 3, 3, 4, 2});
    const auto until = std::chrono::steady_clock::now() + 10s;
    // The status is handled on another thread, so the end is awaited. The deadline keeps a failure
    // from hanging the test.
    while (state.stepsPending() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(1ms);
    EXPECT_FALSE(state.stepsPending()) << "the finished test is no longer polled";
}

} // namespace
