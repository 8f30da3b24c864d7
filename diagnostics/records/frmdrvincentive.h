#pragma once

#include <QDialog>

namespace tvx3::records {

class VecuReads;

// The driver incentive values of the vehicle controller, read once when the dialog opens.
// A top-level window of its own; closing it deletes it.
class frmDrvIncentive : public QDialog {
    Q_OBJECT
public:
    frmDrvIncentive();

    // Reads the values through reads and shows them.
    void Form_Load(VecuReads& reads);
};

} // namespace tvx3::records
