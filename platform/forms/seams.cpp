/*
 * Holds the one state that callers share by reference.
 */
#include "forms/seams.h"

namespace platform::detail {

FormsState& formsState() {
    // Built on the first call, not at start-up.
    static FormsState state;
    return state;
}

} // namespace platform::detail
