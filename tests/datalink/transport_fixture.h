#pragma once

// Helpers of the transport and end-to-end tests: the build tree, waiting for a condition,
// the process's descriptors and threads, and COM port mapping in the settings store.
#include "registry/registry.h"
#include "serialdrv/serialdrv.h"
#include "temp_home.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace transport_test {

using namespace std::chrono_literals;

// Generous bound for anything that must happen.
constexpr auto patience = 10s;

// The build tree: from the test runner, else the one this test was built in.
inline std::filesystem::path buildTree() {
    return std::getenv("KDOR_BUILD_DIR") ? testsupport::buildDir() : KDOR_BINARY_DIR;
}

inline std::filesystem::path simFolder() {
    return buildTree() / "sim";
}

// Polls until done() holds; false when it did not within timeout.
template <class F> bool waitFor(F done, std::chrono::milliseconds timeout = patience) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

inline std::size_t entriesIn(const char* folder) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder))
        ++n;
    return n;
}

// Open descriptors of this process. A count can only be compared as "no more than before":
// a runtime may hold one for a moment when the first count is taken.
inline std::size_t openDescriptors() {
    return entriesIn("/proc/self/fd");
}

// The threads of this process. A thread is started and joined first, so that helper threads
// that a runtime (a sanitizer) starts with the first thread already run.
inline std::size_t threadsRunning() {
    std::thread([] {}).join();
    return entriesIn("/proc/self/task");
}

// Threads end a moment after their join returns in the kernel's view; wait for the count.
inline bool threadsBackTo(std::size_t count) {
    return waitFor([&] { return entriesIn("/proc/self/task") <= count; });
}

inline void mapComPort(int port, const std::string& path) {
    platform::Registry store;
    ASSERT_TRUE(store.createKey(platform::kSerialPortsKey));
    ASSERT_TRUE(store.setString(platform::kSerialPortsKey, "COM" + std::to_string(port), path));
}

} // namespace transport_test
