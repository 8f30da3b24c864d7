#pragma once

// FltTheft, "Fleet Theft Deterrence Parameters": the security modes, the number of ID
// attempts, the theft distances and time, the power limits and the mechanic road speed limit
// of FleetData, on the parameter screen frame's scrolling panel. Rules: theftrules.h.

#include "fleetid/theftrules.h"

#include "parameterscreenframe.h"

#include <functional>
#include <span>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace qwl3::fleetid {

class FltTheft : public ParameterScreenFrame {
    Q_OBJECT
public:
    FltTheft(QWidget* mainWindow, QWidget* hub);

    static FrameLayout frameLayout();
    static std::span<const ControlSpec> controlTable();

    QLineEdit* box(int n) const; // Text1-Text7
    QCheckBox* check(int n) const;
    QComboBox* attempts() const { return attempts_; }
    QLabel* speedConflict() const { return speedConflict_; }
    // A box's correction, as leaving it runs it.
    void correct(QLineEdit* box);

protected:
    bool readFields() override;
    void applyRules() override;
    bool checkBeforeSave() override;

private:
    int wordField(const tables::Parameter& p, QLineEdit* box, std::function<QString(int raw)> shown,
                  std::function<int(double value)> stored);
    void operate_Click();
    void run_Click();
    void showSpeedBounds();

    QCheckBox* operate_ = nullptr; // Check1
    QCheckBox* run_ = nullptr;     // Check2
    QComboBox* attempts_ = nullptr;
    QLabel* speedConflict_ = nullptr;
    SpeedBounds speedBounds_{0, 50, false};
};

} // namespace qwl3::fleetid
