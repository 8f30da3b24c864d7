/*
 * Pushes numbered records through the transmit and receive rings and checks which survive, then
 * compares transmit frames byte for byte. Each record carries its own number, so a dropped or
 * reordered record shows up as a wrong number and not just a wrong count. The receive tests also
 * follow two counters that move independently of the records held.
 */
#include "rings.h"
#include "transmit_frame.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace dalcore;

// The number is stored low byte first, so 999 becomes E7 03. Two bytes are needed because the
// receive test counts past 255; numberOf puts them back together.
KMessage numbered(std::uint16_t n) {
    KMessage r{};
    r.length = 2;
    r.bytes[0] = static_cast<std::uint8_t>(n & 0xFF);
    r.bytes[1] = static_cast<std::uint8_t>(n >> 8);
    return r;
}

std::uint16_t numberOf(const KMessage& r) {
    return static_cast<std::uint16_t>(r.bytes[0] | r.bytes[1] << 8);
}

TEST(TransmitRing, HundredthRecordDropsTheOldestAndTheNewest99Stay) {
    TransmitRing ring;
    for (std::uint16_t i = 0; i < 99; ++i)
        EXPECT_FALSE(ring.push(numbered(i)));
    // push reports true when it had to drop a record: 99 are already held, so number 0 goes.
    EXPECT_TRUE(ring.push(numbered(99)));
    EXPECT_EQ(ring.held(), 99u);
    KMessage out;
    std::vector<std::uint16_t> order;
    while (ring.pop(out))
        order.push_back(numberOf(out));
    ASSERT_EQ(order.size(), 99u);
    EXPECT_EQ(order.front(), 1);
    EXPECT_EQ(order.back(), 99);
}

TEST(ReceiveRing, ThousandRecordsWithoutAReader) {
    ReceiveRing ring;
    for (std::uint16_t i = 0; i < 1000; ++i)
        ring.push(numbered(i));
    EXPECT_EQ(ring.held(), 999u);
    // The unread count includes the record that was dropped, so it exceeds the 999 held.
    // takeNewCount gives the same total once and resets itself.
    EXPECT_EQ(ring.unreadCount(), 1000);
    EXPECT_EQ(ring.takeNewCount(), 1000u);
    EXPECT_EQ(ring.takeNewCount(), 0u);
    KMessage out;
    ASSERT_TRUE(ring.read(out));
    EXPECT_EQ(numberOf(out), 1) << "the oldest record was dropped";
    EXPECT_EQ(ring.unreadCount(), 999);
}

TEST(ReceiveRing, FlushEmptiesButKeepsTheCounters) {
    ReceiveRing ring;
    for (std::uint16_t i = 0; i < 3; ++i)
        ring.push(numbered(i));
    ring.flush();
    KMessage out;
    EXPECT_FALSE(ring.read(out));
    EXPECT_EQ(ring.unreadCount(), 3);
    EXPECT_EQ(ring.takeNewCount(), 3u);
}

TEST(ReceiveRing, UnreadCountNeverGoesBelowZero) {
    ReceiveRing ring;
    ring.push(numbered(1));
    ring.flush();
    ring.push(numbered(2)); // unread 2, one record held
    ring.flush();
    ring.push(numbered(3)); // unread 3
    KMessage out;
    ASSERT_TRUE(ring.read(out));
    // The read lowers the count by one, from 3 to 2, although the ring is now empty: the two
    // flushed records stay counted.
    EXPECT_EQ(ring.unreadCount(), 2);
    ReceiveRing fresh;
    fresh.push(numbered(4));
    ASSERT_TRUE(fresh.read(out));
    EXPECT_FALSE(fresh.read(out));
    EXPECT_EQ(fresh.unreadCount(), 0);
}

struct FrameCase {
    std::vector<std::uint8_t> message;
    std::int16_t priority;
    std::vector<std::uint8_t> frame;
};

TEST(TransmitFrame, CountPriorityBytesAndChecksum) {
    // The first byte is the message length plus one for the priority, of which the low byte is
    // kept (0x1207 gives 07). The checksum covers the message alone: 172 + 128 + 251 + 142 = 693,
    // or 181 modulo 256, so the last byte is 75.
    const FrameCase cases[] = {
        {{172, 128, 251, 142},
         8,
         {5, 8, 172, 128, 251, 142, static_cast<std::uint8_t>(-(172 + 128 + 251 + 142))}},
        {{}, 3, {1, 3, 0}},
        {{0xFF}, 0x1207, {2, 0x07, 0xFF, 0x01}},
    };
    for (const auto& c : cases) {
        KMessage r{};
        r.length = static_cast<std::uint16_t>(c.message.size());
        r.priority = c.priority;
        std::copy(c.message.begin(), c.message.end(), r.bytes);
        const auto frame = buildTransmitFrame(r);
        ASSERT_TRUE(frame);
        const auto v = frame->view();
        EXPECT_EQ(std::vector<std::uint8_t>(v.begin(), v.end()), c.frame);
        // Starts at index 2 to skip the count and the priority, which the checksum leaves out.
        std::uint8_t sum = 0;
        for (std::size_t i = 2; i < v.size(); ++i)
            sum = static_cast<std::uint8_t>(sum + v[i]);
        EXPECT_EQ(sum, 0);
    }
}

TEST(TransmitFrame, LongestFramedMessageIs126Bytes) {
    KMessage r{};
    r.length = 126;
    const auto frame = buildTransmitFrame(r);
    ASSERT_TRUE(frame);
    // 126 message bytes plus count, priority and checksum make 129; the count byte is 126 + 1.
    EXPECT_EQ(frame->size, 129u);
    EXPECT_EQ(frame->bytes[0], 127);
    r.length = 127;
    EXPECT_FALSE(buildTransmitFrame(r));
    r.length = 0xFFFF; // a caller's length beyond the record
    EXPECT_FALSE(buildTransmitFrame(r));
}

} // namespace
