/*
 * Exports the message queue calls of the process state, with two text helpers beside them. Sending
 * and reading go through processState, while sendTRAXOString writes to the transmit ring directly.
 */
#include "dalcore.h"
#include "messages.h"
#include "process_state.h"

using dalcore::processState;

extern "C" {

// message is dereferenced at once, so it must not be null.
std::int16_t sendKMessage(const KMessage* message) {
    return processState().sendKMessage(*message);
}

std::int16_t readKMessage(KMessage* message) {
    return processState().readKMessage(message);
}

std::int16_t numMessages() {
    return static_cast<std::int16_t>(processState().receiveRing.unreadCount());
}

std::int32_t numNewMessages() {
    return processState().numNewMessages();
}

std::int32_t flushNewMessages() {
    processState().flushNewMessages();
    return 0;
}

// Reads nothing: the argument is ignored and the result is fixed.
std::int16_t rxbyte(std::int32_t) {
    return 0;
}

std::int16_t convertMessage(std::int16_t length, const std::uint8_t* bytes, char* text) {
    return dalcore::writeByteDigits(length, bytes, text);
}

std::int16_t sendTRAXOString(const char* text, std::int16_t textLength) {
    return dalcore::queueScriptLine(processState().transmitRing, text, textLength);
}

} // extern "C"
