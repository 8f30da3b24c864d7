/*
 * Plays the bus for tests with two containers under one mutex: recv takes injected records from
 * incoming_ in order, and send appends a copy of each frame to sent_. One condition variable
 * serves every waiter, so each change notifies all of them and each rechecks its own predicate.
 */
#include "memory_transport.h"

#include <algorithm>

namespace dalcore {

bool MemoryTransport::send(std::span<const std::uint8_t> frame) {
    {
        std::lock_guard lock(mutex_);
        if (shutDown_)
            return false;
        sent_.emplace_back(frame.begin(), frame.end());
    }
    changed_.notify_all();
    return true;
}

std::optional<KMessage> MemoryTransport::recv(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // A record queued earlier is returned without waiting. Once shut down, the result is empty
    // even if records are still queued.
    changed_.wait_for(lock, timeout, [&] { return shutDown_ || !incoming_.empty(); });
    if (shutDown_ || incoming_.empty())
        return std::nullopt;
    KMessage record = incoming_.front();
    incoming_.pop_front();
    lock.unlock();
    changed_.notify_all();
    return record;
}

void MemoryTransport::shutdown() {
    {
        std::lock_guard lock(mutex_);
        shutDown_ = true;
    }
    changed_.notify_all();
}

void MemoryTransport::inject(std::span<const std::uint8_t> message, std::uint32_t time) {
    KMessage record{};
    // The clamp cuts a longer message to the record's byte array instead of overrunning it, and
    // length then holds the cut size.
    const std::size_t n = std::min(message.size(), sizeof record.bytes);
    std::copy_n(message.begin(), n, record.bytes);
    record.length = static_cast<std::uint16_t>(n);
    record.time = time;
    inject(record);
}

void MemoryTransport::inject(const KMessage& record) {
    {
        std::lock_guard lock(mutex_);
        incoming_.push_back(record);
    }
    changed_.notify_all();
}

std::vector<std::vector<std::uint8_t>> MemoryTransport::sentFrames() const {
    std::lock_guard lock(mutex_);
    return sent_;
}

bool MemoryTransport::waitForSent(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return sent_.size() >= count; });
}

bool MemoryTransport::waitUntilDrained(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // An empty queue shows only that recv took the last record; its caller may still be working on
    // it.
    return changed_.wait_for(lock, timeout, [&] { return incoming_.empty(); });
}

} // namespace dalcore
