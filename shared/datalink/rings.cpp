/*
 * Puts a lock around the record rings that connect the bus threads with callers. ReceiveRing
 * counts records next to its ring, and TransmitRing adds a condition variable on which the
 * transmit thread sleeps until a record, a wake() or a stop.
 */
#include "rings.h"

namespace dalcore {

void ReceiveRing::push(const KMessage& record) {
    std::lock_guard lock(mutex_);
    ring_.push(record);
    ++unread_;
    ++newCount_;
}

bool ReceiveRing::read(KMessage& out) {
    std::lock_guard lock(mutex_);
    if (!ring_.pop(out))
        return false;
    // Keeps the unsigned counter from wrapping below 0.
    if (unread_ > 0)
        --unread_;
    return true;
}

std::uint16_t ReceiveRing::unreadCount() const {
    std::lock_guard lock(mutex_);
    return unread_;
}

std::uint32_t ReceiveRing::takeNewCount() {
    std::lock_guard lock(mutex_);
    // Read and cleared under one lock, so a record pushed meanwhile is counted in the next call.
    const std::uint32_t count = newCount_;
    newCount_ = 0;
    return count;
}

void ReceiveRing::resetNewCount() {
    std::lock_guard lock(mutex_);
    newCount_ = 0;
}

void ReceiveRing::flush() {
    std::lock_guard lock(mutex_);
    ring_.reset();
}

std::size_t ReceiveRing::held() const {
    std::lock_guard lock(mutex_);
    return ring_.size();
}

bool TransmitRing::push(const KMessage& record) {
    bool dropped;
    {
        std::lock_guard lock(mutex_);
        dropped = ring_.push(record);
    }
    // Notified after the lock is gone, so the woken thread need not wait for it.
    queued_.notify_all();
    return dropped;
}

bool TransmitRing::pop(KMessage& out) {
    std::lock_guard lock(mutex_);
    return ring_.pop(out);
}

bool TransmitRing::empty() const {
    std::lock_guard lock(mutex_);
    return ring_.empty();
}

std::size_t TransmitRing::held() const {
    std::lock_guard lock(mutex_);
    return ring_.size();
}

void TransmitRing::flush() {
    std::lock_guard lock(mutex_);
    ring_.reset();
}

void TransmitRing::waitForRecord(const std::atomic<bool>& running) {
    std::unique_lock lock(mutex_);
    // The flag and the ring are tested under the lock, so a wake() before the sleep is not lost.
    // Clearing running does not notify by itself; it has to be followed by wake().
    queued_.wait(lock, [&] { return woken_ || !ring_.empty() || !running.load(); });
    woken_ = false;
}

void TransmitRing::wake() {
    {
        std::lock_guard lock(mutex_);
        woken_ = true;
    }
    queued_.notify_all();
}

void TransmitRing::clearWake() {
    std::lock_guard lock(mutex_);
    woken_ = false;
}

} // namespace dalcore
