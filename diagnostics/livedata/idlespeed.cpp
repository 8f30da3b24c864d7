/*
 * Asks for a new idle speed and sends it to the engine. The box starts from the stored PID value,
 * eventFilter limits what can be typed, and losing the focus applies the limits. OK_Click checks
 * the range, then holds the dialog in a Wait while TestConditions reads the truck and the message
 * is sent. Accepting and rejecting both go through finish, which runs the owner's callback once.
 */
#include "diagnostics/livedata/idlespeed.h"

#include "diagnostics/livedata/dalcoresource.h"
#include "diagnostics/livedata/idlespeedrules.h"
#include "diagnostics/livedata/monitorvalues.h"
#include "diagnostics/shell/programdata.h"

#include "diagnostics/shell/screen.h"

#include "session/dalcorelibrary.h"
#include "session/sessionstate.h"
#include "session/utility.h"

#include "forms/msgbox.h"
#include "forms/twips.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>

namespace tvx3::livedata {

namespace {

QFont arial(double points, bool bold = false) {
    QFont f("Arial");
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// The parent owns the new widget, so the returned pointer needs no delete and stays valid while
// the parent lives.
template <class T> T* placedOn(QWidget* parent, const char* name, const screens::TwipsRect& r) {
    auto* w = new T(parent);
    w->setObjectName(name);
    screens::place(w, r);
    return w;
}

bool metricUnits() {
    return session::sessionState().settings.MetricUnits;
}

} // namespace

IdleSpeed::IdleSpeed(QWidget* parent, std::function<void()> onClose)
    : BusyDialog(parent), onClose_(std::move(onClose)) {
    setObjectName("IdleSpeed");
    setWindowTitle("Change Idle Speed");
    setFont(arial(8.25, true));
    setFixedSize(platform::twipsToPixels(4680), platform::twipsToPixels(1815));
    auto* panel = placedOn<QWidget>(this, "Panel3D1", {0, 0, 4680, 1815});
    auto* note = placedOn<QLabel>(panel, "Label2", {120, 120, 2535, 735});
    note->setText("The minimum idle speed is 500 rpm and the maximum is 750 rpm.");
    note->setWordWrap(true);
    auto* caption = placedOn<QLabel>(panel, "Label1", {120, 1080, 1575, 255});
    caption->setText("New Idle Speed");
    caption->setFont(arial(9, true));
    IdleValue_ = placedOn<QLineEdit>(panel, "IdleValue", {1560, 1080, 612, 330});
    IdleValue_->setAlignment(Qt::AlignCenter);
    IdleValue_->setFont(arial(9, true));
    // The filter sees the box's events before the box does, which lets it swallow keys and notice
    // the loss of focus.
    IdleValue_->installEventFilter(this);
    // Nothing is pasted or dropped into the box: it takes typed digits only.
    IdleValue_->setContextMenuPolicy(Qt::NoContextMenu);
    IdleValue_->setAcceptDrops(false);
    // The two arrows form one column without a gap: the upper starts at 720 and is 428 high, so
    // the lower starts at 1148.
    auto* up = placedOn<QToolButton>(panel, "udIncDecUp", {2400, 720, 240, 428});
    up->setArrowType(Qt::UpArrow);
    auto* down = placedOn<QToolButton>(panel, "udIncDecDown", {2400, 1148, 240, 427});
    down->setArrowType(Qt::DownArrow);
    OK_ = placedOn<QPushButton>(panel, "OK", {3000, 360, 1452, 372});
    OK_->setText("OK");
    OK_->setFont(arial(9, true));
    OK_->setDefault(true);
    OK_->setAutoDefault(true);
    Cancel_ = placedOn<QPushButton>(panel, "Cancel", {3000, 840, 1452, 372});
    Cancel_->setText("Cancel");
    Cancel_->setFont(arial(9, true));
    // An auto-default button becomes the default when it gets the focus. With that off, OK stays
    // the button that Enter presses.
    Cancel_->setAutoDefault(false);
    connect(OK_, &QPushButton::clicked, this, &IdleSpeed::OK_Click);
    connect(Cancel_, &QPushButton::clicked, this, &IdleSpeed::Cancel_Click);
    // Cancel, Esc and the close box.
    connect(this, &QDialog::rejected, this, [this] {
        session::sessionState().dialogs().setmessage("");
        // Accepting does not emit rejected, so OK_Click has to call finish itself.
        finish();
    });
    connect(up, &QToolButton::clicked, this, &IdleSpeed::udIncDec_UpClick);
    connect(down, &QToolButton::clicked, this, &IdleSpeed::udIncDec_DownClick);

    // What the store holds now; the monitor's request just queued is not waited for.
    const std::int32_t raw = ::livedata::DalcoreLiveSource().readPID(::livedata::EngineMid, 188);
    IdleValue_->setText(QString::fromStdString(
        ::livedata::idleSpeedText(programData().PidScales, raw, metricUnits())));
    // With the text selected, the first typed digit replaces the old speed.
    IdleValue_->selectAll();
    IdleValue_->setFocus();
}

// Makes all three reads even if one fails. A failed read shows its own box and leaves that field
// at its initial value in IdleConditions; idleConditionsHold then judges the set as a whole.
bool IdleSpeed::TestConditions() {
    ::livedata::IdleConditions c;
    std::array<std::uint8_t, 2> speed{};
    // A result of 0 means success. The low byte comes first here, unlike the words in
    // readErmonValues: 58 02 is 0x0258, or 600.
    if (session::ReadRamMonitor(::livedata::EngineSpeedEntry, 2, speed) == 0)
        c.engineSpeed = static_cast<std::int16_t>(speed[0] | speed[1] << 8);
    else
        platform::MsgBox("Failed to read engine RPM");
    std::array<std::uint8_t, 1> brake{};
    if (session::ReadRamMonitor(::livedata::ParkBrakeEntry, 1, brake) == 0)
        c.parkBrake = brake[0];
    else
        platform::MsgBox("Failed to read Park Brake status");
    // Two bytes are requested, but only the first is used as the pedal value.
    std::array<std::uint8_t, 2> pedal{};
    if (session::ReadRamMonitor(::livedata::PedalEntry, 2, pedal) == 0)
        c.pedal = pedal[0];
    else
        platform::MsgBox("Failed to read accel pedal position");
    return ::livedata::idleConditionsHold(c);
}

// Runs from the event filter on loss of focus, and from OK_Click when the box still has the focus.
void IdleSpeed::IdleValue_LostFocus() {
    IdleValue_->setText(
        QString::fromStdString(::livedata::clampedIdleText(IdleValue_->text().toStdString())));
}

bool IdleSpeed::eventFilter(QObject* watched, QEvent* event) {
    // Returning true swallows the event; everything else falls through to the base class and then
    // reaches the box. Loss of focus is deliberately not swallowed, since the box must also handle
    // it.
    if (watched == IdleValue_) {
        if (event->type() == QEvent::FocusOut) {
            IdleValue_LostFocus();
        } else if ((event->type() == QEvent::MouseButtonPress ||
                    event->type() == QEvent::MouseButtonRelease) &&
                   static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton) {
            return true; // the selection's paste
        } else if (event->type() == QEvent::MouseButtonRelease) {
            IdleValue_->selectAll();
        } else if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Paste needs its own test: the text of a key shortcut need not be printable, so the
            // digit rule below could let it through.
            if (key->matches(QKeySequence::Paste)) {
                QApplication::beep();
                return true;
            }
            // Swallowing the key keeps the dialog from pressing its default button as well, which
            // would run OK_Click a second time.
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                OK_Click(); // the default button, without leaving the box
                return true;
            }
            if (key->key() == Qt::Key_Escape) {
                Cancel_Click();
                return true;
            }
            // Typing takes digits only; Tab, the arrows, Delete and the other keys that type
            // nothing keep their work.
            const QString t = key->text();
            const bool types = key->key() == Qt::Key_Backspace ||
                               (!t.isEmpty() && t[0].isPrint() && key->key() != Qt::Key_Tab &&
                                key->key() != Qt::Key_Backtab);
            // Only the ten ASCII digits count, one character at a time: "7" passes, while a minus
            // sign, a space or a digit of another script beeps.
            const bool digit = t.size() == 1 && t[0] >= '0' && t[0] <= '9';
            if (types && !digit) {
                QApplication::beep();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void IdleSpeed::udIncDec_UpClick() {
    IdleValue_->setText(
        QString::fromStdString(::livedata::idleUpText(IdleValue_->text().toStdString())));
}

void IdleSpeed::udIncDec_DownClick() {
    IdleValue_->setText(
        QString::fromStdString(::livedata::idleDownText(IdleValue_->text().toStdString())));
}

void IdleSpeed::OK_Click() {
    // A click moves the focus first, which applies the limits; Enter in the box does not.
    if (IdleValue_->hasFocus() && sender() == OK_)
        IdleValue_LostFocus();
    const int rpm = ::livedata::leadingNumber(IdleValue_->text().toStdString());
    // An out-of-range speed entered with Enter stops here: nothing is sent and the dialog stays
    // open with the text unchanged.
    if (rpm > ::livedata::MaximumIdleSpeed || rpm < ::livedata::MinimumIdleSpeed)
        return;
    {
        // Nothing leaves or starts while the conditions are read and the speed is sent.
        const Wait sending(*this);
        // The truck may have changed since the dialog opened.
        if (!TestConditions()) {
            // The return ends the Wait but not the dialog, so the technician can correct the
            // conditions and press OK again.
            platform::MsgBox(ConditionsMessage);
            return;
        }
        // The unit setting is read again here, so the message follows the setting in force at the
        // time of sending.
        const auto bytes =
            ::livedata::idleSpeedMessage(programData().PidScales, rpm, metricUnits());
        KMessage message{};
        message.length = static_cast<std::uint16_t>(bytes.size());
        message.priority = 8;
        // The copy goes by the size of the encoded message, which must therefore fit in
        // message.bytes.
        std::copy(bytes.begin(), bytes.end(), message.bytes);
        session::dal::sendKMessage(message);
        // The same message is sent twice with a delay between, still under the Wait. No reply is
        // checked, so the dialog closes whether or not the engine took the speed.
        session::DelayWithEvents(200);
        session::dal::sendKMessage(message);
    }
    // The Wait ended with the block above, so the dialog is free to close again.
    finish();
    accept();
}

void IdleSpeed::Cancel_Click() {
    reject(); // refused while the dialog waits
}

void IdleSpeed::finish() {
    if (finished_)
        return;
    // Set before the callback runs, so that if the callback leads back here the second call
    // returns at once.
    finished_ = true;
    if (onClose_)
        onClose_();
}

} // namespace tvx3::livedata
