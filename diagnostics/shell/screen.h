#pragma once

#include "session/unittables.h"

#include <QWidget>

namespace tvx3 {

class MDIMain;

// A child screen of the main window: built when loaded, activated once when shown, and
// unloaded (Form_Unload) on every way out before the next screen replaces it.
class Screen : public QWidget {
    Q_OBJECT
public:
    explicit Screen(MDIMain& main);

    virtual void Form_Activate() {}
    virtual void Form_Unload() {}

protected:
    MDIMain& main() const { return main_; }

    // What a screen's content depends on, so that no screen reads it from the session or
    // the program data itself.
    int softwareStep() const;      // the vehicle controller's software step
    bool fromStep(int step) const; // the software step is `step` or a later one
    const session::UnitNamesRecord& unitNames() const;
    const session::UnitFactorsRecord& unitFactors() const;
    bool otherMakeEngine() const; // the engine is of another make than the truck's own
    // The fault reporter is on the truck: step 36 on with the truck's own make of engine.
    bool hasFaultReporter() const;
    // While the pointer is over the control: its hint in the status line and, when given,
    // its help topic for F1.
    void setHint(QWidget* control, const QString& hint, int helpContext = -1);
    // While the pointer is over the button area: the screen's prompt (PromptText).
    void setPromptArea(QWidget* area);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MDIMain& main_;
    QWidget* promptArea_ = nullptr;
};

} // namespace tvx3
