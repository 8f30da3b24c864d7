#pragma once

#include "dalcore.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace dalcore {

// A fixed ring of records. A write into a full ring moves the read index past the oldest
// record, so the ring holds at most N - 1 records and always keeps the newest. Not locked:
// the owner serialises access.
template <std::size_t N> class MessageRing {
public:
    // Returns true when the oldest unread record had to be dropped.
    bool push(const KMessage& record) {
        slots_[write_] = record;
        write_ = (write_ + 1) % N;
        if (write_ != read_)
            return false;
        read_ = (read_ + 1) % N;
        return true;
    }

    bool pop(KMessage& out) {
        if (empty())
            return false;
        out = slots_[read_];
        read_ = (read_ + 1) % N;
        return true;
    }

    bool empty() const { return read_ == write_; }
    std::size_t size() const { return (write_ + N - read_) % N; }
    void reset() { read_ = write_ = 0; }

private:
    std::array<KMessage, N> slots_{};
    std::size_t read_ = 0;
    std::size_t write_ = 0;
};

constexpr std::size_t receiveRingSlots = 1000;
constexpr std::size_t transmitRingSlots = 100;

// Records from the bus waiting for a caller, with the unread and new-record counters.
class ReceiveRing {
public:
    void push(const KMessage& record);
    // Copies the oldest unread record; false when the ring is empty.
    bool read(KMessage& out);
    std::uint16_t unreadCount() const;
    // The records received since the previous call; the count starts again at 0.
    std::uint32_t takeNewCount();
    void resetNewCount();
    // Empties the ring; the counters stay as they are.
    void flush();
    std::size_t held() const;

private:
    mutable std::mutex mutex_;
    MessageRing<receiveRingSlots> ring_;
    std::uint16_t unread_ = 0;
    std::uint32_t newCount_ = 0;
};

// Records queued for sending. Written by callers and by the transmit thread; the transmit
// thread sleeps on it while there is nothing to send.
class TransmitRing {
public:
    // Returns true when the oldest unsent record had to be dropped.
    bool push(const KMessage& record);
    bool pop(KMessage& out);
    bool empty() const;
    std::size_t held() const;
    void flush();

    // Blocks until a record is queued, wake() is called or running is found clear.
    void waitForRecord(const std::atomic<bool>& running);
    void wake();
    // Forgets a wake() that no waiter took.
    void clearWake();

private:
    mutable std::mutex mutex_;
    std::condition_variable queued_;
    MessageRing<transmitRingSlots> ring_;
    bool woken_ = false;
};

} // namespace dalcore
