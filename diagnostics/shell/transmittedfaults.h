#pragma once

#include <QDialog>

#include <array>

class QLabel;

namespace tvx3 {

// Lists by name every controller with MID 128 to 142 that reports active faults; shown
// modally.
class TransmittedFaults : public QDialog {
    Q_OBJECT
public:
    explicit TransmittedFaults(QWidget* parent = nullptr);

    // The scan of the controllers; run by exec() before the dialog shows.
    void Form_Load();
    int exec() override;

    static constexpr int LabelCount = 18;

public slots:
    void OK_Click();

private:
    std::array<QLabel*, LabelCount> Label1_{};
};

} // namespace tvx3
