/*
 * Calls the request functions and checks the exact messages they queue, their return codes and the
 * state they leave in the stores. Most tests are stepped by hand: queued() takes what a call put
 * in the transmit ring, receive() plays the controller's answer and pass() runs one transmit pass,
 * which may send the next chunk of a long write. queued() has to come before pass(), since pass()
 * returns whatever is still in the ring. The last tests run such exchanges over an open link.
 */
#include "memory_transport.h"
#include "proprietary_fixture.h"
#include "replies.h"
#include "requests.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <utility>

namespace {

using namespace proprietary_test;
using namespace std::chrono_literals;
using dalcore::LibraryState;
using dalcore::MidStore;

class Requests : public ProprietaryTest {
protected:
    std::int16_t readStatus() {
        return inStore(tool, [](MidStore& s) { return s.read.status; });
    }
    std::uint16_t readExpected() {
        return inStore(tool, [](MidStore& s) { return s.read.expected; });
    }
    // Clears the tool's read, whatever its state, because a pending one makes the next read
    // request fail.
    void idleRead() {
        inStore(tool, [](MidStore& s) {
            s.read.status = -1;
            s.read.release();
            return 0;
        });
    }
    std::int16_t busy() {
        return inStore(tool, [](MidStore& s) { return s.tableWrite.busy; });
    }
    std::int16_t blockBusy() {
        return inStore(tool, [](MidStore& s) { return s.blockWrite.busy; });
    }
    std::int16_t oWord(std::uint8_t mid) {
        return inStore(mid, [](MidStore& s) { return s.replies.oWord; });
    }
    // Reply 79 puts value in the acknowledgement word of the sender's store, not of the tool's. A
    // table write takes 255 as acceptance; 0 does not advance it.
    void acknowledge(std::uint8_t value, std::uint8_t from = vecu) {
        receive({from, 254, tool, 79, 1, value});
    }
    // Runs passes until one queues something, at most limit; what it queued.
    std::vector<Bytes> passesUntilSent(int limit, int& ran) {
        for (ran = 1; ran <= limit; ++ran) {
            if (auto sent = pass(); !sent.empty())
                return sent;
        }
        return {};
    }
};

// Each expected message is the tool's MID, 254, the controller's MID, a request id, a count and
// the data, with multi-byte values low byte first. The block calls return their request id when
// they queue, the other calls 0.
TEST_F(Requests, ExactBytes) {
    struct Case {
        const char* name;
        std::function<std::int16_t(LibraryState&)> call;
        std::int16_t result;
        Bytes message;
    };
    const Bytes two{5, 6};
    const Bytes three{65, 66, 67};
    const Bytes block{1, 2, 3};
    const Bytes twelve = counting(12);
    // Block reads send their start and end, not a length: 0x9000 with 120 gives the end 0x9078,
    // sent as 78 90. A RAM-monitor read is a read of table 255 with its number as the offset: 440
    // is 0x01B8, sent as 184 1. A CRC request leaves out its last argument when that is 0.
    const Case cases[] = {
        {"table read",
         [](LibraryState& s) { return dalcore::tableAccess(s, 142, 172, 1, 240, 2, 10, nullptr); },
         0,
         {172, 254, 142, 95, 6, 82, 240, 2, 0, 10, 0}},
        {"table write in one message",
         [&](LibraryState& s) {
             return dalcore::tableAccess(s, 142, 172, 0, 240, 20, 2, two.data());
         },
         0,
         {172, 254, 142, 95, 8, 119, 240, 20, 0, 2, 0, 5, 6}},
        {"any read flag but 1 writes",
         [&](LibraryState& s) {
             return dalcore::tableAccess(s, 128, 172, 2, 3, 0x0102, 2, two.data());
         },
         0,
         {172, 254, 128, 95, 8, 119, 3, 2, 1, 2, 0, 5, 6}},
        {"RAM-monitor read",
         [](LibraryState& s) { return dalcore::ramMonitorTableAccess(s, 142, 172, 440, 1, 2); },
         0,
         {172, 254, 142, 95, 6, 82, 255, 184, 1, 1, 0}},
        {"EEPROM save",
         [](LibraryState& s) { return dalcore::tableSave(s, 142, 172, 238); },
         0,
         {172, 254, 142, 94, 1, 238}},
        {"CRC of one byte",
         [](LibraryState& s) { return dalcore::calculateCRC(s, 142, 172, 7, 0); },
         0,
         {172, 254, 142, 110, 1, 7}},
        {"CRC of two bytes",
         [](LibraryState& s) { return dalcore::calculateCRC(s, 142, 172, 7, 3); },
         0,
         {172, 254, 142, 110, 2, 7, 3}},
        {"access request",
         [&](LibraryState& s) { return dalcore::accessRequest(s, 142, 172, 1, 3, three.data()); },
         0,
         {172, 254, 142, 87, 4, 1, 65, 66, 67}},
        {"block read",
         [](LibraryState& s) { return dalcore::blockRAMRead(s, 142, 172, 0x9000, 120); },
         66,
         {172, 254, 142, 66, 4, 0x00, 0x90, 0x78, 0x90}},
        {"block read up to FFFFh",
         [](LibraryState& s) { return dalcore::blockRAMRead(s, 142, 172, 0xFFF0, 0x0F); },
         66,
         {172, 254, 142, 66, 4, 0xF0, 0xFF, 0xFF, 0xFF}},
        {"big block read",
         [](LibraryState& s) { return dalcore::bigBlockRAMRead(s, 142, 172, 0x123456, 0x10); },
         97,
         {172, 254, 142, 97, 6, 0x56, 0x34, 0x12, 0x66, 0x34, 0x12}},
        {"short block write",
         [&](LibraryState& s) {
             return dalcore::blockRAMWrite(s, 142, 172, 0x1234, 3, block.data());
         },
         70,
         {172, 254, 142, 70, 7, 0x34, 0x12, 3, 0, 1, 2, 3}},
        {"block write of twelve bytes in one message",
         [&](LibraryState& s) {
             return dalcore::blockRAMWrite(s, 142, 172, 0x0010, 12, twelve.data());
         },
         70, join({172, 254, 142, 70, 16, 0x10, 0x00, 12, 0}, twelve)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Some cases leave a read pending, which would refuse the reads after them.
        idleRead();
        EXPECT_EQ(c.call(state), c.result);
        EXPECT_EQ(queued(), std::vector<Bytes>{c.message});
        EXPECT_EQ(busy(), 0) << "no table-write continuation";
        EXPECT_EQ(blockBusy(), 0) << "no block-write continuation";
        EXPECT_TRUE(pass().empty());
    }
}

// A read request also prepares the tool's store for the answer: how many bytes to expect and from
// which controller. The store holds one read at a time, so another is refused until the first has
// completed or overflowed.
TEST_F(Requests, ReadsSetUpTheToolsReadStateAndRefuseWhilePending) {
    EXPECT_EQ(dalcore::tableAccess(state, 142, 172, 1, 240, 2, 10, nullptr), 0);
    EXPECT_EQ(readStatus(), 0);
    EXPECT_EQ(readExpected(), 10);
    EXPECT_EQ(inStore(tool, [](MidStore& s) { return s.read.source; }), 142);
    queued();
    // While the read is pending every read is refused and nothing is sent.
    EXPECT_EQ(dalcore::tableAccess(state, 142, 172, 1, 240, 2, 10, nullptr), -1);
    EXPECT_EQ(dalcore::ramMonitorTableAccess(state, 142, 172, 440, 1, 2), -1);
    // The block reads report a pending read as -4, where the table reads above return -1.
    EXPECT_EQ(dalcore::blockRAMRead(state, 142, 172, 0, 4), -4);
    EXPECT_EQ(dalcore::bigBlockRAMRead(state, 142, 172, 0, 4), -4);
    EXPECT_TRUE(queued().empty());
    // A completed read may be replaced by a new one.
    receive(join({142, 254, 172, 66, 10}, counting(10)));
    EXPECT_EQ(readStatus(), 1);
    EXPECT_EQ(dalcore::ramMonitorTableAccess(state, 128, 172, 7, 2, 3), 0);
    EXPECT_EQ(readStatus(), 0);
    // ramMonitorTableAccess() takes two counts: the first goes into the message and the last is
    // the number of reply bytes to expect, here 3.
    EXPECT_EQ(readExpected(), 3);
    EXPECT_EQ(inStore(tool, [](MidStore& s) { return s.read.source; }), 128);
    // So may one that overflowed.
    receive({128, 254, 172, 66, 4, 1, 2, 3, 4});
    EXPECT_EQ(readStatus(), -2);
    EXPECT_EQ(dalcore::blockRAMRead(state, 142, 172, 0x100, 2), 66);
    EXPECT_EQ(readExpected(), 2);
}

TEST_F(Requests, NothingIsSentWithoutTheToolsOwnStore) {
    state.stores.destroyMID(tool);
    state.stores.initMID(vecu);
    const Bytes data(30, 1);
    struct Case {
        const char* name;
        std::function<std::int16_t()> call;
        std::int16_t result;
    };
    const Case cases[] = {
        {"table read", [&] { return dalcore::tableAccess(state, 142, 172, 1, 240, 0, 4, nullptr); },
         -1},
        {"table write",
         [&] { return dalcore::tableAccess(state, 142, 172, 0, 240, 0, 30, data.data()); }, -1},
        {"RAM-monitor read",
         [&] { return dalcore::ramMonitorTableAccess(state, 142, 172, 4, 1, 2); }, -1},
        {"save", [&] { return dalcore::tableSave(state, 142, 172, 238); }, -1},
        {"access request",
         [&] { return dalcore::accessRequest(state, 142, 172, 1, 2, data.data()); }, -1},
        {"block read", [&] { return dalcore::blockRAMRead(state, 142, 172, 0, 4); }, -1},
        {"big block read", [&] { return dalcore::bigBlockRAMRead(state, 142, 172, 0, 4); }, -1},
        {"block write", [&] { return dalcore::blockRAMWrite(state, 142, 172, 0, 30, data.data()); },
         -1},
        {"CRC", [&] { return dalcore::calculateCRC(state, 142, 172, 7, 0); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), c.result);
        EXPECT_TRUE(queued().empty());
        EXPECT_TRUE(pass().empty());
    }
    EXPECT_FALSE(state.stores.checkMID(tool)) << "no request creates the store";
}

// The range checks must come before the read state is touched. Otherwise a refused call would
// leave a read pending, and later reads would be refused because of a request that was never sent.
TEST_F(Requests, OutOfRangeRequestsAreRefusedBeforeAnythingIsSetUp) {
    const Bytes data(255, 1);
    struct Case {
        const char* name;
        std::function<std::int16_t()> call;
    };
    // The wrapping count shows why checking a 32-bit sum is not enough: 0x10 + 0xFFFFFFF8 comes
    // out as 8, a plausible end address. The big block read of 0x10000 bytes is within its address
    // range but does not fit the 16-bit count of expected bytes.
    const Case cases[] = {
        {"block read ending past FFFFh",
         [&] { return dalcore::blockRAMRead(state, 142, 172, 65500, 100); }},
        {"block read starting past FFFFh",
         [&] { return dalcore::blockRAMRead(state, 142, 172, 0x10000, 0); }},
        {"block read with a count that wraps",
         [&] { return dalcore::blockRAMRead(state, 142, 172, 0x10, 0xFFFFFFF8u); }},
        {"big block read ending past 1000000h",
         [&] { return dalcore::bigBlockRAMRead(state, 142, 172, 0xFFFFF0, 0x11); }},
        {"big block read of more than the read state counts",
         [&] { return dalcore::bigBlockRAMRead(state, 142, 172, 0, 0x10000); }},
        {"block write running past FFFFh",
         [&] { return dalcore::blockRAMWrite(state, 142, 172, 0xFFF0, 17, data.data()); }},
        {"access request of 147 bytes",
         [&] { return dalcore::accessRequest(state, 142, 172, 1, 147, data.data()); }},
        {"access request of a negative count",
         [&] { return dalcore::accessRequest(state, 142, 172, 1, -1, data.data()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), -2);
        EXPECT_TRUE(queued().empty());
        EXPECT_EQ(readStatus(), -1);
        EXPECT_EQ(blockBusy(), 0);
    }
    // The largest requests that still pass: the end may equal 0x1000000, 16 bytes from 0xFFF0 put
    // the last one at 0xFFFF, and an access request may carry 146 bytes.
    EXPECT_EQ(dalcore::bigBlockRAMRead(state, 142, 172, 0xFFFFF0, 0x10), 97) << "end 1000000h";
    EXPECT_EQ(dalcore::blockRAMWrite(state, 142, 172, 0xFFF0, 16, data.data()), 70);
    EXPECT_EQ(dalcore::accessRequest(state, 142, 172, 1, 146, data.data()), 0);
}

// The 30 bytes go out as 9, 12 and 9. The first message spends six bytes on 'w', table, offset and
// total, so its count is 15. The positions 9 and 21 are relative to the start of the data, not to
// offset 100.
TEST_F(Requests, LongTableWriteContinuesOnEachAcceptance) {
    state.stores.initMID(vecu);
    const Bytes data = counting(30);
    EXPECT_EQ(dalcore::tableAccess(state, 142, 172, 0, 240, 100, 30, data.data()), 0);
    EXPECT_EQ(queued(), std::vector<Bytes>{
                            join({172, 254, 142, 95, 15, 'w', 240, 100, 0, 30, 0}, counting(9))});
    EXPECT_EQ(busy(), 1);
    // An old 255 left in this word would count as the answer to the new write and release the next
    // chunk too early.
    EXPECT_EQ(oWord(vecu), -1) << "the target's acknowledgement word is cleared";
    EXPECT_TRUE(pass().empty()) << "no chunk before the acceptance";

    acknowledge(255);
    // Continuations count their data bytes only and carry their position in the block.
    EXPECT_EQ(pass(),
              std::vector<Bytes>{join({172, 254, 142, 95, 12, 'w', 9, 0}, counting(12, 10))});
    EXPECT_EQ(oWord(vecu), -1) << "the acceptance is consumed";
    EXPECT_TRUE(pass().empty());
    acknowledge(255);
    EXPECT_EQ(pass(),
              std::vector<Bytes>{join({172, 254, 142, 95, 9, 'w', 21, 0}, counting(9, 22))});
    // The write ends as soon as its last chunk is queued, without waiting for that chunk to be
    // accepted, and its data is released in the same pass.
    EXPECT_EQ(busy(), 0);
    EXPECT_TRUE(inStore(tool, [](MidStore& s) { return s.tableWrite.data.empty(); }));
    acknowledge(255);
    EXPECT_TRUE(pass().empty());
    EXPECT_EQ(oWord(vecu), 255) << "the last acceptance stays for the caller";
}

// The write watches the word in the store of its target, 142; the 255 from 128 lands in the store
// of 128 and does not count.
TEST_F(Requests, AcceptanceFromAnotherControllerDoesNotAdvanceTheWrite) {
    state.stores.initMID(vecu);
    const Bytes data = counting(20);
    dalcore::tableAccess(state, 142, 172, 0, 240, 0, 20, data.data());
    queued();
    acknowledge(255, eecu);
    EXPECT_TRUE(pass().empty());
    EXPECT_EQ(busy(), 1);
}

TEST_F(Requests, RefusedOrUnansweredWriteIsAbandoned) {
    struct Case {
        const char* name;
        std::function<void()> answer; // before the first pass
        std::uint8_t target;
    };
    // A refusal is not acted on at once: the write waits out the same passes as for silence. A
    // target without a store has no word to read and is treated as silent too.
    const Case cases[] = {
        {"refused", [&] { acknowledge(0); }, vecu},
        {"silent", [] {}, vecu},
        {"target without a store", [] {}, 150},
    };
    const Bytes data = counting(30);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state.stores.initMID(vecu);
        ASSERT_EQ(dalcore::tableAccess(state, c.target, 172, 0, 240, 0, 30, data.data()), 0);
        queued();
        c.answer();
        int ran = 0;
        EXPECT_TRUE(passesUntilSent(dalcore::tableWritePasses - 1, ran).empty());
        EXPECT_EQ(busy(), 1) << "waits its passes";
        EXPECT_TRUE(pass().empty());
        EXPECT_EQ(busy(), 0) << "abandoned on the last pass";
        EXPECT_TRUE(inStore(tool, [](MidStore& s) { return s.tableWrite.data.empty(); }));
        acknowledge(255);
        EXPECT_TRUE(pass().empty()) << "a late acceptance sends nothing";
    }
}

// If the count were not restarted, the write would be dropped during the second loop. Forty bytes
// leave 19 unsent after the second chunk, so the write cannot have ended by completion either.
TEST_F(Requests, EachAcceptanceGivesTheWriteItsPassesAgain) {
    state.stores.initMID(vecu);
    const Bytes data = counting(40);
    dalcore::tableAccess(state, 142, 172, 0, 240, 0, 40, data.data());
    queued();
    for (int i = 0; i < dalcore::tableWritePasses - 1; ++i)
        pass();
    acknowledge(255);
    EXPECT_EQ(pass().size(), 1u);
    for (int i = 0; i < dalcore::tableWritePasses - 1; ++i)
        pass();
    EXPECT_EQ(busy(), 1);
}

// Unlike a read or a block write, a table write is not refused while one is busy. The second data
// starts at 100, so a chunk of 109 to 114 shows that its own last 6 bytes follow the 9 already
// sent.
TEST_F(Requests, NewTableWriteReplacesABusyOne) {
    state.stores.initMID(vecu);
    const Bytes first = counting(30);
    const Bytes second = counting(15, 100);
    dalcore::tableAccess(state, 142, 172, 0, 240, 0, 30, first.data());
    dalcore::tableAccess(state, 142, 172, 0, 241, 0, 15, second.data());
    queued();
    acknowledge(255);
    EXPECT_EQ(pass(),
              std::vector<Bytes>{join({172, 254, 142, 95, 6, 'w', 9, 0}, counting(6, 109))});
    EXPECT_EQ(busy(), 0);
}

// The 30 bytes go out as 11, 13 and 6, and no acknowledgement is waited for. Each chunk carries
// its own address: 0x2000 + 11 is sent as 11 0x20 and 0x2000 + 24 as 24 0x20. The first also
// carries the total, so it holds two data bytes fewer than the second.
TEST_F(Requests, LongBlockWriteGoesOutOneChunkPerPass) {
    const Bytes data = counting(30);
    EXPECT_EQ(dalcore::blockRAMWrite(state, 142, 172, 0x2000, 30, data.data()), 70);
    EXPECT_EQ(queued(),
              std::vector<Bytes>{join({172, 254, 142, 70, 15, 0x00, 0x20, 30, 0}, counting(11))});
    // The block write watches the tool's own word and goes on while this stays -1.
    EXPECT_EQ(oWord(tool), -1);
    EXPECT_EQ(dalcore::blockRAMWrite(state, 142, 172, 0x3000, 2, data.data()), -1) << "busy";
    EXPECT_TRUE(queued().empty());
    EXPECT_EQ(pass(),
              std::vector<Bytes>{join({172, 254, 142, 70, 15, 11, 0x20}, counting(13, 12))});
    EXPECT_EQ(pass(), std::vector<Bytes>{join({172, 254, 142, 70, 8, 24, 0x20}, counting(6, 25))});
    EXPECT_TRUE(pass().empty());
    EXPECT_EQ(blockBusy(), 0);
    EXPECT_EQ(dalcore::blockRAMWrite(state, 142, 172, 0x3000, 2, data.data()), 70);
}

TEST_F(Requests, BlockWriteStopsWhenTheToolsWordChanges) {
    const Bytes data = counting(40);
    dalcore::blockRAMWrite(state, 142, 172, 0x2000, 40, data.data());
    queued();
    EXPECT_EQ(pass().size(), 1u);
    // Of the 40 bytes 24 are out by now, so the 16 left must be dropped when the word changes.
    inStore(tool, [](MidStore& s) { return s.replies.oWord = 0; });
    EXPECT_TRUE(pass().empty());
    EXPECT_EQ(blockBusy(), 0);
}

// The status is cleared on request; otherwise the reply to an earlier request would pass for the
// new answer.
TEST_F(Requests, CrcRequestClearsTheControllersCrcStatus) {
    receive({142, 254, 172, 110, 3, 1, 2, 3});
    EXPECT_EQ(inStore(vecu, [](MidStore& s) { return s.replies.crcStatus; }), 1);
    dalcore::calculateCRC(state, 142, 172, 7, 0);
    EXPECT_EQ(inStore(vecu, [](MidStore& s) { return s.replies.crcStatus; }), 0);
}

TEST_F(Requests, TransmitRingFullIsReported) {
    KMessage filler{};
    filler.length = 1;
    // 99 messages fill the ring, so the next request finds no room and returns 1.
    for (int i = 0; i < 99; ++i)
        state.sendKMessage(filler);
    EXPECT_EQ(dalcore::tableSave(state, 142, 172, 238), 1);
    EXPECT_EQ(dalcore::calculateCRC(state, 142, 172, 7, 0), 1);
}

// Over the worker threads and an in-memory bus: the frames that leave and the replies that
// come back.
class RequestsOverTheLink : public ::testing::Test {
protected:
    // An upper bound: the waits end as soon as their condition holds, so a passing test does not
    // take this long.
    static constexpr auto generous = 10s;

    void SetUp() override {
        auto transport = std::make_unique<dalcore::MemoryTransport>();
        // The pointer has to be taken before the move. The state owns the transport afterwards,
        // and bus only borrows it.
        bus = transport.get();
        ASSERT_TRUE(state.openLink(std::move(transport), dalcore::transportSerial));
        state.stores.initMID(172);
    }

    // The message bytes of sent frame i (count, priority and checksum taken off).
    Bytes sentMessage(std::size_t i) {
        EXPECT_TRUE(bus->waitForSent(i + 1, generous));
        const auto frames = bus->sentFrames();
        // After a timeout the result is empty, so the caller's comparison fails instead of reading
        // past the frames.
        if (frames.size() <= i)
            return {};
        const Bytes& f = frames[i];
        return Bytes(f.begin() + 2, f.end() - 1);
    }

    template <class F> auto inStore(std::uint8_t mid, F&& f) {
        return state.stores.withStore(mid, decltype(f(std::declval<MidStore&>())){}, f);
    }

    bool eventually(const std::function<bool()>& cond) {
        const auto until = std::chrono::steady_clock::now() + generous;
        while (!cond()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    LibraryState state;
    dalcore::MemoryTransport* bus = nullptr;
};

// The read is set up before tableAccess() returns, so the replies cannot come too early. The test
// must wait for status 1 before it takes the buffer, as taking an incomplete read gives -1 and no
// data.
TEST_F(RequestsOverTheLink, TableReadAnsweredInTwoReplies) {
    ASSERT_EQ(dalcore::tableAccess(state, 142, 172, 1, 240, 0, 12, nullptr), 0);
    EXPECT_EQ(sentMessage(0), (Bytes{172, 254, 142, 95, 6, 82, 240, 0, 0, 12, 0}));
    bus->inject(join({142, 254, 172, 66, 8}, counting(8)));
    bus->inject(join({142, 254, 172, 66, 4}, counting(4, 9)));
    ASSERT_TRUE(
        eventually([&] { return inStore(172, [](MidStore& s) { return s.read.status; }) == 1; }));
    Bytes out(12);
    EXPECT_EQ(
        inStore(172, [&](MidStore& s) { return dalcore::takeReadBuffer(s.read, 12, out.data()); }),
        0);
    EXPECT_EQ(out, counting(12));
}

// No store is registered for 142; its first acknowledgement creates it. Each acknowledgement is
// injected only after the chunk it answers has been seen on the bus.
TEST_F(RequestsOverTheLink, LongWritePacedByAcknowledgements) {
    const Bytes data = counting(30);
    ASSERT_EQ(dalcore::tableAccess(state, 142, 172, 0, 240, 4, 30, data.data()), 0);
    EXPECT_EQ(sentMessage(0), join({172, 254, 142, 95, 15, 'w', 240, 4, 0, 30, 0}, counting(9)));
    bus->inject(Bytes{142, 254, 172, 79, 1, 255});
    EXPECT_EQ(sentMessage(1), join({172, 254, 142, 95, 12, 'w', 9, 0}, counting(12, 10)));
    bus->inject(Bytes{142, 254, 172, 79, 1, 255});
    EXPECT_EQ(sentMessage(2), join({172, 254, 142, 95, 9, 'w', 21, 0}, counting(9, 22)));
    EXPECT_TRUE(eventually([&] { return !state.stepsPending(); }));
    EXPECT_EQ(inStore(172, [](MidStore& s) { return s.tableWrite.busy; }), 0);
}

TEST_F(RequestsOverTheLink, RefusedWriteIsAbandonedWithoutFurtherChunks) {
    state.stores.initMID(142);
    const Bytes data = counting(30);
    ASSERT_EQ(dalcore::tableAccess(state, 142, 172, 0, 240, 4, 30, data.data()), 0);
    sentMessage(0);
    bus->inject(Bytes{142, 254, 172, 79, 1, 0});
    // The number of sent frames is final only once the write has been given up, so the count below
    // has to wait for this.
    EXPECT_TRUE(eventually([&] { return !state.stepsPending(); }));
    EXPECT_EQ(bus->sentFrames().size(), 1u);
}

} // namespace
