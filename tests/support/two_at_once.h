#pragma once

// One call made from two threads at once, as a program's close and an exit handler on another
// thread may make it.
#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <thread>

namespace testsupport {

struct TwoAtOnce {
    bool ended = false; // both calls returned within the wait
    int failures = 0;   // calls that threw
};

// Runs `call` on two threads at once and waits at most `patience` for both. Calls that do not
// return are left running to the end of the test program: `keep` is then run, which must keep
// alive (leak) whatever they use.
inline TwoAtOnce twoAtOnce(std::function<void()> call, std::chrono::milliseconds patience,
                           const std::function<void()>& keep) {
    struct Calls {
        std::function<void()> call;
        std::atomic<int> ended{0};
        std::atomic<int> failures{0};
    };
    const auto calls = std::make_shared<Calls>();
    calls->call = std::move(call);
    const auto once = [calls] {
        try {
            calls->call();
        } catch (const std::exception&) {
            ++calls->failures;
        }
        ++calls->ended;
    };
    std::thread first(once);
    std::thread second(once);
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (calls->ended.load() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (calls->ended.load() < 2) {
        first.detach();
        second.detach();
        keep();
        return TwoAtOnce{false, calls->failures.load()};
    }
    first.join();
    second.join();
    return TwoAtOnce{true, calls->failures.load()};
}

} // namespace testsupport
