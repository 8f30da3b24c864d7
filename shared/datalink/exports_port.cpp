/*
 * Opens and closes the link and reports on its state. The three open calls return the result of
 * the open itself; a caller can fetch the reason text with getOpenError.
 */
#include "clock/clock.h"
#include "dalcore.h"
#include "ports.h"
#include "process_state.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

using dalcore::processState;

extern "C" {

std::int16_t openPort(std::int16_t port) {
    const std::int16_t result = dalcore::openPort(processState(), port);
    // Runs whatever the result was, after the open and before the caller sees it.
    dalcore::endLinkAtExitOfThisOpen();
    return result;
}

std::int16_t openRP1210(const char* library, const char* protocol, std::int16_t deviceId,
                        std::int16_t rawMode, std::int16_t echo) {
    const std::int16_t result = dalcore::openAdapter(processState(), library, protocol, deviceId,
                                                     rawMode != 0, echo != 0, false);
    dalcore::endLinkAtExitOfThisOpen();
    return result;
}

// Differs from openRP1210 only in the last argument to openAdapter, true here.
std::int16_t openRP1210A(const char* library, const char* protocol, std::int16_t deviceId,
                         std::int16_t rawMode, std::int16_t echo) {
    const std::int16_t result = dalcore::openAdapter(processState(), library, protocol, deviceId,
                                                     rawMode != 0, echo != 0, true);
    dalcore::endLinkAtExitOfThisOpen();
    return result;
}

std::int16_t getOpenError(char* text, std::int16_t max) {
    const std::string reason = processState().openError();
    // The test for max > 0 also keeps max - 1 from turning negative and then into a huge size.
    // With max 5 and a reason of 12 characters, 4 are copied, a terminator follows, and 12 is
    // returned.
    if (text != nullptr && max > 0) {
        const std::size_t n = std::min(reason.size(), static_cast<std::size_t>(max - 1));
        std::memcpy(text, reason.data(), n);
        text[n] = '\0';
    }
    // The full length is returned even when the text was cut or null, so a caller can ask for the
    // size first.
    return static_cast<std::int16_t>(std::min<std::size_t>(reason.size(), INT16_MAX));
}

std::int16_t closePort(std::int16_t value) {
    return dalcore::closePort(processState(), value);
}

std::int32_t setbaud(std::int32_t) {
    // The driver handle is no communications device: its settings cannot be read or written
    // and the final purge fails.
    return 0;
}

std::int16_t connectionExist() {
    return dalcore::connectionExist(processState());
}

// out must have room for two doubles.
void getStats(double* out) {
    const auto figures = processState().stats.sample(platform::tickCount());
    out[0] = figures[0];
    out[1] = figures[1];
}

std::int16_t PowerEnable() {
    const auto& state = processState();
    // Both flags must be set: power-on was sent and a client is active.
    return state.gatewayPowerOnSent.load() && state.gatewayClientActive.load() ? 1 : 0;
}

} // extern "C"
