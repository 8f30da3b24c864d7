#pragma once

#include "diagnostics/shell/busydialog.h"

#include <vector>

class QPushButton;

namespace tvx3 {
class MDIMain;
}

namespace tvx3::records {

struct MaintItem;

// The maintenance item reset: one button per maintenance item, each confirmed and sent to the
// vehicle controller; the oil items first offer the Predictive Oil Change choice. Modal.
// While an item's handler runs, its buttons are held and the dialog does not close.
class MaintReset : public BusyDialog {
    Q_OBJECT
public:
    MaintReset(MDIMain& main, QWidget* parent);

    // Yes to "Are you sure you want to reset" the caption.
    bool Confirm_Reset(const QString& caption);
    void RequestResetMaintItem(int index);

public slots:
    void Command20_Click();

private:
    class Held;
    void itemClick(int item);
    void oilItemClick(int item);
    void setHeld(bool held);

    MDIMain& main_;
    std::vector<QPushButton*> items_;
    QPushButton* Command20_ = nullptr;
};

} // namespace tvx3::records
