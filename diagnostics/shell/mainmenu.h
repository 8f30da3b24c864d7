#pragma once

#include "diagnostics/shell/programdata.h"
#include "diagnostics/shell/screen.h"

#include <string>

class QPushButton;

namespace tvx3 {

// Rebuilds the catalogue from row 0 for the engine kind: caption and PID of each row that
// applies. The number of rows in use.
int BuildParamCatalogue(std::array<ParamCatalogueRow, ParamCatalogueRows>& catalogue,
                        bool otherMakeEngine, bool naturalGasEngine, bool advancedEngine);

// True when the engine controller's software part belongs to the EGR/VGT family.
bool IsAdvancedEnginePart(const std::string& part);

// The hub of the program: wakes the controllers, reads the vehicle's identity once per
// connect and opens the other screens.
class MainMenu : public Screen {
    Q_OBJECT
public:
    explicit MainMenu(MDIMain& main);

    void Form_Activate() override;
    void SetMenuButtons(int state);
    void SetAdvancedEngineFlag();
    void Diag_Init();

public slots:
    void FaultCodes_Click();
    void Diagnostics_Click();
    void Quit_Click();
    void Utilities_Click();

private:
    QPushButton* button(const char* name, const QString& caption);

    QPushButton* MonitorParams_;
    QPushButton* FaultCodes_;
    QPushButton* Diagnostics_;
    QPushButton* SpecialDiagnostic_;
    QPushButton* Utilities_;
    QPushButton* Quit_;
};

} // namespace tvx3
