#pragma once

#include "parameterscreenframe.h"

#include <cstdint>

class QCheckBox;
class QGroupBox;
class QLabel;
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

    EngineIdentification* engineIdentification() const { return engineId_; }
    // The engine's ambient air temperature option byte (1: offered), as found at opening.
    int ambientOptionByte() const { return ambientOption_; }

protected:
    bool readFields() override;
    void applyRules() override;
    bool checkBeforeSave() override;
    void onLeave() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCheckBox* addCheck(QWidget* parent, const char* name, const QString& text, int left, int top,
                        int width);
    QLineEdit* addEntry(QWidget* parent, const char* box, const char* caption,
                        const QString& captionText, const QString& unit, int top);
    int step() const;
    bool idleOn() const;
    bool ambientShown() const;
    bool ambientWritten() const;
    void updateEnables();
    void limitWarningTime();
    void updateWarningTimeHelp();
    std::string encodeSensors(const std::string& read) const;
    std::string encodeIdleWord(const std::string& read) const;

    EngineIdentification* engineId_;
    int ambientOption_ = 0;
    std::uint8_t sensors_ = 0;
    std::uint16_t idleWord_ = 0;
    std::uint8_t allison_ = 0;
    std::uint8_t transTempSource_ = 0;
    std::uint8_t exhaustSensor_ = 0;
    std::uint8_t liberant_ = 0;
    std::uint8_t ultraShift_ = 0;

    QGroupBox* sensorGroup_;
    QGroupBox* cooldownGroup_;
    QGroupBox* frame2_;
    QCheckBox* check1_;
    QCheckBox* check2_;
    QCheckBox* check3_;
    QCheckBox* check4_;
    QCheckBox* check12_;
    QCheckBox* check6_;
    QCheckBox* cooldown_;
    QLabel* idleLabel_;
    QRadioButton* option1_;
    QRadioButton* option2_;
    QCheckBox* check11_;
    QCheckBox* check9_;
    QCheckBox* check8_;
    QCheckBox* check10_;
    QCheckBox* check5_;
    QCheckBox* check7_;
    QCheckBox* ambientEnable_;
    QLineEdit* ambientMin_;
    QLineEdit* ambientMax_;
    QLabel* ambientMinCaption_;
    QLabel* ambientMaxCaption_;
    QLabel* ambientMinUnit_;
    QLabel* ambientMaxUnit_;
    QLineEdit* text1_;
    QLineEdit* text2_;
    QLineEdit* text3_;
    QLineEdit* text4_;
    QLineEdit* text5_;
    std::vector<QWidget*> entryLabels_; // the five boxes' captions and unit labels
};

} // namespace qwl3
