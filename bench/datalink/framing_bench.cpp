// The serial line's framing over generated J1587 traffic.
//   framing:      runs read per second by the line's framing (LineFraming), each run alone
//                 after an idle and read again once the line stays idle, the bus's MIDs known
//   guessRates:   over a million generated messages, with the bus's MIDs known, the reading
//                 of one run between two idles (readRun):
//                   cut_alone    messages sent alone (idle before and after) that were cut
//                   whole_pairs  pairs sent with no idle between that stayed one message
//                   any_mid      messages alone that a framing trusting every MID cut
//   timingModels: the line's framing as the serial driver runs it, under the ways a tty hands
//                 its bytes over (tests/platform/serialdrv/timing.h): as they arrive, no idle
//                 at all, a USB latency timer's chunks every 16 ms and every 1 ms, a loaded
//                 driver held up 1-10 ms at random, all at once (a backlog the driver reads
//                 256 bytes at a time), a UART's receive FIFO at its default trigger (8 bytes,
//                 or 4 quiet byte times), as they arrive but each hand-over 0-0.2 ms late and
//                 0-1 ms late. Arguments: the model (0-8) and the bus:
//                   0  five controllers (every 50 to 250 ms) for an hour
//                   1  the same with bursts of line noise before one message in 8
//                   2  five controllers and slow ones for two hours: MID 150 once a minute,
//                      MID 151 every five minutes, MID 69 (below 128) once a minute
//                   3  five controllers and MID 160 (every 100 ms) from half an hour on, and
//                      MID 71 (below 128, every 200 ms) from 40 minutes on, for an hour
//                   4  five controllers, MID 69 (below 128) once a minute and MID 70 (below
//                      128) every five seconds, for an hour
//                   5  the five controllers back to back with no idle between messages (a line
//                      that breaks the shortest idle), for an hour
//                   6  the same with bursts of line noise (no idle either) before one message
//                      in 8
//                   7  a line without idles that carries slow controllers: the five every
//                      50 ms each, more than the line carries, so each message follows the one
//                      before with no idle, and MID 150 and MID 151 in their turn (about every
//                      70 s and every 6 minutes)
//                   8  the five every 60 ms each, no idle between messages: 97 % of the
//                      line's time, the line idle now and then between them
//                   9  bus 0 with denser noise: a burst before one message in 4, its runs
//                      apart by 0 to 20 bit times (the driver sees about half of the gaps)
//                  10  bus 8 at 40 % of the line's time (every 146 ms each)
//                  11  at 60 % (97 ms), 12 at 80 % (73 ms)
//                  13  the five every 60 ms with idles of 2 to 9 bit times, too short for
//                      the driver to see
//                  14  bus 9's noise with the idles of the messages kept: a burst starts after
//                      the message before's idle, and the message after it follows its idle
//                 (run by the test command, a minute of traffic each).
//                 Counters: sent, whole, merged, cut, lost, phantom (delivered messages that
//                 match nothing sent: noise that passes the checksum, or bytes of two
//                 messages); whole_per_mille; taught (MIDs known at the end that are not on
//                 the bus); glued (delivered messages that hold bytes of two sent ones an
//                 observed idle separated); malformed (delivered from MID 128 on that are no
//                 well-formed J1587 message); phantom_bus_mid (phantoms that read as a
//                 well-formed message of a MID on the bus); glued_formed (delivered messages
//                 made of two or more sent ones that read as one well-formed message);
//                 overruled (reads in which the reads' times were overruled); for the slow and
//                 new controllers their whole and sent counts, and before_first (messages sent
//                 before the first one delivered whole).
//   gluedFirstPairs: the first 20 messages of a new controller below MID 128, each 5 ms after
//                 one of the bus's, every message handed over as one chunk, for 20 seeds: how
//                 many of the bus's messages went out glued to the new one's (argument 1:
//                 the bytes handed over one at a time).
//   noiseOnly:    a line of nothing but noise for about 27 hours: MIDs the framing ever knew.
//
// Figures: platform/serialdrv/README.md.
#include "serialdrv/framing.h"
#include "timing.h"
#include "traffic.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using platform::j1708::BusMids;
using platform::j1708::KnownMids;
using platform::j1708::LineFraming;

constexpr std::uint32_t kSeed = 1587;
const BusMids::Clock::time_point kThen = BusMids::Clock::time_point{} + std::chrono::hours(1);

