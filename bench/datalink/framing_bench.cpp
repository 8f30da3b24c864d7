// The serial line's framing over generated engine broadcasts from a bus of five controllers
// that have all shown their MIDs: runs framed per second, and how often it guesses wrong.
//   cut_alone:   messages sent alone (idle before and after) that were cut
//   whole_pairs: pairs of the bus's MIDs sent with no idle between that stayed one message
//   any_mid:     messages sent alone that a framing trusting every MID would have cut
// Then the same traffic with bursts of line noise between, through the framing that learns
// the MIDs itself (noisyGuessRates), and a line of nothing but noise (noiseOnly).
//
// Figures of an optimised build on the shared build machine (the counts do not depend on it):
// about 17-20 MB/s framed (1.5 million messages a second; a J1708 line carries under 1 KB/s);
// over a million messages cut_alone 52 in a million (1 in 19,000), whole_pairs 0, any_mid
// 5,675 in a million (1 in 176). With noise bursts: cut_alone 50 in a million with and
// without the noise, no MID taught by it; a framing taught by every run that held a message
// learned 251 MIDs from the same noise and cut 5,566 in a million (1 in 180). 26 hours of
// nothing but noise taught no MID (that framing: all 256).
#include "serialdrv/framing.h"
#include "traffic.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using platform::j1708::KnownMids;
using platform::j1708::splitRun;

constexpr std::uint32_t kSeed = 1587;

