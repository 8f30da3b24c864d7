#pragma once

#include "diagnostics/shell/screen.h"

#include <cstdint>
#include <span>

class QGroupBox;

namespace tvx3 {

// The entry to fault diagnosis: a controller to choose, and its active faults or fault table.
class FltMenu : public Screen {
    Q_OBJECT
public:
    explicit FltMenu(MDIMain& main);

    // The menu's buttons.
    static std::span<const screens::HubRow> rows();

    void Form_Activate() override;
    void Form_Unload() override;

public slots:
    void ActiveFaults_Click();
    void FaultTable_Click();
    void Back_Click();

private:
    void setControlsEnabled(bool on);

    screens::Hub* hub_ = nullptr;
    QGroupBox* Frame1_ = nullptr;
};

} // namespace tvx3
