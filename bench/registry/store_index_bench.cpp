// The settings store's keyed index beside the index it had before its hash was keyed
// (former/: the store's code of then, in a namespace of its own), both built into this program
// and measured in one run on the same texts. Each comparison runs the two by turns, each round
// in the other order, timed by this thread's CPU clock, so that a machine whose load changes
// during the run weighs on both alike: former_ms and keyed_ms are the medians of the rounds,
// ratio the median of the rounds' keyed/former. Freed memory stays with the allocator: without
// that, a round pays or not for the fresh pages of its arrays as the sizes freed before it
// decide (the parse of 80,000 values took 1.7 times as long by the keyed index in a run of its
// own, 0.8 times after the others). A fresh process pays for its pages in either index; the
// keyed index holds 4 bytes a value more.
//   byTurns/parse/N            the parse of a store of N values (a first read's work but the
//                              file's own read): keys of 250,000 values with names of up to
//                              three characters (goal: ratio at most 1.05 at 1,000,000)
//   byTurns/lookups/N          the lookup by name of every value of that store, as reads after
//                              the first do, in stored order
//   byTurns/shuffledLookups/N  the same in an order drawn at random
//   byTurns/keys/N             the parse of a store of nothing but N key lines, each 512
//                              one-letter names deep (16,000 lines are 8,192,000 keys, near the
//                              most a store holds)
//   colliding/<index>/N        the parse of a store of N names that all fell into the first 64
//                              slots of the index under the former unkeyed hash
//   probes_a_lookup            slots a lookup of a held name looks at on average (keyed index)
//   probes_a_miss              slots a lookup of a missing name looks at on average (keyed)
//
// Figures of a RelWithDebInfo (-O2) build on the shared 8-core build machine under heavy load
// (load average about 25), KDOR_BENCH_FULL=1, medians of the rounds:
//   byTurns               former       keyed        ratio
//   parse/10000            1.39 ms      1.34 ms     0.97
//   parse/80000           17.7 ms      15.3 ms      0.82
//   parse/1000000        611 ms       421 ms        0.65   1.45 probes a lookup, 2.33 a miss
//   lookups/1000000      186 ms       222 ms        1.16   (36 ns more a lookup)
//   shuffledLookups/1M   355 ms       442 ms        1.28   (87 ns more a lookup)
//   lookups/80000          4.95 ms      4.98 ms     0.98; shuffled 8.07 ms, 8.70 ms, 1.09
//   keys/4000            639 ms       546 ms        0.82   (2,048,000 keys)
//   colliding/former/10000: 0.38 s; colliding/keyed/10000: 1.4 ms, 90,000: 16 ms (2.1 probes
//   a lookup, 5.8 a miss)
// The keyed hash's own work is about 11 ns a name, and it keeps fewer lookups of a tight loop
// waiting on memory at once; a read through the registry after the first takes about 6.5 us
// in all (registry_read_bench).
// The test run takes the small sizes and two rounds; KDOR_BENCH_FULL=1 adds 1,000,000 values,
// 4,000 key lines and 90,000 colliding names (and 10,000 of them for the former index, which
// takes time in the square of their number).
#include "registry/store_format.h"

#include "former_store.h"
#include "store_texts.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace storetexts;

double threadSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0 : (n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
}

// The two stores behind one interface of free functions.
struct Keyed {
    static platform::regstore::Store parse(std::string_view text) {
        return platform::regstore::parse(text);
    }
    static std::uint32_t keyAt(const platform::regstore::Store& store, std::string_view path) {
        return *platform::regstore::findKey(store, *platform::regstore::splitPath(path));
    }
};
struct Former {
    static platform::formerstore::Store parse(std::string_view text) {
        return platform::formerstore::parse(text);
    }
    static std::uint32_t keyAt(const platform::formerstore::Store& store, std::string_view path) {
        return *platform::formerstore::findKey(store, *platform::formerstore::splitPath(path));
    }
};

void indexFigures(benchmark::State& state, const platform::regstore::Store& store) {
    const auto load = store.indexLoad();
    state.counters["probes_a_lookup"] =
        static_cast<double>(load.hitProbes) / static_cast<double>(load.names);
    state.counters["probes_a_miss"] =
        static_cast<double>(load.missProbes) / static_cast<double>(load.slots);
}
void indexFigures(benchmark::State&, const platform::formerstore::Store&) {}

