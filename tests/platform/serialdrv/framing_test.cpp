// Cutting received runs of bytes into J1708 messages.
#include "serialdrv/framing.h"

#include "checksum.h"
#include "samples.h"
#include "traffic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using platform::j1708::KnownMids;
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

using namespace serialtest;

const Bytes proprietary = withChecksum({142, 254, 172, 5, 2, 0x42, 0x43});
const Bytes pageTwo = withChecksum({142, 255, 84, 60, 96, 50});

KnownMids known(std::initializer_list<std::uint8_t> mids) {
    KnownMids k;
    for (auto m : mids)
        k.learn(m);
    return k;
}

KnownMids everyMid() {
    KnownMids k;
    for (int m = 0; m < 256; ++m)
        k.learn(static_cast<std::uint8_t>(m));
    return k;
}

// The bus of the tables: the MIDs of the messages above.
const KnownMids bus = known({128, 131, 132, 142, 0x45});

using platform::j1708::BusMids;
using platform::j1708::RunEnd;

const BusMids::Clock::time_point kThen = BusMids::Clock::time_point{} + std::chrono::hours(1);

// A bus that knows `mids`.
BusMids busKnowing(const KnownMids& mids) {
    BusMids b;
    for (int m = 0; m < 256; ++m)
        for (int i = 0; i < BusMids::kRunsToLearnBelow128 && mids.has(static_cast<std::uint8_t>(m));
             ++i)
            b.heard(static_cast<std::uint8_t>(m), kThen);
    return b;
}

// The messages of a run read alone, between two observed idles with the line idle after it.
std::vector<Piece> readAlone(const Bytes& run, const BusMids& mids, RunEnd end = RunEnd::settled) {
    const std::size_t idles[] = {0};
    return platform::j1708::readRun(run, idles, {}, end, {mids, kThen}).pieces;
}

} // namespace

