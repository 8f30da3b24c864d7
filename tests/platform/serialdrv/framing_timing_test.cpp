// The line's framing under the ways a tty hands its bytes over (timing.h): generated traffic
// of a bus of controllers, sent through each model and counted against what was sent. The
// benchmark (bench/datalink/framing_bench.cpp) runs the same models over hours of traffic.
#include "sanitizers.h"
#include "timing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace serialtest;
using namespace std::chrono_literals;
using platform::j1708::BusMids;
using platform::j1708::KnownMids;

constexpr HandOver kModels[] = {HandOver::asTheyArrive, HandOver::never,  HandOver::chunks16,
                                HandOver::chunks1,      HandOver::loaded, HandOver::allAtOnce,
                                HandOver::uartFifo};

std::string name(HandOver how) {
    switch (how) {
    case HandOver::asTheyArrive:
        return "as they arrive";
    case HandOver::never:
        return "no idle";
    case HandOver::chunks16:
        return "16 ms chunks";
    case HandOver::chunks1:
        return "1 ms chunks";
    case HandOver::loaded:
        return "loaded driver";
    case HandOver::allAtOnce:
        return "all at once";
    case HandOver::uartFifo:
        return "UART FIFO";
    case HandOver::lateBy02:
        return "0-0.2 ms late";
    case HandOver::lateBy1:
        return "0-1 ms late";
    }
    return {};
}

// Sends the wire through a model; the counts go to the test's properties and its output.
Outcome through(const std::vector<Sent>& wire, HandOver how, KnownMids* known = nullptr) {
    DriverModel driver(how != HandOver::never);
    const Outcome o = deliver(wire, how, 7, driver);
    if (known != nullptr)
        *known = driver.framing().known();
    std::printf(
        "  %-15s sent %zu: whole %zu, merged %zu, cut %zu, lost %zu, phantom %zu (%zu across "
        "transmissions); after the first second %zu of %zu whole, %zu merged\n",
        name(how).c_str(), o.sent, o.whole, o.merged, o.cut, o.lost, o.phantom, o.phantomAcross,
        o.wholeFrom, o.sentFrom, o.mergedFrom);
    return o;
}

// The models' minutes of traffic: under AddressSanitizer they cost half a minute each, and the
// framing's code runs there in the framing cases and under the fuzz target.
#if defined(KDOR_ADDRESS_SANITIZER)
#define SKIP_UNDER_ADDRESS_SANITIZER() GTEST_SKIP() << "minutes of traffic through the models"
#else
#define SKIP_UNDER_ADDRESS_SANITIZER() static_cast<void>(0)
#endif

bool atLeast999PerMille(std::size_t part, std::size_t all) {
    return part * 1000 >= all * 999;
}

} // namespace

// Five controllers, each every 50 to 250 ms, sending as soon as the line allows: however the
// tty hands the bytes over, from the first second on (while the framing learns the bus's
// MIDs a pair may go out as one message), at least 999 messages in 1000 are delivered whole
// and none merged; with visible idles or 1 ms chunks, every one.
TEST(J1708FramingTiming, FiveControllersUnderEveryHandOver) {
    SKIP_UNDER_ADDRESS_SANITIZER();
    Bus bus(1587, Bus::five());
    const auto wire = bus.run(60s);
    for (auto how : kModels) {
        SCOPED_TRACE(name(how));
        const auto o = through(wire, how);
        EXPECT_EQ(o.mergedFrom, 0u);
        EXPECT_EQ(o.phantom, 0u);
        EXPECT_TRUE(atLeast999PerMille(o.wholeFrom, o.sentFrom))
            << o.wholeFrom << " of " << o.sentFrom;
        if (how == HandOver::asTheyArrive || how == HandOver::chunks1) {
            EXPECT_EQ(o.wholeFrom, o.sentFrom);
        }
    }
}

