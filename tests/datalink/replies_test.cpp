/*
 * Checks what each proprietary reply (PID 254) leaves in the stores. A test hands a raw message to
 * receive(), which runs it through the receive path as if it had come from the bus, and then reads
 * a field back through inStore(). Some tests look at replies kept as single values or byte lists;
 * the others look at replies 66 and 111, which fill a read that must already have been started,
 * because its size and source decide which bytes are taken.
 */
#include "proprietary_fixture.h"
#include "replies.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace {

using namespace proprietary_test;
using dalcore::MidStore;
using dalcore::ReadState;

// Where each reply lands: the field it fills in the sender's or the addressed store.
class ReplyRouting : public ProprietaryTest {};

// Each case turns its field into text, so that words, byte lists and flags with data fit one
// table. An ignored reply expects the text of an untouched field.
TEST_F(ReplyRouting, RepliesFillTheSendersStoreExcept100) {
    struct Case {
        const char* name;
        Bytes message;
        std::uint8_t storeMid;
        std::function<std::string(const MidStore&)> field;
        std::string expected;
    };
    auto oWord = [](const MidStore& s) { return std::to_string(s.replies.oWord); };
    auto vWord = [](const MidStore& s) { return std::to_string(s.replies.vWord); };
    auto bytes = [](const Bytes& b) {
        std::string out;
        for (auto v : b)
            out += std::to_string(v) + " ";
        return out;
    };
    // A reply 96 with count 0 is still a reply: it leaves an empty list in the optional, which
    // must not be confused with none.
    auto r96 = [&](const MidStore& s) {
        return s.replies.reply96 ? bytes(*s.replies.reply96) : std::string("none");
    };
    auto r83 = [&](const MidStore& s) { return bytes(s.replies.reply83); };
    auto r100 = [&](const MidStore& s) { return bytes(s.replies.reply100); };
    auto crc = [&](const MidStore& s) {
        return std::to_string(s.replies.crcStatus) + ": " +
               bytes(Bytes(s.replies.crcData.begin(), s.replies.crcData.end()));
    };
    // All three stay -1 until a full reply 91 arrives, so one cut short must not set even the
    // addresses it does contain.
    auto range = [](const MidStore& s) {
        return std::to_string(s.replies.startAddress) + " " + std::to_string(s.replies.endAddress) +
               " " + std::to_string(s.replies.checksum);
    };
    auto get4 = [&](const MidStore& s) {
        return std::to_string(s.replies.get4Flag) + ": " +
               bytes(Bytes(s.replies.get4Data.begin(), s.replies.get4Data.end()));
    };
    auto get14 = [&](const MidStore& s) {
        return std::to_string(s.replies.get14Flag) + ": " +
               bytes(Bytes(s.replies.get14Data.begin(), s.replies.get14Data.end()));
    };

    // A message is the sender MID, 254, the addressed MID, the reply id, a count and that many
    // data bytes. Multi-byte values come low byte first: in the reply 91 case 01 02 03 gives
    // 0x030201 and 34 12 gives 0x1234.
    const Case cases[] = {
        {"86 answer", {142, 254, 172, 86, 1, 5}, 142, vWord, "5"},
        {"79 acknowledgement", {142, 254, 172, 79, 1, 255}, 142, oWord, "255"},
        {"79 without its data byte", {142, 254, 172, 79, 0, 255}, 142, oWord, "0"},
        {"86 whose count runs past the message", {142, 254, 172, 86, 2, 5}, 142, vWord, "0"},
        {"96 password reply", {142, 254, 172, 96, 3, 7, 8, 9}, 142, r96, "7 8 9 "},
        {"96 of no bytes is held", {142, 254, 172, 96, 0}, 142, r96, ""},
        {"83 reset result", {142, 254, 172, 83, 2, 1, 0}, 142, r83, "1 0 "},
        {"100 lands in the addressed store", {142, 254, 172, 100, 2, 4, 5}, 172, r100, "4 5 "},
        {"100 leaves the sender's store", {142, 254, 172, 100, 2, 4, 5}, 142, r100, ""},
        {"110 of three bytes", {142, 254, 172, 110, 3, 1, 2, 3}, 142, crc, "1: 1 2 3 "},
        {"110 of two bytes is ignored", {142, 254, 172, 110, 2, 1, 2}, 142, crc, "0: 0 0 0 "},
        {"91 address range and checksum",
         {142, 254, 172, 91, 8, 0x01, 0x02, 0x03, 0x10, 0x20, 0x30, 0x34, 0x12},
         142,
         range,
         std::to_string(0x030201) + " " + std::to_string(0x302010) + " " + std::to_string(0x1234)},
        {"91 cut short", {142, 254, 172, 91, 6, 1, 2, 3, 4, 5, 6}, 142, range, "-1 -1 -1"},
        {"67 of four bytes", {142, 254, 172, 67, 4, 9, 8, 7, 6}, 142, get4, "1: 9 8 7 6 "},
        {"67 of three bytes", {142, 254, 172, 67, 3, 9, 8, 7}, 142, get4, "0: 0 0 0 0 "},
        {"77 of fourteen bytes", join({142, 254, 172, 77, 14}, counting(14)), 142, get14,
         "1: 1 2 3 4 5 6 7 8 9 10 11 12 13 14 "},
        {"unknown id", {142, 254, 172, 120, 1, 5}, 142, vWord, "0"},
        {"no count byte", {142, 254, 172, 86}, 142, vWord, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both stores are dropped so that no field survives from the case before. Only 172 is made
        // again: without it a reply addressed to it would not be stored, while 142 gets its store
        // from the message itself.
        state.stores.destroyMID(142);
        state.stores.destroyMID(172);
        state.stores.initMID(172);
        receive(c.message);
        EXPECT_EQ(inStore(c.storeMid, c.field), c.expected);
    }
}

// The addressed MID decides whether these replies count, even though they are kept under the
// sender.
TEST_F(ReplyRouting, NothingIsStoredForAnAddressedMidWithoutAStore) {
    state.stores.destroyMID(172);
    receive({142, 254, 172, 86, 1, 5});
    receive({142, 254, 172, 96, 1, 5});
    EXPECT_TRUE(state.stores.checkMID(142)) << "the sender gets its store all the same";
    EXPECT_EQ(inStore(142, [](MidStore& s) { return s.replies.vWord; }), 0);
    EXPECT_FALSE(inStore(142, [](MidStore& s) { return s.replies.reply96.has_value(); }));
    state.stores.initMID(172);
    receive({142, 254, 172, 86, 1, 5});
    EXPECT_EQ(inStore(142, [](MidStore& s) { return s.replies.vWord; }), 5);
}

// The second reply is shorter than the first, so leftover bytes would show up as 9 2 3 instead of
// 9.
TEST_F(ReplyRouting, LaterRepliesReplaceEarlierOnes) {
    receive({142, 254, 172, 96, 3, 1, 2, 3});
    receive({142, 254, 172, 96, 1, 9});
    receive({142, 254, 172, 100, 3, 1, 2, 3});
    receive({142, 254, 172, 100, 1, 9});
    EXPECT_EQ(inStore(142, [](MidStore& s) { return *s.replies.reply96; }), Bytes{9});
    EXPECT_EQ(inStore(172, [](MidStore& s) { return s.replies.reply100; }), Bytes{9});
}

// PID 84 takes one data byte, 60, before PID 254 begins. The reply must still be filed under 142,
// the first byte of the message, and the ordinary parameter must be stored as well.
TEST_F(ReplyRouting, ProprietaryMessageAfterOtherParameters) {
    // The byte before PID 254 stands where the sender MID would.
    receive({142, 84, 60, 254, 172, 86, 1, 7});
    EXPECT_EQ(inStore(142, [](MidStore& s) { return s.replies.vWord; }), 7);
    EXPECT_EQ(inStore(142, [](MidStore& s) { return int(s.pages[0].bytes[84]); }), 60);
}

// The read cycle of the tool's store: replies 66 and 111 from the controller asked.
struct ReadCase {
    const char* name;
    std::uint16_t expected;
    std::vector<Bytes> replies;
    // The read's status after the replies: 0 while bytes are missing, 1 when exactly the expected
    // number came, -2 when more came. Outside this table -1 means that there is no read.
    std::int16_t status;
    Bytes buffer; // the first bytes of the read buffer
};

class ReadCycle : public ProprietaryTest {
protected:
    void startRead(std::uint16_t size, std::uint8_t source = 142) {
        inStore(172, [&](MidStore& s) { return dalcore::startRead(s.read, size, source); });
    }
    std::int16_t status() {
        return inStore(172, [](MidStore& s) { return s.read.status; });
    }
    Bytes buffer(std::size_t n) {
        return inStore(172, [&](MidStore& s) {
            return Bytes(s.read.buffer.begin(),
                         s.read.buffer.begin() + std::min(n, s.read.buffer.size()));
        });
    }
    // out is written through its bare pointer, so it must already have room for the smaller of max
    // and the bytes read.
    std::int32_t take(std::uint16_t max, Bytes& out) {
        return inStore(
            172, [&](MidStore& s) { return dalcore::takeReadBuffer(s.read, max, out.data()); });
    }
};

// The cases share one store without a reset, so starting a read must replace a pending one and
// give a zeroed buffer: the partial case leaves eight bytes behind and the next expects 0 0 0 0. A
// reply whose count exceeds its message is dropped whole, while an overflowing one still fills the
// buffer.
TEST_F(ReadCycle, Replies66) {
    const ReadCase cases[] = {
        {"exact", 4, {{142, 254, 172, 66, 4, 1, 2, 3, 4}}, 1, {1, 2, 3, 4}},
        {"one byte too many", 3, {{142, 254, 172, 66, 4, 1, 2, 3, 4}}, -2, {1, 2, 3}},
        {"two replies",
         10,
         {join({142, 254, 172, 66, 8}, counting(8)), {142, 254, 172, 66, 2, 9, 10}},
         1,
         counting(10)},
        {"partial", 10, {join({142, 254, 172, 66, 8}, counting(8))}, 0, counting(8)},
        {"from another controller", 4, {{128, 254, 172, 66, 4, 1, 2, 3, 4}}, 0, {0, 0, 0, 0}},
        {"addressed elsewhere", 4, {{142, 254, 171, 66, 4, 1, 2, 3, 4}}, 0, {0, 0, 0, 0}},
        {"count past the message", 4, {{142, 254, 172, 66, 5, 1, 2, 3, 4}}, 0, {0, 0, 0, 0}},
        {"after completion",
         2,
         {{142, 254, 172, 66, 2, 1, 2}, {142, 254, 172, 66, 2, 3, 4}},
         1,
         {1, 2}},
        {"after overflow",
         2,
         {{142, 254, 172, 66, 3, 1, 2, 3}, {142, 254, 172, 66, 1, 9}},
         -2,
         {1, 2}},
        {"empty read completes on an empty reply", 0, {{142, 254, 172, 66, 0}}, 1, {}},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        startRead(c.expected);
        for (const Bytes& r : c.replies)
            receive(r);
        EXPECT_EQ(status(), c.status);
        EXPECT_EQ(buffer(c.buffer.size()), c.buffer);
    }
}

// 0xFF opens a run: FF 03 00 stands for three zeros, and FF FF for a single FF. The worked example
// gives 01, then 00 00 00, FF, 02 and, from FF 02 09, 09 09, eight bytes in all. A code cut off by
// the end of the reply adds nothing, but the bytes before it are kept.
TEST_F(ReadCycle, Replies111RunLengthCoded) {
    const ReadCase cases[] = {
        {"worked example",
         8,
         {{142, 254, 172, 111, 10, 0x01, 0xFF, 0x03, 0x00, 0xFF, 0xFF, 0x02, 0xFF, 0x02, 0x09}},
         1,
         {0x01, 0x00, 0x00, 0x00, 0xFF, 0x02, 0x09, 0x09}},
        {"a run of none adds nothing", 2, {{142, 254, 172, 111, 3, 0xFF, 0x00, 0x07}}, 0, {0, 0}},
        {"run past the end", 2, {{142, 254, 172, 111, 3, 0xFF, 0x05, 0x07}}, -2, {7, 7}},
        {"byte past the end", 2, {{142, 254, 172, 111, 3, 1, 2, 3}}, -2, {1, 2}},
        {"escape cut short", 4, {{142, 254, 172, 111, 2, 0x01, 0xFF}}, 0, {1, 0}},
        {"run cut short", 4, {{142, 254, 172, 111, 3, 0x01, 0xFF, 0x03}}, 0, {1, 0}},
        {"over two replies",
         4,
         {{142, 254, 172, 111, 3, 0xFF, 0x03, 0x05}, {142, 254, 172, 111, 1, 6}},
         1,
         {5, 5, 5, 6}},
        {"from another controller", 2, {{128, 254, 172, 111, 2, 1, 2}}, 0, {0, 0}},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        startRead(c.expected);
        for (const Bytes& r : c.replies)
            receive(r);
        EXPECT_EQ(status(), c.status);
        EXPECT_EQ(buffer(c.buffer.size()), c.buffer);
    }
}

TEST_F(ReadCycle, CompleteReadIsCopiedOnceAndEnds) {
    startRead(10);
    receive(join({142, 254, 172, 66, 8}, counting(8)));
    receive({142, 254, 172, 66, 2, 9, 10});
    // 0xEE marks bytes that the copy must leave alone; the eleventh is compared too, to catch a
    // copy that goes by the maximum of 100.
    Bytes out(100, 0xEE);
    EXPECT_EQ(take(100, out), 0);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 11), join(counting(10), {0xEE}))
        << "only the bytes expected are copied";
    EXPECT_EQ(status(), -1);
    EXPECT_EQ(take(100, out), -1);

    startRead(4);
    receive({142, 254, 172, 66, 4, 1, 2, 3, 4});
    Bytes small(3, 0xEE);
    EXPECT_EQ(take(2, small), 0);
    EXPECT_EQ(small, (Bytes{1, 2, 0xEE})) << "the maximum bounds the copy";
}

