#pragma once

// The simulated truck's controls for a test program that links no simulated truck (the run
// scripts' way in): the build's simtruck_control.so, opened once the program has loaded the
// adapter, reaches the truck that the adapter brought in.

#include "temp_home.h"

#include <dlfcn.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace testsupport {

class TruckControl {
public:
    TruckControl() {
        const auto path = buildDir() / "tests" / "simtruck_control.so";
        handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_)
            throw std::runtime_error(dlerror());
        bind(holdFromRequest, "simtruck_hold_from_request");
        bind(connected, "simtruck_connected");
        bind(holding, "simtruck_holding");
        bind(releaseReplies, "simtruck_release_replies");
        bind(setTotal, "simtruck_set_total");
        bind(setClock, "simtruck_set_clock");
    }
    ~TruckControl() { dlclose(handle_); }
    TruckControl(const TruckControl&) = delete;
    TruckControl& operator=(const TruckControl&) = delete;

    // The answers held from the tool's next request of pid from mid on.
    void (*holdFromRequest)(std::uint8_t mid, std::uint8_t pid) = nullptr;
    // Whether the adapter has a client.
    int (*connected)() = nullptr;
    int (*holding)() = nullptr;
    void (*releaseReplies)() = nullptr;
    void (*setTotal)(std::uint8_t mid, std::uint8_t pid, std::uint32_t value) = nullptr;
    // The controller's clock, running on from this UTC time.
    void (*setClock)(std::uint8_t mid, std::int64_t utcSeconds) = nullptr;

private:
    template <class F> void bind(F*& function, const char* name) {
        function = reinterpret_cast<F*>(dlsym(handle_, name));
        if (!function)
            throw std::runtime_error(std::string("missing export ") + name);
    }

    void* handle_;
};

} // namespace testsupport