// A bus that knows `mids` (every MID with `all`).
BusMids busKnowing(bool all) {
    BusMids b;
    for (int m = 0; m < 256; ++m) {
        const auto mid = static_cast<std::uint8_t>(m);
        const auto& on = serialtest::Traffic::kMids;
        if (all || std::find(on.begin(), on.end(), mid) != on.end())
            for (int i = 0; i < BusMids::kRunsToLearnBelow128; ++i)
                b.heard(mid, kThen);
    }
    return b;
}

// The messages of a run read between two idles with the line idle after it.
std::size_t piecesAlone(const Bytes& run, const BusMids& mids) {
    const std::size_t idles[] = {0};
    return platform::j1708::readRun(run, idles, {}, platform::j1708::RunEnd::settled, {mids, kThen})
        .pieces.size();
}

// Runs of one message, or of two sent back to back.
std::vector<Bytes> runs(std::size_t count, bool pairs) {
    serialtest::Traffic traffic(kSeed);
    std::vector<Bytes> out;
    for (std::size_t i = 0; i < count; ++i) {
        Bytes run = traffic.message();
        if (pairs) {
            const Bytes second = traffic.message();
            run.insert(run.end(), second.begin(), second.end());
        }
        out.push_back(std::move(run));
    }
    return out;
}

