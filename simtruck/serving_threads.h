#pragma once

// The reader and writer threads that serve the truck on one line (a pseudo-terminal, a gateway
// connection).

#include "truck.h"

#include <atomic>
#include <cstdint>
#include <thread>

#include <unistd.h>

namespace sim {

// Ends the threads once: the stop event wakes their polls and the truck's waits are cut short.
// Called under the owner's stop lock, so that a stop from a second thread waits until the
// first has joined the threads rather than joining them too.
inline void stopServing(std::atomic<bool>& running, int stopEvent, Truck& truck,
                        std::thread& reader, std::thread& writer) {
    if (running.exchange(false)) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto n = ::write(stopEvent, &one, sizeof one);
        truck.interruptWaits();
    }
    if (reader.joinable())
        reader.join();
    if (writer.joinable())
        writer.join();
}

} // namespace sim
