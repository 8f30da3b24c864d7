/*
 * Checks two text helpers: one writes bytes as decimal digits, the other turns a script line into
 * a record on a transmit ring. A line holds a time, a priority and data bytes, and its result is
 * the time in thousandths or a negative code. The tests pop the ring to see what was queued.
 */
#include "messages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace dalcore;

TEST(WriteByteDigits, ThreeDigitsAndABlankPerByte) {
    const std::uint8_t bytes[] = {142, 0, 7, 255};
    char text[17];
    // The filler shows where writing stops: three bytes take 3 * 4 = 12 characters, and text[12]
    // keeps its '#' because no terminator is added.
    std::memset(text, '#', sizeof text);
    EXPECT_EQ(writeByteDigits(3, bytes, text), 12);
    EXPECT_EQ(std::string(text, 13), "142 000 007 #");
    EXPECT_EQ(writeByteDigits(4, bytes, text), 16);
    EXPECT_EQ(std::string(text, 16), "142 000 007 255 ");
    EXPECT_EQ(writeByteDigits(0, bytes, text), 0);
    EXPECT_EQ(writeByteDigits(-5, bytes, text), 0);
}

std::vector<std::uint8_t> dataOf(const KMessage& r) {
    return {r.bytes, r.bytes + r.length};
}

struct ScriptCase {
    const char* line;
    std::int16_t result;
    std::vector<std::uint8_t> queued; // empty: nothing queued
    std::int16_t priority;
};

TEST(QueueScriptLine, LinesOfText) {
    // The time is cut, not rounded: 1.005 has no exact binary form, so 1004 comes out. Data and
    // priority keep their low byte (300 gives 44, 264 gives 8, -1 gives 255), and text without a
    // leading number counts as 0. A line without data queues nothing.
    const ScriptCase cases[] = {
        {"1.005 8 128 0", 1004, {128, 0}, 8},
        {"2 8", -1, {}, 0},
        {"", -1, {}, 0},
        {"  ,\t0.25,,3\n142\t300 abc 12x", 250, {142, 44, 0, 12}, 3},
        {"-0.5 -1 -1 +7", -500, {255, 7}, 255},
        {"x 264 9", 0, {9}, 8},
        {"40 8 1", static_cast<std::int16_t>(40000 - 65536), {1}, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        TransmitRing ring;
        EXPECT_EQ(queueScriptLine(ring, c.line, static_cast<std::int16_t>(std::strlen(c.line))),
                  c.result);
        KMessage out;
        if (c.queued.empty()) {
            EXPECT_FALSE(ring.pop(out));
            continue;
        }
        ASSERT_TRUE(ring.pop(out));
        EXPECT_EQ(dataOf(out), c.queued);
        EXPECT_EQ(out.priority, c.priority);
        EXPECT_EQ(out.time, 0u);
        EXPECT_FALSE(ring.pop(out));
    }
}

TEST(QueueScriptLine, KeepsTheFirst148DataBytes) {
    std::string line = "0 8";
    for (int i = 0; i < 150; ++i)
        line += " " + std::to_string(i);
    TransmitRing ring;
    EXPECT_EQ(queueScriptLine(ring, line.c_str(), static_cast<std::int16_t>(line.size())), 0);
    KMessage out;
    ASSERT_TRUE(ring.pop(out));
    ASSERT_EQ(out.length, 148);
    // The values equal their positions, so 147 in the last place shows that the surplus was cut
    // from the end.
    EXPECT_EQ(out.bytes[147], 147);
}

TEST(QueueScriptLine, OnlyTheGivenLengthIsRead) {
    const char text[] = "0 8 1 2 3";
    TransmitRing ring;
    EXPECT_EQ(queueScriptLine(ring, text, 7), 0); // "0 8 1 2"
    KMessage out;
    ASSERT_TRUE(ring.pop(out));
    EXPECT_EQ(dataOf(out), (std::vector<std::uint8_t>{1, 2}));
    EXPECT_EQ(queueScriptLine(ring, text, -3), -1);
    EXPECT_EQ(queueScriptLine(ring, nullptr, 10), -1);
}

TEST(QueueScriptLine, FullRingReportsMinusTwo) {
    TransmitRing ring;
    for (int i = 0; i < 99; ++i)
        ASSERT_EQ(queueScriptLine(ring, "0 8 1", 5), 0);
    EXPECT_EQ(queueScriptLine(ring, "1 8 2", 5), -2);
    // The refused line displaced nothing.
    EXPECT_EQ(ring.held(), 99u);
}

} // namespace
