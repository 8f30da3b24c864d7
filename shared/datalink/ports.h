#pragma once

#include "library_state.h"

#include <array>
#include <cstdint>

namespace dalcore {

// Results of the open functions.
constexpr std::int16_t adapterNotLoaded = -7;
constexpr std::int16_t openRefused = -9;
constexpr std::int16_t threadNotStarted = -10;

// Port 1-4: the serial driver on COM1-COM4; port 5: the TCP gateway server. The port, or a
// failure result.
std::int16_t openPort(LibraryState& state, std::int16_t port);

// Loads the listed adapter library, connects a client for the protocol on the device, sets
// raw mode and echo when asked, lets every message pass, and starts the link. The client id,
// or a failure result; a refused connection gives -9, or with adapterResult the adapter's own
// result. A library that the loader refuses gives -7, with the loader's reason in the
// state's open error and in the socket log.
std::int16_t openAdapter(LibraryState& state, const char* library, const char* protocol,
                         std::int16_t deviceId, bool rawMode, bool echo, bool adapterResult);

// Stops the threads, releases the transport and every store; returns value.
std::int16_t closePort(LibraryState& state, std::int16_t value);

// 1 when the link is usable: always, except through the gateway without an active client
// whose link is up.
std::int16_t connectionExist(const LibraryState& state);

} // namespace dalcore
