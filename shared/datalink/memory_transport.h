#pragma once

#include "transport.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

namespace dalcore {

// A bus in memory: a test puts messages in for the receive thread and reads back the frames
// the transmit thread sent.
class MemoryTransport : public Transport {
public:
    bool send(std::span<const std::uint8_t> frame) override;
    std::optional<KMessage> recv(std::chrono::milliseconds timeout) override;
    void shutdown() override;

    // Queues a received message (MID first); at most 152 bytes are kept.
    void inject(std::span<const std::uint8_t> message, std::uint32_t time = 0);
    void inject(const KMessage& record);

    std::vector<std::vector<std::uint8_t>> sentFrames() const;
    // Waits until at least count frames were sent; false on time-out.
    bool waitForSent(std::size_t count, std::chrono::milliseconds timeout) const;
    // Waits until every injected message was taken by recv; false on time-out.
    bool waitUntilDrained(std::chrono::milliseconds timeout) const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::deque<KMessage> incoming_;
    std::vector<std::vector<std::uint8_t>> sent_;
    bool shutDown_ = false;
};

} // namespace dalcore
