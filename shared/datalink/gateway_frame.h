#pragma once

// The frames between the gateway server and a vehicle-side gateway:
//   start (0xAA sent; 0xA0-0xAF taken), 0xC3, address, n, type, n payload bytes, end (0xC5).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace dalcore {

namespace gateway {

constexpr std::uint8_t startByte = 0xAA;
constexpr std::uint8_t syncByte = 0xC3;
constexpr std::uint8_t endByte = 0xC5;

constexpr std::uint8_t typeData = 0x00;
constexpr std::uint8_t typeCommand = 0x80;
constexpr std::uint8_t typeTimerReply = 0x8D;

// The longest payload taken from a gateway, and the longest transmit frame sent to one.
constexpr std::size_t maxPayload = 21;
constexpr std::size_t maxTransmitFrame = 23;

// Command payloads.
constexpr std::array<std::uint8_t, 2> linkOn{0x01, 0x00};
constexpr std::array<std::uint8_t, 2> linkOff{0x01, 0x05};
constexpr std::array<std::uint8_t, 3> powerOn{0x00, 0x0E, 0x01};
constexpr std::array<std::uint8_t, 3> powerOff{0x00, 0x0E, 0x00};
constexpr std::array<std::uint8_t, 5> keepAlive{0x04, 0x01, 0x17, 0x70, 0x00};
inline std::array<std::uint8_t, 3> wirelessTimer(std::uint8_t value) {
    return {0x00, 0x0D, value};
}

} // namespace gateway

// A whole frame as the server sends it.
std::vector<std::uint8_t> buildGatewayFrame(std::uint8_t address, std::uint8_t type,
                                            std::span<const std::uint8_t> payload);
std::vector<std::uint8_t> gatewayCommandFrame(std::span<const std::uint8_t> payload);

// The data frame for a transmit frame (count, priority, message bytes, checksum): address
// 16 x priority - 15, the count as n, the message bytes and checksum as payload. Nothing for
// a transmit frame longer than 23 bytes or one whose count does not match its size.
std::optional<std::vector<std::uint8_t>>
gatewayDataFrame(std::span<const std::uint8_t> transmitFrame);

// A frame taken from a gateway: J1708 data or the reply to the wireless-timer command.
struct GatewayFrame {
    std::uint8_t type = 0;
    std::uint8_t length = 0; // 1-21
    std::array<std::uint8_t, gateway::maxPayload> payload{};

    std::span<const std::uint8_t> bytes() const { return {payload.data(), length}; }
};

// Cuts the byte stream of one gateway into frames. Only data frames and timer replies with a
// payload of 1 to 21 bytes are kept; other types, and lengths of 0 or above 21, send the
// parser back to look for a start byte at the next byte. Address and end byte are not
// examined. Bytes that belong to no kept frame are counted as junk.
class GatewayFrameParser {
public:
    // Takes one byte; the frame that this byte completes.
    std::optional<GatewayFrame> feed(std::uint8_t byte);
    // True between a frame's start byte and its end byte.
    bool midFrame() const { return state_ != State::start; }
    // Bytes not part of a kept frame since the last call.
    std::size_t takeJunk();
    void reset();

private:
    enum class State { start, sync, address, length, type, payload, end };

    void abandon();

    State state_ = State::start;
    GatewayFrame frame_;
    std::uint8_t expected_ = 0;
    std::size_t consumed_ = 0; // bytes of the frame in progress
    std::size_t junk_ = 0;
};

} // namespace dalcore
