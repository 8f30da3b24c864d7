#pragma once

#include "parameterscreenframe.h"
#include "ptostd/ptorules.h"

#include <array>
#include <span>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace qwl3 {

// The PTO speed control screen: per PTO its five speed words, its ramp rate, its road speed
// limit, its single speed option and, while its switch requirements are in a standard
// pattern, its park brake requirement. A PTO whose input is not assigned is neither read nor
// written.
class PTOStd : public ParameterScreenFrame {
    Q_OBJECT
public:
    PTOStd(QWidget* mainWindow, QWidget* menu);

    static FrameLayout frameLayout();
    static std::span<const ControlSpec> controlTable();

    // PTO 1 to 4.
    QLineEdit* valueBox(int pto, ::ptostd::Box box) const;
    QCheckBox* singleSpeedBox(int pto) const;
    QCheckBox* parkBrakeBox(int pto) const;
    QLabel* modeNotice(int pto) const;
    QLabel* customLabel(int pto) const;
    bool ptoShown(int pto) const;
    ::ptostd::Limits limits() const { return limits_; }

protected:
    bool readFields() override;
    void applyRules() override;
    bool checkBeforeSave() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Pto {
        QGroupBox* frame = nullptr;
        QCheckBox* singleSpeed = nullptr;
        QCheckBox* parkBrake = nullptr;
        QLabel* notice = nullptr;
        QLabel* custom = nullptr;
        std::array<QLineEdit*, ::ptostd::BoxCount> boxes{};
        std::array<QLabel*, ::ptostd::BoxCount> captions{};
        std::array<QLabel*, ::ptostd::BoxCount> units{};
        bool standardSwitches = false;
    };

    void bindFields();
    void fillPto(int pto);
    ::ptostd::RowWords rowWordsRead(int pto) const;
    std::uint16_t optionRead(int pto) const;
    ::ptostd::PtoTexts texts(int pto) const;
    void setTexts(int pto, const ::ptostd::PtoTexts& texts);
    // The box's validator; warns once when the set speeds are too close.
    void leave(int pto, ::ptostd::Box box);
    bool findBox(const QObject* object, int& pto, ::ptostd::Box& box) const;
    bool customRead(int pto) const;

    std::array<Pto, ::ptostd::PtoCount> ptos_;
    ::ptostd::Limits limits_;
};

} // namespace qwl3
