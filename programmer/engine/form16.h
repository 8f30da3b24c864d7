#pragma once

// Form16, the fuel calibration dialog: scales the engine's fuel calibration word of table 3 by
// the ratio of the actual trip fuel the technician enters to the trip fuel the vehicle
// controller calculated. It reads the word, writes the new one with its EEPROM save and reports
// the new word through calibrated(); a failed read writes nothing, a failed write reports no
// success.

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qwl3::engine {

class Form16 : public QDialog {
    Q_OBJECT
public:
    // calculated: the trip fuel in the volume unit shown; volumeUnit its name.
    Form16(QWidget* parent, double calculated, int engineSoftwareType, const QString& volumeUnit);

    QLineEdit* Text1() const { return actual_; }
    QLabel* Label2() const { return calculated_; }
    QPushButton* Command1() const { return cancel_; }
    QPushButton* Command2() const { return perform_; }
    QGroupBox* Frame1() const { return frame_; }

    // The help topic the pointer over the frame selects.
    static constexpr int FrameHelpTopic = 222;

    // Perform Calibration: true when the new word was written.
    bool CalibrateFuel();

signals:
    void calibrated(unsigned word);

public slots:
    // Not while the word is read or written: the calibration runs to its end first.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    double calculatedFuel_;
    int type_;
    QGroupBox* frame_ = nullptr;
    QLineEdit* actual_ = nullptr;
    QLabel* calculated_ = nullptr;
    QPushButton* perform_ = nullptr;
    QPushButton* cancel_ = nullptr;
    bool waiting_ = false;
};

} // namespace qwl3::engine
