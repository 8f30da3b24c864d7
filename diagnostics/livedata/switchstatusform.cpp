#include "diagnostics/livedata/switchstatusform.h"

#include "diagnostics/livedata/dalcoresource.h"
#include "diagnostics/shell/mdimain.h"
#include "diagnostics/shell/programdata.h"
#include "diagnostics/shell/registerscreens.h"

#include "session/dalcorelibrary.h"
#include "session/dalform.h"
#include "session/int_dll.h"
#include "session/sessionstate.h"
#include "session/utility.h"

#include "clock/clock.h"
#include "forms/captionfit.h"
#include "forms/twips.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace tvx3::livedata {

namespace {

using ::livedata::SwitchColumn;
using Shown = ::livedata::SwitchStatusRow::Shown;

constexpr const char* SwitchLinkWarning =
    "Error in KDOR communications, please check the link to the vehicle.";
constexpr int BrakePadSensorsEntry = 737;
constexpr int RowPitch = 240;
constexpr int LogicalX = 3600; // the logical switches' and relay drivers' labels
constexpr int ClutchStateWidth = 2535;

QLabel* switchLabel(QWidget* parent, const QString& name, const screens::TwipsRect& place,
                    const QString& text, double points = 9, bool heading = false) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    QFont font("Arial");
    font.setPointSizeF(points);
    font.setBold(heading);
    font.setUnderline(heading);
    l->setFont(font);
    screens::place(l, place);
    return l;
}

} // namespace

SwitchStatusForm::SwitchStatusForm(MDIMain& main) : Screen(main), Timer1_(new QTimer(this)) {
    setObjectName("SwitchStatusForm");
    Timer1_->setObjectName("Timer1");
    Timer1_->setSingleShot(true);
    Timer1_->setInterval(platform::realMs(PollInterval));
    connect(Timer1_, &QTimer::timeout, this, &SwitchStatusForm::Timer1_Timer);

    LeftFrame_ = placed<QWidget>(this, "LeftFrame", {0, 0, 7215, 6255});
    StateFrame_ = placed<QWidget>(LeftFrame_, "StateFrame", {120, 120, 6975, 6015});
    switchLabel(StateFrame_, "PhysicalHeading", {240, 240, 1815, 240}, "Physical Switches:", 9,
                true);
    switchLabel(StateFrame_, "PhysicalStatus", {2160, 240, 900, 240}, "Status:", 9, true);
    switchLabel(StateFrame_, "LogicalHeading", {LogicalX, 240, 1815, 240}, "Logical Switches:", 9,
                true);
    switchLabel(StateFrame_, "LogicalStatus", {5520, 240, 900, 240}, "Status:", 9, true);
    switchLabel(StateFrame_, "RelayHeading", {LogicalX, 4080, 1815, 240}, "Relay Drivers:", 9,
                true);
    switchLabel(StateFrame_, "RelayStatus", {5520, 4080, 900, 240}, "Status:", 9, true);
    int physical = 0;
    int logical = 0;
    int relay = 0;
    for (const ::livedata::SwitchStatusRow& row : ::livedata::switchStatusRows()) {
        int x = 240;
        int stateX = 2160;
        int y = 0;
        switch (row.column) {
        case SwitchColumn::Physical:
            y = 480 + RowPitch * physical++;
            break;
        case SwitchColumn::Logical:
            x = LogicalX;
            stateX = 5520;
            y = 480 + RowPitch * logical++;
            break;
        case SwitchColumn::Relay:
            x = LogicalX;
            stateX = 5520;
            y = 4320 + RowPitch * relay++;
            break;
        }
        const QString name = row.name;
        const bool clutch = std::string_view(row.name) == "Clutch";
        if (clutch) // its long states start after its short caption, clear of the logical column
            stateX = LogicalX - 60 - ClutchStateWidth;
        captions_.push_back(
            switchLabel(StateFrame_, name + "Label", {x, y, stateX - x - 60, 240}, row.caption));
        if (name == "Aux1") // relabelled when the brake pad sensors are installed
            platform::setRunTimeTexts(captions_.back(), {::livedata::FrontPadsCaption});
        if (name == "Spare")
            platform::setRunTimeTexts(captions_.back(), {::livedata::RearPadsCaption});
        states_.push_back(switchLabel(StateFrame_, name + "State",
                                      {stateX, y, clutch ? ClutchStateWidth : 1335, 240}, "",
                                      clutch ? 8.25 : 9));
        QStringList texts;
        for (const std::string& t : ::livedata::switchStateTexts(row))
            texts.push_back(QString::fromStdString(t));
        platform::setRunTimeTexts(states_.back(), texts);
        if (row.shown != Shown::Always) {
            captions_.back()->hide();
            states_.back()->hide();
        }
    }

    ButtonFrame_ = placed<QWidget>(this, "ButtonFrame", {7215, 0, 2175, 6255});
    auto* back = placed<QPushButton>(ButtonFrame_, "Back", {120, 360, 1935, 495});
    back->setText("Back");
    QFont backFont("Arial");
    backFont.setPointSizeF(9.75);
    back->setFont(backFont);
    setHint(back, "Back");
    setHint(ButtonFrame_, "");
    connect(back, &QPushButton::clicked, this, &SwitchStatusForm::Back_Click);
    setMinimumSize(platform::twipsToPixels(9390), platform::twipsToPixels(6255));

    // Form_Load.
    main.setmessage(QString::fromStdString(programData().PromptText));
}

