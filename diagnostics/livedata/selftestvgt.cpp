/*
 * Runs the VGT vane position calibration: it starts the controller's test, follows its status, and
 * in mode 2 can write the measured limits back to the engine controller's table. The button's
 * click handler sets up, starts and stops the test, and VGTTestExec then acts on the status byte
 * held in DiagTestStatus_. In mode 2 the stored limits are read into storedVanes_ before the test
 * starts, so that the fresh record can be compared with them. From there control passes through
 * delayed callbacks, from calibrateVanes to programVaneLimits. After a wait for a controller, the
 * code checks unloaded_ before it touches the screen again.
 */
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

#include "session/passwordaccess.h"

namespace tvx3::livedata {

using namespace selftestui;

// ---- VGT calibration ----

void SpecialDiags::EnableVGTCtls() {
    // Only the VGT button stays enabled, since its next click is what starts the test; Back is
    // disabled too, which leaves Cancel Test as the other way out.
    for (QPushButton* b : testButtons_)
        b->setEnabled(b == button("cbVGTTest"));
    cbBack_->setEnabled(false);
    Frame1_->setEnabled(true);
    Frame1_->show();
    for (QGroupBox* f : {Frame2_, Frame4_}) {
        f->setEnabled(false);
        f->hide();
    }
    frVGT_->setEnabled(true);
    frVGT_->show();
    hideGaugeNumbers();
    Frame3_->setEnabled(true);
    Frame3_->show();
    cbCancelTest_->setEnabled(true);
    cbCancelTest_->show();
    // Puts the button on top of its sibling widgets, so that none of the frames just shown can
    // cover it.
    cbCancelTest_->raise();
    chkSaveToFile_->setEnabled(true);
    chkSaveToFile_->show();
    Text1_->show();
    Text1_->setEnabled(true);
    // Sizes are in twips, 1440 to the inch: 2892 is about 2 inches high and 7092 about 4.9 inches
    // wide.
    Text1_->setFixedHeight(platform::twipsToPixels(2892));
    Text1_->setFixedWidth(platform::twipsToPixels(7092));
    Text1_->clear();
    useBoldMessageFont();
    PicMsg_ = "Ensure air pressure available and engine warmed up" + CrLf;
    DisplayPicMsg();
}

// Keeps the radio button and TestParameter_ in step; set-up calls it directly as well as the
// user's click. The index goes unchecked into a three-element array, so it must be 0 to 2.
void SpecialDiags::obVGTMode_Click(int index) {
    obVGTMode_[static_cast<std::size_t>(index)]->setChecked(true);
    TestParameter_ = static_cast<std::uint8_t>(index);
}

// The button's caption is the state: "VGT Calibration" sets up, "Start Test" starts and "Stop
// Test" stops. Changing a caption's wording here or in the form therefore breaks the cycle unless
// the matching test changes with it.
void SpecialDiags::cbVGTTest_Click() {
    QPushButton* b = button("cbVGTTest");
    const QString caption = b->text();
    if (contains(caption, "VGT Calibration")) {
        TestName_ = "VGT Vane Position Calibration";
        DisableAllCtls();
        // CylinderCount_ must not exceed 8, the size of Gauge1_.
        for (int i = 0; i < CylinderCount_; ++i)
            Gauge1_[static_cast<std::size_t>(i)]->hide();
        PicMsg_ = "VIN " + programData().VehicleVIN + CrLf;
        // The refusal below must be seen.
        Text1_->show();
        Text1_->setEnabled(true);
        DisplayPicMsg();
        if (!sp::vgtLevelSupported(engine_.level)) {
            appendText(CrLf + "This test is valid only for EDC7 ECU's." + CrLf);
            // With an unsupported engine level the other six tests and Back become usable again,
            // while this button is disabled with its caption unchanged.
            for (const char* name :
                 {"cbChassisDyno", "cbCylinderTest", "cbEngRunUpTest", "cbEngineCompression",
                  "cbEngBrakeRelayClickTest", "cbWireTest"})
                button(name)->setEnabled(true);
            b->setEnabled(false);
            cbBack_->setEnabled(true);
            return;
        }
        setIndicator("pbVGT", Green);
        b->setText("Start Test");
        // Mode 2 is preselected: the only one that reads the stored limits and goes on to compare
        // and program them.
        obVGTMode_Click(2);
        EnableVGTCtls();
        RunningShown_ = false;
    } else if (contains(caption, "Start")) {
        setIndicator("pbVGT", Red);
        b->setText("Stop Test");
        CurrentTest_ = sp::VgtTest;
        TestCommand_ = 1;
        if (TestParameter_ == 2) {
            std::array<std::uint8_t, 4> bytes{};
            int read = 0;
            {
                // The block ends the hold on the screen as soon as the read returns, before any
                // message box is shown.
                const Busy busy(*this);
                read = session::ReadEecuTable(sp::VgtTable, sp::VgtOffset, 4, bytes);
            }
            if (unloaded_)
                return;
            // Zero means success. On failure no test has been started and no timer is running, so
            // putting back the command, caption and indicator is enough.
            if (read != 0) {
                TestCommand_ = 0;
                platform::MsgBox("Unable to read vane position data",
                                 "VGT Vane Position Calibration");
                b->setText("Start Test");
                setIndicator("pbVGT", Green);
                return;
            }
            // Kept until the test's record arrives, when calibrateVanes compares the two.
            storedVanes_ = sp::storedVaneLimits(bytes);
            const sp::VaneMillivolts mv = sp::millivolts(storedVanes_);
            PicMsg_ = "Values read:  Max " + sp::millivoltText(mv.max) + " mv   Min " +
                      sp::millivoltText(mv.min) + " mv" + CrLf;
            DisplayPicMsg();
        }
        startTest(sp::EngineMid, sp::VgtTest, TestParameter_);
        StartTimer();
    } else if (contains(caption, "Stop")) {
        TestCommand_ = 0;
        StopDiagTest(sp::EngineMid, CurrentTest_);
        StopTimer();
        RunningShown_ = false;
        b->setText("Start Test");
        setIndicator("pbVGT", Green);
    }
}

// Acts on the controller's latest status: 0 and 1 keep the button on "Stop Test", 2 reports a
// refusal, 3 ends the run or fetches its results, and 4 reports a stop.
void SpecialDiags::VGTTestExec() {
    QPushButton* b = button("cbVGTTest");
    switch (DiagTestStatus_[0]) {
    case 0:
    case 1:
        // Status 1 updates the button only once per run: if it is seen three times in a row, the
        // first sets RunningShown_ and the other two change nothing.
        if (DiagTestStatus_[0] == 0 || !RunningShown_) {
            RunningShown_ = true;
            b->setText("Stop Test");
            setIndicator("pbVGT", Red);
        }
        return;
    case 2:
        PicMsg_ = CrLf + TestName_ + " refused" + CrLf;
        DisplayPicMsg();
        return;
    case 3:
        TestCommand_ = 0;
        // Modes 0 and 1 have no record to evaluate, so they end here.
        if (TestParameter_ != 2) {
            finishVgt();
            return;
        }
        // Returns at once; the callback gets the reply later. When there is no reply the request
        // has already shown its own message, so the callback adds none.
        RequestDiagTestData(sp::EngineMid, sp::VgtTest, 0, [this](const DataReply& reply) {
            if (const auto fresh = reply ? sp::vgtRecord(*reply) : std::nullopt)
                calibrateVanes(*fresh);
            else if (reply) // a reply that is no record: as none
                platform::MsgBox("Failed to get test data for test " +
                                 QString::number(sp::VgtTest));
        });
        return;
    case 4:
        PicMsg_ = CrLf + TestName_ + " stopped" + CrLf;
        DisplayPicMsg();
        StopTimer();
        RunningShown_ = false;
        return;
    default:
        return;
    }
}

// Compares stored and fresh limits in millivolts, but passes the raw fresh limits on for writing.
// If no calibration is required the user may still choose to program, and the range check below
// applies to that choice too.
void SpecialDiags::calibrateVanes(const sp::VaneLimits& fresh) {
    const sp::VaneMillivolts mv = sp::millivolts(fresh);
    const sp::VaneMillivolts stored = sp::millivolts(storedVanes_);
    PicMsg_ = "Results received:  Max " + sp::millivoltText(mv.max) + " mv   Min " +
              sp::millivoltText(mv.min) + " mv" + CrLf;
    DisplayPicMsg();
    if (!sp::calibrationRequired(stored, mv)) {
        PicMsg_ = "Calibration not required" + CrLf;
        DisplayPicMsg();
        if (platform::MsgBox("Calibration not required, program anyway?",
                             "VGT Vane Position Calibration",
                             platform::MsgBoxButtons::YesNo) != platform::MsgBoxResult::Yes) {
            PicMsg_ = "VGT Calibration Complete" + CrLf;
            DisplayPicMsg();
            platform::MsgBox("Cycle power with the key switch before continuing",
                             qs(TestName_ + " Completion"));
            button("cbVGTTest")->setText("Start Test");
            setIndicator("pbVGT", Green);
            return;
        }
    }
    if (unloaded_)
        return;
    if (!sp::vaneLimitsAccepted(stored, mv)) {
        platform::MsgBox("Values out of range:\nCheck the VGT mechanism and position sensor.\n"
                         "Refer to the service manual for more information.",
                         "VGT Vane Position Calibration");
        return;
    }
    platform::MsgBox("Ensure engine stopped before proceeding", "VGT Calibration");
    if (unloaded_)
        return;
    if (!engineStopped()) {
        PicMsg_ = sp::preconditionText(sp::Precondition::EngineSpeed) +
                  "The VGT limits were not written." + CrLf;
        DisplayPicMsg();
        finishVgt();
        return;
    }
    // A status of 3 left here would make the next VGTTestExec call request the record again.
    DiagTestStatus_[0] = 0;
    session::SendResetMessage(sp::EngineMid);
    session::SendResetMessage(sp::VehicleMid);
    // The limits are captured by value because the callback runs after this method has returned
    // and its reference is gone. Cancel Test during the 4 seconds drops the callback, so nothing
    // is written.
    waitThen(4000, [this, fresh] {
        session::SendLinkOn(sp::EngineMid);
        session::SendLinkOn(sp::VehicleMid);
        programVaneLimits(fresh);
    });
}

// Gets access, checks the engine again, writes the four bytes and then saves the table. Each step
// depends on the one before, and a failure is shown to the user before the run is ended through
// finishVgt.
void SpecialDiags::programVaneLimits(const sp::VaneLimits& fresh) {
    PicMsg_ = "Requesting Access" + CrLf;
    DisplayPicMsg();
    bool granted = false;
    {
        const Busy busy(*this);
        granted = session::KDOR_Password_Access(sp::EngineMid, 4);
    }
    if (unloaded_)
        return;
    if (!granted) {
        platform::MsgBox("Unable to get access to program VGT limits", "VGT Test");
        finishVgt();
        return;
    }
    const auto bytes = sp::vaneLimitBytes(fresh);
    PicMsg_ = "Writing Data" + CrLf;
    DisplayPicMsg();
    // Checked a second time because the engine could have been started during the 4-second wait or
    // the access request.
    if (!engineStopped()) {
        PicMsg_ = sp::preconditionText(sp::Precondition::EngineSpeed) +
                  "The VGT limits were not written." + CrLf;
        DisplayPicMsg();
    } else {
        // Starts as a failure value; only a result of 0 from the write counts as success.
        int written = -1;
        {
            const Busy busy(*this);
            written = session::WriteEecuTable(sp::VgtTable, sp::VgtOffset, 4, bytes);
        }
        if (unloaded_)
            return;
        if (written != 0) {
            // Nothing is committed to EEPROM after a failed write.
            PicMsg_ = "Write Failed" + CrLf;
            DisplayPicMsg();
            platform::MsgBox("Failed to write VGT position voltages", "VGT Test");
        } else {
            PicMsg_ =
                "Minimum position value written" + CrLf + "Maximum position value written" + CrLf;
            DisplayPicMsg();
            bool saved = false;
            {
                const Busy busy(*this);
                // The save follows only a successful write, as it stores the table just changed.
                saved = session::Saved(session::SaveTable(sp::EngineMid, sp::VgtTable));
            }
            if (unloaded_)
                return;
            if (!saved) {
                PicMsg_ = "Table Save Failed" + CrLf;
                DisplayPicMsg();
                platform::MsgBox("Failed to save unprotected data");
            }
        }
    }
    // Both controllers are reset whether the write was skipped, failed or succeeded; only a
    // refused access or an unloaded screen leaves earlier.
    session::SendResetMessage(sp::EngineMid);
    session::SendResetMessage(sp::VehicleMid);
    finishVgt();
}

// Common end of a run. The timer is stopped before the message box waits for the user, and
// clearing RunningShown_ lets status 1 of the next run set the button again.
void SpecialDiags::finishVgt() {
    RunningShown_ = false;
    StopTimer();
    button("cbVGTTest")->setText("Start Test");
    setIndicator("pbVGT", Green);
    PicMsg_ = "VGT Calibration Complete" + CrLf;
    DisplayPicMsg();
    platform::MsgBox("Cycle power with the key switch before continuing",
                     qs(TestName_ + " Completion"));
}

} // namespace tvx3::livedata
