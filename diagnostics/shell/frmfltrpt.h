#pragma once

#include "diagnostics/shell/faultreport.h"
#include "diagnostics/shell/screen.h"

#include "session/utility.h"

#include <QString>

#include <optional>

class QLabel;
class QPushButton;
class QTableWidget;

namespace tvx3 {

// The vehicle controller's four fault report records side by side, newest first; print,
// save to a .FRD file and clear. Read once, when shown.
class frmFltRpt : public Screen {
    Q_OBJECT
public:
    explicit frmFltRpt(MDIMain& main);

    void Form_Activate() override;
    void Form_Unload() override;

    // The mode byte as read when the screen opened; nothing when it could not be read.
    std::optional<std::uint8_t> modeByte() const { return modeByte_; }
    const DisplayOrder& displayOrder() const { return order_; }
    // Page n (1-4) of the report as the grid shows it now.
    std::string page(int n, bool printed) const;

public slots:
    void cmdPrint_Click();
    void cmdSave_Click();
    void cmdClear_Click();
    void cmdBack_Click();

private:
    void LoadFaultReportRecords();
    // Link-off to both controllers, once, answering the link-on of the opening.
    void leave();
    void ShowRecordColumn(int record, int column);
    void setColumn(int gridColumn, const GridColumn& texts);
    QString cell(int row, int column) const;

    QPushButton* cmdPrint_ = nullptr;
    QPushButton* cmdSave_ = nullptr;
    QPushButton* cmdClear_ = nullptr;
    QPushButton* cmdBack_ = nullptr;
    QTableWidget* gdFaultInfo_ = nullptr;
    QLabel* lblInvalid_ = nullptr;
    FaultRecords records_{};
    DisplayOrder order_{};
    std::optional<std::uint8_t> modeByte_;
    bool activated_ = false;
    bool left_ = false;
    std::optional<session::LinkOn> linkOn_; // from the activation until the screen is left
};

} // namespace tvx3
