/*
 * Wraps payloads for a vehicle-side gateway and cuts the bytes that come back into frames. Both
 * outgoing kinds go through one builder and differ in address and type. Incoming bytes pass one at
 * a time through a state machine that keeps its place between calls, so a frame may arrive split
 * over several reads.
 */
#include "gateway_frame.h"

#include <algorithm>

namespace dalcore {

std::vector<std::uint8_t> buildGatewayFrame(std::uint8_t address, std::uint8_t type,
                                            std::span<const std::uint8_t> payload) {
    std::vector<std::uint8_t> frame(payload.size() + 6);
    frame[0] = gateway::startByte;
    frame[1] = gateway::syncByte;
    frame[2] = address;
    frame[3] = static_cast<std::uint8_t>(payload.size());
    frame[4] = type;
    std::copy(payload.begin(), payload.end(), frame.begin() + 5);
    frame.back() = gateway::endByte;
    return frame;
}

std::vector<std::uint8_t> gatewayCommandFrame(std::span<const std::uint8_t> payload) {
    return buildGatewayFrame(0x00, gateway::typeCommand, payload);
}

std::optional<std::vector<std::uint8_t>>
gatewayDataFrame(std::span<const std::uint8_t> transmitFrame) {
    // The count covers everything after the priority byte, so it is two less than the size: a
    // 6-byte frame must start with 4.
    if (transmitFrame.size() < 3 || transmitFrame.size() > gateway::maxTransmitFrame ||
        transmitFrame[0] != transmitFrame.size() - 2)
        return std::nullopt;
    const auto priority = transmitFrame[1];
    // Priority 8 gives 16 x 8 - 15 = 113.
    const auto address = static_cast<std::uint8_t>(16u * priority - 15u);
    return buildGatewayFrame(address, gateway::typeData, transmitFrame.subspan(2));
}

std::optional<GatewayFrame> GatewayFrameParser::feed(std::uint8_t byte) {
    ++consumed_;
    switch (state_) {
    case State::start:
        if (byte >= 0xA0 && byte <= 0xAF)
            state_ = State::sync;
        else
            abandon();
        break;
    case State::sync:
        if (byte == gateway::syncByte)
            state_ = State::address;
        else
            abandon();
        break;
    case State::address:
        state_ = State::length;
        break;
    case State::length:
        expected_ = byte;
        state_ = State::type;
        break;
    case State::type:
        // The length is judged before any payload byte is stored: at most 21 keeps the writes
        // inside the payload array, and 0 would not match the length of 1 reached after the first
        // byte.
        if ((byte != gateway::typeData && byte != gateway::typeTimerReply) || expected_ == 0 ||
            expected_ > gateway::maxPayload) {
            abandon();
            break;
        }
        frame_ = GatewayFrame{};
        frame_.type = byte;
        state_ = State::payload;
        break;
    case State::payload:
        frame_.payload[frame_.length++] = byte;
        if (frame_.length == expected_)
            state_ = State::end;
        break;
    case State::end: {
        state_ = State::start;
        consumed_ = 0;
        return frame_;
    }
    }
    return std::nullopt;
}

std::size_t GatewayFrameParser::takeJunk() {
    const std::size_t n = junk_;
    junk_ = 0;
    return n;
}

// Junk counted so far is kept for takeJunk.
void GatewayFrameParser::reset() {
    state_ = State::start;
    consumed_ = 0;
    expected_ = 0;
    frame_ = GatewayFrame{};
}

// The byte just fed is already in consumed_, so a frame refused at its type byte adds 5 to the
// junk.
void GatewayFrameParser::abandon() {
    junk_ += consumed_;
    consumed_ = 0;
    state_ = State::start;
}

} // namespace dalcore
