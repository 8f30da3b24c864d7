#pragma once

// The simulated truck as a vehicle-side gateway: connects to the tool's gateway server and
// carries the truck's bus in gateway frames (start, 0xC3, address, n, type, payload, 0xC5).
//
// Data frames from the tool (type 0x00) hold a message and its checksum; while the link is
// on, a message whose checksum holds goes to the truck. While the link is on, every message
// the truck sends goes to the tool as a data frame of the message bytes (1 to 21 bytes, no
// checksum); longer ones cannot travel and are dropped, and so is everything while the link
// is off. Commands (type 0x80) switch the link (01 00 on, 01 05 off) and the power (00 0E v),
// set the wireless timer (00 0D v, answered with a 0x8D frame holding v) and keep the
// connection alive (04 01 17 70 00). Every frame is kept for tests to assert on.
//
// Only loopback addresses (127.0.0.0/8) are ever connected to or bound.

#include "truck.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace sim {

// One frame as the gateway received it.
struct GatewayFrameSeen {
    std::uint8_t start = 0;
    std::uint8_t address = 0;
    std::uint8_t type = 0;
    Bytes payload;
    std::uint8_t end = 0;
};

class GatewayClient {
public:
    struct Options {
        std::uint16_t port = 9130;
        std::string server = "127.0.0.1";
        // The address the connection comes from: another loopback address makes another
        // gateway to the server. Empty: the system's choice.
        std::string local;
        bool answerTimer = true; // answer the wireless-timer command
    };

    static constexpr std::uint8_t typeData = 0x00;
    static constexpr std::uint8_t typeCommand = 0x80;
    static constexpr std::uint8_t typeTimerReply = 0x8D;

    // Connects; throws std::invalid_argument for an address outside the loopback network and
    // std::system_error when the connection cannot be made.
    GatewayClient(std::shared_ptr<Truck> truck, Options options);
    // Closes the connection and stops both threads.
    ~GatewayClient();
    GatewayClient(const GatewayClient&) = delete;
    GatewayClient& operator=(const GatewayClient&) = delete;

    bool linkOn() const;
    bool powerOn() const;
    std::optional<std::uint8_t> wirelessTimer() const;
    int keepAlives() const;
    // Every frame received, in order.
    std::vector<GatewayFrameSeen> frames() const;
    // The command payloads received, in order.
    std::vector<Bytes> commands() const;
    // Waits until check() holds (checked whenever a frame arrives or the connection ends).
    bool waitUntil(const std::function<bool(const GatewayClient&)>& check,
                   std::chrono::milliseconds timeout) const;
    // False once the server closed the connection (or disconnect was called).
    bool connected() const;

    // Bytes to the server as they are (tests send malformed frames with it); false when they
    // could not all be sent.
    bool sendRaw(std::span<const std::uint8_t> bytes);
    // A frame of the given type to the server.
    bool sendFrame(std::uint8_t type, std::span<const std::uint8_t> payload,
                   std::uint8_t address = 0x71);
    // Closes the connection. From any thread; a second call waits until the first has done so.
    void disconnect();

private:
    void readLoop();
    void writeLoop();
    void takeFrame(GatewayFrameSeen frame);
    void stop();

    std::shared_ptr<Truck> truck_;
    Options options_;
    int fd_ = -1;
    int stopEvent_ = -1;
    std::atomic<bool> running_{true};
    std::mutex stopMutex_; // one stop at a time
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::mutex sendMutex_;
    std::vector<GatewayFrameSeen> frames_;
    bool linkOn_ = false;
    bool powerOn_ = false;
    bool connected_ = true;
    std::optional<std::uint8_t> timer_;
    int keepAlives_ = 0;
    std::thread reader_;
    std::thread writer_;
};

} // namespace sim
