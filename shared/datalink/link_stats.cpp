#include "link_stats.h"

namespace dalcore {

namespace {

// Line time in milliseconds: 10 bit times a byte at 9600 baud, and the idle of at least
// 12 bit times that ends every message.
constexpr double byteTime = 1.04166;
constexpr double messageGap = 1.25;

double busTime(double bytes, double messages) {
    return bytes * byteTime + messages * messageGap;
}

} // namespace

void LinkStatistics::clear() {
    std::lock_guard lock(mutex_);
    f_ = Figures{};
}

void LinkStatistics::count(std::size_t messageBytes, std::uint32_t now) {
    std::lock_guard lock(mutex_);
    if (!f_.started) {
        f_.started = true;
        f_.sampleTick = now;
    }
    f_.bytes += static_cast<double>(messageBytes);
    f_.messages += 1;
}

std::array<double, 2> LinkStatistics::sample(std::uint32_t now) {
    std::lock_guard lock(mutex_);
    if (!f_.started)
        return {0, 0};
    const std::uint32_t interval = now - f_.sampleTick;
    if (interval < sampleInterval)
        return {f_.average, f_.recent};
    f_.elapsed += interval;
    f_.average = busTime(f_.bytes, f_.messages) * 100 / f_.elapsed;
    f_.recent =
        busTime(f_.bytes - f_.bytesAtSample, f_.messages - f_.messagesAtSample) * 100 / interval;
    f_.bytesAtSample = f_.bytes;
    f_.messagesAtSample = f_.messages;
    f_.sampleTick = now;
    return {f_.average, f_.recent};
}

} // namespace dalcore