// Controllers that send once a minute and once in five minutes beside the five: each is
// delivered from its first message (with no idle at all, all but at most its first one),
// and one below MID 128 from the fifth, which makes its MID known. No delivered message runs
// on across an idle the driver saw into the next one, and none from MID 128 on is anything but
// a well-formed J1587 message; where the tty hands the bytes over one at a time none is cut.
TEST(J1708FramingTiming, SlowControllersAreDelivered) {
    SKIP_UNDER_ADDRESS_SANITIZER();
    auto controllers = Bus::five();
    controllers.push_back({150, 60s, 0s});
    controllers.push_back({151, 300s, 0s});
    controllers.push_back({0x45, 60s, 0s});
    Bus bus(99, controllers);
    const auto wire = bus.run(600s);
    for (auto how : kModels) {
        SCOPED_TRACE(name(how));
        const auto o = through(wire, how);
        std::printf("    MID 150: %zu of %zu, MID 151: %zu of %zu, MID 69: %zu of %zu (first after "
                    "%zu); glued across an idle %zu, malformed %zu\n",
                    o.wholeBy[150], o.sentBy[150], o.wholeBy[151], o.sentBy[151], o.wholeBy[0x45],
                    o.sentBy[0x45], o.beforeFirstWhole[0x45], o.gluedAcrossIdle, o.malformed);
        EXPECT_EQ(o.gluedAcrossIdle, 0u);
        EXPECT_EQ(o.malformed, 0u);
        // A UART FIFO's hand-overs of 8 bytes look like idles inside messages: a pair may stay
        // one message and a message be cut where its start reads as one, for the slow
        // controllers as for the others (its figures are the benchmark's).
        if (how == HandOver::uartFifo)
            continue;
        EXPECT_EQ(o.mergedFrom, 0u);
        if (how == HandOver::asTheyArrive) {
            EXPECT_EQ(o.cut, 0u);
        }
        const std::size_t missed = how == HandOver::never ? 1 : 0;
        EXPECT_GE(o.wholeBy[150] + missed, o.sentBy[150]);
        EXPECT_GE(o.wholeBy[151] + missed, o.sentBy[151]);
        if (how != HandOver::never) {
            EXPECT_EQ(o.beforeFirstWhole[0x45], std::size_t{BusMids::kRunsToLearnBelow128 - 1});
        }
    }
}

// Beside the five, a controller below MID 128 every five seconds and one once a minute: no
// delivered message runs on across an idle the driver saw into the next one, none from MID
// 128 on is anything but a well-formed J1587 message, and where the tty hands the bytes over
// one at a time none is cut and each below MID 128 is delivered from its fifth message. (A
// message below MID 128 whose MID has not shown itself lately may still go out as the end of
// the message before where a chunk's edge is all that shows the idle; none in these minutes.)
TEST(J1708FramingTiming, ControllersBelowMid128AmidTraffic) {
    SKIP_UNDER_ADDRESS_SANITIZER();
    auto controllers = Bus::five();
    controllers.push_back({0x45, 60s, 0s});
    controllers.push_back({0x46, 5s, 0s});
    Bus bus(99, controllers);
    const auto wire = bus.run(300s);
    for (auto how : kModels) {
        SCOPED_TRACE(name(how));
        const auto o = through(wire, how);
        std::printf("    MID 69: %zu of %zu (first after %zu), MID 70: %zu of %zu (first after "
                    "%zu); glued across an idle %zu, malformed %zu\n",
                    o.wholeBy[0x45], o.sentBy[0x45], o.beforeFirstWhole[0x45], o.wholeBy[0x46],
                    o.sentBy[0x46], o.beforeFirstWhole[0x46], o.gluedAcrossIdle, o.malformed);
        EXPECT_EQ(o.malformed, 0u);
        // Where a UART FIFO's hand-over of 8 bytes ends at the idle before a message below MID
        // 128 not heard lately, nothing tells that edge from one inside a message.
        if (how != HandOver::uartFifo) {
            EXPECT_EQ(o.gluedAcrossIdle, 0u);
        }
        if (how == HandOver::asTheyArrive || how == HandOver::chunks1) {
            EXPECT_EQ(o.cut, 0u);
            for (std::uint8_t mid : {0x45, 0x46}) {
                EXPECT_EQ(o.beforeFirstWhole[mid], std::size_t{BusMids::kRunsToLearnBelow128 - 1});
                EXPECT_EQ(o.wholeBy[mid] + BusMids::kRunsToLearnBelow128 - 1, o.sentBy[mid]);
            }
        }
    }
}

// A controller whose MID the line has not shown sends alone, back to back, on a line that never
// looks idle, after the five have made theirs known: its own chain of well-formed messages
// makes its MID known, and it is delivered from its first few messages.
TEST(J1708FramingTiming, ANewControllerAloneOnALineWithoutIdles) {
    SKIP_UNDER_ADDRESS_SANITIZER();
    Bus five(3, Bus::five());
    auto wire = five.run(10s);
    Bus alone(4, {{160, 1us, 0s}});
    for (auto s : alone.run(20s)) {
        s.start += 10s;
        wire.push_back(std::move(s));
    }
    const auto o = through(wire, HandOver::never);
    std::printf("    MID 160: %zu of %zu, first whole after %zu\n", o.wholeBy[160], o.sentBy[160],
                o.beforeFirstWhole[160]);
    EXPECT_LE(o.beforeFirstWhole[160], 5u);
    EXPECT_GE(o.wholeBy[160] * 100, o.sentBy[160] * 99);
}

