// Stands in for the configuration program on a fresh machine: prepares the store as the
// program does on its start, then stores the listed choices, as the technician's settings
// pages would, and counts its runs (prefs_standin.h in the test support).
#include "prefs_standin.h"

#include "registry/registry.h"
#include "storeseed.h"

int main() {
    const char* marker = std::getenv(testsupport::PrefsMarkerVariable);
    if (!marker)
        return 2;
    testsupport::stayWhileHeld();
    platform::Registry store;
    if (!seedStore(store))
        return 3;
    testsupport::storePrefsChoices(store, marker);
    return 0;
}
