#pragma once

#include "parameterscreenframe.h"

#include <span>

class QCheckBox;
class QComboBox;
class QEvent;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace qwl3 {

// The general features screen: lower gear road speed limit, engine brake delay in cruise, low
// idle adjust, hold electrical power, the Top 2 cruise switch, the sleep mode alert, the fuel
// economy type, the overspeed and service brake fault thresholds and the air suspension speed
// interlock, in the customer data table; the option table tells which of them apply.
class CDatGenF : public ParameterScreenFrame {
    Q_OBJECT
public:
    CDatGenF(QWidget* mainWindow, QWidget* menu);

    static FrameLayout frameLayout();
    static std::span<const ControlSpec> controlTable();

    // The controls by their object names.
    QCheckBox* Check(int n) const; // Check1 .. Check8 (Check4 and Check5 do not exist)
    QComboBox* Combo1() const { return fuelTypeBox_; }
    QLineEdit* Text1() const { return overspeedBox_; }
    QLineEdit* Text2() const { return brakeThresholdBox_; }
    QGroupBox* fraASFW() const { return airFrame_; }
    QCheckBox* chkASFWEnable() const { return airInterlockBox_; }
    QCheckBox* chkASFWPolarity() const { return airPolarityBox_; }
    QCheckBox* chkASFWAlert() const { return airAlertBox_; }
    QLineEdit* txtASFW_RSL() const { return airSpeedBox_; }

protected:
    bool readFields() override;
    void applyRules() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void bindFields();
    void setUnitRules();
    // From the option table as read: up to step 16 Top 2 counts as not installed.
    bool top2Installed() const;
    bool airSuspensionInstalled() const;

    QCheckBox* lowerGearBox_ = nullptr;
    QCheckBox* engineBrakeDelayBox_ = nullptr;
    QCheckBox* lowIdleBox_ = nullptr;
    QCheckBox* holdPowerBox_ = nullptr;
    QCheckBox* cruiseTop2Box_ = nullptr;
    QCheckBox* sleepAlertBox_ = nullptr;
    QComboBox* fuelTypeBox_ = nullptr;
    QLineEdit* overspeedBox_ = nullptr;
    QLabel* brakeThresholdCaption_ = nullptr;
    QLineEdit* brakeThresholdBox_ = nullptr;
    QLabel* brakeThresholdUnit_ = nullptr;
    QGroupBox* airFrame_ = nullptr;
    QCheckBox* airInterlockBox_ = nullptr;
    QCheckBox* airPolarityBox_ = nullptr;
    QCheckBox* airAlertBox_ = nullptr;
    QPlainTextEdit* airSpeedCaption_ = nullptr;
    QLineEdit* airSpeedBox_ = nullptr;
    QLabel* airSpeedUnit_ = nullptr;
};

} // namespace qwl3
