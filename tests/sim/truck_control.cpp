// simtruck_control.so: the hosted truck's controls for the cases that walk the run scripts' way
// in. Such a test program links no simulated truck; it opens this library once the program has
// loaded the adapter, so that it reaches the very truck the adapter brought in (the truck's
// library stays loaded from then on) without keeping the adapter itself loaded.
#include "sim_adapter.h"

#include <cstdint>

#define CONTROL_EXPORT __attribute__((visibility("default")))

namespace {

sim::Truck& hostedTruck() {
    return sim::hostedAdapter().truck();
}

} // namespace

extern "C" {

// The answers are held from the tool's next request of this PID from this controller (a
// component-specific request, PID 128) on.
CONTROL_EXPORT void simtruck_hold_from_request(std::uint8_t mid, std::uint8_t pid) {
    hostedTruck().holdRepliesFrom([mid, pid](const sim::Bytes& m) {
        return m.size() >= 4 && m[1] == 128 && m[2] == pid && m[3] == mid;
    });
}

// Whether the adapter and its truck log the traffic (as a case that asserts on it asks).
CONTROL_EXPORT void simtruck_keep_logs(int keep) {
    sim::hostedAdapter().keepLogs(keep != 0);
}

CONTROL_EXPORT int simtruck_connected() {
    return sim::hostedAdapter().connected() ? 1 : 0;
}

CONTROL_EXPORT int simtruck_holding() {
    return hostedTruck().holding() ? 1 : 0;
}

CONTROL_EXPORT void simtruck_release_replies() {
    hostedTruck().releaseReplies();
}

CONTROL_EXPORT void simtruck_set_total(std::uint8_t mid, std::uint8_t pid, std::uint32_t value) {
    if (const auto controller = hostedTruck().controller(mid))
        controller->setTotal(pid, value);
}

// The controller's clock, running on from this UTC time.
CONTROL_EXPORT void simtruck_set_clock(std::uint8_t mid, std::int64_t utcSeconds) {
    if (const auto controller = hostedTruck().controller(mid))
        controller->setClock(utcSeconds, true);
}

} // extern "C"
