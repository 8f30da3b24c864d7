#pragma once

// The simulated truck: controllers on one J1708 bus, and the tool's side of that bus.
//
// A way in (the adapter library, the pseudo-terminal host, or a test itself) hands every
// message the tool sends to fromTool and takes what the truck sends from waitToTool. The
// truck keeps every message the tool sent, in order, for tests to assert on, unless told not
// to (a program's run keeps no log).

#include "controller.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace sim {

// A message on its way to the tool. echo marks the tool's own message coming back.
struct ToolMessage {
    Bytes bytes; // MID first, no checksum
    bool echo = false;
};

class Truck {
public:
    Truck() = default;
    Truck(const Truck&) = delete;
    Truck& operator=(const Truck&) = delete;

    // Replaces every controller; the message log and the queue towards the tool are emptied.
    void setControllers(std::vector<std::shared_ptr<Controller>> controllers);
    // The controller with this MID, nothing when the truck has none.
    std::shared_ptr<Controller> controller(std::uint8_t mid) const;
    std::vector<std::uint8_t> mids() const;

    // How often the controllers send their live values; zero stops it.
    void setBroadcastInterval(std::chrono::milliseconds interval);

    // A lost link: nothing the tool sends reaches the controllers, and nothing reaches the
    // tool, until the link is back.
    void setLinkLost(bool lost);

    // What the controllers answer is held back from the first message of the tool's that
    // matches `mark` on (its own answers too), until releaseReplies; echoes, broadcasts and
    // messages sent unasked still go. A test that must act inside the tool's wait for an
    // answer holds it, so that the wait lasts until the test has acted, however late it sees
    // the mark.
    void holdRepliesFrom(std::function<bool(const Bytes&)> mark);
    // The held answers go, in order; nothing is held from here on.
    void releaseReplies();
    // Whether answers are being held (the mark was met and no release came yet).
    bool holding() const;

    // The tool's side of the bus changes hands (an adapter's client disconnects, or one
    // connects): what was on its way to the tool, queued or held, goes nowhere, and so do the
    // answers to what was sent before. What the controllers hold stays.
    void dropToolTraffic();

    // One message from the tool (MID first, without checksum): logged, then handed to every
    // controller; their replies queue towards the tool.
    void fromTool(std::span<const std::uint8_t> message);
    // The tool's own message returned to it (an adapter's echo).
    void echoToTool(std::span<const std::uint8_t> message);
    // A message a controller sends unasked (tests use it to put any bytes on the bus).
    void sendToTool(Bytes message);

    // The next message towards the tool; nothing when none came within timeout, or when
    // cancelled() holds (checked whenever interruptWaits is called).
    std::optional<ToolMessage> waitToTool(std::chrono::milliseconds timeout,
                                          const std::function<bool()>& cancelled = {});
    void interruptWaits();

    // The bytes and messages on the bus each way since the last clearBusBytes, a checksum byte
    // counted with each message (echoes of the tool's own messages are not counted again).
    struct BusBytes {
        std::uint64_t fromTool = 0;
        std::uint64_t toTool = 0;
        std::uint64_t messagesFromTool = 0;
        std::uint64_t messagesToTool = 0;
    };
    BusBytes busBytes() const;
    void clearBusBytes();

    // Whether the messages the tool sends are logged for received(); on for a truck made
    // afresh. Turning it off empties the log.
    void keepReceived(bool keep);
    // Every message the tool sent, in order, while logged.
    std::vector<Bytes> received() const;
    void clearReceived();
    // Waits until some message the tool sent matches; false on time-out.
    bool waitForReceived(const std::function<bool(const Bytes&)>& match,
                         std::chrono::milliseconds timeout) const;

private:
    using Clock = std::chrono::steady_clock;

    std::vector<std::shared_ptr<Controller>> controllersCopy() const;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::shared_ptr<Controller>> controllers_;
    std::deque<ToolMessage> toTool_;
    std::function<bool(const Bytes&)> holdMark_;
    bool holding_ = false;
    std::deque<ToolMessage> held_;
    std::vector<Bytes> received_;
    bool keepReceived_ = true;
    // Counts the hand-overs of the tool's side: answers to an earlier one go nowhere.
    std::uint64_t toolSide_ = 0;
    BusBytes busBytes_;
    std::chrono::milliseconds broadcastInterval_{0};
    Clock::time_point nextBroadcast_{};
    bool linkLost_ = false;
};

} // namespace sim