KnownMids busMids() {
    KnownMids mids;
    for (auto m : serialtest::Traffic::kMids)
        mids.learn(m);
    return mids;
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
    const KnownMids mids = busMids();
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (const auto& run : all) {
            benchmark::DoNotOptimize(splitRun(run, mids));
            bytes += run.size();
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * all.size()));
    state.SetLabel(pairs ? "pairs back to back" : "messages alone");
}
BENCHMARK(framing)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The guess rates over a million generated messages and pairs (counted once; the time is
// incidental).
void guessRates(benchmark::State& state) {
    constexpr std::size_t kCount = 1000000;
    const KnownMids mids = busMids();
    KnownMids every;
    for (int m = 0; m < 256; ++m)
        every.learn(static_cast<std::uint8_t>(m));
    double cutAlone = 0;
    double wholePairs = 0;
    double anyMid = 0;
    for (auto _ : state) {
        serialtest::Traffic traffic(kSeed);
        cutAlone = wholePairs = anyMid = 0;
        for (std::size_t i = 0; i < kCount; ++i) {
            Bytes a = traffic.message();
            const Bytes b = traffic.message();
            cutAlone += splitRun(a, mids).pieces.size() > 1 ? 1 : 0;
            anyMid += splitRun(a, every).pieces.size() > 1 ? 1 : 0;
            a.insert(a.end(), b.begin(), b.end());
            wholePairs += splitRun(a, mids).pieces.size() == 1 ? 1 : 0;
        }
    }
    state.counters["cut_alone"] = cutAlone / kCount;
    state.counters["whole_pairs"] = wholePairs / kCount;
    state.counters["any_mid"] = anyMid / kCount;
}
BENCHMARK(guessRates)->Iterations(1)->Unit(benchmark::kSecond);

// A framing that every run after an idle holding a message by its checksum taught its first
// byte, as the line once learned: what noise then does to the same traffic.
class TaughtByEveryRun {
public:
    platform::j1708::Split ended(const Bytes& run) {
        auto split = splitRun(run, known_);
        if (!run.empty() && (!split.pieces.empty() || (run.size() >= 2 && run.size() <= 150 &&
                                                       platform::j1708::checksumValid(run)))) {
            known_.learn(run[0]);
            if (split.pieces.empty())
                split = splitRun(run, known_);
        }
        return split;
    }
    const KnownMids& known() const { return known_; }

private:
    KnownMids known_;
};

int taughtBeyond(const KnownMids& known, const KnownMids& bus) {
    int n = 0;
    for (int m = 0; m < 256; ++m)
        n += known.has(static_cast<std::uint8_t>(m)) && !bus.has(static_cast<std::uint8_t>(m));
    return n;
}

Bytes noiseRun(std::mt19937& random) {
    Bytes run(1 + random() % (random() % 2 == 0 ? 6 : 40));
    for (auto& b : run)
        b = static_cast<std::uint8_t>(random());
    return run;
}

std::chrono::microseconds lineTime(std::size_t bytes) {
    return (bytes + 2) * std::chrono::microseconds(1042);
}

// A million generated messages sent alone through the line's framing, which learns the MIDs
// itself, with a burst of 1 to 50 noise runs before one message in 8 (random bytes, half the
// runs 1 to 6 bytes long, half 1 to 40).
//   cut_alone_clean:    messages alone that were cut with no noise on the line
//   cut_alone_noisy:    the same with the noise
//   taught_noisy:       MIDs known at the end that are not on the bus
//   cut_alone_earlier:  the same for a framing taught by every run that held a message
//   taught_earlier:     its MIDs not on the bus
void noisyGuessRates(benchmark::State& state) {
    constexpr std::size_t kCount = 1000000;
    const KnownMids bus = busMids();
    double cutClean = 0;
    double cutNoisy = 0;
    double cutEarlier = 0;
    int taughtNoisy = 0;
    int taughtEarlier = 0;
    for (auto _ : state) {
        serialtest::Traffic traffic(kSeed);
        std::mt19937 random(kSeed);
        platform::j1708::LineFraming clean;
        platform::j1708::LineFraming framing;
        TaughtByEveryRun earlier;
        auto t = platform::j1708::LineFraming::Clock::time_point{} + std::chrono::hours(1);
        cutClean = cutNoisy = cutEarlier = 0;
        for (std::size_t i = 0; i < kCount; ++i) {
            if (random() % 8 == 0) {
                for (auto r = 1 + random() % 50; r > 0; --r) {
                    const Bytes run = noiseRun(random);
                    framing.ended(run, true, t);
                    earlier.ended(run);
                    t += lineTime(run.size());
                }
            }
            const Bytes m = traffic.message();
            cutClean += clean.ended(m, true, t).pieces.size() > 1 ? 1 : 0;
            cutNoisy += framing.ended(m, true, t).pieces.size() > 1 ? 1 : 0;
            cutEarlier += earlier.ended(m).pieces.size() > 1 ? 1 : 0;
            t += lineTime(m.size()) + std::chrono::milliseconds(random() % 50);
        }
        taughtNoisy = taughtBeyond(framing.known(), bus);
        taughtEarlier = taughtBeyond(earlier.known(), bus);
    }
    state.counters["cut_alone_clean"] = cutClean / kCount;
    state.counters["cut_alone_noisy"] = cutNoisy / kCount;
    state.counters["taught_noisy"] = taughtNoisy;
    state.counters["cut_alone_earlier"] = cutEarlier / kCount;
    state.counters["taught_earlier"] = taughtEarlier;
}
BENCHMARK(noisyGuessRates)->Iterations(1)->Unit(benchmark::kSecond);

// A line that carries nothing but noise for 10 million runs of 2 to 12 random bytes, each
// after an idle: about 27 hours at 9600 baud.
//   line_hours:       the line time the runs take
//   taught:           MIDs the framing ever knew
//   taught_earlier:   MIDs a framing taught by every run that held a message knew at the end
void noiseOnly(benchmark::State& state) {
    constexpr std::size_t kRuns = 10000000;
    double hours = 0;
    int taught = 0;
    int taughtEarlier = 0;
    for (auto _ : state) {
        std::mt19937 random(kSeed);
        platform::j1708::LineFraming framing;
        TaughtByEveryRun earlier;
        auto start = platform::j1708::LineFraming::Clock::time_point{} + std::chrono::hours(1);
        auto t = start;
        KnownMids ever;
        for (std::size_t i = 0; i < kRuns; ++i) {
            Bytes run(2 + random() % 11);
            for (auto& b : run)
                b = static_cast<std::uint8_t>(random());
            framing.ended(run, true, t);
            earlier.ended(run);
            t += lineTime(run.size());
            if (framing.known().has(run[0]))
                ever.learn(run[0]);
        }
        taught = taughtBeyond(ever, KnownMids{});
        hours = std::chrono::duration<double, std::ratio<3600>>(t - start).count();
        taughtEarlier = taughtBeyond(earlier.known(), KnownMids{});
    }
    state.counters["line_hours"] = hours;
    state.counters["taught"] = taught;
    state.counters["taught_earlier"] = taughtEarlier;
}
BENCHMARK(noiseOnly)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
