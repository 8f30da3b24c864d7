#pragma once

#include "dalcore.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>

namespace dalcore {

// One way onto the J1708 bus. The receive thread calls recv while the transmit thread calls
// send, so an implementation must allow both at once. shutdown may come from a third thread
// and must make a blocked recv return promptly.
class Transport {
public:
    virtual ~Transport() = default;

    // Sends one transmit frame (count, priority, message bytes, checksum). A failed send is
    // not retried; false reports it.
    virtual bool send(std::span<const std::uint8_t> frame) = 0;

    // Waits for one complete message, up to timeout where the transport can bound its wait
    // (a driver or adapter read may wait longer); nothing when none arrived, or after
    // shutdown. Blocks without using the processor while the bus is quiet.
    virtual std::optional<KMessage> recv(std::chrono::milliseconds timeout) = 0;

    // Ends every blocked and later recv; later sends fail.
    virtual void shutdown() = 0;
};

} // namespace dalcore