// A controller that starts sending half way through: delivered from its second message on,
// all but a few where the tty hides every idle (those go out merged with the message before
// until a reading shows its MID).
TEST(J1708FramingTiming, AControllerThatAppearsMidRun) {
    SKIP_UNDER_ADDRESS_SANITIZER();
    auto controllers = Bus::five();
    controllers.push_back({160, 100ms, 30s});
    Bus bus(5, controllers);
    const auto wire = bus.run(60s);
    for (auto how : kModels) {
        SCOPED_TRACE(name(how));
        const auto o = through(wire, how);
        std::printf("    MID 160: %zu of %zu, first whole after %zu\n", o.wholeBy[160],
                    o.sentBy[160], o.beforeFirstWhole[160]);
        EXPECT_LE(o.beforeFirstWhole[160], 1u);
        EXPECT_GE(o.wholeBy[160] * 20, o.sentBy[160] * 19);
        EXPECT_GE((o.whole + o.merged) * 200, o.sent * 199);
    }
}

// Bursts of line noise before one message in 8 (more noise than messages on the line): no
// model lets the noise teach a MID, and what the noise hides stays rare. (Noise that passes the
// checksum from MID 128 on is delivered: nothing tells it from a message.)
TEST(J1708FramingTiming, NoiseBurstsTeachNoMidUnderEveryHandOver) {
    SKIP_UNDER_ADDRESS_SANITIZER();
    Bus bus(66, Bus::five());
    bus.noiseBursts(8);
    const auto wire = bus.run(120s);
    KnownMids onBus;
    for (auto m : Traffic::kMids)
        onBus.learn(m);
    for (auto how : kModels) {
        SCOPED_TRACE(name(how));
        KnownMids known;
        const auto o = through(wire, how, &known);
        for (int m = 0; m < 256; ++m)
            EXPECT_FALSE(known.has(static_cast<std::uint8_t>(m)) &&
                         !onBus.has(static_cast<std::uint8_t>(m)))
                << "taught by noise: " << m;
        // Noise next to a message hides where it ends now and then.
        EXPECT_LE(o.mergedFrom * 200, o.sentFrom);
        EXPECT_GE(o.whole * 100, o.sent * 98);
    }
}

// Bytes handed over at given times, after a few messages of MID 136 while no MID is known yet:
// what the framing delivers from them.
TEST(J1708FramingTiming, BytesHandedOverAtGivenTimes) {
    using Bytes = std::vector<std::uint8_t>;
    struct Chunk {
        Micros at;
        Bytes bytes;
    };
    // A message of MID 136 (PIDs 84, 184, 92) whose first four bytes read as a message of its
    // own; the rest passes the checksum but reads as no J1587 message.
    const Bytes zeroSumStart{0x88, 0x54, 0x6C, 0xB8, 0xB0, 0xC2, 0x5C, 0x11, 0x21};
    struct Case {
        const char* what;
        std::vector<Chunk> chunks;
        std::vector<Bytes> delivered;
    } cases[] = {
        {"a latency timer's chunks cut a message where its start sums to 0",
         {{1000ms, Bytes(zeroSumStart.begin(), zeroSumStart.begin() + 4)},
          {1016ms, Bytes(zeroSumStart.begin() + 4, zeroSumStart.end())}},
         {zeroSumStart}},
        // Across the idle, MID 205 with PIDs 82, 46 and 63 and a valid checksum; the rest of the
        // second run is none.
        {"two runs of noise whose bytes read as a message across the idle between them",
         {{1003ms, {0xCD, 0x52, 0x59}},
          {1016ms, {0x2E, 0x0A, 0x3F, 0xAE, 0x63, 0xFF, 0x79, 0xED, 0x6D, 0x80}}},
         {}},
    };
    const Bytes taught = withChecksum({136, 84, 10});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DriverModel driver;
        Bytes stream;
        // The line's first run does not follow an observed idle: MID 136 is a likely
        // controller, and no MID is known yet.
        const std::size_t before = BusMids::kRunsToLearn;
        for (std::size_t i = 0; i < before; ++i) {
            driver.bytes(Micros{static_cast<long>(i) * 100000}, taught);
            stream.insert(stream.end(), taught.begin(), taught.end());
        }
        ASSERT_FALSE(driver.framing().known().any());
        for (const auto& chunk : c.chunks) {
            driver.bytes(chunk.at, chunk.bytes);
            stream.insert(stream.end(), chunk.bytes.begin(), chunk.bytes.end());
        }
        driver.end();
        ASSERT_GE(driver.delivered().size(), before);
        std::vector<Bytes> delivered;
        for (std::size_t i = before; i < driver.delivered().size(); ++i) {
            const auto& d = driver.delivered()[i];
            delivered.emplace_back(stream.begin() + static_cast<std::ptrdiff_t>(d.at),
                                   stream.begin() + static_cast<std::ptrdiff_t>(d.at + d.size));
        }
        EXPECT_EQ(delivered, c.delivered);
    }
}

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Chunk {
    Micros at;
    Bytes bytes;
};