// Runs former() and keyed() once a round, by turns.
template <class FormerJob, class KeyedJob>
void byTurns(benchmark::State& state, FormerJob former, KeyedJob keyed) {
    std::vector<double> formerSeconds;
    std::vector<double> keyedSeconds;
    std::vector<double> ratios;
    bool formerFirst = true;
    for (auto _ : state) {
        double spent[2] = {};
        for (int turn = 0; turn < 2; ++turn) {
            const bool runFormer = (turn == 0) == formerFirst;
            const double start = threadSeconds();
            if (runFormer)
                former();
            else
                keyed();
            spent[runFormer ? 0 : 1] = threadSeconds() - start;
        }
        formerSeconds.push_back(spent[0]);
        keyedSeconds.push_back(spent[1]);
        ratios.push_back(spent[1] / spent[0]);
        state.SetIterationTime(spent[0] + spent[1]);
        formerFirst = !formerFirst;
    }
    state.counters["former_ms"] = median(formerSeconds) * 1e3;
    state.counters["keyed_ms"] = median(keyedSeconds) * 1e3;
    state.counters["ratio"] = median(ratios);
}

void parseByTurns(benchmark::State& state, bool keys) {
    const int n = static_cast<int>(state.range(0));
    const std::string text = keys ? manyKeys(n) : manyValues(n);
    byTurns(
        state, [&] { benchmark::DoNotOptimize(Former::parse(text)); },
        [&] { benchmark::DoNotOptimize(Keyed::parse(text)); });
    if (!keys)
        indexFigures(state, Keyed::parse(text));
}

// Every value of manyValues(count): the key of each (its number) and its name.
struct Lookup {
    std::size_t key;
    std::string name;
};
std::vector<Lookup> everyValue(int count) {
    constexpr int kPerKey = 250000;
    std::vector<Lookup> out;
    out.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        out.push_back({static_cast<std::size_t>(i / kPerKey),
                       i % kPerKey == 0 ? std::string("V1") : shortName(i % kPerKey)});
    return out;
}

// A parsed store of manyValues(count) with its keys, looking up the values it is given.
template <class Index> class Lookups {
public:
    explicit Lookups(int count) : store_(Index::parse(manyValues(count))) {
        for (int k = 0; k <= (count - 1) / 250000; ++k)
            keys_.push_back(
                Index::keyAt(store_, std::string(kKey) + (k > 0 ? "\\" + std::to_string(k) : "")));
    }
    // The number found.
    std::size_t run(const std::vector<Lookup>& wanted) const {
        std::size_t found = 0;
        for (const auto& w : wanted)
            found += store_.value(keys_[w.key], w.name).has_value() ? 1 : 0;
        return found;
    }

private:
    decltype(Index::parse("")) store_;
    std::vector<std::uint32_t> keys_;
};

void lookupsByTurns(benchmark::State& state, bool shuffled) {
    const int count = static_cast<int>(state.range(0));
    const Lookups<Former> former(count);
    const Lookups<Keyed> keyed(count);
    auto wanted = everyValue(count);
    if (shuffled)
        std::shuffle(wanted.begin(), wanted.end(), std::mt19937(1));
    std::size_t found = 0;
    byTurns(
        state, [&] { found += former.run(wanted); }, [&] { found += keyed.run(wanted); });
    if (found != 2 * wanted.size() * state.iterations())
        state.SkipWithError("a value was not found");
}

template <class Index> void parseColliding(benchmark::State& state) {
    const std::string text = collidingValues(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(Index::parse(text));
    indexFigures(state, Index::parse(text));
}

void registerAll() {
    const bool full = std::getenv("KDOR_BENCH_FULL") != nullptr;
    std::vector<int> sizes = {10000, 80000};
    if (full)
        sizes.push_back(1000000);
    const auto rounds = [&](int n) { return full ? (n >= 1000000 ? 20 : 40) : 2; };
    for (const int n : sizes) {
        benchmark::RegisterBenchmark("byTurns/parse", parseByTurns, false)
            ->Arg(n)
            ->Iterations(rounds(n))
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("byTurns/lookups", lookupsByTurns, false)
            ->Arg(n)
            ->Iterations(rounds(n))
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("byTurns/shuffledLookups", lookupsByTurns, true)
            ->Arg(n)
            ->Iterations(rounds(n))
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("byTurns/keys", parseByTurns, true)
        ->Arg(full ? 4000 : 100)
        ->Iterations(full ? 6 : 2)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("colliding/former", parseColliding<Former>)
        ->Arg(full ? 10000 : 2000)
        ->Unit(benchmark::kMillisecond);
    for (const int n : full ? std::vector<int>{10000, 90000} : std::vector<int>{10000})
        benchmark::RegisterBenchmark("colliding/keyed", parseColliding<Keyed>)
            ->Arg(n)
            ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv) {
    // Freed memory stays with the allocator, so that no round pays for the pages that an
    // earlier one gave back (which one did depends on the sizes freed before it).
    ::mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
    ::mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
    registerAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
