#pragma once

#include "diagnostics/shell/faultentry.h"
#include "diagnostics/shell/screen.h"
#include "diagnostics/shell/tripcodes.h"

#include "session/utility.h"

#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace tvx3 {

// The whole fault code table of the controller chosen in the fault codes menu: print it,
// clear it.
class DefaultController : public Screen {
    Q_OBJECT
public:
    explicit DefaultController(MDIMain& main);

    void Form_Unload() override;
    bool loaded() const { return loaded_; }

public slots:
    void Back_Click();
    void PrintButton_Click();
    void ClearFaultCodes_Click();
    void cmdFltRpt_Click();

signals:
    // The table has been read and the buttons enabled.
    void tableLoaded();

private:
    void ControllerFaultTableLoad();
    void listTable();
    // The fault reporter part of a vehicle or engine controller clear; false when a read
    // failed and the screen stays.
    bool clearReporter();
    void setButtonsEnabled(bool on);

    QTimer* pause_ = nullptr;
    QPlainTextEdit* Text1_ = nullptr;
    QLabel* FCount_ = nullptr;
    QPushButton* PrintButton_ = nullptr;
    QPushButton* ClearFaultCodes_ = nullptr;
    QPushButton* cmdFltRpt_ = nullptr;
    QPushButton* Back_ = nullptr;
    ReporterFaults reporterFaults_{};
    std::optional<Wait> loading_;           // from the first read until the table is listed
    std::optional<session::LinkOn> linkOn_; // the same
    bool loaded_ = false;
    bool unloaded_ = false;
    TripCodesOff tripCodes_;
};

} // namespace tvx3
