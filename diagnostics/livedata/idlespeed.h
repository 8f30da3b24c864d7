#pragma once

// The idle speed dialog: shows the engine's idle speed as the datalink store holds it, takes a
// new one between 500 and 750 rpm, and broadcasts it twice, 200 ms apart. It owns the safety
// test that the monitor runs before it opens the dialog and that OK runs again.

#include "diagnostics/shell/busydialog.h"

#include <functional>

class QLineEdit;
class QPushButton;

namespace tvx3::livedata {

class IdleSpeed : public BusyDialog {
    Q_OBJECT
public:
    // onClose runs when OK sent the speed or the dialog was cancelled (Cancel or its close box).
    IdleSpeed(QWidget* parent, std::function<void()> onClose);

    // Engine running, park brake set, pedal released, each read from the vehicle controller's
    // RAM monitor; a failed read shows its message and counts as unsafe.
    static bool TestConditions();

    static constexpr const char* ConditionsMessage =
        "Engine must be running with park brake set and Accelerator not depressed!";

public slots:
    void OK_Click();
    void Cancel_Click();
    void udIncDec_UpClick();
    void udIncDec_DownClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void finish();
    void IdleValue_LostFocus();

    QLineEdit* IdleValue_ = nullptr;
    QPushButton* OK_ = nullptr;
    QPushButton* Cancel_ = nullptr;
    std::function<void()> onClose_;
    bool finished_ = false;
};

} // namespace tvx3::livedata
