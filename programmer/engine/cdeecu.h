#pragma once

// CDEECU, the engine controller's customer data screen. Shown without a prepared session: its
// opening connects, identifies the engine (EngineIdentification on 100 ms ticks, the engine
// hours requested too), reads the boost output byte (earlier family) and the histories, then
// reads the customer data image of engine table 3 and asks for customer-data access. Save/Exit
// writes the patched image whole with its EEPROM save and the engine programming history;
// the earlier family then asks for the unprotected data and writes the boost output byte.
// A value the technician did not change is written back with the bytes read.

#include "cdeecurules.h"
#include "parameterscreenframe.h"

#include "tables/enginecustomerdata.h"

#include <QString>

#include <array>
#include <map>
#include <optional>
#include <span>
#include <string>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace qwl3 {

class EngineIdentification;

namespace engine {

class CDEECU : public ParameterScreenFrame {
    Q_OBJECT
public:
    CDEECU(QWidget* mainWindow, QWidget* menu);
    ~CDEECU() override;

    static FrameLayout frameLayout();
    static std::span<const ControlSpec> controlTable();

    EngineIdentification* engineIdentification() const { return engineId_; }
    QPushButton* cmdFuelCalibration() const { return fuelCalibration_; }
    // The fuel counters of tables 268 and 280 (0.01 litre); 0 when not read.
    double LOVGroupValue() const { return lifeCount_; }
    double VehicleValue() const { return vehicleCount_; }
    // The image read at opening, as Save/Exit would start from it.
    const std::string& customerImage() const { return image_; }
    // A new fuel calibration word the dialog wrote: Save/Exit keeps it.
    void fuelCalibrationWritten(unsigned word);

    // Enables the fan thresholds and the A/C override time with their captions and units.
    void SetFanFieldsEnabled(bool enabled);
    void cmdFuelCalibration_Click();

protected:
    Opening openingSequence() override;
    QString engineDatafilePart() const override;
    bool readFields() override;
    void applyRules() override;
    bool checkBeforeSave() override;
    bool writeFields() override;
    void onLeave() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using Family = tables::EngineCustomerData::Family;

    void setFocusOrder();
    static bool boxKey(const QLineEdit* box, int maxLength, QChar typed);

    bool earlier() const { return family_ == Family::Earlier; }
    bool loadEarlier();
    bool loadEdc7();
    bool readCounters();
    // One byte or word of table 3 read apart from the image.
    std::optional<std::string> readEngine(int table, int offset, int length);
    void setUnitTexts();
    void validate(QLineEdit* box);
    void validateAll();
    // Whether the technician changed a control since the frame's opening snapshot (a box by
    // its number's value).
    bool changed(const QWidget* control) const;
    // What the controls held at the opening, or hold now.
    enum class Moment { Opening, Now };
    QString textOf(const QLineEdit* box, Moment moment) const;
    bool checkedOf(const QAbstractButton* button, Moment moment) const;
    int smartFanIndex(Moment moment) const;
    Edc7Values edc7Values(Moment moment) const;
    // The image Save/Exit writes: the fields the technician changed encoded into the image read.
    std::string patchedImage() const;
    bool writeImage(const std::string& image);

    EngineIdentification* engineId_ = nullptr;
    int type_ = 0;
    Family family_ = Family::Earlier;
    std::string datafilePart_;
    EditorContext context_;
    std::string image_;
    std::optional<char> boostRead_;
    double lifeCount_ = 0;
    double vehicleCount_ = 0;

    QPushButton* fuelCalibration_ = nullptr;
    std::map<Box, QLineEdit*> boxes_;
    QCheckBox* sleepBox_ = nullptr;        // Check1
    QCheckBox* ptoDropoutBox_ = nullptr;   // Check2
    QCheckBox* fuelTempBox_ = nullptr;     // Check3
    QCheckBox* oilLevelBox_ = nullptr;     // Check4
    QCheckBox* boostBox_ = nullptr;        // Check5
    QCheckBox* engineBrakeBox_ = nullptr;  // Check6
    QCheckBox* exhaustBrakeBox_ = nullptr; // Check7
    QCheckBox* oilTempBox_ = nullptr;      // Check8
    QCheckBox* smartFanBox_ = nullptr;     // Check10
    QCheckBox* fanMovingBox_ = nullptr;    // Check11
    QCheckBox* fanParkedBox_ = nullptr;    // Check12
    QCheckBox* veltrigBox_ = nullptr;      // chkGibBrakeInstalled
    QCheckBox* airConditionBox_ = nullptr; // chkAirCondInstalled
    std::array<QRadioButton*, 3> smartFanOptions_;
};

} // namespace engine
} // namespace qwl3
