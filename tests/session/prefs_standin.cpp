// Stands in for the configuration program in the kernel's connect tests: stores the listed
// choices and counts its runs (prefs_standin.h in the test support).
#include "prefs_standin.h"

#include "registry/registry.h"

int main() {
    if (!std::getenv("KDOR_PREFS_MARKER"))
        return 2;
    platform::Registry store;
    store.createKey(testsupport::PrefsCommonKey);
    return testsupport::storePrefsChoices(store) ? 0 : 2;
}
