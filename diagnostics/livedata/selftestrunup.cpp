/*
 * Runs the engine run-up measurement as a loop driven by one button and the controller's status
 * byte. The button's caption is the state: one click prepares the screen, the next starts, the
 * next stops. Each start goes through startTest and the timer, EngRunUpTestExec acts on
 * DiagTestStatus_[0], and status 3 makes runUpCylinderStep fetch the record and move on to the
 * next cylinder or pass. TestCounter_ (from 0) and CurrentCylinder_ (from 1) hold the position,
 * and RunUpRates_ collects the rates by pass and cylinder. After the last cylinder of the last
 * pass, evaluateRunUp turns those rates into gauges, labels and report text.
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

namespace tvx3::livedata {

using namespace selftestui;

// ---- Engine run-up ----

void SpecialDiags::EnableRunUpCtls() {
    EnableMeasuringCtls(button("cbEngRunUpTest"));
    setIndicator("pbERUT", Green);
    // The caption selects the branch cbEngRunUpTest_Click takes, so this text is what lets the
    // next click start the run.
    button("cbEngRunUpTest")->setText("Start Test");
    for (QRadioButton* o : SSOption1_)
        o->setEnabled(true);
    chkSaveToFile_->setEnabled(true);
    chkSaveToFile_->show();
}

// Reads the conditions afresh on each call and shows the text of the first one not met. Callers
// must look at unloaded_ after a false result, before they touch the screen again.
bool SpecialDiags::CheckEngRunUpTestThresholds() {
    std::string failure;
    {
        // The inner scope ends the busy state before any message is shown.
        const Busy busy(*this);
        failure = sp::runUpConditionFailure(vehicleRamMonitor());
    }
    if (failure.empty())
        return true;
    PicMsg_ += failure;
    DisplayPicMsg();
    return false;
}

// Each branch sets the caption that leads to the following one, so rewording a caption can break
// the sequence. "Engine Run Up Test" is looked for first; "Start Test" and "Start Engine Run Up"
// both reach the start branch because they contain "Start".
void SpecialDiags::cbEngRunUpTest_Click() {
    QPushButton* b = button("cbEngRunUpTest");
    const QString caption = b->text();
    if (contains(caption, "Engine Run Up Test")) {
        main().setmessage("Engine Run Up Test");
        Frame1_->setTitle("Engine Run Up Test");
        TestName_ = "Engine Run Up Test";
        for (QProgressBar* g : Gauge1_)
            g->setRange(0, sp::RunUpGaugeMaximum);
        // With six cylinders only gauges 0 to 5 are needed, so indices 6 and 7 disappear.
        for (std::size_t k : {7u, 6u}) {
            Gauge1_[k]->hide();
            Label1_[k]->hide();
        }
        CylinderCount_ = sp::CylinderCount;
        DisableCylindersCtls();
        EnableRunUpCtls();
        SetSelectedGauges(sp::AllCylinders);
        PicMsg_.clear();
        if (sp::CheckSWVersion(engine_, session::sessionState().EecuPartField3)) {
            Text1_->clear();
            appendText(CrLf + "Engine must be running at idle to start the Run-Up test." + CrLf +
                       "Set the parking brake and disengage the drive line." + CrLf +
                       "Press F1 for additional help." + CrLf);
            b->setText("Start Test");
            setIndicator("pbERUT", Green);
        } else {
            platform::MsgBox("Software version of the EECU must be 7QZ319 or later to perform "
                             "the test.",
                             "Software Version Error");
        }
    } else if (contains(caption, "Start")) {
        setIndicator("pbERUT", Red);
        Text1_->clear();
        // A full reset: without it, rates of an earlier run would stay in RunUpRates_ until
        // overwritten, and the run would continue from the old pass and cylinder.
        TestCounter_ = 0;
        CurrentTest_ = sp::RunUpTest;
        CurrentCylinder_ = 1;
        TestCommand_ = 1;
        CylinderTestData_ = {};
        RunUpRates_ = {};
        // Steps 1 and 2 only append the report's heading; DisplayPicMsg below brings it to the
        // screen.
        FormatEngRunUpPicMsg(1);
        FormatEngRunUpPicMsg(2);
        DisplayPicMsg();
        DiagTestStatus_[0] = 0;
        Frame2_->setEnabled(false);
        b->setText("Stop Test");
        if (CheckEngRunUpTestThresholds()) {
            startTest(sp::EngineMid, sp::RunUpTest, static_cast<std::uint8_t>(CurrentCylinder_));
            RunUpPolling_ = true;
            StartTimer();
            return;
        }
        // The screen may have been unloaded during the check, and then nothing more may be done
        // with its controls.
        if (unloaded_)
            return;
        TestCommand_ = 0;
        platform::MsgBox("Could NOT perform the Engine RunUp Test");
        for (const char* name : {"cbChassisDyno", "cbCylinderTest", "cbEngineCompression",
                                 "cbEngBrakeRelayClickTest", "cbWireTest"})
            button(name)->setEnabled(true);
        cbBack_->setEnabled(true);
        // Back to the first caption, so the next click prepares the screen again before a start is
        // possible.
        b->setText("Engine Run Up Test");
    } else if (contains(caption, "Stop")) {
        setIndicator("pbERUT", Grey);
        b->setText("Engine Run Up Test");
        CurrentTest_ = sp::RunUpTest;
        TestCommand_ = 0;
        TestParameter_ = static_cast<std::uint8_t>(GetCylindersChecked());
        StopDiagTest(sp::EngineMid, sp::RunUpTest);
        cbCancelTest_Click();
    }
}

// Decides from the status byte whether to keep polling: 0 and 1 go on, 3 means the cylinder is
// finished and its record can be fetched, while 2, 4 and 5 end the run with a message.
void SpecialDiags::EngRunUpTestExec() {
    switch (DiagTestStatus_[0]) {
    case 0:
    case 1:
        RunUpPolling_ = true;
        return;
    case 2:
        RunUpPolling_ = false;
        PicMsg_ += CrLf + TestName_ + " refused" + CrLf;
        DisplayPicMsg();
        return;
    case 3:
        RunUpPolling_ = false; // the timer waits for the record
        runUpCylinderStep();
        return;
    case 4:
    case 5:
        RunUpPolling_ = false;
        PicMsg_ += CrLf + TestName_ + " stopped" + CrLf;
        DisplayPicMsg();
        return;
    default:
        return;
    }
}

// Fetches one cylinder's record and advances the run. The order is cylinders 1 to 6 in pass 0,
// then 1 to 6 in passes 1 and 2, which makes 18 records. The cylinder is captured by value, but
// TestCounter_ and CurrentCylinder_ are read when the reply arrives, so they must not change in
// between.
void SpecialDiags::runUpCylinderStep() {
    const int cylinder = CurrentCylinder_;
    RequestDiagTestData(
        sp::EngineMid, sp::RunUpTest, static_cast<std::uint8_t>(cylinder),
        [this, cylinder](const DataReply& reply) {
            const auto k = static_cast<std::size_t>(cylinder - 1);
            const auto record = reply ? sp::runUpRecord(*reply, cylinder) : std::nullopt;
            if (record)
                CylinderTestData_[k] = {record->duration, record->first, record->second};
            else
                CylinderTestData_[k] = {0, 0, 0};
            // A record that never came, or whose rate does not fit, is no rate; a cylinder left
            // out of the test rates 0.
            sp::RunUpRate rate;
            // isEnabledTo(this) ignores whether the screen itself is disabled and sees only the
            // state below it. The 0 for a left-out cylinder is a real rate, so no "Results
            // missing" line follows.
            if (record)
                rate = Gauge1_[k]->isEnabledTo(this) ? sp::runUpRate(*record) : 0;
            if (!rate)
                appendText("Results missing for cylinder " + std::to_string(cylinder) + CrLf);
            RunUpRates_[static_cast<std::size_t>(TestCounter_)][k] = rate;
            // A missing record does not stop the run; it advances just as after a good one.
            if (CurrentCylinder_ < sp::CylinderCount) {
                ++CurrentCylinder_;
                startRunUpCylinder();
            } else if (TestCounter_ < sp::RunUpPasses - 1) {
                ++TestCounter_;
                CurrentCylinder_ = 1;
                startRunUpCylinder();
            } else {
                evaluateRunUp();
            }
        });
}

// Starts the cylinder in CurrentCylinder_, or ends the run if a condition has lapsed. A later
// click on "Start Test" begins again at pass 0, cylinder 1, as the start branch resets both
// counters.
void SpecialDiags::startRunUpCylinder() {
    // Each of the runs starts only under the run-up's conditions.
    if (!CheckEngRunUpTestThresholds()) {
        if (unloaded_)
            return;
        TestCommand_ = 0;
        RunUpPolling_ = false;
        appendText("The test was stopped: its conditions are no longer met." + CrLf);
        button("cbEngRunUpTest")->setText("Start Test");
        setIndicator("pbERUT", Green);
        return;
    }
    startTest(sp::EngineMid, sp::RunUpTest, static_cast<std::uint8_t>(CurrentCylinder_));
    // The previous cylinder left a 3 here; kept, it would make EngRunUpTestExec request a record
    // before this cylinder has finished.
    DiagTestStatus_[0] = 0;
    RunUpPolling_ = true;
    StartTimer();
}

// Regroups the rates from passes to cylinders, averages them and writes the results to the gauges
// and to both texts. It relies on every slot of RunUpRates_ having been set by this run or cleared
// at its start.
void SpecialDiags::evaluateRunUp() {
    std::vector<sp::RunUpRate> averages;
    for (int i = 0; i < CylinderCount_; ++i) {
        std::array<sp::RunUpRate, sp::RunUpPasses> rates{};
        for (std::size_t p = 0; p < rates.size(); ++p)
            rates[p] = RunUpRates_[p][static_cast<std::size_t>(i)];
        averages.push_back(sp::cylinderAverage(rates));
    }
    const sp::RunUpEvaluation evaluation = sp::evaluateRunUp(averages);
    ClearGaugeDisplay();
    RunUpPolling_ = false;
    TestCommand_ = 0;
    for (int i = 0; i < CylinderCount_; ++i) {
        const auto k = static_cast<std::size_t>(i);
        // Cylinders left out of the test get neither a gauge value nor a report line.
        if (!Gauge1_[k]->isEnabledTo(this))
            continue;
        CurrentCylinder_ = i + 1;
        const sp::RunUpRate& a = averages[k];
        // The gauge is held within its range while the label keeps the true number: an average of
        // 2150 fills the gauge at 2000 and reads "2150.00".
        Gauge1_[k]->setValue(a ? sp::clampToGauge(*a, Gauge1_[k]->minimum(), Gauge1_[k]->maximum())
                               : 0);
        setGaugeColour(k, evaluation.marked[k] ? 9 : 1);
        // A cylinder no pass delivered a record for has no rate to show.
        const auto shown = [&a](int decimals) {
            return a ? sp::fixedText(*a, decimals) + " rpm/sec" : std::string("N/A");
        };
        Label2_[k]->setText(qs(a ? sp::fixedText(*a, 2) : "N/A"));
        Frame1_->setTitle("Engine Run Up Test ");
        // The screen text and the saved results differ in column width and decimals. Averages are
        // whole numbers, so 950 appears as "950.00 rpm/sec" here and "950.0 rpm/sec" in
        // TestResults_.
        PicMsg_ += sp::rightAligned(CurrentCylinder_, 23) + std::string(23, ' ') + shown(2) + CrLf;
        TestResults_ +=
            sp::rightAligned(CurrentCylinder_, 15) + std::string(15, ' ') + shown(1) + CrLf;
    }
    const std::string average = CrLf + "The average cylinder acceleration rate is " +
                                sp::fixedText(evaluation.average, 1) + CrLf;
    PicMsg_ += average;
    TestResults_ += average;
    FormatEngRunUpPicMsg(5);
    DisplayPicMsg();
    // This caption contains "Start", so the next click runs the test again without the preparation
    // step.
    button("cbEngRunUpTest")->setText("Start Engine Run Up");
    setIndicator("pbERUT", Green);
}

// Appends one report section to PicMsg_ and TestResults_ alike, which keeps the screen and the
// saved results in step. Only step 6 also refreshes the display; after the others the caller does
// that, and an unlisted step adds nothing.
void SpecialDiags::FormatEngRunUpPicMsg(int step) {
    std::string text;
    switch (step) {
    case 1:
        text = "VIN " + programData().VehicleVIN + CrLf;
        break;
    case 2:
        text = dateLine() + CrLf + std::string(4, ' ') + "Cylinder" + std::string(4, ' ') +
               "Average Acceleration" + CrLf;
        break;
    case 5:
        text = CrLf + "The Engine Run Up Test has completed" + CrLf;
        break;
    case 6:
        text = SingleCylinderNote;
        break;
    default:
        return;
    }
    PicMsg_ += text;
    TestResults_ += text;
    if (step == 6)
        DisplayPicMsg();
}

} // namespace tvx3::livedata
