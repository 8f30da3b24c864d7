#pragma once

#include "link_stats.h"
#include "serialdrv/framing.h"
#include "transport.h"

#include <atomic>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace platform {
class SerialDriver;
}

namespace dalcore {

// The frame of the serial driver's read control: L, the complement of L, a 32-bit tick count
// (little-endian, bit 31 ignored, 0.841 µs a tick), 4 unused bytes, then L - 8 message bytes.
// A record when byte 1 is the complement of byte 0, 8 < L < 158, and the returned bytes hold
// the whole frame; its time is the tick count in milliseconds, truncated.
std::optional<KMessage> decodeSerialFrame(std::span<const std::uint8_t> frame);

// The serial datalink driver on COM1-COM4.
class SerialTransport : public Transport {
public:
    static constexpr std::uint32_t openMode = 15;
    static constexpr std::uint32_t failedReadMode = 8;

    // Opens the driver, selects COMport (1-4) and sets the mode word 15; nothing when a step
    // fails, with the reason in `error` (a port outside 1-4, or the driver's). Received messages
    // are counted in stats.
    static std::unique_ptr<SerialTransport> open(int port, LinkStatistics& stats,
                                                 std::string* error = nullptr);

    // Releases the port (control 259) and closes the driver. The threads that used the
    // transport have been joined by then.
    ~SerialTransport() override;

    // Control 257 with the whole transmit frame.
    bool send(std::span<const std::uint8_t> frame) override;
    // Control 258: waits for the next frame (the driver's read has no time limit; shutdown
    // ends it). A failed read sets the mode word 8.
    std::optional<KMessage> recv(std::chrono::milliseconds timeout) override;
    // Cancels a blocked read; later reads and writes fail at once.
    void shutdown() override;

    std::uint32_t modeWord() const;
    // How often the driver's framing had to guess where messages end (for the link trace).
    platform::j1708::FramingCounts framingCounts() const;

private:
    SerialTransport(std::unique_ptr<platform::SerialDriver> driver, LinkStatistics& stats);
    void setMode(std::uint32_t mode);

    std::unique_ptr<platform::SerialDriver> driver_;
    LinkStatistics& stats_;
    std::atomic<bool> shutDown_{false};
};

} // namespace dalcore
