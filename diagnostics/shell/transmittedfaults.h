#pragma once

#include "diagnostics/shell/busydialog.h"

#include <QPointer>

#include <array>

class QLabel;

namespace tvx3 {

class Screen;

// Lists by name every controller with MID 128 to 142 that reports active faults; shown
// modally.
class TransmittedFaults : public BusyDialog {
    Q_OBJECT
public:
    // caller: the screen that opens the dialog, which waits while the dialog reads.
    explicit TransmittedFaults(QWidget* parent = nullptr, Screen* caller = nullptr);

    // The scan of the controllers; run by exec() before the dialog shows.
    void Form_Load();
    // The scan in the dialog's and the caller's wait, then the dialog.
    int exec() override;

    static constexpr int LabelCount = 18;

public slots:
    void OK_Click();

private:
    std::array<QLabel*, LabelCount> Label1_{};
    QPointer<Screen> caller_;
};

} // namespace tvx3
