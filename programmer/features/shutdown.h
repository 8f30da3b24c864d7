#pragma once

#include "parameterscreenframe.h"

#include <initializer_list>
#include <span>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;

namespace qwl3 {

class EngineIdentification;

// The shutdown screen: the engine shutdown sensors and the idle shutdown settings of the
// customer data table, with the ambient air temperature window when the engine controller
// offers it (its option byte found through the engine identification run at opening).
class Shutdown : public ParameterScreenFrame {
    Q_OBJECT
public:
    Shutdown(QWidget* mainWindow, QWidget* menu);
    ~Shutdown() override;

    static FrameLayout frameLayout();
    static std::span<const ControlSpec> controlTable();

    EngineIdentification* engineIdentification() const { return engineId_; }
    // The engine's ambient air temperature option byte (1: offered), as found at opening.
    int ambientOptionByte() const { return ambientOption_; }

protected:
    bool readFields() override;
    void applyRules() override;
    bool checkBeforeSave() override;
    void onLeave() override;

private:
    void setUnitRules();
    bool idleOn() const;
    bool ambientShown() const;
    bool ambientWritten() const;
    bool anyChanged(std::initializer_list<const QWidget*> controls) const;
    void sleeperModeClicked(bool checked);
    void updateEnables();
    void limitWarningTime();
    void updateWarningTimeHelp();
    void writeSensors(FieldBytes& sensors) const;
    void writeIdleWord(FieldBytes& word) const;

    EngineIdentification* engineId_ = nullptr;
    int ambientOption_ = 0;

    // Shutdown sensors.
    QCheckBox* coolantTempBox_ = nullptr;
    QCheckBox* oilPressureBox_ = nullptr;
    QCheckBox* coolantLevelBox_ = nullptr;
    QCheckBox* autoTransTempBox_ = nullptr; // an automatic transmission's temperature
    QCheckBox* transTempBox_ = nullptr;     // the transmission temperature sensor
    QCheckBox* exhaustTempBox_ = nullptr;
    QGroupBox* cooldownGroup_ = nullptr;
    QCheckBox* cooldownBox_ = nullptr;

    // Idle shutdown.
    QRadioButton* idleOnButton_ = nullptr;
    QRadioButton* idleOffButton_ = nullptr;
    QGroupBox* idleOptionsGroup_ = nullptr;
    QCheckBox* ifPtoBox_ = nullptr;
    QCheckBox* ifSscBox_ = nullptr;
    QCheckBox* ifLoadBox_ = nullptr;
    QCheckBox* ifHandThrottleBox_ = nullptr;
    QCheckBox* inSleeperBox_ = nullptr;
    QCheckBox* inSleeperFastIdleBox_ = nullptr;
    QCheckBox* ambientBox_ = nullptr;
    QLineEdit* ambientMinBox_ = nullptr;
    QLineEdit* ambientMaxBox_ = nullptr;
    std::vector<QWidget*> ambientLimits_; // the two boxes, their captions and unit labels
    QLineEdit* timerBox_ = nullptr;
    QLineEdit* warmupTimerBox_ = nullptr;
    QLineEdit* warmupTempBox_ = nullptr;
    QLineEdit* loadBox_ = nullptr;
    QLineEdit* warningTimeBox_ = nullptr;
    std::vector<QWidget*> entryLabels_; // the five boxes' captions and unit labels
};

} // namespace qwl3
