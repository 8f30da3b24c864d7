#pragma once

#include "diagnostics/shell/screen.h"

class QPlainTextEdit;
class QPushButton;

namespace tvx3 {

// Parameter snapshot files shown and printed, and Preferences: the configuration program,
// then the new settings, reopening the link when a link setting changed.
class UtilitiesMenu : public Screen {
    Q_OBJECT
public:
    explicit UtilitiesMenu(MDIMain& main);

public slots:
    void Command1_Click();
    void Command2_Click();
    void btnPrefs_Click();
    void Back_Click();

private:
    QPushButton* Command1_;
    QPushButton* Command2_;
    QPushButton* btnPrefs_;
    QPushButton* Back_;
    QPlainTextEdit* Text1_;
};

} // namespace tvx3
