#pragma once

#include "diagnostics/shell/screen.h"

#include <span>

class QPlainTextEdit;

namespace tvx3::records {

// The hub of the vehicle records and service tools: the screens it opens, the adaptive cruise
// control status tool and the throttle pedal calibration. Its buttons follow the session's
// step and engine make on every activation, and are disabled while a tool talks to the truck.
class DiagnosticToolsMenu : public Screen {
    Q_OBJECT
public:
    explicit DiagnosticToolsMenu(MDIMain& main);

    static std::span<const screens::HubRow> rows();

    void Form_Activate() override;

public slots:
    void Back_Click();
    void cmdConfigFltRpt_Click();
    void cmdAdaptCruiseCtlSts_Click();
    void cmdCalPedal_Click();

private:
    // Shows and enables the buttons as the session data gates them.
    void applyGates();
    void adaptiveCruiseTool();
    void CalibrateSinglePedal();
    void CalibrateDualPedal();
    // The request attempts and polls at the offset of table 8; side starts the dual results.
    void calibratePedal(int offset, const char* side);

    screens::Hub* hub_ = nullptr;
};

} // namespace tvx3::records
