#include "forms/delaywithevents.h"

#include "clock/clock.h"

#include <QCoreApplication>

#include <cstdint>

namespace platform {

void DelayWithEvents(int ms) {
    const Deadline end(ms);
    const std::int64_t maxRounds = std::int64_t{ms} + 1;
    std::int64_t rounds = 0;
    do {
        QCoreApplication::processEvents();
        sleepMs(1);
        ++rounds;
    } while (rounds < maxRounds && !end.passed());
}

} // namespace platform
