#pragma once

#include "diagnostics/shell/screen.h"

class QPushButton;

namespace tvx3 {

// The diagnostic tools menu: the fault reporter's configuration window, and Back to the main
// menu.
class DiagnosticToolsMenu : public Screen {
    Q_OBJECT
public:
    explicit DiagnosticToolsMenu(MDIMain& main);

public slots:
    void Back_Click();
    void ConfigureFaultReporter_Click();

private:
    QPushButton* ConfigureFaultReporter_;
    QPushButton* Back_;
};

} // namespace tvx3
