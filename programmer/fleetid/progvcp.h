#pragma once

#include "parameterscreenframe.h"

#include <QString>

#include <optional>
#include <span>
#include <string>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace qwl3::fleetid {

// The vehicle component parameters screen: unit ID, axle and tire data, road speed sensor
// options and limits, voltage fault thresholds, cruise button bonus, electronic torque
// limiting, engine brake delays in cruise and the driver incentive speed adjustments of
// table 236. The component block (offsets 2-50) is written in one piece, then the engine
// brake and incentive words one by one.
class ProgVCP : public ParameterScreenFrame {
    Q_OBJECT
public:
    ProgVCP(QWidget* mainWindow, QWidget* menu);

    static FrameLayout frameLayout();
    static std::span<const ControlSpec> controlTable();

    QLineEdit* box(const QString& name) const;
    QCheckBox* check(const QString& name) const;
    QGroupBox* frame(const QString& name) const;
    QLabel* label(const QString& name) const;
    // The incentive increase limit read at the opening (nullopt without the incentive).
    std::optional<double> incentiveIncreaseLimit() const { return incentiveLimit_; }

protected:
    [[nodiscard]] bool readFields() override;
    void applyRules() override;
    bool checkBeforeSave() override;
    [[nodiscard]] bool writeFields() override;

private:
    void setUnitCaptions();
    void showBlock();
    void roadSpeedExit();
    void lowerGearExit();
    void incentiveExit();
    void updateLowerGearHelp();
    void Check4_Click();
    void Check3_Click();
    std::string blockToWrite() const;
    std::string wordToWrite(const char* name, const std::string& read) const;
    bool otherMake() const;

    std::string block_;                        // offsets 2-50 (2-43 below the full block step)
    std::optional<std::string> brakeRead_;     // offsets 60-63
    std::optional<std::string> incentiveRead_; // offsets 66-71
    std::optional<double> incentiveLimit_;
    std::optional<bool> gearFaultGate_; // nullopt: RAM entry 592 could not be read
};

} // namespace qwl3::fleetid
