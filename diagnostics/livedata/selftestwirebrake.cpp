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

// ---- Wire test ----

void SpecialDiags::EnableWireTestCtls() {
    for (QPushButton* b : testButtons_)
        b->setEnabled(b == button("cbWireTest"));
    cbBack_->setEnabled(false);
    for (QGroupBox* f : {Frame1_, Frame2_, frVGT_}) {
        f->setEnabled(false);
        f->hide();
    }
    Text1_->show();
    Text1_->setEnabled(true);
    Text1_->setFixedHeight(platform::twipsToPixels(4212));
    Text1_->setFixedWidth(platform::twipsToPixels(7092));
    Text1_->clear();
    useBoldMessageFont();
    PicMsg_.clear();
    Frame3_->setEnabled(true);
    Frame3_->show();
    Frame4_->setEnabled(true);
    Frame4_->show();
    cbCancelTest_->setEnabled(true);
    cbCancelTest_->show();
    cbCancelTest_->raise();
    chkSaveToFile_->setEnabled(false);
    chkSaveToFile_->hide();
    setIndicator("pbWT", Green);
    button("cbWireTest")->setText("Start Wire Test");
    SSOption2_[0]->setChecked(true);
}

void SpecialDiags::cbWireTest_Click() {
    QPushButton* b = button("cbWireTest");
    const QString caption = b->text();
    if (contains(caption, "Wiggle")) {
        TestName_ = "Wiggle Wire Test";
        DisableAllCtls();
        EnableWireTestCtls();
        PicMsg_ = "VIN " + programData().VehicleVIN + CrLf;
        DisplayPicMsg();
        std::string instruction = CrLf + "Click 'Start Wire Test' to enable Wiggle Wire mode.";
        WireTestEecu_ = sp::wireTestOnEngine(engine_.level);
        if (!WireTestEecu_)
            instruction += CrLf + "Only sensors associated with the Vehicle ECU are included in "
                                  "this test.";
        PicMsg_ += instruction + CrLf;
        DisplayPicMsg();
        main().setmessage("Wiggle Wire Test");
        if (!sp::wireTestVersionOk(session::sessionState().VecuSoftwareVersion)) {
            platform::MsgBox("Software version of the VECU must be 7QZ316 (step 5) or later to "
                             "perform the test.",
                             "Software Version Error");
            EnableAllCmds(); // back at rest: there is no Start to press
        }
    } else if (contains(caption, "Start")) {
        PicMsg_ += CrLf + "K-DOR is now in a special diagnostic mode. The amount " +
                   "of time to log a fault, for some faults, has been decreased " +
                   "to help in identifying open or short conditions " +
                   "in the vehicle wiring harness or connectors. " + CrLf + CrLf +
                   "Fault reporting time will revert back to normal when the key is cycled." +
                   CrLf + CrLf;
        DisplayPicMsg();
        setIndicator("pbWT", Red);
        b->setText("Exit Wire Test");
        CurrentTest_ = sp::WireTest;
        TestCommand_ = 1;
        TestParameter_ = 0;
        startTest(sp::VehicleMid, sp::WireTest, std::nullopt);
        if (WireTestEecu_)
            startTest(sp::EngineMid, sp::WireTest, std::nullopt);
        StartTimer();
    } else if (contains(caption, "Exit")) {
        TestCommand_ = 0;
        StopDiagTest(sp::VehicleMid, sp::WireTest);
        if (WireTestEecu_)
            StopDiagTest(sp::EngineMid, sp::WireTest);
        StopTimer();
        cbCancelTest_Click();
        setIndicator("pbWT", Grey);
    }
}

// ---- Engine brake solenoid click test ----

void SpecialDiags::setBankOptionsEnabled(bool on) {
    SSOption2_[0]->setEnabled(on);
    SSOption2_[1]->setEnabled(on);
    SSOption2_[2]->setEnabled(on && !programData().AdvancedEngine);
}

void SpecialDiags::EnableEngineBrakeTestCtls() {
    Text1_->show();
    Text1_->setEnabled(true);
    Text1_->setFixedHeight(platform::twipsToPixels(3042));
    Text1_->setFixedWidth(platform::twipsToPixels(7092));
    Text1_->clear();
    useBoldMessageFont();
    PicMsg_.clear();
    Frame4_->setEnabled(true);
    Frame4_->show();
    Frame1_->show();
    Frame1_->setEnabled(true);
    Frame1_->setTitle("");
    Frame2_->hide();
    Frame2_->setEnabled(false);
    Frame3_->show();
    Frame3_->setEnabled(true);
    frVGT_->setEnabled(false);
    frVGT_->hide();
    SSOption2_[0]->setChecked(true);
    setBankOptionsEnabled(true);
    for (QRadioButton* o : SSOption2_)
        o->show();
    for (int i = 0; i < CylinderCount_; ++i)
        Gauge1_[static_cast<std::size_t>(i)]->hide();
    hideGaugeNumbers();
    button("cbEngBrakeRelayClickTest")->setText("Start Brake Test");
    setIndicator("pbEBRCT", Green);
}

