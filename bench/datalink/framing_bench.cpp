// The serial line's framing over generated engine broadcasts from a bus of five controllers
// that have all shown their MIDs: runs framed per second, and how often it guesses wrong.
//   cut_alone:   messages sent alone (idle before and after) that were cut
//   whole_pairs: pairs of the bus's MIDs sent with no idle between that stayed one message
//   any_mid:     messages sent alone that a framing trusting every MID would have cut
//
// Figures of a Release build on the shared build machine: about 20 MB/s framed (2 million
// messages a second; a J1708 line carries under 1 KB/s); cut_alone 65 in a million (1 in
// 15,000), whole_pairs 0, any_mid 6,000 in a million (1 in 170).
#include "serialdrv/framing.h"
#include "traffic.h"

#include <benchmark/benchmark.h>

#include <cstdint>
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

// The guess rates over 200,000 generated messages and pairs (counted once; the time is incidental).
void guessRates(benchmark::State& state) {
    constexpr std::size_t kCount = 200000;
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

} // namespace

BENCHMARK_MAIN();
