#pragma once

// FltTrig, "Incident Log Filter and Trigger Settings": the incident log's eight switches, its
// speed change, acceleration and deceleration triggers, sample time, recording rate and speed
// filters, on the parameter screen frame's scrolling panel. Rules without widgets:
// fleetlogrules.h.

#include "parameterscreenframe.h"

#include <span>

class QComboBox;
class QLabel;
class QLineEdit;

namespace qwl3 {

class FltTrig : public ParameterScreenFrame {
    Q_OBJECT
public:
    FltTrig(QWidget* mainWindow, QWidget* menu);

    static FrameLayout frameLayout();
    static std::span<const ControlSpec> controlTable();

    QLineEdit* box(const QString& name) const;
    QComboBox* combo(const QString& name) const;
    QLabel* label(const QString& name) const;

    // A box's clamp, as leaving it runs.
    void leaveBox(QLineEdit* box);

protected:
    bool checkBeforeSave() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool takesPoint(const QLineEdit* box) const override;

private:
    void addFields();
};

} // namespace qwl3
