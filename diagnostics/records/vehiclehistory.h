#pragma once

#include "diagnostics/shell/screen.h"

class QPlainTextEdit;
class QPushButton;

namespace tvx3::records {

// The programming history display: both controllers' histories, newest first, read once per
// showing.
class VehicleHistory : public Screen {
    Q_OBJECT
public:
    explicit VehicleHistory(MDIMain& main);

    void Form_Activate() override;

public slots:
    void Back_Click();

private:
    QPlainTextEdit* Text1_ = nullptr;
    QPushButton* Back_ = nullptr;
    bool activated_ = false;
};

} // namespace tvx3::records
