// Cutting received runs of bytes into J1708 messages.
#include "serialdrv/framing.h"

#include "checksum.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using platform::j1708::Piece;

using serialtest::withChecksum;

Bytes joined(const std::vector<Bytes>& parts) {
    Bytes all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

std::vector<Bytes> cut(const Bytes& run, const std::vector<Piece>& pieces) {
    std::vector<Bytes> out;
    for (const auto& p : pieces)
        out.emplace_back(run.begin() + static_cast<std::ptrdiff_t>(p.offset),
                         run.begin() + static_cast<std::ptrdiff_t>(p.offset + p.size));
    return out;
}

// A message of PID 234 with `n` text bytes.
Bytes longText(std::uint8_t mid, std::size_t n) {
    Bytes m{mid, 234, static_cast<std::uint8_t>(n)};
    for (std::size_t i = 0; i < n; ++i)
        m.push_back(static_cast<std::uint8_t>('A' + i % 26));
    return withChecksum(m);
}

// MID 131's road speed, then MID 132's PID 190: together they also read as one message of
// MID 131 with PIDs 84, 41 and 190.
const Bytes speed{0x83, 0x54, 0x00, 0x29};
const Bytes engine{0x84, 0xBE, 0x00, 0x00, 0xBE};
const Bytes clockAndDate = withChecksum({142, 251, 3, 40, 30, 12, 252, 3, 8, 5, 38});
const Bytes proprietary = withChecksum({142, 254, 172, 5, 2, 0x42, 0x43});
const Bytes pageTwo = withChecksum({142, 255, 84, 60, 96, 50});
const Bytes noise{0x55, 0x13, 0xF0};

} // namespace

TEST(J1708Framing, RunsAreCutWhereEveryPartIsACompleteMessage) {
    // 128 84 10 34 sums to 0: the start of this message reads as a whole message, but what
    // follows is too short to be one.
    const Bytes firstPartSumsToZero = withChecksum({128, 84, 10, 34, 7});
    const Bytes longA = longText(128, 97);
    const Bytes longB = longText(142, 97);
    struct Case {
        const char* what;
        Bytes run;
        std::vector<Bytes> messages;
    } cases[] = {
        {"one message", speed, {speed}},
        {"two back to back", joined({speed, engine}), {speed, engine}},
        {"three back to back",
         joined({clockAndDate, speed, engine}),
         {clockAndDate, speed, engine}},
        {"counted, proprietary and page-two parameters",
         joined({proprietary, clockAndDate, pageTwo, speed}),
         {proprietary, clockAndDate, pageTwo, speed}},
        {"two messages longer than one frame together", joined({longA, longB}), {longA, longB}},
        {"a message whose start sums to 0", firstPartSumsToZero, {firstPartSumsToZero}},
        {"a message of another standard stays whole",
         withChecksum({100, 1, 2, 3}),
         {withChecksum({100, 1, 2, 3})}},
        {"MID and checksum only", withChecksum({142}), {withChecksum({142})}},
        {"a proprietary message with bytes after its count",
         withChecksum({142, 254, 172, 5, 1, 9, 9}),
         {withChecksum({142, 254, 172, 5, 1, 9, 9})}},
        {"noise", noise, {}},
        {"noise before a message", joined({noise, speed}), {}},
        {"noise after a message", joined({speed, noise}), {}},
        {"noise between messages", joined({speed, noise, engine}), {}},
        {"a bad checksum", {128, 84, 16, 0x11}, {}},
        {"a lone byte", {0x80}, {}},
        {"nothing", {}, {}},
        {"too long for one message and not cut", joined({longA, Bytes(60, 0x20)}), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(cut(c.run, platform::j1708::splitRun(c.run)), c.messages);
    }
}

TEST(J1708Framing, TheBeginningOfARunThatHasNotEnded) {
    const Bytes longA = longText(128, 97);
    struct Case {
        const char* what;
        Bytes run;
        std::vector<Bytes> messages;
    } cases[] = {
        {"messages and the start of one more",
         joined({speed, engine, Bytes(clockAndDate.begin(), clockAndDate.begin() + 5)}),
         {speed, engine}},
        {"whole messages only", joined({longA, speed}), {longA, speed}},
        {"no message at the start", joined({noise, speed}), {}},
        {"only part of a message", Bytes(longA.begin(), longA.begin() + 50), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(cut(c.run, platform::j1708::splitLeading(c.run)), c.messages);
    }
}

TEST(J1708Framing, TheFuzzSeedsAreRunsOfSeveralMessages) {
    std::size_t seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(FRAMING_SEEDS)) {
        SCOPED_TRACE(entry.path().filename().string());
        ++seeds;
        std::ifstream in(entry.path(), std::ios::binary);
        const Bytes run((std::istreambuf_iterator<char>(in)), {});
        const auto pieces = platform::j1708::splitRun(run);
        if (entry.path().filename() == "noise-between")
            EXPECT_TRUE(pieces.empty());
        else
            EXPECT_GE(pieces.size(), 2u);
    }
    EXPECT_GE(seeds, 3u);
}
