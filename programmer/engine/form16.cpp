/*
 * Asks for the trip fuel really used and rescales the engine's stored fuel calibration word by its
 * ratio to the calculated fuel. The Perform button runs CalibrateFuel, which checks the ratio,
 * reads the word, computes the new one, writes it and emits calibrated; the dialog is accepted
 * only when all of this succeeds. The event filter restricts typing and handles Escape. The
 * waiting_ flag is set around each engine access and blocks reject meanwhile.
 */
#include "form16.h"

#include "cdeecurules.h"

#include "session/dalform.h"

#include "tables/enginecustomerdata.h"
#include "tables/units.h"

#include "forms/busystate.h"
#include "forms/help.h"
#include "forms/keyfilters.h"
#include "forms/msgbox.h"
#include "forms/twips.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace qwl3::engine {

namespace {

namespace EC = tables::EngineCustomerData;
constexpr const char* Title = "Quenbar Fuel Calibration";

QLabel* label(QWidget* parent, const QString& text, const char* name, int left, int top,
              int width) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    platform::setGeometryTwips(l, left, top, width, 255);
    return l;
}

} // namespace

// The unit is only displayed, so the calculated fuel must already be expressed in it; nothing is
// converted here.
Form16::Form16(QWidget* parent, double calculated, int engineSoftwareType,
               const QString& volumeUnit)
    : QDialog(parent), calculatedFuel_(calculated), type_(engineSoftwareType) {
    setObjectName("Form16");
    setWindowTitle(Title);
    setModal(true);
    platform::setGeometryTwips(this, 0, 0, 4935, 2040);
    platform::centreOnScreen(this);
    frame_ = new QGroupBox("Please enter Actual Trip Fuel consumption:", this);
    QGroupBox* frame = frame_;
    frame->setObjectName("Frame1");
    // Without tracking, Qt reports mouse moves only while a button is held, and the filter would
    // miss plain hovering.
    frame->setMouseTracking(true);
    platform::setGeometryTwips(frame, 120, 120, 4695, 1815);
    label(frame, "Calculated Trip Fuel:", "Label1", 120, 360, 1815);
    calculated_ = label(frame, QString::fromStdString(tables::numberText(calculated)), "Label2",
                        2040, 360, 1215);
    label(frame, volumeUnit, "Label3", 3360, 360, 1215);
    label(frame, "Actual Trip Fuel:", "Label5", 120, 780, 1815);
    actual_ = new QLineEdit(frame);
    actual_->setObjectName("Text1");
    platform::setGeometryTwips(actual_, 2040, 780, 1215, 285);
    label(frame, volumeUnit, "Label4", 3360, 780, 1215);
    perform_ = new QPushButton("Perform Calibration", frame);
    perform_->setObjectName("Command2");
    // Return in the text box presses this button, which is why the filter lets Return and Enter
    // through.
    perform_->setDefault(true);
    platform::setGeometryTwips(perform_, 240, 1320, 1935, 315);
    cancel_ = new QPushButton("Cancel Calibration", frame);
    cancel_->setObjectName("Command1");
    platform::setGeometryTwips(cancel_, 2520, 1320, 1935, 315);
    connect(perform_, &QPushButton::clicked, this, [this] {
        if (CalibrateFuel())
            accept();
    });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    // Watched once every control the filter reads is set.
    for (QWidget* w : {static_cast<QWidget*>(frame_), static_cast<QWidget*>(actual_),
                       static_cast<QWidget*>(perform_), static_cast<QWidget*>(cancel_)})
        w->installEventFilter(this);
    platform::takeCommaAsPoint(actual_);
}

