#pragma once

#include "diagnostics/shell/screen.h"

#include <span>

namespace tvx3 {

// The diagnostic tools menu: the fault reporter's configuration window, and Back to the main
// menu.
class DiagnosticToolsMenu : public Screen {
    Q_OBJECT
public:
    explicit DiagnosticToolsMenu(MDIMain& main);

    // The menu's buttons.
    static std::span<const screens::HubRow> rows();

public slots:
    void Back_Click();
    void ConfigureFaultReporter_Click();

private:
    screens::Hub* hub_;
};

} // namespace tvx3
