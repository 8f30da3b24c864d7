#include "process_state.h"

#include <cxxabi.h>

// This library's handle for the C++ runtime's exit handlers (defined by the start files).
extern "C" void* __dso_handle;

namespace dalcore {

namespace {
// Constructed when the library is loaded; its destructor stops the worker threads before
// the library's code goes away, should a program unload it with the link still open.
LibraryState state;

void endLinkAtExit(void*) {
    state.endLink();
}
} // namespace

LibraryState& processState() {
    return state;
}

void endLinkAtExitOfThisOpen() {
    if (state.linkRunning())
        abi::__cxa_atexit(endLinkAtExit, nullptr, &__dso_handle);
}

} // namespace dalcore
