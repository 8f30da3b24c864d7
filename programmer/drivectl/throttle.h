#pragma once

#include "drivectl/featuretables.h"
#include "drivectl/throttlefields.h"
#include "parameterscreenframe.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace qwl3 {

// The electronic hand throttle screen: the hand throttle's slot of the feature control and
// feature speed tables. Custom mode writes what its options, fields and switch requirement
// lists show; standard mode writes the standard words with the general options and the single
// ramp rate.
class Throttle : public ParameterScreenFrame {
    Q_OBJECT
public:
    Throttle(QWidget* mainWindow, QWidget* menu);

    static FrameLayout frameLayout();
    static std::span<const ControlSpec> controlTable();

    // The controls by their object names.
    QCheckBox* Check(int n) const; // Check1 .. Check6
    QLineEdit* Text(int n) const;  // Text1 .. Text11
    QComboBox* Combo(int n) const; // Combo1 .. Combo15

    // ScreenLoading: set while the lists are filled and while the opening fills the controls.
    bool screenLoading() const;
    bool control1Assigned() const { return assignment_.control1Assigned(); }
    bool control2Assigned() const { return assignment_.control2Assigned(); }
    int cruiseMinSetSpeed() const { return cruiseMinSetSpeed_; }

protected:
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
    void enableByMode(bool custom, bool fromActivation);
    void holdMinimumRule();
    void customBox_Click();
    void autosetBox_Click();
    void holdDisablingBox_Click(QCheckBox* box);
    void dropoutAboveMaxBox_Click();
    void combo_Click(int n);
    bool rowUsable(std::uint16_t input) const;
    QComboBox* comboOf(::drivectl::Group group, std::uint16_t input) const;

    ::drivectl::ThrottleFields fieldTexts() const;
    void setFieldTexts(const ::drivectl::ThrottleFields& fields);
    int fieldOf(const QObject* box) const; // 1-11, 0 for another object

    // The word Save/Exit writes at a parameter's offset; nullopt: the word as read (none of
    // the controls it encodes changed, or it is not written in this mode).
    std::optional<std::uint16_t> wordToWrite(const tables::Parameter& p) const;
    bool changed(std::initializer_list<const QWidget*> controls) const;
    bool changedAny(const std::vector<const QWidget*>& controls) const;
    std::uint16_t customOption() const;
    ::drivectl::RequirementWords customGroup(::drivectl::Group group) const;
    ::drivectl::ControlWords readControlWords() const;
    std::vector<const QWidget*> groupControls(::drivectl::Group group) const;

    QCheckBox* customBox_ = nullptr;
    QCheckBox* autosetBox_ = nullptr;
    QCheckBox* jumpToMinimumBox_ = nullptr;
    QCheckBox* singleSpeedBox_ = nullptr;
    QCheckBox* holdMinimumBox_ = nullptr;
    QCheckBox* dropoutAboveMaxBox_ = nullptr;
    std::array<QLineEdit*, ::drivectl::ThrottleFieldCount + 1> texts_{}; // [n], 0 unused
    std::vector<RequirementCombo> combos_;                               // Combo1 .. Combo15

    bool filling_ = false;
    ::drivectl::InputAssignment assignment_;
    int cruiseMinSetSpeed_ = 0;
    bool holdMinimumDecoded_ = false; // whether the opening could decode Hold minimum speed
    int roadSpeedBound_ = 20;
    bool boundIsCruiseMin_ = false;
    std::map<const tables::Parameter*, int> fieldIndex_;
};

} // namespace qwl3
