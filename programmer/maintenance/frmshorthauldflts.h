#pragma once

#include "maintenance/defaultsdialog.h"
#include "maintenance/defaultsets.h"

namespace qwl3::maintenance {

// The short haul dialog: the oil items of Short Haul Type 1 or Type 2 on the oil engine type.
// Set Defaults closes it with the set chosen; Cancel closes it without one.
class frmShortHaulDflts : public DefaultsDialog {
    Q_OBJECT
public:
    frmShortHaulDflts(QWidget* parent, QLineEdit* helpLine);

    DefaultSet chosen() const;

protected:
    void setDefaultsClicked() override { accept(); }
};

} // namespace qwl3::maintenance
