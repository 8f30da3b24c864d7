#pragma once

#include "diagnostics/records/maintlog.h"
#include "diagnostics/shell/screen.h"

class QPlainTextEdit;
class QPushButton;

namespace tvx3::records {

// The maintenance data log: what remains before and what has passed since each maintenance
// item's service, read once per showing and again after the item reset dialog; the
// maintenance file (.MTN).
class VehicleMaintenance : public Screen {
    Q_OBJECT
public:
    explicit VehicleMaintenance(MDIMain& main);

    void Form_Activate() override;

    // The log as shown and saved: controller bytes, CR LF line ends.
    const std::string& logText() const { return text_; }

public slots:
    void Pause_Click();
    void Save_Click();
    void Back_Click();

private:
    // Link-on to both controllers, the log read and built with the buttons held, link-off.
    void load();
    void Load_Data();

    QPlainTextEdit* Text1_ = nullptr;
    QPushButton* Pause_ = nullptr;
    QPushButton* Save_ = nullptr;
    QPushButton* Back_ = nullptr;
    std::string text_;
    bool activated_ = false;
};

} // namespace tvx3::records
