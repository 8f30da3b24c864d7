#pragma once

#include "maintenance/defaultsdialog.h"
#include "maintenance/defaultsets.h"

#include <functional>

namespace qwl3::maintenance {

// The defaults dialog: Line Haul Type 1, Line Haul Type 2 or Short Haul. Set Defaults runs
// the engine identification again, asks before anything is changed, and on Yes closes with
// the set and the engine type chosen; it writes no box itself. No keeps it open as it is.
class Form5 : public DefaultsDialog {
    Q_OBJECT
public:
    // readEngineType: the engine software identification, giving the engine software type.
    Form5(QWidget* parent, QLineEdit* helpLine, std::function<int()> readEngineType);

    // After Set Defaults.
    DefaultSet chosen() const { return chosen_; }
    int engineType() const { return engineType_; }

protected:
    void setDefaultsClicked() override;
    // Esc and closing do nothing while the engine is being identified.
    void reject() override;

private:
    std::function<int()> readEngineType_;
    bool reading_ = false;
    DefaultSet chosen_ = DefaultSet::LineHaul1;
    int engineType_ = 0;
};

} // namespace qwl3::maintenance