bool Form16::eventFilter(QObject* watched, QEvent* event) {
    if (watched == frame_ && (event->type() == QEvent::Enter || event->type() == QEvent::MouseMove))
        platform::setHelpContextId(this, FrameHelpTopic);
    if (watched == actual_ && event->type() == QEvent::FocusOut && actual_->text().isEmpty())
        actual_->setText("0");
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The first Escape moves the focus to Cancel and a second one there clicks it. Returning
        // true keeps the key from QDialog, which would otherwise close at once.
        if (key->key() == Qt::Key_Escape) {
            if (watched == cancel_)
                cancel_->click();
            else
                cancel_->setFocus();
            return true;
        }
        if (watched == actual_ && !key->text().isEmpty()) {
            const QChar c = key->text().front();
            // A second point is accepted when it replaces a selection holding the first, as when
            // the whole of 12.5 is selected.
            const bool decimalAllowed =
                !actual_->text().contains('.') ||
                (actual_->hasSelectedText() && actual_->selectedText().contains('.'));
            if (!(c.isDigit() || c == '\b' || (c == '.' && decimalAllowed)) &&
                key->key() != Qt::Key_Backspace && key->key() != Qt::Key_Return &&
                key->key() != Qt::Key_Enter && key->key() != Qt::Key_Tab) {
                QApplication::beep();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Form16::reject() {
    // Cancel and closing the window both end here. During an engine access the dialog must stay,
    // because CalibrateFuel goes on using its members afterwards.
    if (!waiting_)
        QDialog::reject();
}

bool Form16::CalibrateFuel() {
    // Return can start the calibration with the focus still in the box, so the filter's filling of
    // an empty box on focus loss may not have happened.
    if (actual_->text().isEmpty())
        actual_->setText("0");
    const auto fail = [this] {
        actual_->setFocus();
        return false;
    };
    // Tested before the engine is accessed, so an entry out of range costs no read. A calculated
    // fuel of 0 gives the ratio 0, and every entry is refused here.
    const double ratio = fuelRatio(actual_->text().toStdString(), calculatedFuel_);
    if (ratio < 80 || ratio > 120) {
        platform::MsgBox("The entered Actual Trip Fuel is not within the valid range.", Title,
                         platform::MsgBoxButtons::OK);
        return fail();
    }
    const EC::Family family = EC::familyOf(type_);
    const int offset = EC::layoutOf(family).fuelCalibration;
    session::TableText stored;
    {
        // The busy object lives only to the closing brace, so it is gone before a message box
        // opens or the text box regains the focus.
        const platform::BusyState busy(this);
        waiting_ = true;
        stored = session::Get_From_Engine_Table(EC::TableNumber, offset, 2);
        waiting_ = false;
    }
    // The word needs two bytes, so a shorter answer is treated like a failed read.
    if (!stored.ok || stored.text.size() < 2)
        return fail(); // the kernel told the read error; nothing is written
    const FuelCalibration result = calibrateFuel(actual_->text().toStdString(), calculatedFuel_,
                                                 EC::wordAt(family, stored.text, 0));
    // The ratio has already passed its range test, so with an unchanged entry only Limits can
    // arrive here, as the message says.
    if (result.outcome != FuelCalibration::Outcome::Calibrated) {
        platform::MsgBox("Calibration limits reached.  Cannot set to exceed limits.", Title,
                         platform::MsgBoxButtons::OK);
        return fail();
    }
    // The read and the write share one family and offset, so the new word replaces exactly the one
    // that was scaled.
    std::string bytes = EC::wordBytes(family, result.word);
    std::int16_t written = 0;
    {
        const platform::BusyState busy(this);
        waiting_ = true;
        written = session::Write_To_Engine_Table(EC::TableNumber, offset, 2, bytes, true);
        waiting_ = false;
    }
    // Only a negative result counts as a failure; the signal is then not sent, and a receiver
    // keeps its earlier word.
    if (written < 0)
        return fail(); // the kernel told the write error
    // Sent before the message box, so a directly connected receiver has the new word before the
    // technician answers.
    emit calibrated(result.word);
    platform::MsgBox("Quenbar Fuel Calibration complete!", Title, platform::MsgBoxButtons::OK);
    return true;
}

} // namespace qwl3::engine
