#pragma once

// FltEvent, "Fleet Driver Event Settings": when the controller writes the driver event summary,
// the exceptions that trigger a driver event and the ten summary items, on the parameter screen
// frame's scrolling panel. The summary item catalogue: fleetlogrules.h.

#include "parameterscreenframe.h"

#include <cstdint>
#include <span>

class QCheckBox;
class QComboBox;
class QLabel;

namespace qwl3 {

class FltEvent : public ParameterScreenFrame {
    Q_OBJECT
public:
    FltEvent(QWidget* mainWindow, QWidget* menu);

    static FrameLayout frameLayout();
    static std::span<const ControlSpec> controlTable();

    QCheckBox* check(const QString& name) const;
    QComboBox* combo(const QString& name) const;
    QLabel* label(const QString& name) const;
    // The summary item box i (0-9).
    QComboBox* itemBox(int i) const;

private:
    void addFields();
    void check1_Click();

    int reportField_ = -1;
};

} // namespace qwl3
