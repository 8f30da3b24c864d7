#pragma once

#include "library_state.h"

#include <utility>

namespace dalcore {

// The loaded library's one state, set up when the library is loaded.
LibraryState& processState();

// The low byte of a byte argument passed in a 32-bit slot.
inline std::uint8_t lowByte(std::uint32_t value) {
    return static_cast<std::uint8_t>(value & 0xFF);
}

// f(store) under the store's lock for the MID passed in a 32-bit slot; noStore when the
// library keeps no store for it.
template <class R, class F> R withStore(std::uint32_t mid, R noStore, F&& f) {
    return processState().stores.withStore(lowByte(mid), noStore, std::forward<F>(f));
}

} // namespace dalcore
