#pragma once

#include "diagnostics/shell/faultentry.h"
#include "diagnostics/shell/screen.h"

#include <string>

class QLabel;
class QPushButton;
class QPlainTextEdit;
class QTimer;

namespace tvx3 {

// The live list of the active faults of the engine and vehicle controllers, rebuilt every
// 2500 ms.
class ActFaults : public Screen {
    Q_OBJECT
public:
    explicit ActFaults(MDIMain& main);

    void Form_Activate() override;
    void Form_Unload() override;

    // The largest number of codes listed for one controller.
    static constexpr int MaxListed = 21;
    // The form's size in twips, at 0,0 of the main window's client area.
    static constexpr screens::TwipsRect FormSize{0, 0, 9675, 6030};
    // Help topics: the screen's, and the fault reporter button's.
    static constexpr int ScreenHelp = 181;
    static constexpr int FaultReporterHelp = 231;
    // How many refreshes have shown their list.
    int refreshes() const { return refreshes_; }

public slots:
    void ActiveFaultsRefresh();
    void Back_Click();
    void cmdFltRpt_Click();

signals:
    // A refresh has shown its list.
    void refreshed();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void requestFaults(std::size_t controller);
    void listFaults(std::size_t controller);

    QTimer* FaultTimer_ = nullptr;
    QTimer* pause_ = nullptr;
    QPlainTextEdit* Text1_ = nullptr;
    QPushButton* Back_ = nullptr;
    QPushButton* cmdFltRpt_ = nullptr;
    QLabel* NumberAFaults_ = nullptr;
    ReporterFaults reporterFaults_{};
    bool refreshing_ = false;
    std::size_t controller_ = 0;
    std::string text_;
    int total_ = 0;
    int refreshes_ = 0;
};

} // namespace tvx3