// The bytes of `message` handed over one at a time as they arrive, its first bit at `start`.
std::vector<Chunk> singly(Micros start, const Bytes& message) {
    std::vector<Chunk> out;
    for (std::size_t i = 0; i < message.size(); ++i)
        out.push_back({start + static_cast<long>(i + 1) * kByteTime, {message[i]}});
    return out;
}

std::vector<Chunk> then(std::vector<Chunk> a, const std::vector<Chunk>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// What the driver delivers from `chunks` after the messages of `shown` went out alone, each
// 100 ms after the one before (the line seen idle before the first): the bus has shown them.
std::vector<Bytes> deliveredAfter(const std::vector<Bytes>& shown, const std::vector<Chunk>& chunks,
                                  bool seesIdles = true) {
    DriverModel driver(seesIdles);
    Bytes stream;
    Micros t{100000};
    for (const auto& m : shown) {
        driver.bytes(t, m);
        stream.insert(stream.end(), m.begin(), m.end());
        t += Micros{100000};
    }
    driver.bytes(t, {}); // the line stays idle until the chunks come
    const std::size_t before = driver.delivered().size();
    for (const auto& c : chunks) {
        driver.bytes(t + c.at, c.bytes);
        stream.insert(stream.end(), c.bytes.begin(), c.bytes.end());
    }
    driver.end();
    std::vector<Bytes> delivered;
    for (std::size_t i = before; i < driver.delivered().size(); ++i) {
        const auto& d = driver.delivered()[i];
        delivered.emplace_back(stream.begin() + static_cast<std::ptrdiff_t>(d.at),
                               stream.begin() + static_cast<std::ptrdiff_t>(d.at + d.size));
    }
    return delivered;
}

std::vector<Bytes> times(std::size_t n, const Bytes& m) {
    return std::vector<Bytes>(n, m);
}

std::vector<Bytes> joined(const std::vector<Bytes>& a, const std::vector<Bytes>& b) {
    auto all = a;
    all.insert(all.end(), b.begin(), b.end());
    return all;
}

} // namespace

