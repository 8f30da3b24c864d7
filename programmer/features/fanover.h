#pragma once

#include "parameterscreenframe.h"

#include <span>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace qwl3 {

// The cab fan screen: when the vehicle controller engages the fan (override while parked and
// while moving with its time, with the engine brake, with the PTOs), in the customer data
// table.
class FanOver : public ParameterScreenFrame {
    Q_OBJECT
public:
    FanOver(QWidget* mainWindow, QWidget* menu);

    static FrameLayout frameLayout();
    static std::span<const ControlSpec> controlTable();

    // The controls by their object names.
    QCheckBox* Check(int n) const; // Check1 .. Check7
    QLineEdit* Text1() const { return overrideTime_; }

protected:
    void applyRules() override;

private:
    QCheckBox* overrideMoving_ = nullptr;
    QLineEdit* overrideTime_ = nullptr;
    QLabel* overrideTimeCaption_ = nullptr;
    QLabel* overrideTimeUnit_ = nullptr;
};

} // namespace qwl3
