#pragma once

#include "diagnostics/shell/busydialog.h"

namespace tvx3::records {

class VecuReads;

// The driver incentive values of the vehicle controller, read once when the dialog opens.
// A top-level window of its own; closing it deletes it. It takes no click, key or close while
// it reads.
class frmDrvIncentive : public BusyDialog {
    Q_OBJECT
public:
    frmDrvIncentive();

    // Reads the values through reads (a wait of the window) and shows them.
    void Form_Load(VecuReads& reads);
};

} // namespace tvx3::records