void SwitchStatusForm::resizeEvent(QResizeEvent* event) {
    // The buttons on the right, the states centred in the rest.
    const int buttonsWidth = ButtonFrame_->width();
    ButtonFrame_->setGeometry(width() - buttonsWidth, 0, buttonsWidth, height());
    LeftFrame_->setGeometry(0, 0, width() - buttonsWidth, height());
    StateFrame_->move(std::max(0, (LeftFrame_->width() - StateFrame_->width()) / 2),
                      std::max(0, (LeftFrame_->height() - StateFrame_->height()) / 2));
    Screen::resizeEvent(event);
}

bool SwitchStatusForm::newerRowsShown() const {
    return softwareStep() > 35 && !otherMakeEngine();
}

void SwitchStatusForm::Form_Activate() {
    programData().PromptText = "Select your choice";
    main().setmessage("");
    const auto rows = ::livedata::switchStatusRows();
    const bool newer = newerRowsShown();
    bool brakePads = false;
    if (newer) {
        std::array<std::uint8_t, 1> installed{};
        if (session::ReadRamMonitor(BrakePadSensorsEntry, 1, installed) != 0) {
            main().setmessage("Failed to read Brake Pad Sensors Installed");
            installed[0] = 0;
        }
        brakePads = installed[0] != 0;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string_view name = rows[i].name;
        if (rows[i].shown == Shown::AboveStep12) {
            captions_[i]->setVisible(softwareStep() > 12);
            states_[i]->setVisible(softwareStep() > 12);
        } else if (rows[i].shown == Shown::NewerSteps) {
            captions_[i]->setVisible(newer);
            states_[i]->setVisible(newer);
        }
        if (brakePads && name == "Aux1")
            captions_[i]->setText(::livedata::FrontPadsCaption);
        if (brakePads && name == "Spare")
            captions_[i]->setText(::livedata::RearPadsCaption);
    }
    nextPid_ = 155;
    Timer1_->start();
}

void SwitchStatusForm::Form_Unload() {
    Timer1_->stop();
    main().setmessage("");
}

void SwitchStatusForm::watchLink() {
    if (::livedata::numNewMessages() > 0) {
        interval_ = PollInterval;
        linkSilent_ = false;
        main().setmessage("");
        return;
    }
    interval_ = SilentInterval;
    main().setmessage(SwitchLinkWarning);
    if (!linkSilent_) {
        linkSilent_ = true;
        return;
    }
    // The second silent tick in a row reopens the link; a failed reopen asks the technician
    // and the display goes on.
    while (!session::ReopenDatalink(session::ReopenReport::Silent))
        if (!session::ShowConnectError())
            return;
    linkSilent_ = false;
}

void SwitchStatusForm::Timer1_Timer() {
    Timer1_->stop();
    // A reopen of the link pumps events: the display takes no click meanwhile.
    const Wait ticking(*this, true);
    watchLink();
    const ::livedata::SwitchRequest request =
        ::livedata::switchStatusRequest(nextPid_, otherMakeEngine());
    if (request.mid != 0)
        session::dal::requestData(request.mid, session::ToolMid,
                                  static_cast<std::uint32_t>(request.pid));
    nextPid_ = request.next;

    ::livedata::SwitchStatusInputs in;
    const ::livedata::SwitchDataRead read = ::livedata::readSwitchData();
    in.switchState = read.state;
    if (const auto words = ::livedata::decodeSwitchData(read.bytes))
        in.words = *words;
    ::livedata::DalcoreLiveSource source;
    in.pid85 = source.readPID(::livedata::VehicleMid, 85);
    in.pid89 = source.readPID(::livedata::VehicleMid, 89);
    in.pid44 = source.readPID(::livedata::VehicleMid, 44);
    in.pid155 = source.readPID(::livedata::VehicleMid, 155);
    in.pid154 = source.readPID(::livedata::EngineMid, 154);
    const std::vector<std::string> texts = ::livedata::switchStatusTexts(in);
    const auto rows = ::livedata::switchStatusRows();
    const bool newer = newerRowsShown();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].shown == Shown::NewerSteps && !newer)
            continue;
        const QString t = QString::fromStdString(texts[i]);
        if (states_[i]->text() != t)
            states_[i]->setText(t);
    }
    ++ticks_;
    Timer1_->setInterval(platform::realMs(interval_));
    Timer1_->start();
}

void SwitchStatusForm::Back_Click() {
    Timer1_->stop();
    main().setmessage("");
    if (!main().open(shell::DiagnosticTools))
        main().showMainMenu();
}

} // namespace tvx3::livedata
