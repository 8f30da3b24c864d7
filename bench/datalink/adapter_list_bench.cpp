// The adapter list read on the way to an adapter port (the loader's lookup of a listed
// adapter), from vendor INI files near the 1 MiB read limit that list one large section over
// and over: the time, and the peak memory of a fresh process that does the one lookup, beside
// the files' size.
//   file_MiB: the vendor INI
//   peak_MiB: the peak resident size of a fresh process that looks the adapter up (about
//             3 MiB of it is the program itself)
//
// Figures of a RelWithDebInfo (-O2) build on the shared 8-core build machine (other builds
// running), CPU time of a lookup:
//   case                                               file       lookup    peak
//   0: Devices= 1 a thousand times, 1 MB DeviceParams   0.96 MiB   0.29 ms   5.7 MiB
//   1: Protocols= 1 a thousand times, 1 MB description  0.96 MiB   0.32 ms   5.7 MiB
//   2: Devices= 1 150,000 times, 0.7 MB DeviceParams    0.99 MiB   4.9 ms    6.3 MiB
// (Each listed number copied its section before: 977 MB for the first two, and the third ran
// out of memory and aborted.)
#include "peak_memory.h"
#include "rp1210/rp1210.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr double kMiB = 1024.0 * 1024.0;

// An adapter folder in a fresh temporary folder, with the vendor VBIG; removed when it goes.
class AdapterFolder {
public:
    explicit AdapterFolder(const std::string& vendorIni) : size_(vendorIni.size()) {
        std::string pattern = (fs::temp_directory_path() / "kdor-adapter-list-XXXXXX").string();
        dir_ = ::mkdtemp(pattern.data());
        std::ofstream(dir_ / "RP121032.INI", std::ios::binary)
            << "[RP1210Support]\nAPIImplementations=VBIG\n";
        std::ofstream(dir_ / "VBIG.INI", std::ios::binary) << vendorIni;
    }
    ~AdapterFolder() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    AdapterFolder(const AdapterFolder&) = delete;
    AdapterFolder& operator=(const AdapterFolder&) = delete;

    const fs::path& dir() const { return dir_; }
    std::size_t size() const { return size_; }

private:
    fs::path dir_;
    std::size_t size_;
};

std::string repeated(const char* number, int times) {
    std::string list = number;
    for (int i = 1; i < times; ++i)
        list += std::string(",") + number;
    return list;
}

// The three vendor INIs: a listed section repeated, filled up to near the read limit.
std::string vendorIni(int which) {
    switch (which) {
    case 0:
        return "[VendorInformation]\nDevices=" + repeated("1", 1000) +
               "\n[DeviceInformation1]\nDeviceID=1\nDeviceParams=" + std::string(1'000'000, 'p') +
               "\n";
    case 1:
        return "[VendorInformation]\nProtocols=" + repeated("1", 1000) +
               "\n[ProtocolInformation1]\nProtocolString=J1708\nDevices=1\nProtocolDescription=" +
               std::string(1'000'000, 'd') + "\n";
    default:
        return "[VendorInformation]\nDevices=" + repeated("1", 150'000) +
               "\n[DeviceInformation1]\nDeviceID=1\nDeviceParams=" + std::string(740'000, 'p') +
               "\n";
    }
}

void lookUp(const fs::path& dir) {
    std::string error;
    // No library is installed: the lookup reads the whole list, then says the library is
    // missing.
    benchmark::DoNotOptimize(platform::AdapterLibrary::load("VBIG", dir, &error));
    benchmark::DoNotOptimize(error);
}

// Runs this program afresh as "--peak <folder>": the one lookup, then its peak memory in KiB.
int peakRun(const char* dir) {
    lookUp(dir);
    benchsupport::printPeakKiB();
    return 0;
}

void listedOverAndOver(benchmark::State& state) {
    const AdapterFolder folder(vendorIni(static_cast<int>(state.range(0))));
    for (auto _ : state)
        lookUp(folder.dir());
    state.counters["file_MiB"] = static_cast<double>(folder.size()) / kMiB;
    state.counters["peak_MiB"] =
        benchsupport::peakOfFreshProcess({"adapter_list_bench", "--peak", folder.dir()});
}
BENCHMARK(listedOverAndOver)
    ->ArgName("case")
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--peak")
        return peakRun(argv[2]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
