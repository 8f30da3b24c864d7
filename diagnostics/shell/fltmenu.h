#pragma once

#include "diagnostics/shell/screen.h"

#include <cstdint>

class QGroupBox;
class QPushButton;
class QRadioButton;

namespace tvx3 {

// The entry to fault diagnosis: a controller to choose, and its active faults or fault table.
class FltMenu : public Screen {
    Q_OBJECT
public:
    explicit FltMenu(MDIMain& main);

    void Form_Activate() override;
    void Form_Unload() override;

public slots:
    void ActiveFaults_Click();
    void FaultTable_Click();
    void Back_Click();

private:
    void setControlsEnabled(bool on);

    QPushButton* ActiveFaults_;
    QPushButton* FaultTable_;
    QPushButton* Back_;
    QGroupBox* Frame1_;
};

} // namespace tvx3
