// The settings store's keyed index beside the index it had before its hash was keyed
// (former/: the store's code of then, in a namespace of its own), both built into this program
// and measured in one run on the same texts:
//   parse/<index>/N      the parse of a store of N values (a first read's work but the file's
//                        own read): keys of 250,000 values with names of up to three characters
//   lookups/<index>/N    the lookup of every one of those values by name, as reads after the
//                        first do (items_per_second: lookups a second)
//   keys/<index>/N       the parse of a store of nothing but N key lines, 512 one-letter names
//                        deep (the worst case for memory: 16,000 lines are 8,192,000 keys)
//   sideBySide/values/N  the two parses of the store of N values by turns, each round in the
//                        other order, timed by this thread's CPU clock: former_ms and keyed_ms
//                        are the medians, ratio the median of the rounds' keyed/former (goal
//                        at most 1.05)
//   sideBySide/keys/N    the same for the store of N key lines
//   colliding/<index>/N  the parse of a store of N names that all fell into the first 64 slots
//                        of the index under the former unkeyed hash
//   probes_a_lookup      slots a lookup of a held name looks at on average (keyed index)
//   probes_a_miss        slots a lookup of a missing name looks at on average (keyed index)
// The test run takes the small sizes; KDOR_BENCH_FULL=1 adds 1,000,000 values and 90,000
// colliding names (and 10,000 of them for the former index, which takes time in the square of
// their number).
#include "registry/store_format.h"

#include "former_store.h"
#include "store_texts.h"

#include <benchmark/benchmark.h>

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
    static constexpr const char* kName = "keyed";
    static platform::regstore::Store parse(std::string_view text) {
        return platform::regstore::parse(text);
    }
    static std::uint32_t keyAt(const platform::regstore::Store& store, std::string_view path) {
        return *platform::regstore::findKey(store, *platform::regstore::splitPath(path));
    }
};
struct Former {
    static constexpr const char* kName = "former";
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

template <class Index> void parseMany(benchmark::State& state) {
    const std::string text = manyValues(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(Index::parse(text));
    indexFigures(state, Index::parse(text));
}

template <class Index> void parseKeys(benchmark::State& state) {
    const std::string text = manyKeys(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(Index::parse(text));
    state.counters["keys"] = static_cast<double>(state.range(0)) * 512;
}

template <class Index> void parseColliding(benchmark::State& state) {
    const std::string text = collidingValues(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(Index::parse(text));
    indexFigures(state, Index::parse(text));
}

// Every value of manyValues(count): the key of each (as its path) and its name.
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

template <class Index> void lookups(benchmark::State& state, bool shuffled) {
    const int count = static_cast<int>(state.range(0));
    const auto store = Index::parse(manyValues(count));
    auto wanted = everyValue(count);
    if (shuffled)
        std::shuffle(wanted.begin(), wanted.end(), std::mt19937(1));
    std::vector<std::uint32_t> keys;
    for (std::size_t k = 0; k <= static_cast<std::size_t>(count - 1) / 250000; ++k) {
        std::string path = kKey;
        if (k > 0)
            path += "\\" + std::to_string(k);
        keys.push_back(Index::keyAt(store, path));
    }
    std::size_t found = 0;
    for (auto _ : state) {
        for (const auto& w : wanted)
            found += store.value(keys[w.key], w.name).has_value() ? 1 : 0;
    }
    if (found != wanted.size() * state.iterations())
        state.SkipWithError("a value was not found");
    state.SetItemsProcessed(static_cast<std::int64_t>(found));
}

void sideBySide(benchmark::State& state, bool keys) {
    const int n = static_cast<int>(state.range(0));
    const std::string text = keys ? manyKeys(n) : manyValues(n);
    std::vector<double> former;
    std::vector<double> keyed;
    std::vector<double> ratios;
    bool formerFirst = true;
    for (auto _ : state) {
        double spent[2] = {};
        for (int turn = 0; turn < 2; ++turn) {
            const bool runFormer = (turn == 0) == formerFirst;
            const double start = threadSeconds();
            if (runFormer)
                benchmark::DoNotOptimize(Former::parse(text));
            else
                benchmark::DoNotOptimize(Keyed::parse(text));
            spent[runFormer ? 0 : 1] = threadSeconds() - start;
        }
        former.push_back(spent[0]);
        keyed.push_back(spent[1]);
        ratios.push_back(spent[1] / spent[0]);
        state.SetIterationTime(spent[0] + spent[1]);
        formerFirst = !formerFirst;
    }
    state.counters["former_ms"] = median(former) * 1e3;
    state.counters["keyed_ms"] = median(keyed) * 1e3;
    state.counters["ratio"] = median(ratios);
}

template <class Index>
void registerFor(const std::vector<int>& sizes, const std::vector<int>& collidingSizes) {
    const std::string name = Index::kName;
    for (const int n : sizes) {
        benchmark::RegisterBenchmark(("parse/" + name).c_str(), parseMany<Index>)
            ->Arg(n)
            ->Unit(benchmark::kMillisecond);
        for (const bool shuffled : {false, true})
            benchmark::RegisterBenchmark(
                ("lookups/" + name + (shuffled ? "/shuffled" : "/stored")).c_str(), lookups<Index>,
                shuffled)
                ->Arg(n)
                ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark(("keys/" + name).c_str(), parseKeys<Index>)
        ->Arg(sizes.size() > 2 ? 16000 : 500)
        ->Unit(benchmark::kMillisecond);
    for (const int n : collidingSizes)
        benchmark::RegisterBenchmark(("colliding/" + name).c_str(), parseColliding<Index>)
            ->Arg(n)
            ->Unit(benchmark::kMillisecond);
}

void registerAll() {
    const bool full = std::getenv("KDOR_BENCH_FULL") != nullptr;
    std::vector<int> sizes = {10000, 80000};
    if (full)
        sizes.push_back(1000000);
    registerFor<Former>(sizes, {full ? 10000 : 2000});
    registerFor<Keyed>(sizes, full ? std::vector<int>{10000, 90000} : std::vector<int>{10000});
    for (const int n : sizes)
        benchmark::RegisterBenchmark("sideBySide/values", sideBySide, false)
            ->Arg(n)
            ->Iterations(full ? (n >= 1000000 ? 20 : 40) : 2)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("sideBySide/keys", sideBySide, true)
        ->Arg(full ? 4000 : 100)
        ->Iterations(full ? 6 : 2)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv) {
    registerAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
