/*
 * Shows a short notice that removes itself. The constructor only builds the window; Form_Load has
 * to be called to centre it, start the timer and show it.
 */
#include "diagnostics/livedata/defaultsmessage.h"

#include "forms/twips.h"

#include <QLabel>
#include <QTimer>

namespace tvx3::livedata {

defaults_message::defaults_message(QWidget* parent, std::function<void()> clearStatus)
    : QWidget(parent, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint),
      clearStatus_(std::move(clearStatus)), Timer1_(new QTimer(this)) {
    setObjectName("defaults_message");
    // Closing deletes the object, so it must be created with new and not be used after
    // Timer1_Timer has run.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(platform::twipsToPixels(2130), platform::twipsToPixels(495));
    auto* label = new QLabel("Defaults saved", this);
    label->setObjectName("Label1");
    QFont font("Arial");
    font.setPointSizeF(9.75);
    font.setBold(true);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    // rect() must be taken after setFixedSize for the label to fill the window.
    label->setGeometry(rect());
    Timer1_->setObjectName("Timer1");
    Timer1_->setInterval(ShowMilliseconds);
    connect(Timer1_, &QTimer::timeout, this, &defaults_message::Timer1_Timer);
}

void defaults_message::Form_Load() {
    platform::centreOnScreen(this);
    Timer1_->start();
    show();
}

void defaults_message::Timer1_Timer() {
    // A QTimer repeats by default; stopping it first keeps the callback from running twice.
    Timer1_->stop();
    if (clearStatus_)
        clearStatus_();
    close();
}

} // namespace tvx3::livedata
