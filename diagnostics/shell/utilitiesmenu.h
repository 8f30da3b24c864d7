#pragma once

#include "diagnostics/shell/screen.h"

#include <span>

class QPlainTextEdit;

namespace tvx3 {

// Parameter snapshot files shown and printed, and Preferences: the configuration program,
// then the new settings, reopening the link when a link setting changed.
class UtilitiesMenu : public Screen {
    Q_OBJECT
public:
    explicit UtilitiesMenu(MDIMain& main);

    // The menu's buttons.
    static std::span<const screens::HubRow> rows();

public slots:
    void Command1_Click();
    void Command2_Click();
    void btnPrefs_Click();
    void Back_Click();

private:
    screens::Hub* hub_ = nullptr;
    QPlainTextEdit* Text1_ = nullptr;
};

} // namespace tvx3
