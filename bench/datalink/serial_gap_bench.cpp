// Pairs of messages sent over a pseudo-terminal a few milliseconds apart, the second from a
// controller that has not sent alone yet: how often the serial driver saw the gap (and so
// delivered two messages), with the machine idle and with a busy loop on the driver's core.
//   apart:  pairs delivered as two messages (the gap was seen)
//
// Arguments: the gap in milliseconds, and 1 for a busy loop pinned to the core that the
// whole process is pinned to (the driver's thread, the sender and the loop share it).
//
// Figures on the shared build machine while other builds kept its 8 cores busy (load about
// 30), two runs: without the loop, pairs 3 ms apart came apart 94-98 times in 100, 5 ms
// apart 92-97, 10 ms apart 99-100; with the loop on the driver's core 67-72, 84-89 and
// 98-100. The scheduler lets a woken thread take the core from a busy one only once it has
// waited a few milliseconds, so gaps shorter than that are hidden whenever the core is busy.
#include "serialdrv/serialdrv.h"

#include "registry/registry.h"
#include "temp_home.h"

#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

Bytes withChecksum(Bytes m) {
    unsigned sum = 0;
    for (auto b : m)
        sum += b;
    m.push_back(static_cast<std::uint8_t>(-sum));
    return m;
}

class Pty {
public:
    Pty() {
        fd_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd_ >= 0 && ::grantpt(fd_) == 0 && ::unlockpt(fd_) == 0) {
            std::array<char, 128> name{};
            if (::ptsname_r(fd_, name.data(), name.size()) == 0)
                slave_ = name.data();
        }
    }
    ~Pty() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;
    const std::string& slave() const { return slave_; }
    bool write(const Bytes& b) {
        return ::write(fd_, b.data(), b.size()) == static_cast<ssize_t>(b.size());
    }

private:
    int fd_ = -1;
    std::string slave_;
};

void gapSeen(benchmark::State& state) {
    const auto gap = std::chrono::milliseconds(state.range(0));
    const bool busy = state.range(1) != 0;
    constexpr int kPairs = 100;
    testsupport::TempHome home;
    Pty pty;
    {
        platform::Registry store;
        store.createKey(platform::kSerialPortsKey);
        store.setString(platform::kSerialPortsKey, "COM1", pty.slave());
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    sched_setaffinity(0, sizeof one, &one);
    std::atomic<bool> loading{busy};
    std::thread loop([&] {
        sched_setaffinity(0, sizeof one, &one);
        while (loading.load(std::memory_order_relaxed)) {
        }
    });

    int apart = 0;
    for (auto _ : state) {
        auto driver = platform::SerialDriver::open(nullptr);
        driver->deviceControl(platform::SerialDriver::kSelectPort, "com1", 5, nullptr, 0, nullptr);
        std::atomic<int> seconds{0};
        const Bytes first = withChecksum({131, 84, 0});
        std::thread reader([&] {
            std::array<std::uint8_t, 160> out{};
            std::size_t n = 0;
            while (driver->deviceControl(platform::SerialDriver::kReadFrame, nullptr, 0, out.data(),
                                         out.size(), &n)) {
                if (out[10] != first[0])
                    ++seconds;
            }
        });
        // The first controller is known; each second one sends only in its pair.
        for (int i = 0; i < 4; ++i) {
            pty.write(first);
            std::this_thread::sleep_for(20ms);
        }
        for (int i = 0; i < kPairs; ++i) {
            pty.write(first);
            std::this_thread::sleep_for(gap);
            pty.write(withChecksum({static_cast<std::uint8_t>(133 + i), 84, 1}));
            std::this_thread::sleep_for(30ms);
        }
        std::this_thread::sleep_for(100ms);
        driver->cancel();
        reader.join();
        apart = seconds.load();
    }
    loading = false;
    loop.join();
    state.counters["apart"] = static_cast<double>(apart) / kPairs;
}
BENCHMARK(gapSeen)->ArgsProduct({{3, 5, 10}, {0, 1}})->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
