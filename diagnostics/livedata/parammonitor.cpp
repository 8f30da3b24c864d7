#include "diagnostics/livedata/parammonitor.h"

#include "diagnostics/livedata/commands.h"
#include "diagnostics/livedata/idlespeed.h"
#include "diagnostics/livedata/snapshot.h"
#include "diagnostics/shell/mdimain.h"
#include "diagnostics/shell/programdata.h"
#include "diagnostics/shell/transmittedfaults.h"

#include "session/dalcoreextras.h"
#include "session/dalcorelibrary.h"
#include "session/dalform.h"
#include "session/dalformdlldeclarations.h"
#include "session/int_dll.h"
#include "session/sessionstate.h"
#include "session/utility.h"

#include "clock/clock.h"
#include "forms/captionfit.h"
#include "forms/help.h"
#include "forms/msgbox.h"
#include "forms/twips.h"

#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <utility>

namespace tvx3 {

namespace {

using screens::HubRow;
using Request = ParamMonitor::Request;

constexpr int HelpContext = 167;
constexpr const char* LinkWarning =
    "Error in KDOR communications, please check the link to the vehicle.";

constexpr screens::TwipsRect button(int left, int width = 1455) {
    return {left, 120, width, 495};
}

constexpr HubRow MonitorRows[] = {
    {.name = "Pause",
     .caption = "Pause",
     .place = button(120),
     .key = screens::HubKey::Default,
     .parent = "ButtonFrame"},
    {.name = "ViewFaults",
     .caption = "View Faults",
     .place = button(1680),
     .help = "View Faults",
     .topic = 163,
     .parent = "ButtonFrame"},
    {.name = "ChangeIdle",
     .caption = "Change Idle Speed",
     .place = button(3240, 1575),
     .help = "Change Idle Speed",
     .topic = 165,
     .font = {8.25},
     .parent = "ButtonFrame"},
    {.name = "Snapshot",
     .caption = "Snapshot",
     .place = button(4920),
     .help = "Snapshot",
     .topic = 164,
     .parent = "ButtonFrame"},
    {.name = "Back",
     .caption = "Back",
     .place = button(6480),
     .help = "Back",
     .parent = "ButtonFrame"},
    {.name = "MainMenuB",
     .caption = "Main Menu",
     .place = button(8040),
     .help = "Main Menu",
     .parent = "ButtonFrame"},
};

// The poll schedule: the one or two requests of each slot (MID, PID), slot 19 aside.
struct ScheduledRequest {
    std::uint8_t mid;
    int pid;
};
constexpr ScheduledRequest Schedule[][2] = {
    {{142, 252}, {128, 158}}, {{128, 166}, {0, 0}}, {{128, 154}, {0, 0}}, {{128, 188}, {0, 0}},
    {{128, 189}, {0, 0}},     {{142, 66}, {0, 0}},  {{142, 74}, {0, 0}},  {{142, 87}, {0, 0}},
    {{142, 88}, {0, 0}},      {{142, 150}, {0, 0}}, {{142, 155}, {0, 0}}, {{142, 235}, {0, 0}},
    {{142, 236}, {0, 0}},     {{142, 246}, {0, 0}}, {{142, 248}, {0, 0}}, {{142, 249}, {0, 0}},
    {{142, 250}, {0, 0}},     {{142, 247}, {0, 0}},
};
constexpr int FaultTablesSlot = 19;

constexpr int VehicleRequested[] = {66,  74,  87,  88,  150, 155, 235,
                                    236, 246, 247, 248, 249, 250, 252};
constexpr int EngineRequested[] = {154, 158, 166, 188, 189};

template <std::size_t N> bool among(int pid, const int (&list)[N]) {
    return std::find(std::begin(list), std::end(list), pid) != std::end(list);
}

std::string trimmed(const std::string& caption) {
    const auto end = caption.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : caption.substr(0, end + 1);
}

// The advanced view's three columns of eight rows as designed (twips).
struct AdvancedColumn {
    int description;
    int value;
    int valueWidth;
    int unit;
};
constexpr AdvancedColumn AdvancedColumns[] = {
    {120, 1680, 540, 2280}, {3000, 5160, 540, 5760}, {6480, 8400, 480, 8880}};
constexpr int AdvancedUnitWidth = 600;

QLabel* label(QWidget* parent, const QString& name, const screens::TwipsRect& place, double points,
              const QString& text = {}) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    QFont font("Arial");
    font.setPointSizeF(points);
    l->setFont(font);
    screens::place(l, place);
    return l;
}

void setText(QLabel* l, const std::string& text) {
    const QString t = QString::fromStdString(text);
    if (l->text() != t)
        l->setText(t);
}

session::SessionState& kernel() {
    return session::sessionState();
}

} // namespace

