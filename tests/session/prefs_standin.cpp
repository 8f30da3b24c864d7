// Stands in for the configuration program in the kernel's connect tests: prepares a fresh
// store as the program does when asked, stores the listed choices and counts its runs
// (prefs_standin.h in the test support).
#include "prefs_standin.h"

#include "registry/registry.h"
#include "storeseed.h"

int main() {
    const char* marker = std::getenv(testsupport::PrefsMarkerVariable);
    if (!marker)
        return 2;
    testsupport::stayWhileHeld();
    testsupport::stayAsAsked();
    platform::Registry store;
    if (std::getenv(testsupport::PrefsFreshStoreVariable) && !seedStore(store))
        return 3;
    store.createKey(testsupport::PrefsCommonKey);
    testsupport::storePrefsChoices(store, marker);
    return 0;
}
