/*
 * Polls two controllers in turn for their fault codes and shows the combined list. FaultTimer_
 * starts a pass; requestFaults asks one controller for its table and starts pause_, whose timeout
 * lets listFaults collect the reply and either ask the next controller or publish the result.
 * text_ and total_ build up over the pass, controller_ tells the timeout whose reply is due, and
 * refreshing_ keeps passes from overlapping.
 */
#include "diagnostics/shell/actfaults.h"

#include "diagnostics/shell/crlf.h"

#include "diagnostics/shell/mdimain.h"
#include "diagnostics/shell/programdata.h"

#include "j1587/j1587.h"
#include "session/dalcoreextras.h"
#include "session/sessionstate.h"
#include "session/utility.h"

#include "clock/clock.h"
#include "codec/cp1252.h"
#include "forms/help.h"
#include "forms/twips.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <array>
#include <vector>

namespace tvx3 {

namespace {

// A pass carries an index into this array, and its order is the order of the sections on screen.
constexpr std::array<std::uint8_t, 2> Controllers = {j1587::mid::engineController,
                                                     j1587::mid::vehicleController};
constexpr int RefreshInterval = 2500;
// Two pauses take 2400, just under the refresh interval of 2500, so a pass normally ends before
// the next tick. A longer pause or a third controller would make ticks fall inside a pass and be
// skipped.
constexpr int ReplyPause = 1200;
// getList scans at most this many slots of a controller's list.
constexpr int ListSlots = 256;

} // namespace

ActFaults::ActFaults(MDIMain& main)
    : Screen(main), FaultTimer_(new QTimer(this)), pause_(new QTimer(this)) {
    setObjectName("ActFaults");
    setFixedSize(platform::twipsToPixels(FormSize.width), platform::twipsToPixels(FormSize.height));
    FaultTimer_->setObjectName("FaultTimer");
    FaultTimer_->setInterval(platform::realMs(RefreshInterval));
    pause_->setSingleShot(true);
    pause_->setInterval(platform::realMs(ReplyPause));
    Text1_ = placed<QPlainTextEdit>(this, "Text1", {120, 120, 6375, 5175});
    Text1_->setReadOnly(true);
    Text1_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setButtonFaceBackground(Text1_);
    auto* buttons = placed<QWidget>(this, "ButtonFrame", {6720, 0, 2775, 5775});
    Back_ = placed<QPushButton>(buttons, "Back", {360, 360, 2055, 495});
    Back_->setText("Back");
    cmdFltRpt_ = placed<QPushButton>(buttons, "cmdFltRpt", {360, 1200, 2055, 495});
    cmdFltRpt_->setText("*** Fault Reporter");
    placed<QLabel>(this, "Label1", {240, 5520, 3135, 255})
        ->setText("Total number of Faults for display :");
    NumberAFaults_ = placed<QLabel>(this, "NumberAFaults", {3480, 5520, 735, 255});
    NumberAFaults_->setText("0");
    connect(Back_, &QPushButton::clicked, this, &ActFaults::Back_Click);
    connect(cmdFltRpt_, &QPushButton::clicked, this, &ActFaults::cmdFltRpt_Click);
    connect(FaultTimer_, &QTimer::timeout, this, &ActFaults::ActiveFaultsRefresh);
    // controller_ is read when the timer fires, not when it is connected, so one timer serves both
    // controllers.
    connect(pause_, &QTimer::timeout, this, [this] { listFaults(controller_); });

    // The screen's help topic, and the fault reporter's while the pointer is over its button.
    setMouseTracking(true);
    setHint(cmdFltRpt_, {}, FaultReporterHelp);
    main.setmessage("");
    platform::setHelpContextId(this, ScreenHelp);
    if (hasFaultReporter()) {
        cmdFltRpt_->show();
        // Read once here and reused for every entry of every refresh.
        reporterFaults_ = ReadReporterFaults();
    } else {
        cmdFltRpt_->hide();
    }
    programData().PromptText.clear();
    // The first pass starts one full interval from now; until then the list is empty and the count
    // is 0.
    FaultTimer_->start();
}

// Puts the screen's own topic back once the pointer has left the fault reporter button.
void ActFaults::mouseMoveEvent(QMouseEvent* event) {
    Screen::mouseMoveEvent(event);
    platform::setHelpContextId(this, ScreenHelp);
}

void ActFaults::Form_Activate() {
    // Stays on until the first pass is published or the screen unloads.
    session::SetHourglass(true);
}

void ActFaults::Form_Unload() {
    FaultTimer_->stop();
    // A pending pause would otherwise still call listFaults after the unload.
    pause_->stop();
    session::SetHourglass(false);
}

void ActFaults::ActiveFaultsRefresh() {
    // A tick during a running pass is dropped, as restarting would clear the half-built text and
    // total.
    if (refreshing_)
        return;
    refreshing_ = true;
    text_.clear();
    total_ = 0;
    requestFaults(0);
}

void ActFaults::requestFaults(std::size_t controller) {
    controller_ = controller;
    session::dal::readTable(Controllers[controller], session::ToolMid);
    // The wait runs on the event loop, so the screen stays responsive while the reply comes in.
    pause_->start();
}

void ActFaults::listFaults(std::size_t controller) {
    const std::uint8_t mid = Controllers[controller];
    const int count = session::dal::getListLength(mid, 0);
    if (count > 0) {
        // Only active codes are listed; a controller with many stored codes still lists its
        // active ones, up to what the screen shows.
        std::vector<DiagnosticCodeEntry> items(ListSlots);
        // The clamp turns a negative result into an empty list and keeps n within the items
        // allocated.
        const int n =
            std::clamp<int>(session::dal::getList(mid, items.data(), 1, ListSlots), 0, ListSlots);
        if (n > 0) {
            const int listed = std::min(n, MaxListed);
            // Counts the entries listed, not those found, so the total agrees with the text on
            // screen.
            total_ += listed;
            text_ += DeviceHeader(mid) + CrLf;
            for (int i = 0; i < listed; ++i)
                text_ += FaultEntryText(mid, items[static_cast<std::size_t>(i)], reporterFaults_) +
                         CrLf + CrLf;
            if (n > MaxListed)
                text_ += "Number of faults exceeds 21" + CrLf + CrLf;
        }
    }
    text_ += CrLf;
    // After controller 0, 1 < 2 holds and the pass goes on; after controller 1 it does not, and
    // the result is published.
    if (controller + 1 < Controllers.size()) {
        requestFaults(controller + 1);
        return;
    }
    // The widgets change only at the end of a pass, so the previous list stays readable meanwhile.
    Text1_->setPlainText(QString::fromStdString(platform::cp1252ToUtf8(text_)));
    NumberAFaults_->setText(" " + QString::number(total_));
    session::SetHourglass(false);
    // Cleared before the signal, so a slot connected to it finds the pass finished.
    refreshing_ = false;
    ++refreshes_;
    emit refreshed();
}

void ActFaults::Back_Click() {
    // Stops new passes only; pause_ is left to Form_Unload.
    FaultTimer_->stop();
    hide();
    main().setmessage("");
    main().showFltMenu();
}

void ActFaults::cmdFltRpt_Click() {
    FaultTimer_->stop();
    main().setmessage("");
    // Set before the reporter is shown, so the value is in place when it opens.
    programData().FltRptCaller = 7;
    main().showFltRpt();
}

} // namespace tvx3
