// Reads from a settings store of many values: the first read after the file changed (a
// parse of the whole file) and the reads after it (the process's parsed copy). Both should
// grow linearly with the number of values; a read after the first should stay well under
// 50 ms at 100,000 values.
#include "registry/registry.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

const char* const kKey = "Software\\Kelvor Zoruda, Inc\\Many";

// A store file of `count` values in one key, in a fresh folder; removed when it goes.
class ManyValues {
public:
    explicit ManyValues(int count) {
        std::string pattern = (fs::temp_directory_path() / "kdor-registry-bench-XXXXXX").string();
        dir_ = ::mkdtemp(pattern.data());
        file_ = dir_ / "registry";
        std::string text = "[" + std::string(kKey) + "]\n";
        for (int i = 0; i < count; ++i)
            text += "\"Value " + std::to_string(i) + "\" = dword " + std::to_string(i) + "\n";
        std::ofstream(file_, std::ios::binary) << text;
        stamp(1);
    }
    ~ManyValues() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    ManyValues(const ManyValues&) = delete;
    ManyValues& operator=(const ManyValues&) = delete;

    const fs::path& file() const { return file_; }

    // A new modification time (in the past, as a file that settled): the next read parses.
    void stamp(long n) {
        const timespec times[2] = {{1600000000, n}, {1600000000, n}};
        ::utimensat(AT_FDCWD, file_.c_str(), times, 0);
    }

private:
    fs::path dir_;
    fs::path file_;
};

void readsAfterTheFirst(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    ManyValues store(count);
    const platform::Registry reg(store.file());
    reg.queryDword(kKey, "Value 0");
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(reg.queryDword(kKey, "value " + std::to_string(i)));
        i = (i + 7919) % count;
    }
    state.SetComplexityN(count);
}
BENCHMARK(readsAfterTheFirst)
    ->Arg(10000)
    ->Arg(40000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity();

void firstReadAfterAChange(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    ManyValues store(count);
    const platform::Registry reg(store.file());
    long n = 2;
    for (auto _ : state) {
        store.stamp(n++);
        benchmark::DoNotOptimize(reg.queryDword(kKey, "Value " + std::to_string(count - 1)));
    }
    state.SetComplexityN(count);
}
BENCHMARK(firstReadAfterAChange)
    ->Arg(10000)
    ->Arg(40000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace

BENCHMARK_MAIN();
