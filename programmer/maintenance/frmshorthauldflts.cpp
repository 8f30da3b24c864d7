/*
 * Offers the two short haul types on the common defaults dialog and translates the selected option
 * into a set.
 */
#include "maintenance/frmshorthauldflts.h"

namespace qwl3::maintenance {

namespace {

constexpr DefaultsOption ShortHaulOptions[] = {
    {"optSHType1", "Short Haul Type 1 Defaults", 480, 2295},
    {"optSHType2", "Short Haul Type 2 Defaults", 960, 2295},
};

} // namespace

frmShortHaulDflts::frmShortHaulDflts(QWidget* parent, QLineEdit* helpLine)
    : DefaultsDialog(parent, helpLine, "Short Haul Defaults", ShortHaulOptions,
                     "Return to Maintenance Monitor Defaults") {
    setObjectName("frmShortHaulDflts");
}

// Index 0 is the first row of ShortHaulOptions, so reordering those rows would swap the sets.
DefaultSet frmShortHaulDflts::chosen() const {
    return selected() == 0 ? DefaultSet::ShortHaulType1 : DefaultSet::ShortHaulType2;
}

} // namespace qwl3::maintenance