std::span<const HubRow> ParamMonitor::rows() {
    return MonitorRows;
}

ParamMonitor::ParamMonitor(MDIMain& main) : Screen(main), Timer1_(new QTimer(this)) {
    setObjectName("ParamMonitor");
    setFixedSize(platform::twipsToPixels(9735), platform::twipsToPixels(6840));
    Timer1_->setObjectName("Timer1");
    Timer1_->setSingleShot(true);
    Timer1_->setInterval(platform::realMs(PollInterval));
    connect(Timer1_, &QTimer::timeout, this, &ParamMonitor::Timer1_Timer);

    auto* left = placed<QWidget>(this, "LeftFrame", {0, 0, 9615, 5895});
    auto* panel = placed<QWidget>(left, "SSPanel1", {120, 120, 9375, 4095});
    SSPanel1_ = panel;
    for (const int x : {80, 4800})
        label(panel, "lblDescription", {x, 120, 1200, 240}, 9, "Description")
            ->setStyleSheet("text-decoration: underline");
    for (const int x : {2955, 7680})
        label(panel, "lblValue", {x, 120, 1000, 240}, 9, "Value")
            ->setStyleSheet("text-decoration: underline");
    for (int k = 0; k < RowCount; ++k) {
        const bool second = k >= 15;
        const int y = 360 + 240 * (k % 15);
        const QString n = QString("(%1)").arg(k);
        Descr_[k] = label(panel, "Descr" + n, {second ? 4800 : 80, y, 2895, 240}, 9);
        Value_[k] = label(panel, "Value" + n, {second ? 7680 : 2955, y, 1215, 240}, 9, "----");
        Valuel_[k] = label(panel, "Valuel" + n, {second ? 8460 : 3720, y, 915, 240}, 8.25);
        valuePlace_[k] = Value_[k]->x();
        unitPlace_[k] = Valuel_[k]->x();
    }
    const auto choices = ::livedata::stateTextChoices();
    for (int i = 0; i < 8; ++i) {
        const bool second = i >= 5;
        const int y = second ? 4920 + 240 * (i - 5) : 4560 + 240 * i;
        const QString n = QString("(%1)").arg(i);
        label(left, "Control" + n, {second ? 4920 : 120, y, second ? 840 : 2040, 240}, 9,
              ::livedata::StateCaptions[static_cast<std::size_t>(i)]);
        ControllV_[i] =
            label(left, "ControllV" + n, {second ? 5760 : 2160, y, 2640, 240}, 9, "---");
        QStringList texts;
        for (const std::string& t : choices[static_cast<std::size_t>(i)])
            texts.push_back(QString::fromStdString(t));
        platform::setRunTimeTexts(ControllV_[i], texts);
    }
    label(left, "Label1", {4920, 4680, 2040, 240}, 9, "Fault Status :");
    FaultStatus_ = label(left, "FaultStatus", {6960, 4680, 2535, 240}, 9);
    buildAdvancedDisplay(left);

    auto* buttons = placed<QWidget>(this, "ButtonFrame", {0, 5880, 9615, 735});
    hub_ = new screens::Hub(this, MonitorRows, [](std::string_view) { return false; });
    setHints(*hub_);
    setHint(hub_->button("Pause"), "Pause");
    setHubKeys(*hub_);
    for (QWidget* area : {static_cast<QWidget*>(this), left, buttons})
        setHint(area, "Select your choice.");
    hub_->button("Pause")->setDefault(true);
    connect(hub_->button("Pause"), &QPushButton::clicked, this, &ParamMonitor::Pause_Click);
    connect(hub_->button("ViewFaults"), &QPushButton::clicked, this,
            &ParamMonitor::ViewFaults_Click);
    connect(hub_->button("ChangeIdle"), &QPushButton::clicked, this,
            &ParamMonitor::ChangeIdle_Click);
    connect(hub_->button("Snapshot"), &QPushButton::clicked, this, &ParamMonitor::Snapshot_Click);
    connect(hub_->button("Back"), &QPushButton::clicked, this, &ParamMonitor::Back_Click);
    connect(hub_->button("MainMenuB"), &QPushButton::clicked, this, &ParamMonitor::MainMenuB_Click);

    // Form_Load.
    programData().PromptText = "Monitor Parameters";
    main.setmessage("Monitor Parameters");
    platform::setHelpContextId(this, HelpContext);
    pollSlot_ = 1;
}

