#include "diagnostics/records/diagnostictoolsmenu.h"

#include "diagnostics/records/registerscreens.h"
#include "diagnostics/records/toolgates.h"

#include "diagnostics/livedata/dalcoresource.h"
#include "diagnostics/shell/frmfltrptconfig.h"
#include "diagnostics/shell/mdimain.h"
#include "diagnostics/shell/programdata.h"

#include "session/sessionstate.h"
#include "session/utility.h"

#include "tables/optiondata.h"
#include "tables/pedalcalibrationdata.h"
#include "tables/unprotecteddata.h"

#include "forms/msgbox.h"

#include <QFont>
#include <QPlainTextEdit>
#include <QPushButton>

#include <array>

namespace tvx3::records {

namespace {

using platform::MsgBox;
using platform::MsgBoxButtons;
using platform::MsgBoxIcon;
using platform::MsgBoxResult;
using screens::HubKey;
using screens::HubRow;

constexpr int ButtonFrameWidth = 3495;
constexpr screens::Font ButtonFont{9.75};

constexpr screens::TwipsRect column(int top, int height = 450) {
    return {240, top, 3015, height};
}

constexpr HubRow Rows[] = {
    {.name = "VehicleInformationDisplay",
     .caption = "Vehicle Information",
     .place = column(120),
     .help = "Vehicle Information",
     .topic = 190,
     .command = VehicleInformationCommand,
     .font = ButtonFont,
     .key = HubKey::Default,
     .parent = "ButtonFrame"},
    {.name = "Command1",
     .caption = "Programming History",
     .place = column(620),
     .command = VehicleHistoryCommand,
     .font = {9},
     .parent = "ButtonFrame"},
    {.name = "SwitchStatusDisplay",
     .caption = "Switch Status Display",
     .place = column(1120),
     .help = "Switch Status Display",
     .topic = 194,
     .command = SwitchStatusCommand,
     .font = ButtonFont,
     .parent = "ButtonFrame"},
    {.name = "VehicleDataLogDisplay",
     .caption = "Vehicle Data Log Display",
     .place = column(1620),
     .help = "Vehicle Data Log Display",
     .topic = 195,
     .command = VehicleDataLogCommand,
     .font = ButtonFont,
     .parent = "ButtonFrame"},
    {.name = "maintenance",
     .caption = "Maintenance Data Log Display",
     .place = column(2120),
     .help = "Maintenance Data Log Display",
     .topic = 193,
     .command = MaintenanceLogCommand,
     .font = ButtonFont,
     .parent = "ButtonFrame"},
    {.name = "cmdAdaptCruiseCtlSts",
     .caption = "Adaptive Cruise Control Status",
     .place = column(2610),
     .font = ButtonFont,
     .parent = "ButtonFrame"},
    {.name = "cmdConfigFltRpt",
     .caption = "Configure Fault Reporter",
     .place = column(3110),
     .font = ButtonFont,
     .parent = "ButtonFrame"},
    {.name = "cmdCalPedal",
     .caption = "Calibrate Throttle Pedal",
     .place = column(3720, 495),
     .font = ButtonFont,
     .parent = "ButtonFrame"},
    {.name = "Back",
     .caption = "Back",
     .place = column(5160),
     .help = "Back",
     .font = ButtonFont,
     .key = HubKey::Cancel,
     .parent = "ButtonFrame"},
};

constexpr int UnprotectedDataEntry = tables::UnprotectedData::Entry;
constexpr int OptionDataEntry = tables::OptionData::Entry;
constexpr int DualThrottleByte = tables::OptionData::DualThrottle.offset;
constexpr int ActiveCruiseDetectedByte = tables::UnprotectedData::ActiveCruiseDetected.offset;
constexpr int EngineSpeedEntry = 111;
constexpr int ActiveCruiseStatusEntry = 588;
constexpr int PedalTable = tables::PedalCalibrationData::TableNumber;
constexpr const char* NaturalGasPart = "7QZ5134";
constexpr const char* PedalTitle = "Calibrate Throttle Pedal";

MenuFacts menuFacts() {
    return {session::sessionState().KDOR_Step_Number, programData().OtherMakeEngine,
            programData().PedalCalAvailable};
}

// One byte of a RAM-monitor entry, tried up to `tries` times; nothing when every try failed.
std::optional<std::uint8_t> readEntryByte(int entry, int tries = 1) {
    for (int i = 0; i < tries; ++i) {
        std::array<std::uint8_t, 1> b{};
        if (session::ReadRamMonitor(entry, 1, b) == 0)
            return b[0];
    }
    return std::nullopt;
}

// The engine speed (2 bytes, low first, unsigned); nothing when it cannot be read.
std::optional<int> readEngineSpeed() {
    std::array<std::uint8_t, 2> b{};
    if (session::ReadRamMonitor(EngineSpeedEntry, 2, b) != 0)
        return std::nullopt;
    return b[0] | b[1] << 8;
}

} // namespace

std::span<const HubRow> DiagnosticToolsMenu::rows() {
    return Rows;
}

DiagnosticToolsMenu::DiagnosticToolsMenu(MDIMain& main) : Screen(main) {
    setObjectName("DiagnosticToolsMenu");
    QFont font("Arial");
    font.setPointSizeF(8.25);
    font.setBold(true);
    setFont(font);
    setAutoFillBackground(true);
    QPalette grey = palette();
    grey.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    setPalette(grey);

    auto* left = placed<QWidget>(this, "LeftFrame", {});
    auto* text = placed<QPlainTextEdit>(left, "Text1", {360, 120, 5415, 5295});
    QFont courier("Courier New");
    courier.setPointSizeF(8.25);
    text->setFont(courier);
    text->setEnabled(false);
    auto* buttons = placed<QWidget>(this, "ButtonFrame", {0, 0, ButtonFrameWidth, 0});
    setColumns(left, buttons);

    hub_ = new screens::Hub(this, Rows,
                            [&main](std::string_view command) { return main.hasScreen(command); });
    hub_->defaultButton()->setDefault(true);
    setHints(*hub_);
    setHint(hub_->button("cmdAdaptCruiseCtlSts"), QString(), 242);
    setHubKeys(*hub_);
    setPromptArea(left);
    setPromptArea(buttons);
    hub_->onCommand = [this](const HubRow& row) {
        this->main().setmessage("");
        this->main().open(row.command);
    };
    connect(hub_->button("Back"), &QPushButton::clicked, this, &DiagnosticToolsMenu::Back_Click);
    connect(hub_->button("cmdConfigFltRpt"), &QPushButton::clicked, this,
            &DiagnosticToolsMenu::cmdConfigFltRpt_Click);
    connect(hub_->button("cmdAdaptCruiseCtlSts"), &QPushButton::clicked, this,
            &DiagnosticToolsMenu::cmdAdaptCruiseCtlSts_Click);
    connect(hub_->button("cmdCalPedal"), &QPushButton::clicked, this,
            &DiagnosticToolsMenu::cmdCalPedal_Click);
    main.setmessage(QString::fromStdString(programData().PromptText));
}

void DiagnosticToolsMenu::Form_Activate() {
    if (softwareStep() == 41)
        setHint(hub_->button("SwitchStatusDisplay"),
                "Initiates Throttle Pedal Calibration Sequence", 233);
    applyGates();
}

void DiagnosticToolsMenu::applyGates() {
    const MenuFacts facts = menuFacts();
    for (const HubRow& row : Rows) {
        const ButtonGate gate = toolsMenuGate(row.name, facts);
        hub_->button(row.name)->setVisible(gate.visible);
        hub_->setEnabled(row.name, gate.enabled);
    }
}

void DiagnosticToolsMenu::Back_Click() {
    main().setmessage("");
    main().showMainMenu();
}

void DiagnosticToolsMenu::cmdConfigFltRpt_Click() {
    main().setmessage("");
    // Greyed while the window reads the truck as it is built; the window enables this menu
    // again when it closes.
    setEnabled(false);
    auto* config = new frmFltRptConfig(main(), this);
    config->setEnabled(true);
    config->show();
}

void DiagnosticToolsMenu::cmdAdaptCruiseCtlSts_Click() {
    const Wait busy(*this);
    adaptiveCruiseTool();
}

void DiagnosticToolsMenu::adaptiveCruiseTool() {
    if (!readEngineSpeed()) {
        main().setmessage("Failed to read engine speed");
        return;
    }
    main().setmessage("");
    if (session::sessionState().EecuPartField3 == NaturalGasPart || !fromStep(28)) {
        MsgBox(QStringLiteral("KDOR_Step_Number ( %1) < KDORIII_Step7 (28)").arg(softwareStep()));
        return;
    }
    const auto status = readEntryByte(ActiveCruiseStatusEntry);
    if (!status) {
        main().setmessage("Failed to read active cruise control status");
        return;
    }
    const auto table = readEntryByte(UnprotectedDataEntry);
    std::optional<int> detected;
    if (!table) {
        main().setmessage("Failed to read table number - unprotected data");
    } else {
        std::array<std::uint8_t, 1> flag{};
        if (session::ReadVecuTable(*table, ActiveCruiseDetectedByte, 1, flag) != 0) {
            main().setmessage("Failed to read active cruise detected");
            flag[0] = 0;
        }
        detected = flag[0];
    }
    switch (adaptiveCruiseAction(*status, detected)) {
    case CruiseAction::NoFault:
        MsgBox("No fault detected in Active Cruise Control Status");
        return;
    case CruiseAction::NormalCruiseNotice:
        MsgBox("Normal Cruise enabled until Adaptive Cruise is enabled.\r\nPlease notify driver "
               "that Adaptive Cruise is not enabled and Normal Cruise is enabled.",
               "Adaptive Cruise Control");
        return;
    case CruiseAction::Nothing:
        return;
    case CruiseAction::AskToEnable:
        break;
    }
    if (MsgBox("Adaptive Cruise had been detected, but is now missing\r\nDO YOU WISH TO ENABLE "
               "NORMAL CRUISE?",
               "Adaptive Cruise Control Error", MsgBoxButtons::YesNo) != MsgBoxResult::Yes)
        return;
    // The engine may have been started while the question was open.
    const auto speed = readEngineSpeed();
    if (!speed) {
        main().setmessage("Failed to read engine speed");
        return;
    }
    if (*speed > CruiseEngineSpeedLimit) {
        MsgBox("The engine must be turned off to enable Normal Cruise. Turn off the engine and "
               "try again.",
               "Engine Running");
        return;
    }
    const std::array<std::uint8_t, 1> normal{0};
    if (session::WriteVecuTable(*table, ActiveCruiseDetectedByte, 1, normal) != 0) {
        main().setmessage("Failed to enable Normal Cruise");
        return;
    }
    if (!session::Saved(session::SaveTable(session::VecuMid, *table))) {
        main().setmessage("Failed to save enabled NOrmal Cruise");
        return;
    }
    MsgBox("Normal Cruise now enabled until Adaptive Cruise is repaired or re-enabled.\r\nPlease "
           "notify driver that Adaptive Cruise has been disabled and Normal Cruise is enabled.",
           "Adaptive Cruise Control");
    session::SendResetMessage(session::VecuMid);
}

void DiagnosticToolsMenu::cmdCalPedal_Click() {
    const Wait busy(*this);
    const MenuFacts facts = menuFacts();
    std::optional<int> dualOption;
    if (!facts.otherMakeEngine && facts.step != 76) {
        if (const auto table = readEntryByte(OptionDataEntry, 5)) {
            std::array<std::uint8_t, 1> b{};
            if (session::ReadVecuTable(*table, DualThrottleByte, 1, b) == 0)
                dualOption = b[0];
        }
    }
    switch (pedalChoice(facts, dualOption)) {
    case PedalChoice::Single:
        CalibrateSinglePedal();
        break;
    case PedalChoice::Dual:
        CalibrateDualPedal();
        break;
    case PedalChoice::OptionUnread:
        // Which pedal to calibrate is not known: nothing is written.
        MsgBox("Failed to read Dual Throttle option from Option Data");
        break;
    }
}

namespace {

// The controller answers: the table number of the unprotected data, up to five tries.
bool controllerAnswers(MDIMain& main) {
    if (readEntryByte(UnprotectedDataEntry, 5))
        return true;
    main.setmessage("Failed to read table number - unprotected data");
    return false;
}

bool technicianContinues() {
    return MsgBox("You have selected throttle pedal calibration.\r\n          DO YOU WISH TO "
                  "CONTINUE?",
                  PedalTitle, MsgBoxButtons::YesNo) == MsgBoxResult::Yes;
}

} // namespace

void DiagnosticToolsMenu::CalibrateSinglePedal() {
    const int offset = singlePedalOffset(otherMakeEngine());
    if (!controllerAnswers(main()) || !technicianContinues())
        return;
    calibratePedal(offset, nullptr);
}

void DiagnosticToolsMenu::CalibrateDualPedal() {
    if (!controllerAnswers(main()) || !technicianContinues())
        return;
    const ::livedata::SwitchDataRead read = ::livedata::readSwitchData();
    std::array<std::uint8_t, 10> data{};
    std::copy_n(read.bytes.begin(), std::min(read.bytes.size(), data.size()), data.begin());
    const PedalSide side = dualPedalSide(data);
    calibratePedal(side.offset, side.name);
}

void DiagnosticToolsMenu::calibratePedal(int offset, const char* side) {
    constexpr int Attempts = 10;
    constexpr int Polls = 100;
    const std::array<std::uint8_t, 1> request{1};
    std::array<std::uint8_t, 1> value{};
    bool ready = false;
    for (int attempt = 0; attempt < Attempts && !ready; ++attempt) {
        if (session::WriteVecuTable(PedalTable, offset, 1, request) != 0) {
            main().setmessage("Failed to program fault report mode");
            continue;
        }
        if (!session::Saved(session::SaveTable(session::VecuMid, PedalTable)))
            main().setmessage(QStringLiteral("Failed to save table %1").arg(PedalTable));
        session::PumpEvents();
        value[0] = 0; // a failed read-back is not ready
        static_cast<void>(session::ReadVecuTable(PedalTable, offset, 1, value));
        ready = value[0] == 1;
    }
    QString result;
    if (!ready) {
        result = "Unable to start calibration sequence.  Cycle key and try again.";
    } else {
        MsgBox("Vehicle is ready for the calibration procedure.  Press OK when you are ready to "
               "start.  Cycle the throttle pedal three times starting from minumum throttle  "
               "position to maximum throttle position.  Maintain throttle position for a short "
               "period at both minimum and maximum throttle.  You will be notified when the "
               "calibration is complete.  Repeat procedure if error occurs.",
               PedalTitle, MsgBoxButtons::OK, MsgBoxIcon::Information);
        const QString prefix = side ? QString(side) : QString();
        const QString done =
            side ? prefix + " Throttle Pedal Calibration Successful.  Move the right/left master "
                            "switch to the other position to calibrate the other pedal, if "
                            "needed.  When finished, please remember to recycle the power."
                 : "Throttle Pedal Calibration Successful.  Please remember to recycle the power.";
        const QString failed = side ? prefix + " Throttle Pedal Calibration was not successful."
                                    : "Throttle Pedal Calibration was not successful.";
        for (int poll = 0; poll < Polls; ++poll) {
            session::PumpEvents();
            value[0] = 255; // a failed poll is not done yet
            static_cast<void>(session::ReadVecuTable(PedalTable, offset, 1, value));
            if (value[0] == 0) {
                result = done;
                break;
            }
            result = failed;
        }
    }
    MsgBox(result, PedalTitle);
}

} // namespace tvx3::records
