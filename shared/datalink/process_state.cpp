#include "process_state.h"

namespace dalcore {

namespace {
// Constructed when the library is loaded; its destructor stops the worker threads before
// the library's code goes away, should a program unload it with the link still open.
LibraryState state;
} // namespace

LibraryState& processState() {
    return state;
}

} // namespace dalcore
