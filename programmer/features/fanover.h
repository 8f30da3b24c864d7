#pragma once

#include "parameterscreenframe.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace qwl3 {

// The cab fan screen: when the vehicle controller engages the fan (override while parked and
// while moving with its time, with the engine brake, with the PTOs); bytes 25 to 30 of the
// customer data table.
class FanOver : public ParameterScreenFrame {
    Q_OBJECT
public:
    FanOver(QWidget* mainWindow, QWidget* menu);

    QCheckBox* Check(int n) const; // Check1 .. Check7
    QLineEdit* Text1() const { return text1_; }

protected:
    void applyRules() override;

private:
    QCheckBox* check(QWidget* parent, const char* name, const QString& text, int left, int top,
                     int width);

    QGroupBox* frame1_;
    QGroupBox* frame2_;
    QCheckBox* checks_[7]{};
    QLineEdit* text1_;
    QLabel* label3_;
    QLabel* label4_;
};

} // namespace qwl3
