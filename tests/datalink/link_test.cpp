/*
 * Runs a link over an in-memory bus and checks both directions and the stop. A test keeps a
 * reference to the bus it hands over, injects messages that the receive thread parses into stores
 * and puts in the receive ring, and reads back the frames built from queued records. Since that
 * work happens on other threads, results are waited for with eventually or waitForSent before they
 * are compared. The later tests use Link directly: one stops it from two threads at once, the
 * others count transmit passes through the hooks.
 */
#include "library_state.h"
#include "memory_transport.h"
#include "two_at_once.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

namespace {

using namespace dalcore;
using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// A ceiling for waits that normally end much sooner, so a slow machine does not fail a test.
constexpr auto generous = 10s;

// Polls cond until it holds or the generous limit passes.
template <class F> bool eventually(F&& cond) {
    const auto until = std::chrono::steady_clock::now() + generous;
    // The condition is tested before the clock, so one that already holds returns at once, and one
    // that comes true during the last sleep still counts.
    while (!cond()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Takes the length from the bytes and leaves the time at 0. The caller must pass no more bytes
// than the record's bytes field holds.
KMessage recordOf(const Bytes& bytes, std::int16_t priority = 8) {
    KMessage r{};
    r.length = static_cast<std::uint16_t>(bytes.size());
    r.priority = priority;
    std::copy(bytes.begin(), bytes.end(), r.bytes);
    return r;
}

class LinkTest : public ::testing::Test {
protected:
    MemoryTransport& open() {
        auto transport = std::make_unique<MemoryTransport>();
        // Taken before the transport is moved into the link, and usable only until closeLink
        // releases the transport.
        MemoryTransport& bus = *transport;
        EXPECT_TRUE(state.openLink(std::move(transport), transportSerial));
        return bus;
    }
    LibraryState state;
};

TEST_F(LinkTest, ReceivedMessagesAreParsedBeforeTheyReachTheRing) {
    MemoryTransport& bus = open();
    bus.inject(Bytes{128, 190, 0x10, 0x27}, 1234);
    bus.inject(Bytes{100, 84, 1});
    ASSERT_TRUE(eventually([&] { return state.receiveRing.unreadCount() == 2; }));
    // Waiting on the ring is enough, because a message is parsed before it is put there. PID 190
    // lands in word 190 - 128 = 62, and its bytes come low byte first: 0x2710 = 10000.
    EXPECT_EQ(
        state.stores.withStore(128, -1, [](MidStore& s) { return int(s.pages[0].words[62]); }),
        10000);
    EXPECT_FALSE(state.stores.checkMID(100));
    KMessage out;
    ASSERT_EQ(state.readKMessage(&out), 4);
    EXPECT_EQ(out.time, 1234u);
    EXPECT_EQ(out.bytes[0], 128);
    ASSERT_EQ(state.readKMessage(&out), 3);
    EXPECT_EQ(state.readKMessage(&out), -1);
    // Reading the two records did not lower this count. Asking for it resets it, so the second
    // call gives 0.
    EXPECT_EQ(state.numNewMessages(), 2);
    EXPECT_EQ(state.numNewMessages(), 0);
}

TEST_F(LinkTest, QueuedRecordsAreSentInOrderAsFrames) {
    MemoryTransport& bus = open();
    EXPECT_EQ(state.sendKMessage(recordOf({172, 128, 251, 142})), 0);
    EXPECT_EQ(state.sendKMessage(recordOf({172, 0, 194}, 3)), 0);
    ASSERT_TRUE(bus.waitForSent(2, generous));
    const auto frames = bus.sentFrames();
    // A frame is the record length plus one, the priority, the data and a checksum that brings the
    // sum of the data to a multiple of 256: 172 + 128 + 251 + 142 = 693, and 693 + 75 = 768.
    // Length and priority are not part of the sum.
    EXPECT_EQ(frames[0], (Bytes{5, 8, 172, 128, 251, 142, 75}));
    EXPECT_EQ(frames[1], (Bytes{4, 3, 172, 0, 194, 146}));
}

TEST_F(LinkTest, OverLongRecordIsDroppedAndTheNextOneSent) {
    MemoryTransport& bus = open();
    KMessage longRecord = recordOf({172});
    // Set by hand, since recordOf gave the record a length of 1.
    longRecord.length = 127;
    state.sendKMessage(longRecord);
    state.sendKMessage(recordOf({172, 84}));
    ASSERT_TRUE(bus.waitForSent(1, generous));
    EXPECT_EQ(bus.sentFrames().front(), (Bytes{3, 8, 172, 84, 0}));
}

TEST_F(LinkTest, RecordsQueuedBeforeTheOpenAreNeverSent) {
    // Leaves a record to send, a received record and a store behind, all of which the open has to
    // discard.
    state.sendKMessage(recordOf({172, 1}));
    state.receiveRing.push(recordOf({142, 1}));
    state.stores.initMID(172);
    MemoryTransport& bus = open();
    EXPECT_FALSE(state.stores.checkMID(172)) << "an open empties the store table";
    KMessage out;
    EXPECT_EQ(state.readKMessage(&out), -1);
    state.sendKMessage(recordOf({172, 2}));
    ASSERT_TRUE(bus.waitForSent(1, generous));
    // Byte 3 follows the length, the priority and the MID, so a 1 here would mean that the old
    // record went out first.
    EXPECT_EQ(bus.sentFrames().front()[3], 2);
}

TEST_F(LinkTest, CloseStopsTheThreadsAndReleasesEveryStore) {
    MemoryTransport& bus = open();
    state.stores.initMID(172);
    bus.inject(Bytes{142, 84, 5});
    ASSERT_TRUE(eventually([&] { return state.stores.checkMID(142); }));
    // Releases the transport, so bus must not be used below this line.
    state.closeLink();
    EXPECT_FALSE(state.linkRunning());
    EXPECT_EQ(state.transportState.load(), transportClosed);
    EXPECT_FALSE(state.stores.checkMID(142));
    EXPECT_FALSE(state.stores.checkMID(172));
    state.closeLink(); // a second close does nothing
    // The library can be opened again.
    MemoryTransport& again = open();
    again.inject(Bytes{136, 84, 5});
    EXPECT_TRUE(eventually([&] { return state.stores.checkMID(136); }));
}

// Counts what reaches the line; the count outlives the transport, which a close releases.
class CountingTransport : public MemoryTransport {
public:
    explicit CountingTransport(std::shared_ptr<std::atomic<int>> sent) : sent_(std::move(sent)) {}
    bool send(std::span<const std::uint8_t> frame) override {
        ++*sent_;
        return MemoryTransport::send(frame);
    }

private:
    std::shared_ptr<std::atomic<int>> sent_;
};

TEST_F(LinkTest, CloseSendsWhatWasQueuedBeforeIt) {
    auto sent = std::make_shared<std::atomic<int>>(0);
    ASSERT_TRUE(state.openLink(std::make_unique<CountingTransport>(sent), transportSerial));
    // A reset and a link-off queued right before the close, as a session's last words are.
    for (int i = 0; i < 5; ++i)
        state.sendKMessage(recordOf({172, 254, 142, 92, 0}));
    // Nothing waits before the close, so closeLink itself has to see the five records sent before
    // it returns.
    state.closeLink();
    EXPECT_EQ(sent->load(), 5);
}

TEST_F(LinkTest, CloseWhileTrafficFlows) {
    MemoryTransport& bus = open();
    for (int i = 0; i < 500; ++i) {
        // Section 0 of an assembly that ends with section 1: two bytes are announced and one
        // arrives, so the close can meet a store with an unfinished assembly.
        bus.inject(Bytes{142, 192, 4, 234, 0x10, 2, 'A'});
        state.sendKMessage(recordOf({172, 84}));
    }
    state.closeLink();
    EXPECT_FALSE(state.linkRunning());
}

TEST_F(LinkTest, ReadersOnTheCallingThreadWhileTheReceiveThreadWrites) {
    MemoryTransport& bus = open();
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i) {
            const auto b = static_cast<std::uint8_t>(i);
            bus.inject(Bytes{142, 234, 3, b, b, b, 84, b});
        }
    });
    std::uint8_t buffer[255];
    const auto until = std::chrono::steady_clock::now() + generous;
    while (state.receiveRing.unreadCount() < 2000 && std::chrono::steady_clock::now() < until) {
        // Reads the software id while the receive thread may be replacing it. Until the first
        // message has created the store, the fallback 0 comes back.
        state.stores.withStore(142, 0, [&](MidStore& s) {
            std::copy(s.softwareId.begin(), s.softwareId.end(), buffer);
            return 0;
        });
        // The flushes must leave the unread records alone, or the final count would fall short of
        // 2000.
        if (state.receiveRing.unreadCount() % 7 == 0)
            state.flushNewMessages();
    }
    writer.join();
    EXPECT_EQ(state.receiveRing.unreadCount(), 2000);
}