TEST_F(ReadCycle, IncompleteOrOverflowedReadIsNotCopied) {
    Bytes out(8, 0xEE);
    EXPECT_EQ(take(8, out), -1) << "no read";
    startRead(4);
    EXPECT_EQ(take(8, out), -1) << "pending";
    receive({142, 254, 172, 66, 5, 1, 2, 3, 4, 5});
    EXPECT_EQ(status(), -2);
    EXPECT_EQ(take(8, out), -1) << "overflowed";
    EXPECT_EQ(out, Bytes(8, 0xEE));
}

// Replies 110 and 86 come from the controller being read and are addressed to the same store, so
// only their id keeps them from being counted as read data.
TEST_F(ReplyRouting, PendingReadIsUntouchedByOtherReplies) {
    inStore(172, [](MidStore& s) { return dalcore::startRead(s.read, 4, 142); });
    receive({142, 254, 172, 110, 3, 1, 2, 3});
    receive({142, 254, 172, 86, 1, 0});
    EXPECT_EQ(inStore(172, [](MidStore& s) { return s.read.status; }), 0);
    EXPECT_EQ(inStore(172, [](MidStore& s) { return s.read.received; }), 0);
    EXPECT_EQ(inStore(142, [](MidStore& s) { return s.replies.crcStatus; }), 1);
}

// The return value is the number of bytes copied: the smaller of maximum and length, or 0 for a
// negative maximum. The calls share one buffer, whose last byte must stay 0xEE.
TEST(CopyBounded, MaximumBoundsTheCopy) {
    const Bytes text{1, 2, 3};
    Bytes out(4, 0xEE);
    EXPECT_EQ(dalcore::copyBounded(text, 2, out.data()), 2);
    EXPECT_EQ(dalcore::copyBounded(text, 10, out.data()), 3);
    EXPECT_EQ(dalcore::copyBounded(text, 0, out.data()), 0);
    EXPECT_EQ(dalcore::copyBounded(text, -5, out.data()), 0);
    EXPECT_EQ(out, (Bytes{1, 2, 3, 0xEE}));
}

} // namespace
