#pragma once

// UPCal, the unit pump calibration screen: programs the calibration of one cylinder's unit
// pump from the code on the pump's label (and, on EDC7-family engines, the pump's serial
// number) into engine table 2. Shown in place of the main menu after it connected and read the
// histories; its opening connects again, identifies the engine on 2000 ms ticks, asks for the
// engine's unprotected data and reads the pump records (EDC7 family). Save/Exit checks the
// code against the pump code table, asks its own confirmation and writes map, word and pump
// record, each with its EEPROM save, stopping at the first failure. Every way out resets and
// closes the link and shows the main menu; no programming history is recorded.

#include "parameterscreenframe.h"
#include "pumpcalibration.h"

#include <array>
#include <filesystem>
#include <span>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;

namespace qwl3 {

class EngineIdentification;

namespace engine {

class UPCal : public ParameterScreenFrame {
    Q_OBJECT
public:
    // codeFile: the pump code table, read when the screen opens.
    UPCal(QWidget* mainWindow, QWidget* menu,
          std::filesystem::path codeFile = defaultPumpCodeFile());
    ~UPCal() override;

    static FrameLayout frameLayout();
    static std::span<const ControlSpec> controlTable();

    EngineIdentification* engineIdentification() const { return engineId_; }
    const PumpCodeTable& pumpCodes() const { return codes_; }
    const std::array<PumpRecord, CylinderCount>& PumpRecords() const { return records_; }

    void Combo1_Click();

protected:
    Opening openingSequence() override;
    QString engineDatafilePart() const override;
    bool readFields() override;
    void applyRules() override;
    bool checkBeforeSave() override;
    bool confirmSave() override;
    bool writeFields() override;
    void onLeave() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int cylinder() const;
    bool edc7() const { return isEdc7(type_); }
    bool codeKey(QKeyEvent* key);
    void refuseCode();

    EngineIdentification* engineId_ = nullptr;
    std::filesystem::path codeFile_;
    PumpCodeTable codes_;
    int type_ = 0;
    std::string datafilePart_;
    std::array<PumpRecord, CylinderCount> records_{};
    CalValues values_;

    QComboBox* cylinderBox_ = nullptr; // Combo1
    QLineEdit* codeBox_ = nullptr;     // Text1
    QLineEdit* serialBox_ = nullptr;   // txtPumpSN
    QLabel* currentCode_ = nullptr;    // lblCalibCode
    QLabel* currentSerial_ = nullptr;  // lblPumpSN
    QWidget* fieldFrame_ = nullptr;    // Frame1
};

} // namespace engine
} // namespace qwl3
