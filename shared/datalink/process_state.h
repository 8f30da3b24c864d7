#pragma once

#include "library_state.h"

namespace dalcore {

// The loaded library's one state, set up when the library is loaded.
LibraryState& processState();

// The low byte of a byte argument passed in a 32-bit slot.
inline std::uint8_t lowByte(std::uint32_t value) {
    return static_cast<std::uint8_t>(value & 0xFF);
}

} // namespace dalcore
