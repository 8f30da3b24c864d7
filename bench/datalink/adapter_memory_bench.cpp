// A program's memory over a long polling run on the run scripts' way in: dalcore.so opens the
// simulated adapter from an RP1210 folder made by the run scripts' own prepare_run_profile (the
// program links no truck; the adapter brings it in), and asks what TVX3's parameter monitor asks
// at each poll (the clock, then one slot of its schedule), as fast as the truck answers instead
// of every 220 ms: an hour's polls take some seconds. The process's resident memory is read
// after the first five minutes' polls and at the end.
//   rss_start_KiB, rss_end_KiB:  resident memory then
//   growth_KiB_per_hour:         its growth, per hour of polls
//   requests:                    the tool's requests sent in all
//
// Arguments: the minutes of polls, and 1 for the adapter's logs kept (as a case that asserts
// on them asks), 0 as in a program's run.
//
// Figures (shared 8-core build machine under heavy load, RelWithDebInfo, 60 minutes of polls,
// 32,726 requests, one run each): without the logs the resident memory stays at 6,412 KiB from
// the fifth minute to the end (growth 0 KiB an hour); with the logs kept it grows by about
// 1,750 KiB an hour (6,648 to 8,256 KiB), as every run did before the logs were kept only
// where a case asks for them. An hour's polls took 164 s.
#include "temp_home.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The monitor's poll schedule (MID, PID), one slot a poll after the clock's request.
struct Slot {
    std::uint8_t mid;
    std::uint8_t pid;
};
constexpr Slot Schedule[] = {{142, 252}, {128, 166}, {128, 154}, {128, 188}, {128, 189},
                             {142, 66},  {142, 74},  {142, 87},  {142, 88},  {142, 150},
                             {142, 155}, {142, 235}, {142, 236}, {142, 246}, {142, 248},
                             {142, 249}, {142, 250}, {142, 247}};
constexpr int PollMs = 220;
constexpr std::uint8_t ToolMid = 172;

long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word)
        if (word == "VmRSS:") {
            long kib = 0;
            status >> kib;
            return kib;
        }
    return 0;
}

class Library {
public:
    explicit Library(const std::filesystem::path& path)
        : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        if (!handle_)
            throw std::runtime_error(dlerror());
    }
    ~Library() { dlclose(handle_); }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    template <class F> F* bind(const char* name) const {
        if (void* symbol = dlsym(handle_, name))
            return reinterpret_cast<F*>(symbol);
        throw std::runtime_error(std::string("missing export ") + name);
    }

private:
    void* handle_;
};

void pollingRun(benchmark::State& state) {
    const int minutes = static_cast<int>(state.range(0));
    const bool logs = state.range(1) != 0;
    if (!std::getenv("KDOR_BUILD_DIR"))
        setenv("KDOR_BUILD_DIR", KDOR_BINARY_DIR, 1);
    const auto build = testsupport::buildDir();
    testsupport::TempHome home;
    const auto profile = home.root() / "tvx3-profile";
    const std::string prepare = "bash -c '. \"$0\"/scripts/run-prepare && prepare_run_profile "
                                "tvx3 \"$1\" \"$2\"' '" KDOR_SOURCE_DIR "' '" +
                                build.string() + "' '" + profile.string() + "'";
    if (std::system(prepare.c_str()) != 0) {
        state.SkipWithError("no run profile made");
        return;
    }
    setenv("XDG_CONFIG_HOME", (profile / "config").c_str(), 1);
    setenv("XDG_STATE_HOME", (profile / "state").c_str(), 1);

    const Library dalcore(build / "shared" / "dalcore.so");
    const auto openRP1210 =
        dalcore
            .bind<std::int16_t(const char*, const char*, std::int16_t, std::int16_t, std::int16_t)>(
                "openRP1210");
    const auto closePort = dalcore.bind<std::int16_t(std::int16_t)>("closePort");
    const auto initMID = dalcore.bind<void(std::uint32_t)>("initMID");
    const auto requestData =
        dalcore.bind<std::int16_t(std::uint32_t, std::uint32_t, std::uint32_t)>("requestData");
    const auto numNewMessages = dalcore.bind<std::int32_t()>("numNewMessages");
    const auto flushNewMessages = dalcore.bind<std::int32_t()>("flushNewMessages");

    for (auto _ : state) {
        if (openRP1210("SIMRP", "J1708", 1, 0, 0) < 0) {
            state.SkipWithError("the adapter did not open");
            return;
        }
        initMID(128);
        initMID(142);
        if (logs) {
            // The truck's library is loaded now; its controls reach the same truck.
            const Library control(build / "tests" / "simtruck_control.so");
            control.bind<void(int)>("simtruck_keep_logs")(1);
        }
        const long polls = static_cast<long>(minutes) * 60'000 / PollMs;
        const long warmUp = 5L * 60'000 / PollMs;
        long start = 0;
        long requests = 0;
        for (long poll = 0; poll < polls; ++poll) {
            if (poll == warmUp)
                start = residentKiB();
            flushNewMessages();
            const Slot& slot = Schedule[static_cast<std::size_t>(poll) % std::size(Schedule)];
            requestData(142, ToolMid, 251);
            requestData(slot.mid, ToolMid, slot.pid);
            requests += 2;
            // The clock's answer is there (the slot's may come with the next poll).
            const auto deadline = std::chrono::steady_clock::now() + 200ms;
            while (numNewMessages() < 1 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(50us);
        }
        const long end = residentKiB();
        closePort(0);
        if (start == 0)
            start = end;
        state.counters["rss_start_KiB"] = static_cast<double>(start);
        state.counters["rss_end_KiB"] = static_cast<double>(end);
        const double measuredMinutes = minutes > 5 ? minutes - 5 : minutes;
        state.counters["growth_KiB_per_hour"] =
            static_cast<double>(end - start) * 60.0 / measuredMinutes;
        state.counters["requests"] = static_cast<double>(requests);
    }
}

} // namespace

BENCHMARK(pollingRun)
    ->ArgsProduct({{1, 60}, {0, 1}})
    ->ArgNames({"minutes", "logs"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
