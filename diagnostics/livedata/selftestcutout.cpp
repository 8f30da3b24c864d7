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

#include <cmath>

namespace tvx3::livedata {

using namespace selftestui;

// ---- Cylinder cutout ----

bool SpecialDiags::cylinderGatePasses() {
    struct Check {
        sp::Precondition what;
        const char* text;
    };
    constexpr Check Checks[] = {
        {sp::Precondition::ThrottlePedal, "Throttle position must be at 0%"},
        {sp::Precondition::VehicleSpeed, "Vehicle speed must be 0"},
        {sp::Precondition::ParkingBrake, "Parking brake must be set"},
    };
    for (const Check& c : Checks)
        while (!precondition(c.what)) {
            if (unloaded_)
                return false;
            if (platform::MsgBox(c.text, "Cylinder Cutout Test",
                                 platform::MsgBoxButtons::OKCancel) != platform::MsgBoxResult::Ok)
                return false;
        }
    return !unloaded_;
}

void SpecialDiags::DisableCylindersCtls() {
    for (std::size_t k : {6u, 7u}) {
        SSCheck1_[k]->setChecked(false);
        SSCheck1_[k]->setEnabled(false);
        Label1_[k]->clear();
        Label1_[k]->setEnabled(false);
        Gauge1_[k]->setValue(Gauge1_[k]->minimum());
        Gauge1_[k]->setEnabled(false);
        Gauge1_[k]->hide();
    }
}

void SpecialDiags::EnableCutOutCtls() {
    for (QPushButton* b : testButtons_)
        b->setEnabled(b == button("cbCylinderTest"));
    cbBack_->setEnabled(false);
    for (QGroupBox* f : {Frame1_, Frame2_}) {
        f->setEnabled(true);
        f->show();
    }
    frVGT_->setEnabled(false);
    frVGT_->hide();
    Text1_->show();
    Text1_->setEnabled(true);
    Text1_->setFixedHeight(platform::twipsToPixels(2892));
    Text1_->setFixedWidth(platform::twipsToPixels(7092));
    CylinderCount_ = sp::CylinderCount;
    SSOption1_[2]->setEnabled(true);
    SSOption1_[2]->setChecked(true);
    SSOption1_[2]->show();
    for (int i = 0; i < CylinderCount_; ++i) {
        SSCheck1_[static_cast<std::size_t>(i)]->setChecked(false);
        SSCheck1_[static_cast<std::size_t>(i)]->setEnabled(true);
        SSCheck1_[static_cast<std::size_t>(i)]->show();
    }
    for (std::size_t k : {0u, 1u})
        SSOption1_[k]->hide();
    DisableCylindersCtls();
    ClearGaugeDisplay();
    Frame3_->setEnabled(true);
    Frame3_->show();
    cbCancelTest_->setEnabled(true);
    cbCancelTest_->show();
    cbCancelTest_->raise();
    Label3_->setEnabled(true);
    Label3_->show();
    for (int i = 0; i < CylinderCount_; ++i) {
        const auto k = static_cast<std::size_t>(i);
        Gauge1_[k]->setRange(0, GaugeMaximum);
        Gauge1_[k]->show();
        Label1_[k]->show();
    }
    chkSaveToFile_->setEnabled(false);
    chkSaveToFile_->hide();
    Frame1_->setTitle("Cylinder Cut Out Test");
    setIndicator("pbCT", Green);
    Frame2_->setTitle("Select Cylinder");
}

bool SpecialDiags::CheckCylinderTestThresholds() {
    for (const auto what : {sp::Precondition::VehicleSpeed, sp::Precondition::ParkingBrake,
                            sp::Precondition::ThrottlePedal})
        if (failsPrecondition(what))
            return false;
    return true;
}

bool SpecialDiags::CylinderTestExec() {
    if (softwareStep() == 12 && !CheckCylinderTestThresholds()) {
        if (unloaded_)
            return false;
        // A condition lost while the cylinder is cut: the test is stopped from here.
        stopCylinderTest();
        appendText("The test was stopped: its conditions are no longer met." + CrLf);
        return false;
    }
    const ::livedata::PidScaleRow& row = programData().PidScales[190];
    const std::int32_t raw = readPid(sp::EngineMid, 190);
    const auto speed = static_cast<float>(std::max<std::int32_t>(raw, 0) * row.EnglishFactor);
    Label3_->setText(qs("Engine Speed = " + std::to_string(std::lround(speed)) + " " +
                        ::livedata::unitText(row, false)));
    if (const auto gauge = sp::gaugeOf(TestParameter_)) {
        QProgressBar* g = Gauge1_[static_cast<std::size_t>(*gauge)];
        g->setValue(sp::clampToGauge(speed, g->minimum(), g->maximum()));
    }
    return true;
}

void SpecialDiags::stopCylinderTest() {
    QPushButton* b = button("cbCylinderTest");
    b->setText("Start Test");
    StopTimer();
    EnableCutOutCtls();
    ActiveShown_ = false;
    setIndicator("pbCT", Green);
    TestCommand_ = 0;
    StopDiagTest(sp::EngineMid, sp::CylinderCutoutTest);
}

void SpecialDiags::cbCylinderTest_Click() {
    QPushButton* b = button("cbCylinderTest");
    const bool stopping = contains(b->text(), "Stop");
    // The gate of the step-12 truck never holds a stop.
    if (!stopping && contains(qs(session::sessionState().VecuSoftwareVersion), "7QZ312") &&
        !cylinderGatePasses())
        return;
    const QString caption = b->text();
    if (contains(caption, "Cylinder Cut Out Test")) {
        TestName_ = "Cylinder Cut-Out Test";
        b->setText("Start Test");
        setIndicator("pbCT", Green);
        DisableAllCtls();
        EnableCutOutCtls();
    } else if (contains(caption, "Start")) {
        if (GetCylindersChecked() == 0) {
            platform::MsgBox("A cylinder must be checked to run the test");
            return;
        }
        setIndicator("pbCT", Red);
        CurrentTest_ = sp::CylinderCutoutTest;
        TestCommand_ = 1;
        TestParameter_ = static_cast<std::uint8_t>(GetCylindersChecked());
        appendText("Cylinder " + std::to_string(TestParameter_) + " is selected" + CrLf);
        if (softwareStep() == 12 && !CheckCylinderTestThresholds()) {
            if (unloaded_)
                return;
            PicMsg_ += CrLf + "Could NOT perform the Cylinder Cut Out Test" + CrLf;
            DisplayPicMsg();
            platform::MsgBox("Could NOT perform the Cylinder Cut Out Test");
            TestCommand_ = 0;
            EnableAllCmds();
            return;
        }
        StartTimer();
        b->setText("Stop Test");
        Frame2_->setEnabled(false);
        startTest(sp::EngineMid, sp::CylinderCutoutTest, TestParameter_);
    } else if (stopping) {
        stopCylinderTest();
    }
}

} // namespace tvx3::livedata
