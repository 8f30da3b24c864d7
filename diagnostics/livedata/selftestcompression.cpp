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

// ---- Engine compression ----

void SpecialDiags::EnableCompressionCtls() {
    EnableMeasuringCtls(button("cbEngineCompression"));
    SSOption1_[0]->setEnabled(true);
    SSOption1_[1]->setEnabled(false);
    SSOption1_[2]->setEnabled(false);
    chkSaveToFile_->setEnabled(true);
    chkSaveToFile_->show();
    for (int i = 0; i < CylinderCount_; ++i) {
        const auto k = static_cast<std::size_t>(i);
        Gauge1_[k]->setRange(0, 20);
        Gauge1_[k]->show();
        Gauge1_[k]->setEnabled(true);
        Label1_[k]->show();
    }
}

void SpecialDiags::cbEngineCompression_Click() {
    QPushButton* b = button("cbEngineCompression");
    const QString caption = b->text();
    if (contains(caption, "Engine Compression")) {
        PicMsg_.clear();
        main().setmessage("Engine Compression Test");
        Frame1_->setTitle("Engine Compression Test");
        TestName_ = "Engine Compression Test";
        CylinderCount_ = sp::CylinderCount;
        DisableCylindersCtls();
        EnableCompressionCtls();
        SetSelectedGauges(sp::AllCylinders);
        for (QProgressBar* g : Gauge1_)
            g->setRange(0, 300);
        RunningShown_ = false;
        if (!sp::CheckSWVersion(engine_, session::sessionState().EecuPartField3)) {
            platform::MsgBox("Software version of the EECU must be 7QZ319 or later to perform "
                             "the test.",
                             "Software Version Error");
            return;
        }
        if (!CheckEngineThresholds(true)) {
            if (unloaded_)
                return;
            appendText("Engine must NOT be running to start the compression test." + CrLf);
            appendText("Vehicle Speed must be zero to start the compression test." + CrLf);
            appendText("Set the parking brake and disengage the drive line." + CrLf);
            return;
        }
        b->setText("Start Test");
        setIndicator("pbECT", Green);
    } else if (contains(caption, "Start")) {
        Text1_->clear();
        b->setText("Stop Test");
        TestCounter_ = 1;
        CurrentTest_ = sp::CompressionTest;
        TestCommand_ = 1;
        ClearGaugeDisplay();
        ClearTestData();
        CylinderTestData_ = {};
        CompressionRatios_ = {};
        setIndicator("pbECT", Red);
        startTest(sp::EngineMid, sp::CompressionTest, std::nullopt);
        // The controller's first answer is read after a short wait, then once a second.
        waitThen(300, [this] {
            ReadDiagTestStatus(sp::EngineMid, sp::CompressionTest);
            silentTicks_[{sp::EngineMid, sp::CompressionTest}] = 0; // this read is no tick
            StartTimer();
        });
    } else if (contains(caption, "Stop")) {
        CurrentTest_ = sp::CompressionTest;
        TestCommand_ = 0;
        StopDiagTest(sp::EngineMid, sp::CompressionTest);
        b->setText("Start Test");
        setIndicator("pbECT", Green);
    }
}

void SpecialDiags::endCompression() {
    button("cbEngineCompression")->setText("Start Test");
    setIndicator("pbECT", Green);
}

bool SpecialDiags::EngineCompressionExec() {
    switch (DiagTestStatus_[0]) {
    case 0:
    case 1:
        if (!RunningShown_) {
            PicMsg_ += CrLf + "Please Engage and Hold the Starter";
            DisplayPicMsg();
            RunningShown_ = true;
        }
        // Running: the button stops it (and Cancel Test sends the stop).
        if (TestCommand_ == 1) {
            button("cbEngineCompression")->setText("Stop Test");
            setIndicator("pbECT", Red);
        }
        return true;
    // A refusal, a stop or any other end leaves the button as it is: it still stops the test.
    case 2:
        PicMsg_ += CrLf + TestName_ + " refused" + CrLf;
        DisplayPicMsg();
        return false;
    case 3:
        TestCommand_ = 0;
        PicMsg_ += CrLf + "Test Complete.  Disengage the Starter." + CrLf;
        DisplayPicMsg();
        missing_.clear();
        requestCompressionRecord(1);
        return false;
    case 4:
        PicMsg_ += CrLf + TestName_ + " stopped" + CrLf;
        DisplayPicMsg();
        return false;
    default:
        return false;
    }
}

void SpecialDiags::requestCompressionRecord(int cylinder) {
    RequestDiagTestData(
        sp::EngineMid, sp::CompressionTest, 0, [this, cylinder](const DataReply& reply) {
            auto& row = CylinderTestData_[static_cast<std::size_t>(cylinder - 1)];
            const auto record = reply ? sp::compressionRecord(*reply, cylinder) : std::nullopt;
            if (record) {
                row = {record->first, record->second, 0};
            } else {
                row = {0, 0, 0};
                missing_ += "Results missing for cylinder " + std::to_string(cylinder) + CrLf;
            }
            if (cylinder < CylinderCount_)
                requestCompressionRecord(cylinder + 1);
            else
                finishCompression();
        });
}

void SpecialDiags::finishCompression() {
    PicMsg_ += missing_;
    DisplayPicMsg();
    for (int i = 0; i < CylinderCount_; ++i) {
        const auto k = static_cast<std::size_t>(i);
        CompressionRatios_[k] =
            Gauge1_[k]->isEnabledTo(this)
                ? sp::compressionRatio(CylinderTestData_[k][0], CylinderTestData_[k][1])
                : 0.0;
    }
    FormatEngCompressPicMsg(2);
    for (int i = 0; i < CylinderCount_; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (!Gauge1_[k]->isEnabledTo(this))
            continue;
        Gauge1_[k]->setRange(0, sp::CompressionGaugeMaximum);
        setGaugeColour(k, 1);
        Gauge1_[k]->show();
        CurrentCylinder_ = i + 1;
        Gauge1_[k]->setValue(sp::compressionGauge(CompressionRatios_[k]));
        Label2_[k]->setText(qs(sp::fixedText(CompressionRatios_[k], 2)));
        Frame1_->setTitle("Engine Compression Test " + QString::number(TestCounter_ + 1));
        FormatEngCompressPicMsg(3);
    }
    DisplayPicMsg();
    endCompression();
    DiagTestStatus_[0] = 0;
}

void SpecialDiags::FormatEngCompressPicMsg(int step) {
    if (step == 2) {
        const std::string text = dateLine() + CrLf + CrLf + std::string(12, ' ') + "Cylinder" +
                                 std::string(4, ' ') + "Actual Compression" + std::string(4, ' ') +
                                 CrLf;
        PicMsg_ += text;
        TestResults_ += text;
    } else if (step == 6) {
        PicMsg_ += SingleCylinderNote;
        TestResults_ += SingleCylinderNote;
        DisplayPicMsg();
    } else if (step == 3) {
        const double ratio = CompressionRatios_[static_cast<std::size_t>(CurrentCylinder_ - 1)];
        const std::string value = sp::fixedText(ratio, 2) + " : 1" + CrLf;
        PicMsg_ += sp::rightAligned(CurrentCylinder_, 23) + std::string(23, ' ') + value;
        TestResults_ += sp::rightAligned(CurrentCylinder_, 15) + std::string(15, ' ') + value;
    }
}

} // namespace tvx3::livedata
