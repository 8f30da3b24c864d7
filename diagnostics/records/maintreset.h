#pragma once

#include <QDialog>

namespace tvx3 {
class MDIMain;
}

namespace tvx3::records {

// The maintenance item reset: one button per maintenance item, each confirmed and sent to the
// vehicle controller; the oil items first offer the Predictive Oil Change choice. Modal.
class MaintReset : public QDialog {
    Q_OBJECT
public:
    MaintReset(MDIMain& main, QWidget* parent);

private:
    MDIMain& main_;
};

} // namespace tvx3::records
