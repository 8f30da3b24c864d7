#include "diagnostics/shell/actfaults.h"

#include "diagnostics/shell/mdimain.h"
#include "diagnostics/shell/programdata.h"

#include "session/dalcoreextras.h"
#include "session/sessionstate.h"
#include "session/utility.h"

#include "clock/clock.h"
#include "codec/cp1252.h"
#include "forms/help.h"
#include "forms/twips.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <array>
#include <vector>

namespace tvx3 {

namespace {

constexpr std::array<std::uint8_t, 2> Controllers = {128, 142};
constexpr int RefreshInterval = 2500;
constexpr int ReplyPause = 1200;
// getList scans at most this many slots of a controller's list.
constexpr int ListSlots = 256;
const std::string CrLf = "\r\n";

} // namespace

ActFaults::ActFaults(MDIMain& main)
    : Screen(main), FaultTimer_(new QTimer(this)), pause_(new QTimer(this)),
      Text1_(new QPlainTextEdit), Back_(new QPushButton("Back")),
      cmdFltRpt_(new QPushButton("*** Fault Reporter")), NumberAFaults_(new QLabel("0")) {
    setObjectName("ActFaults");
    FaultTimer_->setObjectName("FaultTimer");
    FaultTimer_->setInterval(platform::realMs(RefreshInterval));
    pause_->setSingleShot(true);
    pause_->setInterval(platform::realMs(ReplyPause));
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    Text1_->setObjectName("Text1");
    Text1_->setReadOnly(true);
    Text1_->setMinimumSize(platform::twipsToPixels(6375), platform::twipsToPixels(5175));
    left->addWidget(Text1_, 1);
    auto* count = new QHBoxLayout;
    auto* label1 = new QLabel("Total number of Faults for display :");
    label1->setObjectName("Label1");
    NumberAFaults_->setObjectName("NumberAFaults");
    count->addWidget(label1);
    count->addWidget(NumberAFaults_);
    count->addStretch(1);
    left->addLayout(count);
    layout->addLayout(left, 1);
    auto* buttons = new QWidget;
    buttons->setObjectName("ButtonFrame");
    buttons->setFixedWidth(platform::twipsToPixels(2775));
    auto* bl = new QVBoxLayout(buttons);
    Back_->setObjectName("Back");
    cmdFltRpt_->setObjectName("cmdFltRpt");
    bl->addWidget(Back_);
    bl->addWidget(cmdFltRpt_);
    bl->addStretch(1);
    layout->addWidget(buttons);
    connect(Back_, &QPushButton::clicked, this, &ActFaults::Back_Click);
    connect(cmdFltRpt_, &QPushButton::clicked, this, &ActFaults::cmdFltRpt_Click);
    connect(FaultTimer_, &QTimer::timeout, this, &ActFaults::ActiveFaultsRefresh);
    connect(pause_, &QTimer::timeout, this, [this] { listFaults(controller_); });

    main.setmessage("");
    platform::setHelpContextId(this, 181);
    const auto& s = session::sessionState();
    ProgramData& d = programData();
    if (s.KDOR_Step_Number < 36 || d.OtherMakeEngine) {
        cmdFltRpt_->hide();
    } else {
        cmdFltRpt_->show();
        reporterFaults_ = ReadReporterFaults();
    }
    d.PromptText.clear();
    FaultTimer_->start();
}

void ActFaults::Form_Activate() {
    session::SetHourglass(true);
}

void ActFaults::Form_Unload() {
    FaultTimer_->stop();
    pause_->stop();
    session::SetHourglass(false);
}

void ActFaults::ActiveFaultsRefresh() {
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
    pause_->start();
}

void ActFaults::listFaults(std::size_t controller) {
    const std::uint8_t mid = Controllers[controller];
    const int count = session::dal::getListLength(mid, 0);
    if (count > 0) {
        // Only active codes are listed; a controller with many stored codes still lists its
        // active ones, up to what the screen shows.
        std::vector<DiagnosticCodeEntry> items(ListSlots);
        const int n =
            std::clamp<int>(session::dal::getList(mid, items.data(), 1, ListSlots), 0, ListSlots);
        if (n > 0) {
            const int listed = std::min(n, MaxListed);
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
    if (controller + 1 < Controllers.size()) {
        requestFaults(controller + 1);
        return;
    }
    Text1_->setPlainText(QString::fromStdString(platform::cp1252ToUtf8(text_)));
    NumberAFaults_->setText(" " + QString::number(total_));
    session::SetHourglass(false);
    refreshing_ = false;
    ++refreshes_;
    emit refreshed();
}

void ActFaults::Back_Click() {
    FaultTimer_->stop();
    hide();
    main().setmessage("");
    main().showFltMenu();
}

void ActFaults::cmdFltRpt_Click() {
    FaultTimer_->stop();
    main().setmessage("");
    programData().FltRptCaller = 7;
    main().showFltRpt();
}

} // namespace tvx3