// A run read alone between two idles with the line idle after it.
TEST(J1708Framing, RunsAreCutOnlyIntoMessagesOfMidsTheBusHasShown) {
    // 128 84 10 34 sums to 0: the start of this message reads as a whole message, but what
    // follows is too short to be one.
    const Bytes firstPartSumsToZero = withChecksum({128, 84, 10, 34, 7});
    const Bytes longA = longText(128, 97);
    const Bytes longB = longText(142, 97);
    struct Case {
        const char* what;
        Bytes run;
        KnownMids mids;
        std::vector<Bytes> messages;
    } cases[] = {
        {"one message", speed, bus, {speed}},
        {"two back to back", joined({speed, engine}), bus, {speed, engine}},
        {"three back to back",
         joined({clockAndDate, speed, engine}),
         bus,
         {clockAndDate, speed, engine}},
        {"counted, proprietary and page-two parameters",
         joined({proprietary, clockAndDate, pageTwo, speed}),
         bus,
         {proprietary, clockAndDate, pageTwo, speed}},
        {"two messages longer than one frame together",
         joined({longA, longB}),
         bus,
         {longA, longB}},
        {"a message whose parameters sum to 0 before a MID never seen",
         zeroSumInside,
         bus,
         {zeroSumInside}},
        {"the same once MID 153 has shown itself",
         zeroSumInside,
         known({128, 153}),
         {Bytes(zeroSumInside.begin(), zeroSumInside.begin() + 11),
          Bytes(zeroSumInside.begin() + 11, zeroSumInside.end())}},
        {"a pair whose second MID never started a run",
         joined({speed, engine}),
         known({131}),
         {joined({speed, engine})}},
        {"a message of another standard after a J1587 one",
         joined({speed, other}),
         bus,
         {speed, other}},
        {"a message of another standard before a J1587 one",
         joined({other, speed}),
         bus,
         {other, speed}},
        {"another standard's MID never seen: held back, not read as the message's end",
         joined({speed, other}),
         known({131}),
         {speed}},
        {"a message whose start sums to 0", firstPartSumsToZero, bus, {firstPartSumsToZero}},
        {"a message of another standard stays whole",
         withChecksum({100, 1, 2, 3}),
         known({100}),
         {withChecksum({100, 1, 2, 3})}},
        {"a message of another standard whose MID is not known is none",
         withChecksum({100, 1, 2, 3}),
         bus,
         {}},
        {"nor before a message", joined({other, speed}), known({131}), {speed}},
        {"MID and checksum only", withChecksum({142}), bus, {}},
        {"a proprietary message with bytes after its count",
         withChecksum({142, 254, 172, 5, 1, 9, 9}),
         bus,
         {withChecksum({142, 254, 172, 5, 1, 9, 9})}},
        {"noise", noise, bus, {}},
        {"noise before a message", joined({noise, speed}), bus, {speed}},
        {"noise after a message", joined({speed, noise}), bus, {speed}},
        {"noise between messages", joined({speed, noise, engine}), bus, {speed, engine}},
        {"a bad checksum", {128, 84, 16, 0x11}, bus, {}},
        {"a lone byte", {0x80}, bus, {}},
        {"nothing", {}, bus, {}},
        {"a message and bytes that are none", joined({longA, Bytes(60, 0x20)}), bus, {longA}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(cut(c.run, readAlone(c.run, busKnowing(c.mids))), c.messages);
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
         {speed}},
        {"whole messages only: the last may go on", joined({longA, speed}), {longA}},
        {"no message at the start", joined({noise, speed}), {}},
        {"only part of a message", Bytes(longA.begin(), longA.begin() + 50), {}},
        {"a MID below 128 not known", joined({withChecksum({100, 1, 2, 3}), speed}), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(cut(c.run, readAlone(c.run, busKnowing(bus), RunEnd::open)), c.messages);
    }
}

// Generated traffic of a bus of a few controllers that have all shown their MIDs: a message
// alone stays whole, and a pair sent with no gap comes apart as two. The one reading that
// bytes cannot settle, a single message that also reads as messages of the bus's MIDs, is
// rare; a framing that trusted any MID cuts messages ten times as often.
TEST(J1708Framing, GeneratedMessagesAloneStayWholeAndPairsComeApart) {
    serialtest::Traffic traffic(20261214);
    KnownMids mids;
    for (auto m : serialtest::Traffic::kMids)
        mids.learn(m);
    constexpr int kMessages = 20000;
    const BusMids bus = busKnowing(mids);
    const BusMids anyBus = busKnowing(everyMid());
    int cutAlone = 0;
    int cutTrustingAnyMid = 0;
    for (int i = 0; i < kMessages; ++i) {
        const Bytes a = traffic.message();
        const Bytes b = traffic.message();
        const auto alone = readAlone(a, bus);
        ASSERT_FALSE(alone.empty());
        cutTrustingAnyMid += readAlone(a, anyBus).size() > 1 ? 1 : 0;
        if (alone.size() > 1) {
            ++cutAlone;
            continue;
        }
        if (readAlone(b, bus).size() > 1)
            continue;
        const Bytes pair = joined({a, b});
        EXPECT_EQ(cut(pair, readAlone(pair, bus)), (std::vector<Bytes>{a, b}));
    }
    RecordProperty("cutAlone", cutAlone);
    RecordProperty("cutTrustingAnyMid", cutTrustingAnyMid);
    EXPECT_LE(cutAlone, kMessages / 1000);
    EXPECT_GE(cutTrustingAnyMid, 10 * cutAlone);
}

// A seed is a byte whose low four bits are a count, that many bytes (the fuzz target takes them
// for offsets where no message ends; here they are MIDs the bus has shown), then a run of several
// messages. The inputs that once made the framing break its rules (named "found-") are kept as
// they were found.
TEST(J1708Framing, TheFuzzSeedsAreRunsOfSeveralMessages) {
    std::size_t seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(FRAMING_SEEDS)) {
        const auto name = entry.path().filename().string();
        if (name.starts_with("found-"))
            continue;
        SCOPED_TRACE(name);
        ++seeds;
        std::ifstream in(entry.path(), std::ios::binary);
        const Bytes seed((std::istreambuf_iterator<char>(in)), {});
        ASSERT_FALSE(seed.empty());
        const std::size_t count = seed[0] % 16u;
        ASSERT_LT(count, seed.size());
        KnownMids mids;
        for (std::size_t i = 1; i <= count; ++i)
            mids.learn(seed[i]);
        const Bytes run(seed.begin() + 1 + static_cast<std::ptrdiff_t>(count), seed.end());
        const auto pieces = readAlone(run, busKnowing(mids));
        EXPECT_GE(pieces.size(), 2u);
    }
    EXPECT_GE(seeds, 3u);
}