void framing(benchmark::State& state) {
    const bool pairs = state.range(0) != 0;
    const auto all = runs(10000, pairs);
    LineFraming line;
    auto t = kThen;
    // The bus shows its MIDs first.
    for (const auto& run : runs(100, false)) {
        line.settled(run, t);
        line.ended(run, true, t);
        t += std::chrono::milliseconds(100);
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (const auto& run : all) {
            const auto split = line.ended(run, true, t);
            const std::span<const std::uint8_t> kept(run.data() + split.used,
                                                     run.size() - split.used);
            benchmark::DoNotOptimize(line.settled(kept, t + std::chrono::milliseconds(30)));
            benchmark::DoNotOptimize(split);
            bytes += run.size();
            t += std::chrono::milliseconds(100);
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * all.size()));
    state.SetLabel(pairs ? "pairs back to back" : "messages alone");
}
BENCHMARK(framing)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The guess rates over a million generated messages and pairs (counted once; the time is
// incidental).
void guessRates(benchmark::State& state, std::size_t kCount) {
    const BusMids mids = busKnowing(false);
    const BusMids every = busKnowing(true);
    double cutAlone = 0;
    double wholePairs = 0;
    double anyMid = 0;
    for (auto _ : state) {
        serialtest::Traffic traffic(kSeed);
        cutAlone = wholePairs = anyMid = 0;
        for (std::size_t i = 0; i < kCount; ++i) {
            Bytes a = traffic.message();
            const Bytes b = traffic.message();
            cutAlone += piecesAlone(a, mids) > 1 ? 1 : 0;
            anyMid += piecesAlone(a, every) > 1 ? 1 : 0;
            a.insert(a.end(), b.begin(), b.end());
            wholePairs += piecesAlone(a, mids) == 1 ? 1 : 0;
        }
    }
    state.counters["cut_alone"] = cutAlone / kCount;
    state.counters["whole_pairs"] = wholePairs / kCount;
    state.counters["any_mid"] = anyMid / kCount;
}

int taughtBeyond(const KnownMids& known, const KnownMids& bus) {
    int n = 0;
    for (int m = 0; m < 256; ++m)
        n += known.has(static_cast<std::uint8_t>(m)) && !bus.has(static_cast<std::uint8_t>(m));
    return n;
}

std::chrono::microseconds lineTime(std::size_t bytes) {
    return (bytes + 2) * std::chrono::microseconds(1042);
}

std::vector<std::uint8_t> onBus(std::vector<std::uint8_t> extra) {
    std::vector<std::uint8_t> mids = std::move(extra);
    mids.insert(mids.begin(), serialtest::Traffic::kMids.begin(), serialtest::Traffic::kMids.end());
    return mids;
}

void timingModels(benchmark::State& state, bool brief) {
    using namespace std::chrono_literals;
    using serialtest::Bus;
    const auto how = static_cast<serialtest::HandOver>(state.range(0));
    const auto bus = state.range(1);
    auto controllers = Bus::five();
    std::chrono::seconds length = brief ? std::chrono::seconds(60) : 1h;
    std::vector<std::uint8_t> watched;
    if (bus == 2) {
        controllers.push_back({150, 60s, 0s});
        controllers.push_back({151, 300s, 0s});
        controllers.push_back({69, 60s, 0s});
        watched = {150, 151, 69};
        length *= 2;
    } else if (bus == 3) {
        controllers.push_back({160, 100ms, length / 2});
        controllers.push_back({71, 200ms, length * 2 / 3});
        watched = {160, 71};
    } else if (bus == 4) {
        controllers.push_back({69, 60s, 0s});
        controllers.push_back({70, 5s, 0s});
        watched = {69, 70};
    }
    if (bus == 5 || bus == 6)
        controllers = Bus::fiveBackToBack();
    if (bus == 7) {
        for (auto& c : controllers)
            c.period = 50ms;
        controllers.push_back({150, 60s, 0s});
        controllers.push_back({151, 300s, 0s});
        watched = {150, 151};
    } else if (bus == 8 || (bus >= 10 && bus <= 13)) {
        // 97 %, 40 %, 60 % and 80 % of the line's time, and 97 % with short idles.
        constexpr std::chrono::microseconds kPeriods[] = {60ms, 146ms, 97ms, 73ms, 60ms};
        for (auto& c : controllers)
            c.period = kPeriods[bus == 8 ? 0 : bus - 9];
    }
    Bus generator(kSeed, controllers);
    if (bus == 1 || bus == 6)
        generator.noiseBursts(8);
    if (bus == 9) {
        generator.noiseBursts(4);
        generator.noiseGapsAtRandom();
    } else if (bus == 14) {
        generator.noiseBursts(4);
        generator.noiseGapsAmongRuns();
    }
    if (bus == 13)
        generator.shortPauses();
    else if (bus >= 5 && bus <= 12 && bus != 9)
        generator.noPauses();
    const auto wire = generator.run(length);
    std::vector<std::uint8_t> mids = onBus(watched);
    serialtest::Outcome o;
    int taught = 0;
    serialtest::DriverModel driver(how != serialtest::HandOver::never);
    for (auto _ : state) {
        o = serialtest::deliver(wire, how, kSeed, driver);
        taught = 0;
        for (int m = 0; m < 256; ++m)
            taught += driver.framing().known().has(static_cast<std::uint8_t>(m)) &&
                      std::find(mids.begin(), mids.end(), m) == mids.end();
    }
    state.counters["sent"] = static_cast<double>(o.sent);
    state.counters["whole"] = static_cast<double>(o.whole);
    state.counters["merged"] = static_cast<double>(o.merged);
    state.counters["cut"] = static_cast<double>(o.cut);
    state.counters["lost"] = static_cast<double>(o.lost);
    state.counters["phantom"] = static_cast<double>(o.phantom);
    state.counters["whole_per_mille"] =
        1000.0 * static_cast<double>(o.whole) / static_cast<double>(o.sent);
    state.counters["whole_from_1s_per_mille"] =
        1000.0 * static_cast<double>(o.wholeFrom) / static_cast<double>(o.sentFrom);
    state.counters["taught"] = taught;
    state.counters["glued"] = static_cast<double>(o.gluedAcrossIdle);
    state.counters["malformed"] = static_cast<double>(o.malformed);
    state.counters["phantom_bus_mid"] = static_cast<double>(o.phantomOfBusMid);
    state.counters["glued_formed"] = static_cast<double>(o.gluedWellFormed);
    state.counters["overruled"] = static_cast<double>(driver.overruled());
    for (auto m : watched) {
        const std::string mid = "mid" + std::to_string(m);
        state.counters[mid + "_whole"] = static_cast<double>(o.wholeBy[m]);
        state.counters[mid + "_sent"] = static_cast<double>(o.sentBy[m]);
        state.counters[mid + "_before_first"] = static_cast<double>(o.beforeFirstWhole[m]);
    }
}

// A new controller below MID 128 (MID 69) whose every message follows one of the bus's 5 ms
// after its end, each message handed over as one chunk when its last byte arrived (as a USB
// adapter hands over a message whose latency timer ran out in the idle after it): of its first
// 20 such pairs, for the generator's seeds 1 to 20, how many went out glued (the bus's message
// delivered with the new controller's bytes read as parameters of its own). Argument: 1 to
// hand the bytes over one at a time as they arrive instead.
//   pairs, glued
void gluedFirstPairs(benchmark::State& state, int seeds) {
    const bool singly = state.range(0) != 0;
    using serialtest::kByteTime;
    using namespace std::chrono_literals;
    constexpr int kPairs = 20;
    int glued = 0;
    for (auto _ : state) {
        glued = 0;
        for (int seed = 1; seed <= seeds; ++seed) {
            serialtest::Traffic traffic(static_cast<std::uint32_t>(seed));
            serialtest::Bus other(static_cast<std::uint32_t>(seed), {});
            serialtest::DriverModel driver;
            std::size_t streamBytes = 0;
            std::chrono::microseconds t{0};
            auto send = [&](const Bytes& m) {
                for (const auto b : m) {
                    t += kByteTime;
                    if (singly)
                        driver.bytes(t, {b});
                }
                if (!singly)
                    driver.bytes(t, m);
                streamBytes += m.size();
            };
            for (int i = 0; i < 50; ++i) { // the bus shows its MIDs
                send(traffic.message());
                t += 100ms;
            }
            std::vector<std::pair<std::size_t, std::size_t>> firsts;
            for (int i = 0; i < kPairs; ++i) {
                const Bytes first = traffic.message();
                firsts.emplace_back(streamBytes, first.size());
                send(first);
                t += 5ms;
                send(other.message(69));
                t += 100ms;
            }
            driver.end();
            for (const auto& first : firsts)
                glued += std::any_of(
                    driver.delivered().begin(), driver.delivered().end(),
                    [&](const auto& d) { return d.at == first.first && d.size > first.second; });
        }
    }
    state.counters["pairs"] = kPairs * seeds;
    state.counters["glued"] = glued;
}

// A line that carries nothing but noise for 10 million runs of 2 to 12 random bytes, each
// after an idle: about 27 hours at 9600 baud.
//   line_hours:       the line time the runs take
//   taught:           MIDs the framing knew at some point (looked at every 1000 runs)
void noiseOnly(benchmark::State& state, std::size_t kRuns) {
    double hours = 0;
    int taught = 0;
    for (auto _ : state) {
        std::mt19937 random(kSeed);
        serialtest::DriverModel driver;
        std::chrono::microseconds t{0};
        KnownMids ever;
        for (std::size_t i = 0; i < kRuns; ++i) {
            Bytes run(2 + random() % 11);
            for (auto& b : run)
                b = static_cast<std::uint8_t>(random());
            driver.bytes(t, run);
            t += lineTime(run.size());
            if (i % 1000 == 0)
                for (int m = 0; m < 256; ++m)
                    if (driver.framing().known().has(static_cast<std::uint8_t>(m)))
                        ever.learn(static_cast<std::uint8_t>(m));
        }
        driver.end();
        for (int m = 0; m < 256; ++m)
            if (driver.framing().known().has(static_cast<std::uint8_t>(m)))
                ever.learn(static_cast<std::uint8_t>(m));
        taught = taughtBeyond(ever, KnownMids{});
        hours = std::chrono::duration<double, std::ratio<3600>>(t).count();
    }
    state.counters["line_hours"] = hours;
    state.counters["taught"] = taught;
}

} // namespace

// The test run (a minimum time given) only proves that each benchmark still runs: it takes a
// minute of traffic and a few noise runs; by hand the figures take hours of traffic.
int main(int argc, char** argv) {
    const bool brief = std::any_of(argv + 1, argv + argc, [](const char* a) {
        return std::string_view(a).starts_with("--benchmark_min_time");
    });
    benchmark::RegisterBenchmark(
        "guessRates",
        [brief](benchmark::State& state) { guessRates(state, brief ? 20000 : 1000000); })
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
    benchmark::RegisterBenchmark("timingModels",
                                 [brief](benchmark::State& state) { timingModels(state, brief); })
        ->ArgsProduct(
            {{0, 1, 2, 3, 4, 5, 6, 7, 8}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}})
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
    benchmark::RegisterBenchmark(
        "gluedFirstPairs",
        [brief](benchmark::State& state) { gluedFirstPairs(state, brief ? 2 : 20); })
        ->Arg(0)
        ->Arg(1)
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
    benchmark::RegisterBenchmark(
        "noiseOnly",
        [brief](benchmark::State& state) { noiseOnly(state, brief ? 100000 : 10000000); })
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
