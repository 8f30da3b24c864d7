// The settings store at 10,000, 80,000 and 1,000,000 values (the last near the 16 MiB
// limit; 1,280,000 values fit only in a hand-written compact form that takes more than the
// limit when saved, which readers refuse): the first read after a change (a parse of the
// whole file), one change written back, and the peak memory of a process that does each,
// beside the file's size. Also the worst case for memory: a file of nothing but short key
// names, 8 million keys.
//   file_MiB:        the store file
//   parsed_MiB:      what the parsed store holds
//   peak_MiB:        the peak resident size of a fresh process that reads (or changes) the
//                    store (about 3 MiB of it is the program itself)
//   probes_a_lookup: index slots that a lookup of a name held looks at, on average
//
// Figures of a RelWithDebInfo (-O2) build on the shared 8-core build machine under heavy load
// (load average about 20), CPU time (KDOR_BENCH_FULL=1); under such load the times of one run
// scatter by up to three times:
//   values      file      parsed    first read         one change
//   10,000      0.15 MiB   0.4 MiB    7 ms,   4.6 MiB    4 ms,  4.5 MiB
//   80,000      1.2 MiB    3.5 MiB   25 ms,  11 MiB     39 ms, 12 MiB
//   1,000,000  15.2 MiB   45 MiB    1.3 s, 106 MiB     2.0 s, 106 MiB
//   1,280,000 compact lines, 12.2 MiB: refused (saved form too large) in 1.4 s, 123 MiB
//   8,192,000 short keys, 15.7 MiB: 259 MiB parsed, 15 s, 490 MiB peak
// (The tree of a node per key before took about 3.1 GB to read and 6.3 GB to change a store
// of 8.3 million short keys.) The parse alone, beside the index of before in one run:
// store_index_bench.cpp.
//
// Beside the first read of random names, the same store of names that all fell into the first
// 64 slots of the index under its former unkeyed hash (firstReadColliding), same machine:
//   values   random names             colliding names          colliding, unkeyed hash before
//   10,000   7 ms, 1.8 probes a        2.3 ms, 1.8 probes a     0.54 s (17,063 slots a value
//            lookup                    lookup                   looked at by the parse)
//   80,000   25 ms, 1.8                40 ms, 1.8               28 s
#include "registry/registry.h"
#include "registry/store_format.h"

#include "peak_memory.h"
#include "store_texts.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

using storetexts::collidingValues;
using storetexts::kKey;
using storetexts::manyKeys;
using storetexts::manyValues;
constexpr double kMiB = 1024.0 * 1024.0;

// A store file in a fresh folder; removed when it goes.
class StoreFile {
public:
    explicit StoreFile(const std::string& text) {
        std::string pattern = (fs::temp_directory_path() / "kdor-store-bench-XXXXXX").string();
        dir_ = ::mkdtemp(pattern.data());
        file_ = dir_ / "registry";
        std::ofstream(file_, std::ios::binary) << text;
        stamp(1);
    }
    ~StoreFile() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    StoreFile(const StoreFile&) = delete;
    StoreFile& operator=(const StoreFile&) = delete;

    const fs::path& file() const { return file_; }
    // A settled modification time of its own: the next read parses.
    void stamp(long n) const {
        const timespec times[2] = {{1600000000, n}, {1600000000, n}};
        ::utimensat(AT_FDCWD, file_.c_str(), times, 0);
    }

private:
    fs::path dir_;
    fs::path file_;
};

// Runs this program afresh as "--peak <read|change> <store file>": it does the one call and
// writes its peak resident size in KiB. Gives that size in MiB.
double peakOfFreshProcess(const char* what, const fs::path& file) {
    return benchsupport::peakOfFreshProcess({"store_size_bench", "--peak", what, file});
}

int peakRun(const std::string& what, const char* file) {
    try {
        platform::Registry reg(file);
        if (what == "change")
            reg.setDword(kKey, "V1", 7);
        else
            reg.queryDword(kKey, "V1");
    } catch (const platform::RegistryError&) {
    }
    benchsupport::printPeakKiB();
    return 0;
}

void figures(benchmark::State& state, const StoreFile& store, const std::string& text,
             bool change) {
    const auto parsed = platform::regstore::parse(text);
    state.counters["file_MiB"] = static_cast<double>(text.size()) / kMiB;
    state.counters["parsed_MiB"] = static_cast<double>(parsed.memoryBytes()) / kMiB;
    state.counters["peak_MiB"] = peakOfFreshProcess(change ? "change" : "read", store.file());
}

void firstReadOf(benchmark::State& state, const std::string& text) {
    const auto load = platform::regstore::parse(text).indexLoad();
    state.counters["probes_a_lookup"] =
        static_cast<double>(load.hitProbes) / static_cast<double>(load.names);
    const StoreFile store(text);
    const platform::Registry reg(store.file());
    long n = 2;
    for (auto _ : state) {
        store.stamp(n++);
        benchmark::DoNotOptimize(reg.queryDword(kKey, "V1"));
    }
    figures(state, store, text, false);
}

void firstRead(benchmark::State& state) {
    firstReadOf(state, manyValues(static_cast<int>(state.range(0))));
}

void firstReadColliding(benchmark::State& state) {
    firstReadOf(state, collidingValues(static_cast<int>(state.range(0))));
}

// 1,280,000 values in 13 MiB of compact lines: refused as too large when saved.
void compactStoreRefused(benchmark::State& state) {
    const std::string text = manyValues(1280000, true);
    const StoreFile store(text);
    const platform::Registry reg(store.file());
    long n = 2;
    for (auto _ : state) {
        store.stamp(n++);
        try {
            reg.queryDword(kKey, "V1");
        } catch (const platform::RegistryError&) {
        }
    }
    state.counters["file_MiB"] = static_cast<double>(text.size()) / kMiB;
    state.counters["peak_MiB"] = peakOfFreshProcess("read", store.file());
}

void oneChange(benchmark::State& state) {
    const std::string text = manyValues(static_cast<int>(state.range(0)));
    const StoreFile store(text);
    platform::Registry reg(store.file());
    std::uint32_t n = 0;
    for (auto _ : state)
        reg.setDword(kKey, "V1", ++n);
    figures(state, store, text, true);
}

void shortKeys(benchmark::State& state) {
    const std::string text = manyKeys(static_cast<int>(state.range(0)));
    const StoreFile store(text);
    const platform::Registry reg(store.file());
    long n = 2;
    for (auto _ : state) {
        store.stamp(n++);
        benchmark::DoNotOptimize(reg.keyExists("0\\b"));
    }
    state.counters["keys"] = static_cast<double>(state.range(0)) * 512;
    figures(state, store, text, false);
}
// The test run takes the small sizes; KDOR_BENCH_FULL=1 adds the large ones.
void registerSizes() {
    const bool full = std::getenv("KDOR_BENCH_FULL") != nullptr;
    for (auto* b : {benchmark::RegisterBenchmark("firstRead", firstRead),
                    benchmark::RegisterBenchmark("oneChange", oneChange)}) {
        b->Arg(10000)->Arg(80000)->Unit(benchmark::kMillisecond);
        if (full)
            b->Arg(1000000);
    }
    benchmark::RegisterBenchmark("firstReadColliding", firstReadColliding)
        ->Arg(10000)
        ->Arg(80000)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("shortKeys", shortKeys)
        ->Arg(full ? 16000 : 500)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    if (full)
        benchmark::RegisterBenchmark("compactStoreRefused", compactStoreRefused)
            ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--peak")
        return peakRun(argv[2], argv[3]);
    registerSizes();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
