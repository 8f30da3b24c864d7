#pragma once

#include "diagnostics/shell/programdata.h"
#include "diagnostics/shell/screen.h"

#include <span>
#include <string>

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

    // The menu's buttons.
    static std::span<const screens::HubRow> rows();
    // Grimbo's place in LeftFrame, for LeftFrame's size, all in twips.
    static screens::TwipsRect GrimboPlace(int leftFrameWidth, int leftFrameHeight);
    // Where Diag_Init places Dalform: this far right of and below the main window's corner.
    static constexpr screens::TwipsRect DalformOffset{500, 5280, 0, 0};

    void Form_Activate() override;
    void SetMenuButtons(int state);
    void SetAdvancedEngineFlag();
    void Diag_Init();

public slots:
    void MonitorParams_Click();
    void FaultCodes_Click();
    void Diagnostics_Click();
    void SpecialDiagnostic_Click();
    void Quit_Click();
    void Utilities_Click();
    void Command1_Click();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildTitle(QWidget* frame);

    QWidget* leftFrame_ = nullptr;
    QWidget* frame1_ = nullptr;
    QWidget* grimbo_ = nullptr;
    screens::Hub* hub_ = nullptr;
};

} // namespace tvx3
