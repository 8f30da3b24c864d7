#include "forms/delaywithevents.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdint>
#include <thread>

namespace platform {

void DelayWithEvents(int ms) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const std::int64_t maxRounds = std::int64_t{ms} + 1;
    std::int64_t rounds = 0;
    std::int64_t elapsed = 0;
    do {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ++rounds;
        elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    } while (elapsed < ms && rounds < maxRounds);
}

} // namespace platform