namespace {

using platform::j1708::LineFraming;
using Clock = BusMids::Clock;
using namespace std::chrono_literals;

const Clock::time_point kStart = Clock::time_point{} + 1h;

// A run alone on the line, read as the driver reads it: at the idle that ends it, then once
// the line has stayed quiet.
platform::j1708::Split alone(LineFraming& framing, const Bytes& run, bool afterIdle,
                             Clock::time_point at) {
    auto split = framing.ended(run, afterIdle, at);
    if (split.used < run.size()) {
        const std::span<const std::uint8_t> kept(run.data() + split.used, run.size() - split.used);
        const auto rest = framing.settled(kept, at + platform::j1708::kSettleTime);
        for (auto p : rest.pieces) {
            p.offset += split.used;
            split.pieces.push_back(p);
        }
        split.guess = std::max(split.guess, rest.guess);
        split.used = run.size();
    }
    return split;
}

// The speed and engine controllers' messages alone on the line until their MIDs are known; the
// time of the last.
Clock::time_point knowingSpeedAndEngine(LineFraming& framing) {
    auto t = kStart;
    for (int i = 0; i < BusMids::kRunsToLearn; ++i) {
        alone(framing, speed, true, t);
        alone(framing, engine, true, t += 100ms);
        t += 100ms;
    }
    return t;
}

// Every offset inside `bytes`: the reads' times of bytes handed over a byte time apart.
std::vector<std::size_t> everyOffset(const Bytes& bytes) {
    std::vector<std::size_t> all;
    for (std::size_t i = 1; i < bytes.size(); ++i)
        all.push_back(i);
    return all;
}

} // namespace