int SpecialDiags::GetBrakeRelayToTest() const {
    if (!Frame4_->isVisibleTo(this) || !Frame4_->isEnabledTo(this))
        return 0;
    const int options = programData().AdvancedEngine ? 2 : 3;
    for (int i = 0; i < options; ++i)
        if (SSOption2_[static_cast<std::size_t>(i)]->isChecked())
            return 10 + i;
    return 0;
}

bool SpecialDiags::EngBrakeRelayClickTestExec() {
    if (CheckEngineThresholds(true))
        return true;
    if (unloaded_)
        return false;
    // A condition lost while the solenoids are driven: the test is stopped from here.
    QPushButton* b = button("cbEngBrakeRelayClickTest");
    TestCommand_ = 0;
    StopDiagTest(sp::EngineMid, sp::EngineBrakeTest);
    b->setText("Start Brake Test");
    setIndicator("pbEBRCT", Green);
    setBankOptionsEnabled(true);
    appendText("The test was stopped: its conditions are no longer met." + CrLf);
    return false;
}

void SpecialDiags::cbEngBrakeRelayClickTest_Click() {
    QPushButton* b = button("cbEngBrakeRelayClickTest");
    const QString caption = b->text();
    const auto& s = session::sessionState();
    auto enableOthers = [this] {
        // The run-up and VGT buttons stay as they are.
        for (const char* name : {"cbChassisDyno", "cbCylinderTest", "cbEngineCompression",
                                 "cbEngBrakeRelayClickTest", "cbWireTest"})
            button(name)->setEnabled(true);
        cbBack_->setEnabled(true);
    };
    if (contains(caption, "Engine Brake")) {
        EnableEngineBrakeTestCtls();
        appendText(CrLf + "Engine must NOT be running to start the Brake Solenoid test." + CrLf +
                   "Set the parking brake and disengage the drive line." + CrLf);
        main().setmessage("Engine Brake Solenoid Click Test");
        TestName_ = "Engine Brake Solenoid Click Test";
        if (sp::CheckSWVersion(engine_, s.EecuPartField3)) {
            for (QPushButton* other : testButtons_)
                if (other != button("cbVGTTest"))
                    other->setEnabled(other == b);
            cbBack_->setEnabled(false);
        } else {
            platform::MsgBox("Software version of the EECU must be 7QZ319 or later to perform "
                             "the test.",
                             "Software Version Error");
            EnableAllCmds(); // back at rest: there is no Start to press
        }
    } else if (contains(caption, "Start")) {
        b->setText("Stop Brake Test");
        setBankOptionsEnabled(false);
        Text1_->clear();
        PicMsg_ = "VIN " + programData().VehicleVIN + CrLf;
        CurrentTest_ = sp::EngineBrakeTest;
        TestCommand_ = 1;
        TestParameter_ = static_cast<std::uint8_t>(GetBrakeRelayToTest());
        switch (TestParameter_) {
        case 10:
            PicMsg_ += CrLf + "Engine Brake Bank 1 is being tested" + CrLf;
            break;
        case 11:
            PicMsg_ += CrLf + "Engine Brake Bank 2 is being tested" + CrLf;
            break;
        case 12:
            PicMsg_ += CrLf + "Both Engine Brake Banks are being tested" + CrLf;
            break;
        default:
            break;
        }
        DisplayPicMsg();
        if (TestParameter_ >= 10 && CheckEngineThresholds(true)) {
            setIndicator("pbEBRCT", Red);
            startTest(sp::EngineMid, sp::EngineBrakeTest,
                      static_cast<std::uint8_t>(TestParameter_ - 10));
            StartTimer();
            return;
        }
        if (unloaded_)
            return;
        TestCommand_ = 0;
        platform::MsgBox("Could NOT perform the Engine Brake Test");
        enableOthers();
        b->setText("Engine Brake");
        setIndicator("pbEBRCT", Green);
    } else if (contains(caption, "Stop")) {
        CurrentTest_ = sp::EngineBrakeTest;
        TestCommand_ = 0;
        StopDiagTest(sp::EngineMid, sp::EngineBrakeTest);
        b->setText("Start Brake Test");
        setIndicator("pbEBRCT", Green);
        setBankOptionsEnabled(true);
        StopTimer();
    }
}

} // namespace tvx3::livedata
