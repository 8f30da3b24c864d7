#include "diagnostics/livedata/selftestscreen.h"
#include "diagnostics/livedata/selftestscreenhelpers.h"

#include "diagnostics/livedata/pidscale.h"
#include "diagnostics/shell/mdimain.h"
#include "diagnostics/shell/programdata.h"

#include "session/datetime.h"
#include "session/sessionstate.h"

#include "codec/cp1252.h"
#include "forms/dialogs.h"
#include "forms/msgbox.h"
#include "forms/twips.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

namespace tvx3::livedata {

using namespace selftestui;

namespace {

// Tables of the vehicle controller that chassis dyno mode changes.
constexpr int DiagControlDataEntry = 232;
constexpr int DiagControlFailureOffset = 188;
constexpr int VehicleDataEntry = 236;
constexpr int AbsBackupOffset = 56;

std::optional<int> tableNumber(int entry) {
    std::array<std::uint8_t, 1> table{};
    if (session::ReadRamMonitor(entry, 1, table) != 0)
        return std::nullopt;
    return table[0];
}

} // namespace

// ---- Chassis dyno mode ----

void SpecialDiags::EnableDynoModeCtls() {
    for (QPushButton* b : testButtons_)
        b->setEnabled(b == button("cbChassisDyno"));
    cbBack_->setEnabled(false);
    for (QGroupBox* f : {Frame1_, Frame2_, frVGT_, Frame3_}) {
        f->setEnabled(false);
        f->hide();
    }
    Text1_->show();
    Text1_->setEnabled(true);
    Text1_->setFixedHeight(platform::twipsToPixels(6360));
    Text1_->setFixedWidth(platform::twipsToPixels(7092));
    cbCancelTest_->setEnabled(true);
    cbCancelTest_->show();
    chkSaveToFile_->setEnabled(false);
    chkSaveToFile_->hide();
    Frame1_->setTitle("Chassis Dyno Mode");
    setIndicator("pbCDM", Green);
    button("cbChassisDyno")->setText("Start Test");
}

void SpecialDiags::cbChassisDyno_Click() {
    QPushButton* b = button("cbChassisDyno");
    const QString caption = b->text();
    if (contains(caption, "Chassis Dyno Mode")) {
        b->setText("Start Dyno Mode");
        setIndicator("pbCDM", Green);
        DisableAllCtls();
        EnableDynoModeCtls();
        Text1_->clear();
        PicMsg_ += CrLf + "This mode allows fast vehicle speed changes " +
                   "on a dynamometer without creating a service " +
                   "brake fault.  Click on Start Dyno Mode to begin," +
                   "then click EXIT to enter any other test mode. " +
                   "Press F1 to get additional help on Dyno Mode." + CrLf;
        DisplayPicMsg();
    } else if (contains(caption, "Start")) {
        if (platform::MsgBox("Chassis dyno mode switches the service brake fault detection and "
                             "reporting off until you leave the mode. Switch it off now?",
                             "Chassis Dyno Mode",
                             platform::MsgBoxButtons::OKCancel) != platform::MsgBoxResult::Ok)
            return;
        if (!startDynoMode())
            return;
        setIndicator("pbCDM", Red);
        b->setText("Exit Test");
    } else if (contains(caption, "Exit")) {
        setIndicator("pbCDM", Grey);
        cbCancelTest_Click();
    }
}

bool SpecialDiags::startDynoMode() {
    const Busy busy(*this);
    // Each range's old bytes are kept before it is written; a failure puts back what was
    // changed.
    auto change = [this](int entry, int offset, int length, const char* tableFailure,
                         const char* writeFailure) {
        const auto table = tableNumber(entry);
        if (!table) {
            platform::MsgBox(tableFailure);
            return false;
        }
        using Step = session::TableBytesUndo::Step;
        if (dynoSaved_.change(*table, offset, std::vector<std::uint8_t>(length, 0)) != Step::Done) {
            platform::MsgBox(writeFailure);
            return false;
        }
        return true;
    };
    if (softwareStep() == 36) {
        if (!change(VehicleDataEntry, AbsBackupOffset, 1,
                    "Failed to read table number - VehicleData",
                    "Failed to clear EnableAbsTamperIdleShutdown")) {
            static_cast<void>(restoreDynoMode()); // a failure has been shown
            return false;
        }
        PicMsg_ += "ABS road speed backup canceled" + CrLf;
    }
    if (!change(DiagControlDataEntry, DiagControlFailureOffset, 2,
                "Failed to read table number - DiagControlData",
                "Failed to clear failure parameter")) {
        static_cast<void>(restoreDynoMode()); // a failure has been shown
        return false;
    }
    PicMsg_ += "Ravoror brake fault detection and reporting disabled" + CrLf;
    CurrentTest_ = sp::ChassisDynoMode;
    PicMsg_ += CrLf + "Chassis Dynamometer Mode ACTIVE. " + CrLf;
    DisplayPicMsg();
    return true;
}

bool SpecialDiags::restoreDynoMode() {
    if (dynoSaved_.empty())
        return true;
    const Busy busy(*this);
    // In the reverse order of the changes; a failure is shown and kept on the status line.
    return dynoSaved_.restore("Failed to restore the brake fault detection settings");
}

} // namespace tvx3::livedata