TEST(J1708Framing, AWellFormedMessageEndsWhereItsParametersEnd) {
    struct Case {
        const char* what;
        Bytes message;
        bool wellFormed;
    } cases[] = {
        {"one-byte parameter", speed, true},
        {"two-byte parameter", engine, true},
        {"counted parameters", clockAndDate, true},
        {"proprietary parameter", proprietary, true},
        {"page-two parameter", pageTwo, true},
        {"another standard: any layout", other, true},
        {"a pair that also reads as one message of its first MID", joined({speed, engine}), true},
        {"MID and checksum only", withChecksum({142}), false},
        {"another standard's MID and checksum only", withChecksum({0x45}), false},
        {"a parameter that runs into the checksum", withChecksum({128, 84}), false},
        {"bytes after the parameters", withChecksum({128, 84, 16, 7}), false},
        {"a bad checksum", {128, 84, 16, 0x11}, false},
        {"longer than a message", longText(128, 147), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(platform::j1708::wellFormed(c.message), c.wellFormed);
    }
}

TEST(J1708Framing, AMidIsKnownAfterSeveralRunsAndKeptWhileTheLineIsOpen) {
    static_assert(BusMids::kRunsToLearn == 3 && BusMids::kRunsToLearnBelow128 == 5);
    BusMids mids;
    mids.heard(128, kStart);
    mids.heard(128, kStart + 1s);
    EXPECT_FALSE(mids.known().has(128));
    mids.heard(128, kStart + 2s);
    EXPECT_TRUE(mids.known().has(128));
    // Silence does not forget it.
    mids.heard(130, kStart + 24h);
    EXPECT_TRUE(mids.known().has(128)) << "silent for a day";

    // A slow controller: runs minutes apart add up.
    for (int i = 0; i < 5; ++i)
        mids.heard(0x45, kStart + i * 5min);
    EXPECT_TRUE(mids.known().has(0x45));
    // Runs further apart than the gap do not.
    for (int i = 0; i < 5; ++i)
        mids.heard(136, kStart + i * (BusMids::kGap + 1s));
    EXPECT_FALSE(mids.known().has(136));

    // Below 128, more runs.
    for (int i = 0; i < 4; ++i)
        mids.heard(0x46, kStart + i * 100ms);
    EXPECT_FALSE(mids.known().has(0x46));
    mids.heard(0x46, kStart + 400ms);
    EXPECT_TRUE(mids.known().has(0x46));
}

// What teaches a MID: runs after an observed idle, each beginning with a well-formed message,
// none right after noise.
TEST(J1708Framing, OnlyCleanRunsAfterAnIdleTeachTheirMid) {
    struct Run {
        Bytes bytes;
        bool afterIdle = true;
    };
    auto times = [](int n, const Run& run) { return std::vector<Run>(n, run); };
    auto then = [](std::vector<Run> a, const std::vector<Run>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    auto afterNoise = [](int n, const Bytes& message) {
        std::vector<Run> runs;
        for (int i = 0; i < n; ++i)
            runs.insert(runs.end(), {{noise}, {message}});
        return runs;
    };
    const Bytes passesButIsNoJ1587 = withChecksum({200, 200});
    struct Case {
        const char* what;
        std::vector<Run> runs;
        std::uint8_t mid;
        bool known;
    } cases[] = {
        {"three messages alone", times(3, {speed}), 131, true},
        {"two", times(2, {speed}), 131, false},
        {"three runs not after an idle", times(3, {speed, false}), 131, false},
        {"a message behind noise in one run", times(3, {joined({noise, speed})}), 131, false},
        {"noise, then three: the first does not count", then({{noise}}, times(3, {speed})), 131,
         false},
        {"noise, then four", then({{noise}}, times(4, {speed})), 131, true},
        {"three, each right after a noise run", afterNoise(3, speed), 131, false},
        {"runs whose checksum passes but that are no J1587 message", times(3, {passesButIsNoJ1587}),
         200, false},
        {"MID and checksum only", times(3, {withChecksum({142})}), 142, false},
        {"a pair cut at a known MID teaches its first",
         then(times(3, {engine}), times(3, {joined({speed, engine})})), 131, true},
        {"a pair kept whole teaches its first", times(3, {joined({speed, engine})}), 131, true},
        {"but not its second", times(3, {joined({speed, engine})}), 132, false},
        {"another standard: four runs", times(4, {other}), 0x45, false},
        {"five", times(5, {other}), 0x45, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LineFraming framing;
        auto t = kStart;
        for (const auto& run : c.runs) {
            alone(framing, run.bytes, run.afterIdle, t);
            t += 100ms;
        }
        EXPECT_EQ(framing.known().has(c.mid), c.known);
    }
}

TEST(J1708Framing, AMessageBelowMid128IsDeliveredOnceItsMidIsKnown) {
    LineFraming framing;
    auto t = kStart;
    for (int i = 1; i < BusMids::kRunsToLearnBelow128; ++i) {
        EXPECT_TRUE(alone(framing, other, true, t).pieces.empty());
        t += 100ms;
    }
    EXPECT_EQ(cut(other, alone(framing, other, true, t).pieces), std::vector<Bytes>{other});
    EXPECT_EQ(cut(other, alone(framing, other, false, t + 1s).pieces), std::vector<Bytes>{other});
    // Still known after an hour of silence: a controller that speaks rarely is delivered.
    EXPECT_EQ(cut(other, alone(framing, other, true, t + 1h).pieces), std::vector<Bytes>{other});
}

// Bursts of line noise between generated traffic: random runs, one in 256 of which passes the
// checksum. The noise teaches no MID, and every genuine run is framed exactly as the same
// traffic without the noise is: no genuine message is cut at a MID that noise made up. What
// passes the checksum from MID 128 on is delivered (no framing can tell it from a message).
TEST(J1708Framing, NoiseBurstsBetweenTrafficTeachNoMidAndCutNoMessage) {
    serialtest::Traffic traffic(20261215);
    std::mt19937 random(66);
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    std::vector<std::uint8_t> busMids(serialtest::Traffic::kMids.begin(),
                                      serialtest::Traffic::kMids.end());
    busMids.push_back(0x45); // a controller of another standard
    KnownMids bus;
    for (auto m : busMids)
        bus.learn(m);

    LineFraming noisy;
    LineFraming clean;
    auto t = kStart;
    auto lineTime = [](std::size_t bytes) { return (bytes + 2) * 1042us; };
    constexpr int kMessages = 20000;
    constexpr int kWarmUp = 500;
    int noiseRuns = 0;
    int noisePassed = 0;
    int noiseDelivered = 0;
    int taughtByNoise = 0;
    int framedDifferently = 0;
    for (int i = 0; i < kMessages; ++i) {
        if (pick(8) == 0) {
            const auto burst = 1 + pick(50);
            for (std::size_t r = 0; r < burst; ++r) {
                Bytes run(1 + pick(pick(2) == 0 ? 6 : 40));
                for (auto& b : run)
                    b = static_cast<std::uint8_t>(random());
                const auto split = alone(noisy, run, true, t);
                t += lineTime(run.size());
                ++noiseRuns;
                noisePassed += platform::j1708::checksumValid(run) ? 1 : 0;
                noiseDelivered += static_cast<int>(split.pieces.size());
                for (const auto& p : split.pieces)
                    EXPECT_TRUE(run[p.offset] >= 128 || bus.has(run[p.offset]));
            }
            for (int m = 0; m < 256; ++m) {
                const auto mid = static_cast<std::uint8_t>(m);
                taughtByNoise += noisy.known().has(mid) && !bus.has(mid) ? 1 : 0;
            }
        }
        Bytes run = traffic.message(busMids[pick(busMids.size())]);
        if (pick(5) == 0) {
            const Bytes second = traffic.message(busMids[pick(busMids.size())]);
            run.insert(run.end(), second.begin(), second.end());
        }
        const auto a = alone(noisy, run, true, t);
        const auto b = alone(clean, run, true, t);
        t += lineTime(run.size()) + std::chrono::milliseconds(pick(50));
        if (i >= kWarmUp && (a.pieces != b.pieces || a.guess != b.guess))
            ++framedDifferently;
    }
    RecordProperty("noiseRuns", noiseRuns);
    RecordProperty("noisePassed", noisePassed);
    RecordProperty("noiseDelivered", noiseDelivered);
    EXPECT_EQ(taughtByNoise, 0);
    EXPECT_EQ(framedDifferently, 0);
    for (auto m : busMids) {
        EXPECT_TRUE(noisy.known().has(m)) << int{m};
        EXPECT_TRUE(clean.known().has(m)) << int{m};
    }
    // The noise was noise: about one run in 256 passed the checksum.
    EXPECT_GT(noiseRuns, 50000);
    EXPECT_GT(noisePassed, noiseRuns / 512);
}

// The reads' times forbid a boundary only between bytes that arrived too close together for
// one: not behind a read that filled the driver's buffer, as more bytes may have waited.
TEST(J1708Framing, TheReadsTimesJoinOnlyBytesThatArrivedTooCloseTogether) {
    using platform::j1708::TtyRead;
    const auto t = [](std::chrono::microseconds us) { return kStart + us; };
    struct Case {
        const char* what;
        std::vector<TtyRead> reads;
        std::vector<std::size_t> joined;
    } cases[] = {
        {"one byte a read, a byte time apart",
         {{0, t(0us)}, {1, t(1042us)}, {2, t(2084us)}, {3, t(3126us)}},
         {2, 3}},
        {"one byte a read, a byte and the shortest idle apart",
         {{0, t(0us)}, {1, t(1042us)}, {2, t(3300us)}},
         {}},
        {"a backlog taken in full reads at once",
         {{0, t(0us), true}, {256, t(5us), true}, {512, t(10us), true}, {768, t(15us)}},
         {}},
        {"a full read, then reads a byte time apart",
         {{0, t(0us), true}, {256, t(5us)}, {257, t(1047us)}, {258, t(2089us)}},
         {258}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(platform::j1708::joinedReads(c.reads), c.joined);
    }
}

// Where the reads' times leave no place for a boundary over more bytes than the longest
// message, they are wrong for those bytes: the run is read by its contents, as a guess.
TEST(J1708Framing, ARunTheTimesAllowNoBoundaryInIsReadByItsContents) {
    LineFraming framing;
    auto t = knowingSpeedAndEngine(framing);
    std::vector<Bytes> sent;
    for (int i = 0; i < 30; ++i)
        sent.insert(sent.end(), {speed, engine});
    const Bytes run = joined(sent);
    const auto split = framing.leading(run, true, t += 100ms, everyOffset(run));
    ASSERT_FALSE(split.pieces.empty());
    EXPECT_TRUE(split.timesOverruled);
    EXPECT_EQ(split.guess, platform::j1708::Guess::cut);
    // The bytes kept lie in the same stretch: read by their contents too, once the line is idle.
    const Bytes kept(run.begin() + static_cast<std::ptrdiff_t>(split.used), run.end());
    ASSERT_LT(kept.size(), platform::j1708::kMaxMessageBytes);
    const auto rest = framing.settled(kept, t + platform::j1708::kSettleTime, everyOffset(kept));
    auto pieces = cut(run, split.pieces);
    for (const auto& p : cut(kept, rest.pieces))
        pieces.push_back(p);
    EXPECT_EQ(pieces, sent);
}

// A stretch with no observed idle is measured from that idle, not from the run: bytes read and
// delivered before the kept ones count. A run that grew too long leaves its last message kept;
// the next run goes on with it, and the reads' times join every byte of that run.
TEST(J1708Framing, TheBytesOfAStretchReadBeforeCountTowardsOverrulingItsTimes) {
    LineFraming framing;
    auto t = knowingSpeedAndEngine(framing);
    auto pairs = [](int n) {
        std::vector<Bytes> out;
        for (int i = 0; i < n; ++i)
            out.insert(out.end(), {speed, engine});
        return out;
    };
    // 117 bytes with no join: read by their boundaries, the last message kept.
    const auto firstSent = pairs(13);
    const Bytes first = joined(firstSent);
    const auto lead = framing.leading(first, true, t += 100ms);
    ASSERT_EQ(cut(first, lead.pieces), std::vector<Bytes>(firstSent.begin(), firstSent.end() - 1));
    // The kept message and 45 bytes, every offset joined: 167 bytes since the idle.
    const auto secondSent = pairs(5);
    const Bytes run =
        joined({Bytes(first.begin() + static_cast<std::ptrdiff_t>(lead.used), first.end()),
                joined(secondSent)});
    const auto split = framing.ended(run, false, t += 50ms, everyOffset(run));
    EXPECT_TRUE(split.timesOverruled);
    std::vector<Bytes> sent{firstSent.back()};
    sent.insert(sent.end(), secondSent.begin(), secondSent.end());
    auto pieces = cut(run, split.pieces);
    if (split.used < run.size()) {
        const Bytes kept(run.begin() + static_cast<std::ptrdiff_t>(split.used), run.end());
        for (const auto& p :
             cut(kept, framing.settled(kept, t + platform::j1708::kSettleTime).pieces))
            pieces.push_back(p);
    }
    EXPECT_EQ(pieces, sent);
}

// Where the times were overruled, a message of a known MID that starts at an observed idle goes
// out although what follows it is no message of a known MID.
TEST(J1708Framing, AnOverruledStretchStillDeliversAKnownMessageThatStartsAtAnIdle) {
    LineFraming framing;
    auto t = knowingSpeedAndEngine(framing);
    // A long message of a MID never heard, whose data bytes read as counted parameters that run
    // past it: engine's checksum, read as a PID, does not run on into it.
    Bytes stranger{200, 234, 140};
    stranger.insert(stranger.end(), 140, 250);
    stranger = withChecksum(stranger);
    const Bytes run = joined({engine, stranger, speed});
    const auto split = framing.leading(run, true, t += 100ms, everyOffset(run));
    EXPECT_TRUE(split.timesOverruled);
    EXPECT_EQ(cut(run, split.pieces), std::vector<Bytes>{engine});
}

// A run with no bytes (the bytes kept at the last run's end not handed back) reads as nothing,
// with the reads' times given or not, and the next run is read on its own.
TEST(J1708Framing, AnEmptyRunReadsAsNothing) {
    LineFraming framing;
    auto t = kStart;
    for (int i = 0; i < BusMids::kRunsToLearn; ++i)
        alone(framing, speed, true, t += 100ms);
    const auto first = framing.ended(speed, true, t += 100ms, std::vector<std::size_t>{1, 2, 3});
    ASSERT_LT(first.used, speed.size()); // the message is kept: it may go on
    for (const auto& split : {framing.settled({}, t + platform::j1708::kSettleTime),
                              framing.leading({}, true, t + 1s, std::vector<std::size_t>{1}),
                              framing.ended({}, true, t + 2s)}) {
        EXPECT_TRUE(split.pieces.empty());
        EXPECT_EQ(split.used, 0u);
        EXPECT_FALSE(split.timesOverruled);
    }
    EXPECT_EQ(cut(engine, alone(framing, engine, true, t + 3s).pieces), std::vector<Bytes>{engine});
}

// A message kept at a run's end that the next run, begun after an observed idle, goes on from
// where the reads' times join the bytes: the line only looked idle there (two reads of the kept
// bytes came a moment apart, the next one soon after), so no message ends there. Speed with a
// message of MID 0x45 (heard lately, not known) behind it reads as one message of MID 131; were
// the idle believed, the message would end there and the rest be held back.
TEST(J1708Framing, AnIdleWhereTheReadsTimesJoinTheBytesIsNoBoundary) {
    using platform::j1708::Split;
    using platform::j1708::TtyRead;
    const Bytes rest = withChecksum({0x45, 0x10, 0x20});
    const Bytes run = joined({speed, rest});
    ASSERT_TRUE(platform::j1708::wellFormed(run));
    // Two reads of the kept message 50 µs apart, the line seen idle after the second, and the
    // next read 2150 µs after the first: the times join the message's end to what follows.
    const auto t = kStart + 1s;
    const std::vector<TtyRead> reads{{0, t}, {2, t + 50us}, {speed.size(), t + 2150us}};
    const auto joins = platform::j1708::joinedReads(reads);
    ASSERT_EQ(joins, std::vector<std::size_t>{speed.size()});
    struct Case {
        const char* what;
        bool cutForLength; // the run that goes on was cut for its length, not ended at an idle
    } cases[] = {
        {"the next run ended at an idle", false},
        {"the next run cut for its length, its rest read once the line stayed quiet", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LineFraming framing;
        auto at = knowingSpeedAndEngine(framing);
        for (int i = 0; i < BusMids::kRunsToBeLikely; ++i) {
            alone(framing, speed, true, at += 100ms);
            alone(framing, other, true, at += 100ms);
        }
        const auto first = framing.ended(speed, true, at += 100ms);
        ASSERT_EQ(first.used, 0u); // the message is kept: it may go on
        std::vector<Bytes> delivered;
        auto take = [&](const Split& split, const Bytes& bytes,
                        const std::vector<std::size_t>& joinedThere) {
            for (const auto& p : split.pieces) {
                EXPECT_EQ(std::count(joinedThere.begin(), joinedThere.end(), p.offset), 0);
                EXPECT_EQ(std::count(joinedThere.begin(), joinedThere.end(), p.offset + p.size), 0);
            }
            for (const auto& b : cut(bytes, split.pieces))
                delivered.push_back(b);
        };
        const auto next = c.cutForLength ? framing.leading(run, true, at += 10ms, joins)
                                         : framing.ended(run, true, at += 10ms, joins);
        take(next, run, joins);
        if (next.used < run.size()) {
            const Bytes kept(run.begin() + static_cast<std::ptrdiff_t>(next.used), run.end());
            std::vector<std::size_t> keptJoins;
            for (auto j : joins)
                if (j > next.used)
                    keptJoins.push_back(j - next.used);
            take(framing.settled(kept, at + platform::j1708::kSettleTime, keptJoins), kept,
                 keptJoins);
        }
        EXPECT_EQ(delivered, std::vector<Bytes>{run});
    }
}