TEST(NumNewMessages, GatewayWithoutAClientReportsNoneAndStillResets) {
    LibraryState state;
    state.advanceReceiveRing(recordOf({142, 84, 1}));
    // With the gateway port and no active client the count is reported as 0 but still cleared,
    // which switching to another port makes visible.
    state.portWord = gatewayPort;
    EXPECT_EQ(state.numNewMessages(), 0);
    state.portWord = 1;
    EXPECT_EQ(state.numNewMessages(), 0) << "the count was reset";
    state.advanceReceiveRing(recordOf({142, 84, 1}));
    state.portWord = gatewayPort;
    state.gatewayClientActive = true;
    EXPECT_EQ(state.numNewMessages(), 1);
}

// A bus whose read returns only once a second shutdown came after the first (or a second
// passed), as an adapter read that ends its slice late: a stop waits in its join meanwhile.
class SlowToStopTransport : public MemoryTransport {
public:
    std::optional<KMessage> recv(std::chrono::milliseconds timeout) override {
        auto record = MemoryTransport::recv(timeout);
        std::unique_lock lock(mutex_);
        // Before the first shutdown a read behaves as in the base class. The wait gives up the
        // mutex, which lets the second shutdown in to raise the count.
        if (shutdowns_ > 0)
            changed_.wait_for(lock, 1s, [this] { return shutdowns_ > 1; });
        return record;
    }
    void shutdown() override {
        MemoryTransport::shutdown();
        {
            // The count changes under the mutex, so a reader between its check and its wait cannot
            // miss the change.
            std::lock_guard lock(mutex_);
            ++shutdowns_;
        }
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int shutdowns_ = 0;
};

// Two threads stop the link at once (a program's close and an exit handler on another thread):
// each worker is joined once, and both stops return with the threads ended. (A second join of
// a worker fails or hangs: a hung stop leaves the link to the end of the test program.)
TEST(LinkStop, FromTwoThreadsAtOnce) {
    struct Open {
        // Declared before the link, which goes on using it: members are destroyed in reverse
        // order, so the ring outlives the link.
        TransmitRing ring;
        Link link{ring, LinkHooks{}};
    };
    auto open = std::make_unique<Open>();
    ASSERT_TRUE(open->link.start(std::make_unique<SlowToStopTransport>()));
    // The first lambda refers to the link itself and not to open, because the hang handler empties
    // open. Releasing the pair without deleting it keeps the link alive for a stop that is still
    // running.
    const testsupport::TwoAtOnce stops =
        testsupport::twoAtOnce([&link = open->link] { link.stop(); }, generous,
                               [&open] { static_cast<void>(open.release()); });
    // Has to end the test on failure: after a hang open is null, and the lines below dereference
    // it.
    ASSERT_TRUE(stops.ended) << "a stop hangs";
    EXPECT_EQ(stops.failures, 0);
    EXPECT_FALSE(open->link.running());
    EXPECT_TRUE(open->link.start(std::make_unique<MemoryTransport>())) << "the link opens again";
}

// The transmit thread's passes, counted through its hooks.
class TransmitPasses : public ::testing::Test {
protected:
    void start(bool stepsPending, bool pollsAllowed) {
        LinkHooks hooks;
        hooks.transmitSteps = [this](bool pollDue) {
            ++passes;
            if (pollDue)
                ++polls;
        };
        hooks.stepsPending = [stepsPending] { return stepsPending; };
        hooks.pollsAllowed = [pollsAllowed] { return pollsAllowed; };
        link = std::make_unique<Link>(ring, hooks);
        auto transport = std::make_unique<MemoryTransport>();
        bus = transport.get();
        ASSERT_TRUE(link->start(std::move(transport)));
    }
    void TearDown() override {
        // Ends the transmit thread while the counters still exist. They are declared after link
        // and so are destroyed before it, yet the hooks count in them.
        if (link)
            link->stop();
    }
    TransmitRing ring;
    std::unique_ptr<Link> link;
    MemoryTransport* bus = nullptr;
    std::atomic<int> passes{0};
    std::atomic<int> polls{0};
};

TEST_F(TransmitPasses, QuietLinkSleepsUntilARecordIsQueued) {
    start(false, true);
    std::this_thread::sleep_for(100ms);
    EXPECT_LE(passes.load(), 1) << "no passes while there is nothing to do";
    ring.push(recordOf({172, 84}));
    ASSERT_TRUE(bus->waitForSent(1, generous));
    EXPECT_TRUE(eventually([&] { return passes.load() >= 2; }));
}

TEST_F(TransmitPasses, PollsComeDueWhileStepsArePending) {
    start(true, true);
    // A number of polls spans one interval less, so two polls are compared with 20 * (2 - 1) = 20
    // passes.
    EXPECT_TRUE(eventually([&] { return polls.load() >= 2; }));
    // Passes are at least 10 ms apart and polls at least 200 ms: far fewer polls than passes.
    EXPECT_GE(passes.load(), 20 * (polls.load() - 1));
}

TEST_F(TransmitPasses, NoPollsWhereThePollsAreNotAllowed) {
    // Pending steps keep the passes coming, so a missing poll cannot be put down to a sleeping
    // thread.
    start(true, false);
    // 50 passes take at least 500 ms, long enough for two polls to have come due.
    ASSERT_TRUE(eventually([&] { return passes.load() >= 50; }));
    EXPECT_EQ(polls.load(), 0);
}

} // namespace
