/*
 * Offers three interval sets, and on Set Defaults identifies the engine and asks for confirmation
 * before it accepts. The base class supplies the options and buttons, while setDefaultsClicked
 * runs the sequence. reading_ links it with reject, so the dialog cannot be dismissed during
 * identification. The chosen set and engine type are stored only after Yes.
 */
#include "maintenance/form5.h"

#include "forms/msgbox.h"

#include <QPointer>
#include <QPushButton>

namespace qwl3::maintenance {

namespace {

constexpr DefaultsOption Options[] = {
    {"optLineHaul1", "Line Haul Type 1 Defaults", 360},
    {"optLineHaul2", "Line Haul Type 2 Defaults", 720},
    {"optShortHaul", "Short Haul Defaults", 1080},
};
// Indexed by selected(), so it must keep the order and length of Options.
constexpr DefaultSet Sets[] = {DefaultSet::LineHaul1, DefaultSet::LineHaul2, DefaultSet::ShortHaul};

} // namespace

Form5::Form5(QWidget* parent, QLineEdit* helpLine, std::function<int()> readEngineType)
    : DefaultsDialog(parent, helpLine, "Maintenance Monitor Defaults ", Options,
                     "Return to Maintenance Monitor"),
      readEngineType_(std::move(readEngineType)) {
    setObjectName("Form5");
}

void Form5::setDefaultsClicked() {
    if (reading_)
        return;
    // The identification waits for the controllers while window events run: neither button
    // acts meanwhile.
    const QPointer<Form5> alive(this);
    reading_ = true;
    cmdSetDefaults()->setEnabled(false);
    cmdCancel()->setEnabled(false);
    const int type = readEngineType_();
    // The dialog may be destroyed while the identification runs; no member may be touched after
    // that.
    if (!alive)
        return;
    reading_ = false;
    cmdSetDefaults()->setEnabled(true);
    cmdCancel()->setEnabled(true);
    const platform::MsgBoxResult answer = platform::MsgBox(
        "Setting the defaults will erase your previous settings.  Are you sure you wish to "
        "continue?",
        "Maintenance Defaults Selection", platform::MsgBoxButtons::YesNo,
        platform::MsgBoxIcon::Question);
    if (!alive || answer != platform::MsgBoxResult::Yes)
        return;
    chosen_ = Sets[selected()];
    engineType_ = type;
    accept();
}

void Form5::reject() {
    if (!reading_)
        DefaultsDialog::reject();
}

} // namespace qwl3::maintenance
