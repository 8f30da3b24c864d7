#pragma once

#include "library_state.h"

#include <utility>

namespace dalcore {

// The loaded library's one state, set up when the library is loaded.
LibraryState& processState();

// Called by the exports after each open: when the open started the link, an exit handler is
// registered that stops and joins its threads (LibraryState::endLink). A process that ends by
// exit() or a return from main with the port open runs its exit handlers in the reverse order
// of their registration, so this one runs before the handlers registered before it: those of
// the adapter library's statics (made when it was loaded, or at its connect, which has
// returned by now) and of whatever the program made earlier, such as the holder of this
// library. The library's own end (its state's destructor, registered when it was loaded)
// would come after those, while the threads still read from the adapter. The handler is
// registered for this library's handle (__cxa_atexit, as the compiler registers a static's
// destructor; std::atexit may be a sanitizer's, bound to no library): an unload runs it
// before the state's destructor, and removes it. Each costs a few bytes and, at the end, a
// look at a stopped link.
void endLinkAtExitOfThisOpen();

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
