#pragma once

#include "drivectl/cruisefields.h"
#include "drivectl/featuretables.h"
#include "parameterscreenframe.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace qwl3 {

// The cruise control screen: cruise's slot of the feature control and feature speed tables.
// Standard mode writes the standard words with the one bump speed, custom mode what its clutch
// box, bump and hold fields and switch requirement lists show, disabled mode only the mode
// bits; the min and max road speeds in every mode and the driver incentive words when the
// truck has the incentive.
class Cruise : public ParameterScreenFrame {
    Q_OBJECT
public:
    Cruise(QWidget* mainWindow, QWidget* menu);

    static FrameLayout frameLayout();
    static std::span<const ControlSpec> controlTable();

    QComboBox* modeBox() const { return modeBox_; }
    QCheckBox* autoresumeBox() const { return autoresumeBox_; }
    QComboBox* requirementCombo(int index) const; // Combo1_0 .. Combo1_17
    QLineEdit* field(::drivectl::CruiseField field) const;

    bool incentiveShown() const { return incentiveShown_; }
    int roadSpeedLimit() const { return roadSpeedLimit_; }
    bool cruiseButtonBonus() const { return cruiseButtonBonus_; }
    int handThrottleMaxRoadSpeed() const { return handThrottleMax_; }

protected:
    bool beforeReading() override;
    bool readFields() override;
    void applyRules() override;
    bool checkBeforeSave() override;
    bool writeFields() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct RequirementCombo {
        QComboBox* combo;
        ::drivectl::Group group;
        std::uint16_t input;
        QLabel* caption;
    };

    void bindFields();
    void decodeControls();
    void enableByMode(::drivectl::CruiseMode mode);
    void modeBox_Click();
    void combo_Click(int index);
    bool rowUsable(std::uint16_t input) const;
    QComboBox* comboOf(::drivectl::Group group, std::uint16_t input) const;
    ::drivectl::CruiseMode mode() const;

    ::drivectl::CruiseFields fieldTexts() const;
    std::pair<std::string, std::string> incentiveInputs() const;
    void setFieldTexts(const ::drivectl::CruiseFields& fields);
    std::optional<::drivectl::CruiseField> fieldOf(const QObject* object) const;
    // A field's exit rule (see setExitRule).
    void leaveField(::drivectl::CruiseField field);
    // Reads the incentive road speed bound; a failed read keeps the last good one.
    void refreshIncentiveSpeedLimit();
    bool incentiveEnabledNow();

    std::optional<std::uint16_t> wordToWrite(const tables::Parameter& p) const;
    ::drivectl::ControlWords readControlWords() const;
    ::drivectl::ControlWords customWords() const;

    QComboBox* modeBox_ = nullptr;
    QCheckBox* autoresumeBox_ = nullptr;
    std::vector<RequirementCombo> combos_; // index order
    std::array<QLineEdit*, 8> fields_{};   // by CruiseField

    bool filling_ = false;
    bool restoringMode_ = false;
    int shownMode_ = 0; // the mode index the screen shows
    ::drivectl::InputAssignment assignment_;
    int handThrottleMax_ = 0;
    bool cruiseButtonBonus_ = false;
    int roadSpeedLimit_ = 0;
    int incentiveSpeedLimit_ = 0;
    bool incentiveShown_ = false;
    bool incentiveEnabled_ = false; // set at Save/Exit
    // The increase and max road speed texts its rule last left: the rule counts the increase
    // shown in its room (with the bonus), so it is not run again on its own result.
    std::pair<std::string, std::string> incentiveChecked_;
    std::map<const tables::Parameter*, int> fieldIndex_;
};

} // namespace qwl3
