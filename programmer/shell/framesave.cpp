// Save/Exit, Cancel and leaving the screen.

#include "parameterscreenframe.h"

#include "session/dalform.h"
#include "session/int_dll.h"
#include "session/proghistory.h"
#include "session/utility.h"
#include "session/windowhelpers.h"

#include "forms/busystate.h"
#include "forms/msgbox.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

namespace qwl3 {

// The numbers are indexes into fields_. Once an order is set, a field left out of it is not
// written, and an index past the end makes writeFields throw from at().
void ParameterScreenFrame::setWriteOrder(std::vector<int> order) {
    writeOrder_ = std::move(order);
}

bool ParameterScreenFrame::writeFields() {
    std::vector<int> order = writeOrder_;
    if (order.empty()) {
        for (std::size_t i = 0; i < fields_.size(); ++i)
            order.push_back(static_cast<int>(i));
    }
    for (const int i : order) {
        const TableField& f = fields_.at(static_cast<std::size_t>(i));
        if (!f.encode)
            continue;
        // writeWhen replaces when instead of adding to it: a field with both is written on
        // writeWhen alone.
        const auto& condition = f.writeWhen ? f.writeWhen : f.when;
        if (condition && !condition())
            continue;
        if (!writeField(i))
            return false;
    }
    return true;
}

bool ParameterScreenFrame::writeField(int field) {
    const auto i = static_cast<std::size_t>(field);
    const TableField& f = fields_.at(i);
    // An untouched field goes back as the bytes read, without a round trip through encode; a
    // changed one is encoded with those bytes at hand, or an empty string if none were read.
    std::string bytes = unchanged(field) ? *read_[i] : f.encode(read_[i].value_or(std::string()));
    const int length = f.writeLength > 0 ? f.writeLength : f.length;
    // The write takes exactly length bytes: two encoded bytes for a length of 4 gain two zero
    // bytes, six lose their last two.
    bytes.resize(static_cast<std::size_t>(length), '\0');
    return session::Write_To_Table(f.table, f.offset, length, bytes);
}

void ParameterScreenFrame::cmdSaveExit_Click() {
    if (state_ != State::Editing || !saveExit_->isEnabled() || waiting_)
        return;
    // Enter and F9 leave the focus where it is: the box is left as the focus leaving it does.
    if (QWidget* focused = focusWidget())
        leaveEditedBox(focused);
    // The box's exit rule has just run and may have changed the state, so it is tested again.
    if (state_ != State::Editing)
        return;
    clampEdited();
    if (!checkBeforeSave())
        return;
    if (!confirmSave()) {
        cancel_->setFocus();
        return;
    }
    // From here Cancel, a window close and a second Save/Exit are refused until leave() sets
    // Closed.
    state_ = State::Programming;
    setBusy(saving_, true);
    bool written = false;
    {
        const platform::BusyState busy(this);
        written = writeFields();
        if (written && layout_.dataType > 0)
            // A failed commit is reported by the kernel; the settings are written.
            static_cast<void>(
                session::TriggerSave_Programming_History(session::VecuMid, layout_.dataType));
    }
    saving_->hide();
    if (!written && !left_ && !failureShown_) {
        platform::MsgBox("The module did not accept the data. Programming stopped: the "
                         "remaining settings were not written and no programming history was "
                         "recorded.",
                         "Programming Error", platform::MsgBoxButtons::OK,
                         platform::MsgBoxIcon::Critical);
    }
    leave();
}

bool ParameterScreenFrame::confirmSave() {
    return session::ConfirmSaveSettings(layout_.saveTitle);
}

void ParameterScreenFrame::cmdCancel_Click() {
    if (state_ == State::Loading || state_ == State::Programming || waiting_)
        return;
    leave();
}

void ParameterScreenFrame::leave() {
    if (left_)
        return;
    // Set before anything else, so that a close or Cancel arriving during the steps below does not
    // run them twice.
    left_ = true;
    state_ = State::Closed;
    onLeave();
    session::Reset_KDOR();
    session::Close_Port();
    if (menu_)
        menu_->show();
    hide();
    // The caller is often this screen's own key or close handler, so the deletion waits for the
    // event loop.
    deleteLater();
}

bool ParameterScreenFrame::closeMustWait() const {
    return state_ == State::Loading || state_ == State::Programming || waiting_;
}

void ParameterScreenFrame::closeEvent(QCloseEvent* event) {
    if (closeMustWait()) {
        event->ignore(); // the exchange under way finishes first
        return;
    }
    leave();
    event->accept();
}

} // namespace qwl3