bool ParamMonitor::polling() const {
    return Timer1_->isActive() || poll_.has_value();
}

void ParamMonitor::buildAdvancedDisplay(QWidget* left) {
    picAdvDisplay_ = placed<QWidget>(left, "picAdvDisplay", {0, 120, 9495, 2295});
    for (int i = 0; i < ::livedata::AdvancedRowCount; ++i) {
        const AdvancedColumn& c = AdvancedColumns[i / 8];
        const int y = 120 + 240 * (i % 8);
        const QString n = QString("(%1)").arg(i);
        const char* caption =
            i < 8 ? ::livedata::AdvancedPids[static_cast<std::size_t>(i)].caption
                  : ::livedata::AdvancedErmonRows[static_cast<std::size_t>(i - 8)].caption;
        lblAdvDescr_[i] = label(picAdvDisplay_, "lblAdvDescr" + n,
                                {c.description, y, c.value - c.description, 240}, 8.25, caption);
        lblAdvVal_[i] =
            label(picAdvDisplay_, "lblAdvVal" + n, {c.value, y, c.valueWidth, 240}, 8.25);
        lblAdvVal_[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        lblAdvUnit_[i] =
            label(picAdvDisplay_, "lblAdvUnit" + n, {c.unit, y, AdvancedUnitWidth, 240}, 8.25);
    }
    for (QLabel* l : {lblAdvDescr_[::livedata::DerpRow], lblAdvVal_[::livedata::DerpRow],
                      lblAdvUnit_[::livedata::DerpRow]})
        l->hide();
    const auto box = [&](const char* name, int top) {
        auto* t = new QPlainTextEdit(left);
        t->setObjectName(name);
        t->setReadOnly(true);
        t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        t->setBackgroundRole(QPalette::Button);
        setButtonFaceBackground(t);
        screens::place(t, {120, top, 4575, 975});
        t->hide();
        return t;
    };
    txtTorqueLimit_ = box("txtTorqueLimit", 2520);
    txtEgrStatus_ = box("txtEgrStatus", 3600);
    picAdvDisplay_->hide();
}

void ParamMonitor::Form_Activate() {
    if (programData().AdvancedDisplay)
        selectAdvancedDisplay();
    else
        selectStandardDisplay();
    paused_ = false;
    pending_ = Request::None;
    activeFaults_ = false;
    linkSilent_ = false;
    linkDown_ = false;
    setPauseCaption(false);

    selectedRows_.clear();
    const ProgramData& d = programData();
    for (int row = 0; row < d.ParamCount && row < ParamCatalogueRows; ++row)
        if (d.ParamCatalogue[static_cast<std::size_t>(row)].Selected == 1 &&
            static_cast<int>(selectedRows_.size()) < RowCount)
            selectedRows_.push_back(row);
    for (int k = 0; k < RowCount; ++k) {
        Descr_[k]->clear();
        showValue(k, {});
    }
    RequestSelectedParameters();
    startTimer();
    const bool naturalGas = kernel().EecuPartField3 == "7QZ5134";
    hub_->button("ChangeIdle")->setVisible(!naturalGas && !otherMakeEngine());
}

void ParamMonitor::Form_Unload() {
    unloaded_ = true;
    stopTimer();
    main().setmessage("");
}

void ParamMonitor::selectStandardDisplay() {
    screens::place(SSPanel1_, {120, 120, 9375, 4095});
    picAdvDisplay_->hide();
    txtTorqueLimit_->hide();
    txtEgrStatus_->hide();
    advanced_ = false;
    programData().AdvancedDisplay = false;
    interval_ = PollInterval;
    Timer1_->setInterval(platform::realMs(PollInterval));
}

void ParamMonitor::fitAdvancedValues() {
    // Each column of eight rows: descriptions, values right-aligned, units. A column starts at
    // its designed place unless the one before reaches past it; its values end where the
    // longest description and value of a row need, its units follow: no value is shown cut.
    constexpr int Gap = 2; // pixels between a row's parts and between columns
    const ProgramData& d = programData();
    const auto widest = [](const QLabel* l, const auto& texts) {
        const QFontMetrics metrics(l->font());
        int w = 0;
        for (const std::string& t : texts)
            w = std::max(w, metrics.horizontalAdvance(QString::fromStdString(t)) + 1);
        return w;
    };
    const auto px = [](int twips) { return platform::twipsToPixels(twips); };
    int nextFree = 0;
    for (int column = 0; column < 3; ++column) {
        const AdvancedColumn& c = AdvancedColumns[column];
        const int first = 8 * column;
        const int left = std::max(px(c.description), nextFree);
        std::array<int, 8> descriptions{};
        std::array<int, 8> values{};
        int valueRight = left;
        int units = 0;
        for (int k = 0; k < 8; ++k) {
            const int i = first + k;
            descriptions[k] =
                widest(lblAdvDescr_[i], std::array{lblAdvDescr_[i]->text().toStdString()});
            values[k] =
                widest(lblAdvVal_[i], ::livedata::advancedRowTexts(d.PidScales, d.ErmonScales, i));
            valueRight = std::max(valueRight, left + descriptions[k] + Gap + values[k]);
            units = std::max(units, widest(lblAdvUnit_[i], ::livedata::advancedRowUnits(
                                                               d.PidScales, d.ErmonScales, i)));
        }
        const int unitLeft = valueRight + Gap;
        for (int k = 0; k < 8; ++k) {
            const int i = first + k;
            const int y = lblAdvVal_[i]->y();
            const int h = lblAdvVal_[i]->height();
            const int room = valueRight - (left + descriptions[k] + Gap);
            const int width = std::min(std::max(values[k], px(c.valueWidth)), room);
            lblAdvDescr_[i]->setGeometry(left, y, valueRight - width - left, h);
            lblAdvVal_[i]->setGeometry(valueRight - width, y, width, h);
            lblAdvUnit_[i]->setGeometry(unitLeft, y, units, h);
        }
        nextFree = unitLeft + units + Gap;
    }
}

void ParamMonitor::selectAdvancedDisplay() {
    DisableMonitorButtons();
    fitAdvancedValues();
    screens::place(SSPanel1_, {4920, 2520, 4575, 2175});
    picAdvDisplay_->show();
    txtTorqueLimit_->show();
    txtEgrStatus_->show();
    advanced_ = true;
    interval_ = AdvancedPollInterval;
    Timer1_->setInterval(platform::realMs(AdvancedPollInterval));
}

void ParamMonitor::updateAdvancedDisplay() {
    const bool derp = ::livedata::reportsDerp(kernel().EecuSoftwarePart);
    for (QLabel* l : {lblAdvDescr_[::livedata::DerpRow], lblAdvVal_[::livedata::DerpRow],
                      lblAdvUnit_[::livedata::DerpRow]})
        l->setVisible(derp);
    const bool metric = kernel().settings.MetricUnits;
    const ProgramData& d = programData();
    for (int k = 0; k < 8; ++k) {
        const ::livedata::AdvancedPid& p = ::livedata::AdvancedPids[static_cast<std::size_t>(k)];
        const ::livedata::PidScaleRow& row = d.PidScales[static_cast<std::size_t>(p.pid)];
        setText(lblAdvUnit_[k], metric ? row.MetricUnit : row.EnglishUnit);
        std::string text =
            ::livedata::advancedPidText(d.PidScales, p.pid, source_.readPID(p.mid, p.pid), metric);
        if (std::find(faults_.pids.begin(), faults_.pids.end(), p.pid) != faults_.pids.end())
            text = ::livedata::faultText();
        setText(lblAdvVal_[k], text);
    }
    // One read that gets no answer ends this poll's reads: a silent engine controller
    // holds the poll up for one read's wait only.
    const ::livedata::ErmonValues values = ::livedata::readErmonValues(
        derp, [](const ::livedata::ErmonRead& r, std::span<std::uint8_t> out) {
            return session::ReadEecuRamMonitorRange(r.entry, r.variables, r.count, out,
                                                    ErmonWaitMs) == 0;
        });
    const int rows = derp ? 16 : 15;
    for (int i = 0; i < rows; ++i) {
        const int slot = ::livedata::AdvancedErmonRows[static_cast<std::size_t>(i)].slot;
        setText(lblAdvVal_[8 + i], ::livedata::ermonRowText(d.ErmonScales, slot, values, metric));
        setText(lblAdvUnit_[8 + i], ::livedata::ermonUnitText(d.ErmonScales, slot, metric));
    }
    const QString torque = QString::fromStdString(::livedata::torqueLimitBox(values)).remove('\r');
    if (txtTorqueLimit_->toPlainText() != torque)
        txtTorqueLimit_->setPlainText(torque);
    const QString egr = QString::fromStdString(::livedata::egrStatusBox(values)).remove('\r');
    if (txtEgrStatus_->toPlainText() != egr)
        txtEgrStatus_->setPlainText(egr);
}

void ParamMonitor::RequestSelectedParameters() {
    DisableMonitorButtons();
    {
        const Wait requesting(*this);
        const session::LinkOn linkOn{::livedata::EngineMid, ::livedata::VehicleMid};
        requestSelectedRows();
    }
    EnableMonitorButtons();
}

void ParamMonitor::requestSelectedRows() {
    const ProgramData& d = programData();
    for (std::size_t k = 0; k < selectedRows_.size(); ++k) {
        const ParamCatalogueRow& row = d.ParamCatalogue[static_cast<std::size_t>(selectedRows_[k])];
        const int pid = row.PID;
        if (among(pid, VehicleRequested) || among(pid, EngineRequested)) {
            session::dal::requestData(among(pid, VehicleRequested) ? ::livedata::VehicleMid
                                                                   : ::livedata::EngineMid,
                                      session::ToolMid, static_cast<std::uint32_t>(pid));
            session::DelayWithEvents(50);
        }
        if (pid == 0 && fromStep(28))
            readPtoRoadSpeedLimit(static_cast<int>(k), trimmed(row.caption));
    }
}

void ParamMonitor::readPtoRoadSpeedLimit(int k, const std::string& caption) {
    for (int n = 1; n <= 4; ++n) {
        if (caption.find("PTO " + std::to_string(n) + " Road Speed Limit") == std::string::npos)
            continue;
        std::array<std::uint8_t, 2> raw{};
        if (session::ReadRamMonitor(569 + n, 2, raw) == 0) {
            const double mph = (raw[0] + 256.0 * raw[1]) / 412.0;
            const double speed = session::RoundToDecimals(mph * unitFactors().Distance, 1);
            setText(Valuel_[k], unitNames().Speed);
            showValue(k, ::livedata::generalNumberText(speed));
        } else {
            Valuel_[k]->clear();
            showValue(k, "N/A");
        }
        setText(Descr_[k], caption);
        placeRow(k);
    }
}

void ParamMonitor::DisableMonitorButtons() {
    hub_->setAllEnabled(false);
    setCursor(Qt::WaitCursor);
}

void ParamMonitor::EnableMonitorButtons() {
    hub_->setAllEnabled(true);
    unsetCursor();
}

void ParamMonitor::setPauseCaption(bool paused) {
    QPushButton* pause = hub_->button("Pause");
    pause->setText(paused ? "Play" : "Pause");
    pause->setProperty("statusHint", paused ? "Play" : "Pause");
}

void ParamMonitor::stopTimer() {
    Timer1_->stop();
}

void ParamMonitor::startTimer() {
    if (unloaded_)
        return;
    Timer1_->start();
}

// ---- the poll

void ParamMonitor::Timer1_Timer() {
    // A tick inside another wait of the screen polls after the next interval instead.
    if (waiting()) {
        startTimer();
        return;
    }
    stopTimer();
    // The poll's reads take no click; a button's request is left between polls. The buttons
    // show the monitor's own pointer.
    poll_.emplace(*this, true);
    watchLink();
    if (linkDown_) {
        poll_.reset();
        return;
    }
    const int slot = pollSlot_;
    session::dal::requestData(::livedata::VehicleMid, session::ToolMid, 251);
    sendScheduledRequest();
    refreshStates();
    refreshFaults(slot == FaultTablesSlot);
    std::array<std::uint8_t, 3> date{};
    std::array<std::uint8_t, 3> clock{};
    source_.date(::livedata::VehicleMid, date);
    source_.clock(::livedata::VehicleMid, clock);
    dateTime_ = ::livedata::dateTimeTexts(date, clock);
    for (int k = 0; k < static_cast<int>(selectedRows_.size()); ++k)
        refreshRow(k);
    if (advanced_)
        updateAdvancedDisplay();
    showFaultStatus();
    poll_.reset();
    ++polls_;
    startTimer();
    // The request runs before the buttons come back: one that leaves the screen keeps them
    // greyed until it has gone.
    runRequest(std::exchange(pending_, Request::None));
    if (!unloaded_)
        EnableMonitorButtons();
    emit polled();
}

void ParamMonitor::watchLink() {
    // A silent poll warns; only a second silent poll in a row reopens the link.
    if (::livedata::numNewMessages() > 0) {
        if (linkSilent_)
            main().setmessage("");
        linkSilent_ = false;
        return;
    }
    if (!linkSilent_) {
        main().setmessage(LinkWarning);
        linkSilent_ = true;
        return;
    }
    reopenLink();
    if (linkDown_)
        return;
    main().setmessage("");
    linkSilent_ = false;
}

void ParamMonitor::reopenLink() {
    while (!session::ReopenDatalink(session::ReopenReport::Silent)) {
        // Polls stand still until the technician chose: Retry and Preferences try again.
        linkDown_ = true;
        if (!session::ShowConnectError())
            return;
    }
    linkDown_ = false;
}

void ParamMonitor::sendScheduledRequest() {
    if (pollSlot_ == FaultTablesSlot) {
        session::dal::readTable(::livedata::EngineMid, session::ToolMid);
        session::dal::readTable(::livedata::VehicleMid, session::ToolMid);
    } else {
        for (const ScheduledRequest& r : Schedule[pollSlot_ - 1])
            if (r.mid != 0)
                session::dal::requestData(r.mid, session::ToolMid,
                                          static_cast<std::uint32_t>(r.pid));
    }
    pollSlot_ = pollSlot_ % ScheduleSlots + 1;
}

void ParamMonitor::refreshStates() {
    const auto stored = [&](int pid) -> std::optional<std::int32_t> {
        const std::int32_t v = source_.readPID(::livedata::VehicleMid, pid);
        return v < 0 ? std::nullopt : std::optional<std::int32_t>(v);
    };
    ::livedata::SwitchDataState state = ::livedata::SwitchDataState::NoData;
    ::livedata::SwitchWords words;
    if (!otherMakeEngine()) {
        const ::livedata::SwitchDataRead read = ::livedata::readSwitchData();
        state = read.state;
        if (const auto decoded = ::livedata::decodeSwitchData(read.bytes))
            words = *decoded;
    }
    const auto texts =
        ::livedata::stateTexts(stored(85), stored(89), otherMakeEngine(), state, words);
    for (std::size_t i = 0; i < texts.size(); ++i)
        setText(ControllV_[i], texts[i]);
}

void ParamMonitor::refreshFaults(bool tablesReread) {
    // The poll that asks for both fault tables finds the lists just emptied: the state of the
    // last answered lists stands.
    if (tablesReread)
        return;
    faults_ = ::livedata::scanFaults(::livedata::activeCodes(::livedata::VehicleMid),
                                     ::livedata::activeCodes(::livedata::EngineMid));
    if (faults_.count > 0)
        activeFaults_ = true;
    if (faults_.overflow && !tooManyShown_) {
        tooManyShown_ = true;
        platform::MsgBox("Too many faults detected", "Monitor");
    }
}

void ParamMonitor::refreshRow(int k) {
    const ParamCatalogueRow& row =
        programData().ParamCatalogue[static_cast<std::size_t>(selectedRows_[k])];
    const int pid = row.PID;
    if (pid == 0)
        return;
    const std::string caption = trimmed(row.caption);
    setText(Descr_[k], caption);
    std::optional<std::string> text;
    if (pid == 251) {
        text = dateTime_.time;
    } else if (pid == 252) {
        text = dateTime_.date;
    } else {
        text = ::livedata::statusText(source_, pid);
    }
    if (text) {
        Valuel_[k]->clear();
        showValue(k, *text);
        return;
    }
    const bool metric = kernel().settings.MetricUnits;
    const auto raw = ::livedata::rawValue(source_, pid);
    std::string value =
        raw ? ::livedata::scaledText(programData().PidScales, pid, *raw, {metric, softwareStep()})
            : "N/A";
    if (std::find(faults_.pids.begin(), faults_.pids.end(), pid) != faults_.pids.end())
        value = ::livedata::faultText();
    Valuel_[k]->setText(QString::fromStdString(
        ::livedata::unitText(programData().PidScales[static_cast<std::size_t>(pid)], metric)));
    showValue(k, value);
}

void ParamMonitor::showValue(int k, const std::string& text) {
    setText(Value_[k], text);
    placeRow(k);
}

// A row's texts follow one another: a description reaching past its value's place moves the
// value on past its end, and a value reaching past its unit's place (a distance in
// kilometres) moves the unit on, rather than running under it; each is back in its place when
// the text before it is shorter. A row without a unit (a state, the date) shows none, which
// stands in no value's way.
void ParamMonitor::placeRow(int k) {
    constexpr int Gap = 2; // pixels between a row's texts
    const auto end = [](const QLabel* l) {
        return l->text().isEmpty() ? 0
                                   : l->x() + l->fontMetrics().horizontalAdvance(l->text()) + Gap;
    };
    Value_[k]->move(std::max(valuePlace_[k], end(Descr_[k])), Value_[k]->y());
    QLabel* unit = Valuel_[k];
    unit->move(std::max(unitPlace_[k], end(Value_[k])), unit->y());
    unit->setHidden(unit->text().isEmpty());
}

void ParamMonitor::showFaultStatus() {
    QPalette colours = FaultStatus_->palette();
    if (faults_.count > 0) {
        kernel().LoggedFaults = true;
        activeFaults_ = true;
        FaultStatus_->setText("FAULT NOTED");
        colours.setColor(QPalette::WindowText, QColor(0xFF, 0, 0));
    } else {
        FaultStatus_->setText("No Faults Noted");
        colours.setColor(QPalette::WindowText, palette().color(QPalette::ButtonText));
        kernel().LoggedFaults = false;
        activeFaults_ = false;
    }
    FaultStatus_->setPalette(colours);
}

// ---- buttons

void ParamMonitor::click(Request request) {
    if (paused_) {
        switch (request) {
        case Request::Pause:
            paused_ = false;
            setPauseCaption(false);
            startTimer();
            return;
        case Request::ViewFaults:
            paused_ = false;
            setPauseCaption(false);
            MonitorViewFaultsAction();
            return;
        case Request::Back:
        case Request::MainMenu:
            DisableMonitorButtons(); // greyed until the screen has left
            runRequest(request);
            return;
        case Request::ChangeIdle: {
            const bool shown = MonitorIdleAction();
            paused_ = false;
            setPauseCaption(false);
            if (!shown)
                startTimer();
            return;
        }
        default: // Snapshot does nothing while paused
            return;
        }
    }
    DisableMonitorButtons();
    pending_ = request;
    if (request == Request::Pause)
        paused_ = true;
}

void ParamMonitor::runRequest(Request request) {
    switch (request) {
    case Request::Pause:
        MonitorPauseAction();
        break;
    case Request::ViewFaults:
        MonitorViewFaultsAction();
        break;
    case Request::ChangeIdle:
        MonitorIdleAction();
        break;
    case Request::Snapshot:
        WriteParameterSnapshot();
        break;
    case Request::Back:
        MonitorBackAction();
        break;
    case Request::MainMenu:
        MonitorMainMenuAction();
        break;
    default:
        break;
    }
}

void ParamMonitor::Pause_Click() {
    click(Request::Pause);
}

void ParamMonitor::ViewFaults_Click() {
    click(Request::ViewFaults);
}

void ParamMonitor::ChangeIdle_Click() {
    click(Request::ChangeIdle);
}

void ParamMonitor::Snapshot_Click() {
    click(Request::Snapshot);
}

void ParamMonitor::Back_Click() {
    click(Request::Back);
}

void ParamMonitor::MainMenuB_Click() {
    click(Request::MainMenu);
}

void ParamMonitor::MonitorPauseAction() {
    stopTimer();
    setPauseCaption(true);
}

bool ParamMonitor::MonitorIdleAction() {
    bool safe = false;
    {
        const Wait reading(*this);
        safe = livedata::IdleSpeed::TestConditions();
    }
    if (!safe) {
        platform::MsgBox(livedata::IdleSpeed::ConditionsMessage);
        return false;
    }
    stopTimer();
    session::dal::requestData(::livedata::EngineMid, session::ToolMid, 188);
    // OK, Cancel and the close box all start the poll again.
    livedata::IdleSpeed dialog(this, [this] { startTimer(); });
    dialog.exec();
    return true;
}

void ParamMonitor::MonitorViewFaultsAction() {
    stopTimer();
    programData().FltMenuCaller = 1;
    main().showFltMenu();
}

void ParamMonitor::WriteParameterSnapshot() {
    ::livedata::SnapshotPage page;
    page.vin = programData().VehicleVIN;
    if (advanced_) {
        for (int i = 0; i < ::livedata::AdvancedRowCount; ++i)
            page.advancedRows.push_back({lblAdvDescr_[i]->text().toStdString(),
                                         lblAdvVal_[i]->text().toStdString(),
                                         lblAdvUnit_[i]->text().toStdString()});
        // The boxes hold their lines with LF; the file takes CR LF.
        for (const QPlainTextEdit* box : {txtTorqueLimit_, txtEgrStatus_})
            page.advancedTexts.push_back(box->toPlainText().replace('\n', "\r\n").toStdString());
    }
    const std::time_t now = std::time(nullptr);
    localtime_r(&now, &page.now);
    for (std::size_t k = 0; k < selectedRows_.size(); ++k)
        page.rows.push_back({Descr_[k]->text().toStdString(), Value_[k]->text().toStdString(),
                             Valuel_[k]->text().toStdString()});
    for (std::size_t i = 0; i < page.states.size(); ++i)
        page.states[i] = ControllV_[i]->text().toStdString();
    page.faultCount = faults_.count;
    const std::string failed = ::livedata::appendSnapshot(::livedata::snapshotFolder(),
                                                          programData().ChassisSerialNumber, page);
    if (!failed.empty())
        main().setmessage(QString::fromStdString(failed));
}

void ParamMonitor::MonitorBackAction() {
    stopTimer();
    main().setmessage("");
    if (!main().open(tvx3::livedata::ParamMenuCommand))
        main().showMainMenu();
}

void ParamMonitor::MonitorMainMenuAction() {
    stopTimer();
    if (activeFaults_) {
        // The main window's: no event its reads pump can free it with the monitor.
        TransmittedFaults dialog(&main(), this);
        dialog.exec();
    }
    main().showMainMenu();
}

} // namespace tvx3