// Messages handed over at given times to a framing that has heard the bus: what it delivers.
TEST(J1708FramingTiming, WhatTheTimesOfTheHandOversShow) {
    // MID 136 with PIDs 49, 117 and 84; then a message of another standard, MID 69, which
    // reads on as PIDs 81 and 126 of the first.
    const Bytes first{0x88, 0x31, 0x83, 0x75, 0x37, 0x54, 0x73, 0x51};
    const Bytes second{0x45, 0x7E, 0x22, 0x1B};
    const Bytes speed{0x83, 0x54, 0x00, 0x29};
    // MID 128 whose first four parameters sum to 0; the rest reads as a message of MID 153.
    const Bytes zeroSumInside{0x80, 0x54, 0x8C, 0xBE, 0xE2, 0x0F, 0x5C, 0xB8,
                              0x5B, 0x14, 0x6E, 0x99, 0x64, 0x5C, 0xA7};
    const Bytes mid153(zeroSumInside.begin() + 11, zeroSumInside.end());
    const Bytes speedAndOther{0x83, 0x54, 0x00, 0x29, 0x45, 0x01, 0xBA};
    // MID 130 with PIDs 92, 168 and 243: its first four bytes read as a message of their own,
    // the rest passes the checksum but is no J1587 message.
    const Bytes startSumsToZero{0x82, 0x5C, 0x7A, 0xA8, 0xB1, 0x46, 0xF3, 0x02, 0x7E, 0x21, 0x75};
    const Bytes next{0x80, 0xBE, 0x01, 0xEE, 0xD3};
    // MID 128 whose first four bytes pass the checksum.
    const Bytes longStartSumsToZero{0x80, 0xC2, 0x08, 0xB6, 0xC7, 0x70, 0x76, 0x6A, 0xFA, 0x67,
                                    0xAB, 0xC2, 0x08, 0x34, 0xC3, 0xD1, 0x58, 0x61, 0x6F, 0x66,
                                    0x6C, 0xEA, 0x05, 0xF5, 0x2B, 0x16, 0x8F, 0x28, 0x75};
    auto part = [&](std::size_t from, std::size_t to) {
        return Bytes(longStartSumsToZero.begin() + static_cast<std::ptrdiff_t>(from),
                     longStartSumsToZero.begin() + static_cast<std::ptrdiff_t>(to));
    };
    const auto bus =
        joined(times(BusMids::kRunsToLearn, first), times(BusMids::kRunsToLearn, speed));
    const auto pair = [&](Micros at) {
        return then(singly(at, first),
                    singly(at + static_cast<long>(first.size()) * kByteTime + 3560us, second));
    };
    std::vector<Chunk> pairs;
    for (int i = 0; i < BusMids::kRunsToLearnBelow128; ++i)
        pairs = then(pairs, pair(i * 100ms));
    // MID 70 (below 128, known once shown), then MID 69, which also reads as its end.
    const Bytes known70{0x46, 0xC9, 0xDE, 0x13};
    const Bytes unknown69{0x45, 0xD7, 0xCC, 0xAD, 0xD7, 0xD8, 0x3F, 0x7D};
    const auto pair70 = [&](Micros at) {
        return then(singly(at, known70),
                    singly(at + static_cast<long>(known70.size()) * kByteTime + 3560us, unknown69));
    };
    struct Case {
        const char* what;
        std::vector<Bytes> shown;
        std::vector<Chunk> chunks;
        std::vector<Bytes> delivered;
    } cases[] = {
        {"a message below MID 128 not known yet, 3.56 ms after one of a known MID",
         bus,
         pair(0us),
         {first}},
        {"such pairs show MID 69: the fifth is delivered", bus, pairs,
         joined(times(BusMids::kRunsToLearnBelow128, first), {second})},
        {"after two such pairs, the same pair handed over late with the idle between them at "
         "the edge of a latency timer's chunk",
         bus, then(then(pair(0us), pair(100ms)), {{216ms, first}, {232ms, second}}),
         times(3, first)},
        {"a message of a known MID below 128, then one below 128 heard lately but not known yet, "
         "handed over late with the idle between them at the edge of a hand-over",
         joined(bus, times(BusMids::kRunsToLearnBelow128, known70)),
         then(then(pair70(0us), pair70(100ms)), {{209ms, known70}, {216ms, unknown69}}),
         times(3, known70)},
        {"a message and one below MID 128 not known in one hand-over",
         bus,
         {{10ms, speedAndOther}},
         {speed}},
        {"a message handed over one byte at a time is not cut",
         joined(times(BusMids::kRunsToLearn, zeroSumInside), times(BusMids::kRunsToLearn, mid153)),
         singly(0us, zeroSumInside),
         {zeroSumInside}},
        {"MID and checksum only", bus, {{10ms, {0x88, 0x78}}}, {}},
        {"a message whose start reads as one, the rest handed over late, then the next late",
         joined(times(BusMids::kRunsToLearn, startSumsToZero), times(BusMids::kRunsToLearn, next)),
         then(singly(0us, Bytes(startSumsToZero.begin(), startSumsToZero.begin() + 4)),
              {{9000us, Bytes(startSumsToZero.begin() + 4, startSumsToZero.begin() + 8)},
               {9400us, {startSumsToZero[8]}},
               {10400us, {startSumsToZero[9]}},
               {11500us, {startSumsToZero[10]}},
               {14000us, {next[0]}},
               {17000us, {next[1], next[2]}},
               {20000us, {next[3], next[4]}}}),
         {startSumsToZero, next}},
        {"a message handed over late in parts, the first of which passes the checksum",
         joined(times(BusMids::kRunsToLearn, longStartSumsToZero),
                times(BusMids::kRunsToLearn, next)),
         {{4200us, part(0, 4)},
          {12500us, part(4, 12)},
          {24000us, part(12, 23)},
          {31000us, part(23, 29)}},
         {longStartSumsToZero}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(deliveredAfter(c.shown, c.chunks), c.delivered);
    }
}

namespace {

// MID 136 with PIDs 49, 117 and 84, and MID 131 with PID 84: the bus's first controllers.
const Bytes mid136{0x88, 0x31, 0x83, 0x75, 0x37, 0x54, 0x73, 0x51};
const Bytes mid131{0x83, 0x54, 0x00, 0x29};
const auto shownBus =
    joined(times(BusMids::kRunsToLearn, mid136), times(BusMids::kRunsToLearn, mid131));

Bytes concatenated(const std::vector<Bytes>& messages) {
    Bytes all;
    for (const auto& m : messages)
        all.insert(all.end(), m.begin(), m.end());
    return all;
}

} // namespace

// Bytes that pass the checksum between two observed idles and start from MID 128 on are one
// message only where they read as no well-formed J1587 messages (messages below MID 128 of a
// MID not known held back among them).
TEST(J1708FramingTiming, AChecksumOnlyRunIsCutWhereItReadsAsWellFormedMessages) {
    // MID 131, then MID 69 (below 128): together they pass the checksum, and MID 131's
    // parameters run on into MID 69's bytes without ending at a checksum.
    const Bytes other{0x45, 0x01, 0xBA};
    const Bytes both = concatenated({mid131, other});
    // MID 131 with PID 200, whose count runs past the end: no J1587 message.
    const Bytes noLayout{0x83, 0xC8, 0x05, 0x01, 0xAF};
    struct Case {
        const char* what;
        std::vector<Bytes> shown;
        std::vector<Chunk> chunks;
        std::vector<Bytes> delivered;
    } cases[] = {
        {"both in one hand-over, no MID known", {}, {{10ms, both}}, {mid131}},
        {"both in one hand-over, neither MID known",
         times(BusMids::kRunsToLearn, mid136),
         {{10ms, both}},
         {mid131}},
        {"both in one hand-over, the first MID known", shownBus, {{10ms, both}}, {mid131}},
        {"a run that passes the checksum and reads as no messages",
         {},
         {{10ms, noLayout}},
         {noLayout}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(deliveredAfter(c.shown, c.chunks), c.delivered);
    }
}

// A message of a MID the bus has not shown and one below MID 128 whose MID is not known, in one
// hand-over between two observed idles, again and again: the second is split off the run that
// passes the checksum only and held back, and counts towards its MID from the first run on (as
// it does once the first MID has shown itself and the reading drops it), so that the fifth such
// run shows it and delivers both.
TEST(J1708FramingTiming, AMessageSplitOffAChecksumOnlyRunCountsTowardsItsMid) {
    const Bytes mid140{0x8C, 0x54, 0x00, 0x20};
    const Bytes other{0x45, 0x01, 0xBA};
    constexpr int kBefore = BusMids::kRunsToLearnBelow128 - 1;
    std::vector<Chunk> chunks;
    for (int i = 0; i < kBefore + 2; ++i)
        chunks.push_back({10ms + i * 100ms, concatenated({mid140, other})});
    auto expected = times(kBefore, mid140);
    for (int i = 0; i < 2; ++i)
        expected = joined(expected, {mid140, other});
    EXPECT_EQ(deliveredAfter(shownBus, chunks), expected);
}

// A message of MID 128 whose start passes the checksum and whose rest (PID 91's data byte and
// the checksum) begins with a MID below 128 that the bus has shown, then one of MID 130, in one
// hand-over: the rest does not read on into the next message as a message of that MID.
TEST(J1708FramingTiming, AMessageIsNotCutWhereItsRestReadsOnAsAnotherStandardsMessage) {
    const Bytes mid128{0x80, 0x64, 0x24, 0xA8, 0x96, 0x5F, 0x5B, 0x45, 0xBB};
    const Bytes mid130{0x82, 0xB8, 0x09, 0xA1, 0x60, 0x74, 0xB8, 0xAB, 0x30, 0x54, 0xB0, 0xB1};
    const Bytes mid69{0x45, 0x01, 0xBA};
    const auto shown =
        joined(joined(times(BusMids::kRunsToLearn, mid128), times(BusMids::kRunsToLearn, mid130)),
               times(BusMids::kRunsToLearnBelow128, mid69));
    EXPECT_EQ(deliveredAfter(shown, {{10ms, concatenated({mid128, mid130})}}),
              (std::vector<Bytes>{mid128, mid130}));
}

// Messages written to the line long before the driver reads them: it takes them in reads that
// fill its buffer, returning at once, and a message that ends at a read's edge is delivered as
// sent.
TEST(J1708FramingTiming, ABacklogLosesNothingAtTheEdgesOfFullReads) {
    const auto backlog = times(80, mid136); // a message ends at every 256th byte
    EXPECT_EQ(deliveredAfter(shownBus, {{10ms, concatenated(backlog)}}), backlog);
}

// A controller below MID 128 alone with no idle between its messages (a line that never looks
// idle teaches no MID below 128), then messages of the bus's, the first straddling the 1,200th
// byte, where the driver cuts the run for its length: that run reads as nothing, and the start
// of the message at its end is kept and delivered whole with the bytes that follow.
TEST(J1708FramingTiming, ARunCutForItsLengthThatReadsAsNothingKeepsAMessagesStart) {
    const Bytes mid69{0x45, 0x01, 0xBA};
    const auto chatter = concatenated(times(kRunBytes / mid69.size() - 1, mid69));
    const auto after = std::vector<Bytes>{mid136, mid131};
    const auto rest = concatenated(after);
    const auto split = static_cast<std::ptrdiff_t>(kRunBytes - chatter.size());
    EXPECT_EQ(
        deliveredAfter(shownBus,
                       {{10ms, concatenated({chatter, Bytes(rest.begin(), rest.begin() + split)})},
                        {11ms, Bytes(rest.begin() + split, rest.end())}}),
        after);
}

namespace {

// The chunks each handed over 0 to `most` late, at random, none before the one before it.
std::vector<Chunk> late(std::vector<Chunk> chunks, Micros most, std::uint32_t seed) {
    std::mt19937 random(seed);
    Micros last{0};
    for (auto& c : chunks) {
        c.at = std::max(last, c.at + Micros{static_cast<long>(random() % (most.count() + 1))});
        last = c.at;
    }
    return chunks;
}

} // namespace

// Messages with no idle between them (a line that breaks the shortest idle, a device that
// re-times the bytes), handed over one a byte time apart, exactly or each hand-over a little
// late as on any real machine (0.2 ms late at most leaves some reads' edges open at random,
// 1 ms many): the times allow no boundary where the messages meet, and open edges where none
// lies, so the bytes are read by their contents, those the driver reads once the line is idle
// (fewer than a message's worth after the run cut for its length) too.
TEST(J1708FramingTiming, MessagesWithNoIdleBetweenThemHandedOverAByteTimeApart) {
    std::vector<Bytes> sent;
    for (int i = 0; i < 110; ++i)
        sent = joined(sent, {mid136, mid131});
    const auto exact = singly(0us, concatenated(sent));
    struct Case {
        const char* what;
        std::vector<Chunk> chunks;
    } cases[] = {
        {"exactly a byte time apart", exact},
        {"each hand-over 0-0.2 ms late", late(exact, 200us, 1)},
        {"each hand-over 0-0.2 ms late, other times", late(exact, 200us, 2)},
        {"each hand-over 0-1 ms late", late(exact, 1000us, 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(deliveredAfter(shownBus, c.chunks), sent);
    }
}

// Half an hour of a busy line whose messages are apart by idles too short for the driver to see
// (2 to 9 bit times), handed over as the bytes arrive, exactly or each hand-over a little late:
// the reads' times show the idles as open edges, but lateness joins some of them too (read by the
// times, those messages go out glued), so such a line's stretches with no observed idle over more
// than a message's bytes are read by their contents once their chains show it. Exactly a byte
// time apart they never do: no message is cut where its start reads as two of the bus's.
TEST(J1708FramingTiming, MessagesWithIdlesTooShortForTheDriverToSee) {
    SKIP_UNDER_ADDRESS_SANITIZER();
    std::vector<Bus::Controller> busy;
    for (auto mid : Traffic::kMids)
        busy.push_back({mid, 60ms, 0s});
    Bus bus(1587, busy);
    bus.shortPauses();
    const auto wire = bus.run(30min);
    for (auto how : {HandOver::asTheyArrive, HandOver::lateBy02}) {
        SCOPED_TRACE(name(how));
        DriverModel driver;
        const auto o = deliver(wire, how, 7, driver);
        EXPECT_EQ(o.malformed, 0u);
        EXPECT_GE(o.whole * 1000, o.sent * 995)
            << o.whole << " of " << o.sent << ", merged " << o.merged << ", lost " << o.lost;
        if (how == HandOver::asTheyArrive) {
            EXPECT_EQ(o.cut, 0u);
            EXPECT_EQ(o.phantom, 0u);
        }
    }
}

// A message of MID 136 that also reads as MID 136's and MID 131's messages back to back (its
// first parameters end at a byte that makes their sum 0, and the rest is MID 131's message),
// amid a busy line whose idles are too short for the driver to see, its bytes handed over as they
// arrive: the reads' times leave the idles open and join the message's bytes, which the contents
// do not speak against, so it goes out whole though its stretch holds more than a message's bytes.
TEST(J1708FramingTiming, AMessageThatReadsAsTwoAmidIdlesTooShortForTheDriverToSee) {
    const Bytes both = concatenated({mid136, mid131});
    std::vector<Bytes> sent;
    for (int i = 0; i < 40; ++i)
        sent.push_back(i % 2 == 0 ? mid136 : mid131);
    sent.insert(sent.begin() + 21, both);
    std::vector<Chunk> chunks;
    Micros at{0};
    for (const auto& m : sent) {
        chunks = then(chunks, singly(at, m));
        at += static_cast<long>(m.size()) * kByteTime + 4 * Micros{104}; // an idle of 4 bit times
    }
    EXPECT_EQ(deliveredAfter(shownBus, chunks), sent);
}

// Bursts of line noise on a line whose messages and noise runs follow one another with no idle,
// handed over a byte time apart, exactly or each hand-over late: the times are overruled, and of
// what the contents read there only well-formed messages of the bus's MIDs beside another such
// message go out, never noise (a message between two bursts is lost). On a line with idles,
// handed over as the bytes arrive, no stretch's times are overruled (noise that reads as a J1587
// message between two idles still goes out: nothing tells it from one).
TEST(J1708FramingTiming, NoiseIsNoControllersMessageWhereTheTimesAreOverruled) {
    SKIP_UNDER_ADDRESS_SANITIZER();
    struct Case {
        const char* what;
        bool pauses;
        HandOver how;
    } cases[] = {
        {"no idle, as the bytes arrive", false, HandOver::asTheyArrive},
        {"no idle, each hand-over 0-0.2 ms late", false, HandOver::lateBy02},
        {"no idle, each hand-over 0-1 ms late", false, HandOver::lateBy1},
        {"idles, as the bytes arrive", true, HandOver::asTheyArrive},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bus bus(31, c.pauses ? Bus::five() : Bus::fiveBackToBack());
        bus.noiseBursts(8);
        if (!c.pauses)
            bus.noPauses();
        const auto wire = bus.run(60s);
        DriverModel driver;
        const auto o = deliver(wire, c.how, 7, driver);
        std::printf("    %s: sent %zu, whole %zu, phantom %zu (%zu of noise), overruled runs %zu\n",
                    c.what, o.sent, o.whole, o.phantom, o.phantomOfNoise, driver.overruled());
        EXPECT_EQ(o.malformed, 0u);
        if (c.pauses) {
            EXPECT_EQ(driver.overruled(), 0u);
        } else {
            EXPECT_GT(driver.overruled(), 0u);
            EXPECT_EQ(o.phantomOfNoise, 0u);
            EXPECT_GE(o.whole * 10, o.sent * 9) << o.whole << " of " << o.sent;
        }
    }
}

// Denser noise than above on a line with idles: bursts before one message in 4, of runs up to
// 160 bytes apart by gaps the driver sees about half of, so that a burst makes stretches of
// more than a message's bytes whose reads' times join bytes; the message before and after a
// burst apart from it by such gaps too, or (as a controller waits for the line to be idle) by
// their idles. There a well-formed message of a bus MID read out of a burst goes out only at an
// observed idle or beside another such message, not where it merely ends at an idle: few pieces
// of noise go out as the bus's messages. The price is messages withheld where the driver sees no
// idle between a burst and a message, most with 1 ms chunks, which hide the shorter idles.
TEST(J1708FramingTiming, DenseNoiseIsSeldomAControllersMessage) {
    SKIP_UNDER_ADDRESS_SANITIZER();
    // Over six minutes of traffic, the most such pieces of noise, and the fewest messages whole
    // in 1,000. Withholding only where the times are overruled gives 20 pieces 0-1 ms late and 3
    // with 1 ms chunks where the messages keep their idles; letting a message out only beside
    // another, or only at an observed idle, leaves fewer whole (803 and 837 in 1,000 with 1 ms
    // chunks).
    const struct {
        bool idlesKept;
        HandOver how;
        std::size_t most;
        std::size_t wholePerMille;
    } cases[] = {
        {false, HandOver::asTheyArrive, 2, 930},
        {false, HandOver::chunks1, 0, 842},
        {false, HandOver::lateBy1, 12, 920},
        {true, HandOver::chunks1, 2, 976},
    };
    for (const auto& [idlesKept, how, most, wholePerMille] : cases) {
        SCOPED_TRACE(name(how) + (idlesKept ? ", messages after their idles" : ""));
        std::size_t phantoms = 0;
        std::size_t sent = 0;
        std::size_t whole = 0;
        for (const std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
            Bus bus(seed, Bus::five());
            bus.noiseBursts(4);
            if (idlesKept)
                bus.noiseGapsAmongRuns();
            else
                bus.noiseGapsAtRandom();
            const auto wire = bus.run(60s);
            DriverModel driver;
            const auto o = deliver(wire, how, 7, driver);
            std::printf("    %s, seed %u: sent %zu, whole %zu, phantoms of a bus MID %zu, "
                        "overruled runs %zu\n",
                        name(how).c_str(), seed, o.sent, o.whole, o.phantomOfBusMid,
                        driver.overruled());
            EXPECT_EQ(o.malformed, 0u);
            phantoms += o.phantomOfBusMid;
            sent += o.sent;
            whole += o.whole;
        }
        EXPECT_LE(phantoms, most);
        EXPECT_GE(whole * 1000, sent * wholePerMille) << whole << " of " << sent;
    }
}

// A busy line whose controllers leave no idle between messages (a device that re-times the
// bytes) and that goes quiet now and then, at 40 % to 97 % of the line's time: between two
// observed idles the reads' times join messages back to back, so the framing reads such a line
// by its contents once its times have lied a few times, and delivers the messages whole.
TEST(J1708FramingTiming, ABusyLineWithoutPausesThatGoesQuietNowAndThen) {
    SKIP_UNDER_ADDRESS_SANITIZER();
    for (const auto period : {146ms, 97ms, 73ms, 60ms}) {
        SCOPED_TRACE(period.count());
        std::vector<Bus::Controller> controllers = Bus::five();
        for (auto& c : controllers)
            c.period = period;
        Bus bus(1587, controllers);
        bus.noPauses();
        const auto wire = bus.run(60s);
        for (auto how : {HandOver::asTheyArrive, HandOver::chunks1, HandOver::lateBy02}) {
            SCOPED_TRACE(name(how));
            DriverModel driver;
            const auto o = deliver(wire, how, 7, driver);
            EXPECT_EQ(o.malformed, 0u);
            EXPECT_EQ(o.gluedAcrossIdle, 0u);
            EXPECT_TRUE(atLeast999PerMille(o.wholeFrom, o.sentFrom))
                << o.wholeFrom << " of " << o.sentFrom << ", merged " << o.merged << ", lost "
                << o.lost;
        }
    }
}
