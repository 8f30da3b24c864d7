#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace dalcore {

// Bus load figures for getStats, from the messages the serial and adapter reads count. Ticks
// are milliseconds of the tick count; differences are taken unsigned.
class LinkStatistics {
public:
    // A new sample is taken when at least this long has passed since the last one.
    static constexpr std::uint32_t sampleInterval = 1000;

    void clear();
    // One received message of the given number of bytes, at tick now.
    void count(std::size_t messageBytes, std::uint32_t now);
    // The load in percent: [0] the average since the first message, [1] over the last sample
    // interval. Both 0 before the first message; within sampleInterval of the last sample the
    // figures of that sample.
    std::array<double, 2> sample(std::uint32_t now);

private:
    struct Figures {
        bool started = false; // a message was counted since the last clear
        double bytes = 0;
        double messages = 0;
        std::uint32_t sampleTick = 0;
        double elapsed = 0; // milliseconds covered by the samples so far
        double average = 0;
        double recent = 0;
        double bytesAtSample = 0;
        double messagesAtSample = 0;
    };

    std::mutex mutex_;
    Figures f_;
};

} // namespace dalcore
