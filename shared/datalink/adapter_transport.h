#pragma once

#include "link_stats.h"
#include "transport.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

namespace platform {
class AdapterLibrary;
}

namespace dalcore {

struct AdapterOptions {
    bool rawMode = false;    // the adapter took J1708 raw mode
    bool echo = false;       // the adapter echoes sent messages: one echo byte per message
    bool halveTimes = false; // the adapter's time stamps count half milliseconds
};

// The bytes of the adapter's read buffer after a read that returned result: a 4-byte
// big-endian time stamp, the echo byte when echo is on, then the message. The low byte of a
// non-negative result is the byte count; a record when the count leaves at least one message
// byte and lies within the buffer. At most 152 message bytes are kept.
std::optional<KMessage> decodeAdapterMessage(std::span<const std::uint8_t> buffer, int result,
                                             const AdapterOptions& options);

// A connected client of an RP1210A adapter library.
class AdapterTransport : public Transport {
public:
    static constexpr short readBufferSize = 160;
    // After a read that delivered nothing (an adapter error) the next read waits this long,
    // so that a failing adapter is not polled without pause.
    static constexpr std::chrono::milliseconds failedReadPause{50};

    AdapterTransport(std::unique_ptr<platform::AdapterLibrary> library, short clientId,
                     AdapterOptions options, LinkStatistics& stats);
    // Disconnects the client unless shutdown did, then unloads the library. The threads that
    // used the transport have been joined by then.
    ~AdapterTransport() override;

    // The priority and message bytes of the frame (with raw mode also its checksum behind
    // them, outside the size passed); the adapter's result is not checked.
    bool send(std::span<const std::uint8_t> frame) override;
    // A blocking adapter read; the disconnect in shutdown ends it.
    std::optional<KMessage> recv(std::chrono::milliseconds timeout) override;
    // Disconnects the client, which ends a blocked read.
    void shutdown() override;

private:
    bool waitForShutdown(std::chrono::milliseconds timeout);

    std::unique_ptr<platform::AdapterLibrary> library_;
    const short clientId_;
    const AdapterOptions options_;
    LinkStatistics& stats_;
    std::mutex mutex_;
    std::condition_variable stopped_;
    bool shutDown_ = false;
};

} // namespace dalcore
