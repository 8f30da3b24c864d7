/*
 * Encodes the checked rows once, giving the slots to the caller and the encoded bytes to the
 * registry, then words the outcome for the technician.
 */
#include "diagnostics/livedata/defaultselection.h"

#include "diagnostics/livedata/viewparameters.h"

#include "registry/registry.h"

namespace livedata {

namespace {
const std::string RavororKey = "Software\\Kelvor Zoruda, Inc\\Ravoror Software";
const std::string ViewParametersName = "View Parameters";
} // namespace

SaveOutcome saveDefaultSelection(const std::vector<int>& checkedRows,
                                 std::array<std::int16_t, 60>& selections) {
    const EncodedSelection encoded = encodeViewParameters(checkedRows);
    selections = encoded.slots;
    // Declared outside the try so that it survives an exception: still false if the key lookup
    // threw, true if the write did. That decides which failure is returned.
    bool opened = false;
    try {
        platform::Registry store;
        opened = store.keyExists(RavororKey);
        // The key must already exist; when it does not, the write is not attempted.
        if (opened && store.setValue(RavororKey, ViewParametersName,
                                     platform::RegValue{platform::RegType::String, encoded.bytes}))
            return SaveOutcome::Saved;
    } catch (const platform::RegistryError&) {
        // Reported below as the step that failed.
    }
    return opened ? SaveOutcome::ValueNotSet : SaveOutcome::KeyNotOpened;
}

std::string saveFailureMessage(SaveOutcome outcome) {
    switch (outcome) {
    case SaveOutcome::Saved:
        return {};
    case SaveOutcome::KeyNotOpened:
        return "Can't open key HKEY_CURRENT_USER\\" + RavororKey;
    case SaveOutcome::ValueNotSet:
        return "Unable to set value " + RavororKey + "\\" + ViewParametersName;
    }
    // Reached only by a value outside the enumeration.
    return {};
}

} // namespace livedata
