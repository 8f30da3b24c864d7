/*
 * Runs self tests on the vehicle's controllers: it asks a controller to start a test, polls the
 * status about once a second and shows the replies as text and on cylinder gauges. Activation
 * requests the engine software id, and finishLoad then decides which tests are offered.
 * Timer1_Timer chooses the test to poll from which test button is enabled, so those enabled flags
 * steer the program and are not mere display. Longer pauses go through waitThen, whose pending
 * step is dropped by Cancel Test or unloading. StopDiagTest sends nothing while TestCommand_ is
 * nonzero, so the closing paths reset it first.
 */
#include "diagnostics/livedata/selftestscreen.h"
#include "diagnostics/livedata/selftestscreenhelpers.h"

#include "diagnostics/livedata/pidscale.h"
#include "diagnostics/shell/mdimain.h"
#include "diagnostics/shell/programdata.h"

#include "session/datetime.h"
#include "session/historyrecords.h"
#include "session/passwordaccess.h"
#include "session/sessionstate.h"

#include "clock/clock.h"
#include "codec/cp1252.h"
#include "forms/dialogs.h"
#include "forms/msgbox.h"
#include "forms/twips.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <filesystem>

namespace tvx3::livedata {

using namespace selftestui;

namespace {

// Milliseconds between two status polls, passed through platform::realMs when the timer starts.
// The timer is single shot, so the time a tick spends on its work comes on top.
constexpr int TestInterval = 1000;
constexpr int LoadPause = 500;
// Consecutive polls without a new reply before a test is given up. With a poll each second, the
// first two silent ones are tolerated and the third stops the test, after roughly three seconds.
constexpr int SilentTicksToStop = 3;

// The test buttons from the top, with their indicators and rest captions.
struct TestRow {
    const char* name;
    const char* caption;
    const char* indicator;
};
// The names become Qt object names, and button() and setIndicator() find the widgets by them, so a
// changed name must be changed at each lookup too. EnableAllCmds writes the captions back after a
// test has altered them.
constexpr TestRow TestRows[] = {
    {"cbChassisDyno", "Chassis Dyno Mode", "pbCDM"},
    {"cbCylinderTest", "Cylinder Cut Out Test", "pbCT"},
    {"cbEngRunUpTest", "Engine Run Up Test", "pbERUT"},
    {"cbEngineCompression", "Engine Compression", "pbECT"},
    {"cbEngBrakeRelayClickTest", "Engine Brake Test", "pbEBRCT"},
    {"cbWireTest", "Wiggle Wire Test", "pbWT"},
    {"cbCylinderBalance", "Cylinder Balance", "pbCBT"},
    {"cbVGTTest", "VGT Calibration", "pbVGT"},
};

// The gauges' fore colour at rest, &HFF0000 as a BGR value.
const QColor RestGaugeFore(0, 0, 255);

QColor qColour(int palette) {
    const sp::PaletteColour c = sp::paletteColour(palette);
    return {c.red, c.green, c.blue};
}

} // namespace

SpecialDiags::SpecialDiags(MDIMain& main)
    : Screen(main), Timer1_(new QTimer(this)), loadPause_(new QTimer(this)),
      waitTimer_(new QTimer(this)) {
    setObjectName("SpecialDiags");
    setWindowTitle("Special Diagnostics");
    setMinimumSize(platform::twipsToPixels(10470), platform::twipsToPixels(7215));

    placed<QLabel>(this, "lblSpecialDiag", {7200, 0, 2295, 4695})->setFrameShape(QFrame::Box);
    // Rows are 480 twips apart: row 0 starts at 120 and row 7 at 120 + 480 * 7 = 3480, which keeps
    // the last button above Back at 4080.
    for (std::size_t i = 0; i < std::size(TestRows); ++i) {
        const int top = 120 + 480 * static_cast<int>(i);
        auto* b = placed<QPushButton>(this, TestRows[i].name, {7440, top, 1695, 375});
        b->setText(TestRows[i].caption);
        testButtons_.push_back(b);
        auto* indicator = placed<QLabel>(this, TestRows[i].indicator, {9240, top, 135, 375});
        indicator->setAutoFillBackground(true);
    }
    // No click handler is connected for this button, and EnableAllCmds disables it again each time
    // the screen returns to rest.
    button("cbCylinderBalance")->setEnabled(false);
    cbBack_ = placed<QPushButton>(this, "cbBack", {7680, 4080, 1215, 375});
    cbBack_->setText("Back");
    cbCancelTest_ = placed<QPushButton>(this, "cbCancelTest", {7440, 5160, 1215, 615});
    cbCancelTest_->setText("Cancel Test");
    // The test buttons and Cancel Test in 8 points, Back in 10.
    for (QPushButton* b : testButtons_) {
        QFont small = b->font();
        small.setPointSize(8);
        b->setFont(small);
    }
    QFont small = cbCancelTest_->font();
    small.setPointSize(8);
    cbCancelTest_->setFont(small);
    QFont large = cbBack_->font();
    large.setPointSize(10);
    cbBack_->setFont(large);
    Frame3_ = placed<QGroupBox>(this, "Frame3", {6720, 4800, 2775, 1695});
    Frame3_->setTitle("Test Control Panel");
    Frame3_->hide();
    chkSaveToFile_ = placed<QCheckBox>(Frame3_, "chkSaveToFile", {360, 1200, 2295, 255});
    chkSaveToFile_->setText("Save test results to file");
    // Cancel Test is a child of the screen, not of Frame3, though it lies within the frame's area.
    // Raising it keeps it above the frame once that is shown.
    cbCancelTest_->raise();

    Text1_ = placed<QPlainTextEdit>(this, "Text1", {0, 120, 6975, 2892});
    Text1_->setReadOnly(true);
    Text1_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont messageFont("MS Sans Serif");
    messageFont.setPointSizeF(9.75);
    Text1_->setFont(messageFont);

    Frame1_ = placed<QGroupBox>(this, "Frame1", {120, 3120, 4332, 3375});
    QFont frameFont = Frame1_->font();
    frameFont.setBold(true);
    Frame1_->setFont(frameFont);
    Frame1_->setStyleSheet("QGroupBox { color: blue; }");
    QFont numberFont("MS Sans Serif", 12);
    numberFont.setBold(true);
    QFont valueFont("Arial Narrow");
    valueFont.setPointSizeF(7.5);
    for (int i = 0; i < 8; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const std::string gauge = "Gauge1(" + std::to_string(i) + ")";
        // Gauge 0 belongs to the screen and the others to Frame1, so its place is in screen
        // coordinates: Frame1 starts at (120, 3120), and 480 - 120 = 360 and 3600 - 3120 = 480 put
        // it in the first column. Gauge 1 follows at 840, one 480 step on. Hiding Frame1 therefore
        // does not hide gauge 0.
        const screens::TwipsRect place =
            i == 0 ? screens::TwipsRect{480, 3600, 255, 1920}
                   : screens::TwipsRect{840 + 480 * (i - 1), 480, 255, 1920};
        Gauge1_[k] = placed<QProgressBar>(i == 0 ? static_cast<QWidget*>(this) : Frame1_,
                                          gauge.c_str(), place);
        Gauge1_[k]->setOrientation(Qt::Vertical);
        Gauge1_[k]->setTextVisible(false);
        Gauge1_[k]->setRange(0, GaugeMaximum);
        Gauge1_[k]->hide();
        const std::string number = "Label1(" + std::to_string(i) + ")";
        Label1_[k] = placed<QLabel>(Frame1_, number.c_str(), {360 + 480 * i, 2400, 252, 372});
        Label1_[k]->setText(QString::number(i + 1));
        Label1_[k]->setAlignment(Qt::AlignCenter);
        Label1_[k]->setFont(numberFont);
        const std::string value = "Label2(" + std::to_string(i) + ")";
        // Ends where the gauge begins.
        Label2_[k] = placed<QLabel>(Frame1_, value.c_str(), {240 + 480 * i, 240, 492, 240});
        Label2_[k]->setAlignment(Qt::AlignCenter);
        Label2_[k]->setFont(valueFont);
    }
    // Seven marks on one height form a zero line across the gauges, with the figure 0 at either
    // end. They start hidden.
    for (int i = 0; i < 7; ++i) {
        const std::string name = "lblZero(" + std::to_string(i) + ")";
        auto* mark = placed<QLabel>(Frame1_, name.c_str(), {240 + 480 * i, 1320, 375, 375});
        mark->setText(i == 0 ? "0 ---" : i == 6 ? "--- 0" : "-----");
        mark->hide();
    }
    Label3_ = placed<QLabel>(Frame1_, "Label3", {120, 2760, 4092, 492});
    // The click test's and the VGT frames end above the gauge numbers.
    Frame4_ = placed<QGroupBox>(Frame1_, "Frame4", {120, 240, 4092, 2145});
    Frame4_->setTitle("Engine Brake Solenoid Click Test");
    Frame4_->hide();
    const char* banks[] = {"Engine Brake Bank 1", "Engine Brake Bank 2", "Engine Brake Both Banks"};
    for (int i = 0; i < 3; ++i) {
        const std::string name = "SSOption2(" + std::to_string(i) + ")";
        SSOption2_[static_cast<std::size_t>(i)] =
            placed<QRadioButton>(Frame4_, name.c_str(), {240, 480 + 360 * i, 3000, 255});
        SSOption2_[static_cast<std::size_t>(i)]->setText(banks[i]);
    }
    frVGT_ = placed<QGroupBox>(Frame1_, "frVGT", {120, 240, 4092, 2145});
    frVGT_->setTitle("VGT Vane Position Calibration");
    frVGT_->hide();
    const char* modes[] = {"Move Turbocharger Vane Position to Min",
                           "Move Turbocharger Vane Position to Max",
                           "VGT Vane Position Calibration"};
    for (int i = 0; i < 3; ++i) {
        const std::string name = "obVGTMode(" + std::to_string(i) + ")";
        auto* o = placed<QRadioButton>(frVGT_, name.c_str(), {240, 480 + 360 * i, 3600, 255});
        o->setText(modes[i]);
        o->hide(); // the calibration mode is chosen in code
        connect(o, &QRadioButton::clicked, this, [this, i] { obVGTMode_Click(i); });
        obVGTMode_[static_cast<std::size_t>(i)] = o;
    }
    Label4_ = placed<QLabel>(frVGT_, "Label4", {240, 600, 3600, 735});
    Label4_->setWordWrap(true);
    Label4_->setText("Press \"Start Test\" to begin the calibration procedure.");
    // Gauge 0 and Frame1 are siblings and overlap, so the gauge has to be raised to be drawn over
    // the frame.
    Gauge1_[0]->raise();

    Frame2_ = placed<QGroupBox>(this, "Frame2", {4560, 3120, 2055, 3375});
    Frame2_->setTitle("Select Cylinder(s)");
    const char* options[] = {"Test All Cylinders", "Clear All Cylinders", "Select Test Cylinder"};
    for (int i = 0; i < 3; ++i) {
        const std::string name = "SSOption1(" + std::to_string(i) + ")";
        // Under the frame's top line, which the style draws below the title.
        auto* o = placed<QRadioButton>(Frame2_, name.c_str(), {120, 300 + 360 * i, 1815, 255});
        o->setText(options[i]);
        // Qt emits clicked for user actions but not for setChecked, so SSOption1_Click can check
        // options and boxes itself without being called again.
        connect(o, &QRadioButton::clicked, this, [this, i] { SSOption1_Click(i); });
        o->installEventFilter(this); // its focus rule
        SSOption1_[static_cast<std::size_t>(i)] = o;
    }
    for (int i = 0; i < 8; ++i) {
        const std::string name = "SSCheck1(" + std::to_string(i) + ")";
        auto* c = placed<QCheckBox>(Frame2_, name.c_str(), {360, 1320 + 240 * i, 1575, 255});
        c->setText("Cylinder " + QString::number(i + 1));
        // A mouse press clears the boxes; the click then leaves that one cylinder selected.
        connect(c, &QCheckBox::clicked, this, [this, i] { SSCheck1_Click(i); });
        c->installEventFilter(this);
        SSCheck1_[static_cast<std::size_t>(i)] = c;
    }

    // Single shot, so polling goes on just as long as each tick starts the timer again. A tick
    // that returns without StartTimer ends the polling.
    Timer1_->setObjectName("Timer1");
    Timer1_->setSingleShot(true);
    loadPause_->setSingleShot(true);
    waitTimer_->setSingleShot(true);
    connect(waitTimer_, &QTimer::timeout, this, [this] {
        // The step is moved out first because dropWait clears afterWait_. dropWait in turn runs
        // before the step, which finds the controls restored and may call waitThen again without
        // its new wait being dropped.
        auto next = std::move(afterWait_);
        dropWait();
        if (next && !unloaded_)
            next();
    });
    connect(Timer1_, &QTimer::timeout, this, &SpecialDiags::Timer1_Timer);
    connect(loadPause_, &QTimer::timeout, this, &SpecialDiags::finishLoad);
    connect(button("cbChassisDyno"), &QPushButton::clicked, this,
            &SpecialDiags::cbChassisDyno_Click);
    connect(button("cbCylinderTest"), &QPushButton::clicked, this,
            &SpecialDiags::cbCylinderTest_Click);
    connect(button("cbWireTest"), &QPushButton::clicked, this, &SpecialDiags::cbWireTest_Click);
    connect(button("cbEngBrakeRelayClickTest"), &QPushButton::clicked, this,
            &SpecialDiags::cbEngBrakeRelayClickTest_Click);
    connect(button("cbEngineCompression"), &QPushButton::clicked, this,
            &SpecialDiags::cbEngineCompression_Click);
    connect(button("cbEngRunUpTest"), &QPushButton::clicked, this,
            &SpecialDiags::cbEngRunUpTest_Click);
    connect(button("cbVGTTest"), &QPushButton::clicked, this, &SpecialDiags::cbVGTTest_Click);
    connect(cbCancelTest_, &QPushButton::clicked, this, &SpecialDiags::cbCancelTest_Click);
    connect(cbBack_, &QPushButton::clicked, this, &SpecialDiags::cbBack_Click);

    setHint(cbBack_, "Back", -1, OnFocus::HintAndHelp);
    setHint(cbCancelTest_, "Cancel Current Test", -1, OnFocus::HintAndHelp);
    setHint(button("cbChassisDyno"), "Chassis Dyno Mode", 167, OnFocus::HintAndHelp);
    setHint(button("cbCylinderTest"), "Cylinder Test", 170, OnFocus::HintAndHelp);
    setHint(button("cbWireTest"), "Wire Test Mode", 206, OnFocus::HintAndHelp);
    setHint(button("cbEngBrakeRelayClickTest"), "Engine Brake Solenoid Click Test", 241,
            OnFocus::HintAndHelp);
    setHint(button("cbEngineCompression"), "Engine Compression Test", 204, OnFocus::HintAndHelp);
    setHint(button("cbEngRunUpTest"), "Engine Run Up Test", 205, OnFocus::HintAndHelp);
    setHint(button("cbVGTTest"), "VGT Vane Position Calibration", 234, OnFocus::HintAndHelp);
    for (const TestRow& row : TestRows)
        setIndicator(row.indicator, Grey);
}

QPushButton* SpecialDiags::button(const char* name) const {
    // Looks through the child widgets by object name. An unknown name gives null, and the callers
    // use the result unchecked.
    return findChild<QPushButton*>(name);
}

void SpecialDiags::setIndicator(const char* name, Indicator colour) {
    auto* box = findChild<QLabel*>(name);
    QPalette p = box->palette();
    p.setColor(QPalette::Window, qColour(colour));
    box->setPalette(p);
    // The colour number is kept as a property beside the palette, so the indicator's state can be
    // read back without comparing colours.
    box->setProperty("indicator", static_cast<int>(colour));
}

void SpecialDiags::appendText(const std::string& text) {
    // The message area holds controller text as Windows-1252.
    Text1_->moveCursor(QTextCursor::End);
    Text1_->insertPlainText(qs(platform::cp1252ToUtf8(text)).replace("\r\n", "\n"));
    Text1_->moveCursor(QTextCursor::End);
}

std::string SpecialDiags::messageAreaText() const {
    // Kept as Windows-1252, the form the results file is written in.
    return platform::utf8ToCp1252(Text1_->toPlainText().replace("\n", "\r\n").toStdString());
}

void SpecialDiags::DisplayPicMsg() {
    appendText(PicMsg_);
}

// ---- Opening and closing ----

void SpecialDiags::Form_Activate() {
    // The counterpart is tripCodes_.restore() in Form_Unload.
    tripCodes_.switchOff();
    if (unloaded_)
        return;
    StopTimer();
    ClearTestData();
    // The engine controller's software id, after a pause with the screen held.
    loading_.emplace(*this);
    // The reply is not waited for here. The screen stays disabled until loadPause_ fires and
    // finishLoad reads what has arrived by then, so nothing can be started before the engine is
    // known.
    setEnabled(false);
    session::dal::requestData(sp::EngineMid, sp::ToolMid, 234);
    loadPause_->start(platform::realMs(LoadPause));
}

void SpecialDiags::finishLoad() {
    setEnabled(true);
    std::string id;
    const int n = session::dal::getSoftwareIDLen(sp::EngineMid);
    // Lengths from 1 to 49 are read, which fits the 51 byte buffer. With any other length no read
    // is tried and the id stays empty, and an empty id is what gets parsed.
    if (n >= 1 && n <= 49) {
        std::array<std::uint8_t, 51> buffer{};
        if (session::dal::getSoftwareID(sp::EngineMid, static_cast<std::int16_t>(n),
                                        buffer.data()) < 1)
            platform::MsgBox("Failed to read software version from EECU");
        id.assign(buffer.begin(), buffer.begin() + n);
    }
    // Must come before EnableAllCmds, which passes engine_ to the software version check that
    // helps decide which test buttons are enabled.
    engine_ = sp::parseEngineSoftware(id);
    EnableAllCmds();
    DisableAllCtls();
    // EnableAllCmds has just hidden and disabled the message area, so it is brought back here for
    // the idle screen.
    Text1_->setEnabled(true);
    Text1_->show();
    Label3_->clear();
    PicMsg_.clear();
    TestResults_.clear();
    Text1_->clear();
    loading_.reset();
}

bool SpecialDiags::eventFilter(QObject* watched, QEvent* event) {
    // Gives the position of the watched widget in an array of controls, or -1 if it is not one of
    // them.
    const auto indexIn = [watched](const auto& controls) {
        const auto at = std::find(controls.begin(), controls.end(), watched);
        return at == controls.end() ? -1 : static_cast<int>(at - controls.begin());
    };
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // Clearing on the press lets Qt's own toggle on release check the pressed box, whatever
        // its state was. With all boxes checked, pressing Cylinder 3 clears them and the release
        // leaves 3 alone checked. pressedBox_ tells SSCheck1_Click that the clearing is done. The
        // event is still passed on, or the box would not toggle.
        if (const int box = indexIn(SSCheck1_);
            box >= 0 && SSCheck1_[static_cast<std::size_t>(box)]->isEnabled()) {
            SSOption1_Click(1);
            SSOption1_Click(2);
            pressedBox_ = box;
        }
    }
    // An option taking the focus from the technician selects "Select Test Cylinder", by way
    // of "Clear All Cylinders" when it is that option itself.
    if (event->type() == QEvent::FocusIn) {
        // Mouse, Tab and Backtab count as the technician's doing. Focus that arrives for another
        // reason, such as a setFocus call or the window being activated, leaves the selection
        // alone.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (const int option = indexIn(SSOption1_);
            option >= 0 && (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason ||
                            reason == Qt::BacktabFocusReason)) {
            if (option == 2)
                SSOption1_Click(1);
            SSOption1_Click(2);
        }
    }
    // The run-up button's hint follows its caption.
    if ((event->type() == QEvent::Enter || event->type() == QEvent::FocusIn) &&
        watched->objectName() == QLatin1String("cbEngRunUpTest"))
        if (auto* b = qobject_cast<QPushButton*>(watched))
            b->setProperty("statusHint", qs(sp::runUpHint(b->text().toStdString())));
    return Screen::eventFilter(watched, event);
}

void SpecialDiags::Form_Unload() {
    if (unloaded_)
        return;
    // Set before the clean-up so that StartTimer, timer ticks and pending steps that run from here
    // on do nothing. It also makes a second unload return at once.
    unloaded_ = true;
    loadPause_->stop();
    loading_.reset();
    dropWait();
    StopTimer();
    // Without this StopDiagTest would return early and the started tests would go on in the
    // controllers after the screen has closed.
    TestCommand_ = 0;
    stopStartedTests();
    static_cast<void>(restoreDynoMode());    // a failure has been shown
    static_cast<void>(tripCodes_.restore()); // the same
}

void SpecialDiags::cbBack_Click() {
    main().setmessage("");
    main().showMainMenu();
}

// ---- Screen states ----

void SpecialDiags::StartTimer() {
    // Starting a running timer restarts its interval, so repeated calls do not queue extra ticks.
    if (!unloaded_)
        Timer1_->start(platform::realMs(TestInterval));
}

void SpecialDiags::StopTimer() {
    Timer1_->stop();
}

void SpecialDiags::EnableAllCmds() {
    // Puts the screen at rest: message area and frames hidden, indicators grey, captions reset.
    // Callers that want the message area must show it afterwards. Several test buttons may be
    // enabled from here on, so Timer1 should not be running, since a tick would take the first
    // enabled test for the active one.
    Text1_->setEnabled(false);
    Text1_->hide();
    Text1_->setFixedHeight(platform::twipsToPixels(2892));
    Text1_->setFixedWidth(platform::twipsToPixels(7092));
    for (QGroupBox* f : {Frame1_, Frame2_, Frame3_, Frame4_})
        f->hide();
    SSCheck1_[6]->hide();
    SSCheck1_[7]->hide();
    for (const TestRow& row : TestRows) {
        setIndicator(row.indicator, Grey);
        button(row.name)->setText(row.caption);
    }
    const auto& s = session::sessionState();
    // Which tests can be chosen depends on the controller's part field, a step number, the
    // software version check and the advanced engine setting. Chassis dyno mode is offered
    // regardless of these.
    const sp::RestEnabling on = sp::restEnabling(s.EecuPartField3, s.KDOR_Step_Number,
                                                 sp::CheckSWVersion(engine_, s.EecuPartField3),
                                                 programData().AdvancedEngine);
    button("cbChassisDyno")->setEnabled(true);
    button("cbCylinderTest")->setEnabled(on.cylinderCutout);
    button("cbWireTest")->setEnabled(on.wire);
    button("cbEngRunUpTest")->setEnabled(on.runUp);
    button("cbEngineCompression")->setEnabled(on.compression);
    button("cbEngBrakeRelayClickTest")->setEnabled(on.engineBrake);
    button("cbVGTTest")->setEnabled(on.vgt);
    cbBack_->setEnabled(true);
    ClearGaugeDisplay();
    button("cbCylinderBalance")->setEnabled(false);
    Frame2_->setEnabled(true);
    Frame2_->setTitle("Select Cylinder(s)");
}

void SpecialDiags::DisableAllCtls() {
    for (QGroupBox* f : {Frame1_, Frame2_, Frame3_, Frame4_}) {
        f->setEnabled(false);
        f->hide();
    }
}

void SpecialDiags::ClearGaugeDisplay() {
    Frame1_->setTitle("");
    Label3_->clear();
    // Only the first CylinderCount_ columns are touched here and in the similar loops below,
    // although eight are built.
    for (int i = 0; i < CylinderCount_; ++i) {
        const auto k = static_cast<std::size_t>(i);
        Gauge1_[k]->setValue(Gauge1_[k]->minimum());
        Label2_[k]->clear();
        setGaugeForeColour(k, RestGaugeFore);
    }
}

void SpecialDiags::ClearAllTestControls() {
    ClearGaugeDisplay();
    for (int i = 0; i < CylinderCount_; ++i) {
        const auto k = static_cast<std::size_t>(i);
        Label1_[k]->setEnabled(true);
        Label2_[k]->setEnabled(true);
        Gauge1_[k]->setEnabled(true);
    }
    // This does more than check boxes: through GetCylindersChecked it also makes the gauges in use
    // visible and empties the message area.
    SSOption1_Click(0); // checks the boxes in use
}

void SpecialDiags::ClearTestData() {
    // Status 0 and test 0 stand until the next reply is read, so the result of an earlier test is
    // not taken for a current one.
    DiagTestStatus_.fill(0);
    for (int i = 0; i < CylinderCount_; ++i) {
        const auto k = static_cast<std::size_t>(i);
        Gauge1_[k]->setValue(Gauge1_[k]->minimum());
        Gauge1_[k]->hide();
        Label2_[k]->clear();
    }
}

void SpecialDiags::SetSelectedGauges(int code) {
    // The code is either AllCylinders or a cylinder number counted from 1: code 3 shows the gauge
    // at index 2 and hides the others. A code that matches neither hides them all. The number
    // labels are just greyed for cylinders left out, so the row keeps its numbering.
    ClearGaugeDisplay();
    for (int i = 0; i < CylinderCount_; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const bool shown = code == sp::AllCylinders || i + 1 == code;
        Gauge1_[k]->setEnabled(shown);
        Gauge1_[k]->setVisible(shown);
        Gauge1_[k]->setValue(Gauge1_[k]->minimum());
        Label1_[k]->setEnabled(shown);
        Label1_[k]->setText(QString::number(i + 1));
        if (code == sp::AllCylinders)
            Label1_[k]->show();
        Label2_[k]->clear();
        Label2_[k]->setEnabled(shown);
    }
}

// Not a plain query: besides turning the boxes into the cylinder code, it resets the gauges and
// values and shows those that match. Only boxes of cylinders in use are passed on.
int SpecialDiags::GetCylindersChecked() {
    std::array<bool, 8> boxes{};
    for (int i = 0; i < CylinderCount_; ++i)
        boxes[static_cast<std::size_t>(i)] = SSCheck1_[static_cast<std::size_t>(i)]->isChecked();
    const int code = sp::cylinderParameter(
        std::span<const bool>(boxes.data(), static_cast<std::size_t>(CylinderCount_)));
    SetSelectedGauges(code);
    return code;
}

void SpecialDiags::SSOption1_Click(int index) {
    SSOption1_[static_cast<std::size_t>(index)]->setChecked(true);
    // Index 0 checks the boxes in use and 1 clears them. Index 2 skips the loop, which leaves the
    // boxes as they are for a single selection.
    for (int i = 0; i < CylinderCount_ && index != 2; ++i)
        SSCheck1_[static_cast<std::size_t>(i)]->setChecked(index == 0);
    GetCylindersChecked();
    Text1_->clear();
    PicMsg_.clear();
    TestCounter_ = 0;
}

void SpecialDiags::SSCheck1_Click(int index) {
    // The mouse press has cleared the boxes, so its click checked the pressed one. From the
    // keyboard, one cylinder at a time as well: a toggle clears the others, then that box
    // takes its new state.
    if (pressedBox_ != index) {
        // The new state is read before the clearing wipes it. If 2 is checked and the keyboard
        // toggles 5 on, both are cleared and 5 is set again; toggling 5 off leaves no box checked.
        const bool on = SSCheck1_[static_cast<std::size_t>(index)]->isChecked();
        SSOption1_Click(1);
        SSOption1_Click(2);
        SSCheck1_[static_cast<std::size_t>(index)]->setChecked(on);
    }
    pressedBox_ = -1;
    // isEnabledTo looks at the button's own flag and ignores whether the whole screen is disabled
    // at the moment.
    if (button("cbEngRunUpTest")->isEnabledTo(this))
        FormatEngRunUpPicMsg(6);
    if (button("cbEngineCompression")->isEnabledTo(this))
        FormatEngCompressPicMsg(6);
    for (int i = 0; i < CylinderCount_; ++i) {
        const auto k = static_cast<std::size_t>(i);
        Gauge1_[k]->setEnabled(true);
        Label1_[k]->setEnabled(true);
        Label2_[k]->clear();
        Label2_[k]->setEnabled(true);
    }
    // Runs last because the loop above enables each column in use; SetSelectedGauges then disables
    // those that are not selected.
    GetCylindersChecked();
}

// ---- Test messages ----

void SpecialDiags::startTest(std::uint8_t mid, std::uint8_t test,
                             std::optional<std::uint8_t> parameter) {
    // Drops a status left from an earlier run, so the first poll cannot read it as this run's
    // answer. An export that is not available gives null and its step is skipped, here and in the
    // other dalExport calls.
    if (auto* clear = dalExport<decltype(::clear68status)>("clear68status"))
        clear(mid, test);
    std::array<std::uint8_t, 2> bytes{test, parameter.value_or(0)};
    auto* start = dalExport<decltype(::startdiagtest)>("startdiagtest");
    // The test number is sent alone or followed by the parameter, and the length says which: 2
    // with a parameter, 1 without. The zero stored for an absent parameter is not counted in that
    // length.
    if (start)
        start(mid, sp::ToolMid, parameter ? 2 : 1, bytes.data());
    started_.emplace_back(mid, test);
    silentTicks_[{mid, test}] = 0;
    // Remembers the reply count at the start. If it is 7 now and still 7 at the first poll,
    // nothing new has come; at 8 the controller has answered.
    if (const auto count = statusCount(mid, test))
        seenStatus_[{mid, test}] = *count;
}

std::optional<std::uint16_t> SpecialDiags::statusCount(std::uint8_t mid, std::uint8_t test) {
    if (auto* count = dalExport<decltype(::get68statusCount)>("get68statusCount"))
        return count(mid, test);
    // Without a count, ReadDiagTestStatus cannot tell old replies from new ones and takes each
    // reply it gets as fresh.
    return std::nullopt;
}

void SpecialDiags::StopDiagTest(std::uint8_t mid, std::uint8_t test) {
    // A nonzero TestCommand_ blocks the stop message, so a caller that must end a test sets it to
    // 0 first. Test 0 means there is nothing to stop.
    if (TestCommand_ != 0 || test == 0)
        return;
    KMessage stop{};
    // The length has to agree with the seven bytes copied below.
    stop.length = 7;
    stop.priority = 8;
    const std::uint8_t bytes[] = {sp::ToolMid, 254, mid, sp::TestMessageId, 2, test, 0};
    std::copy(std::begin(bytes), std::end(bytes), stop.bytes);
    session::dal::sendKMessage(stop);
    std::erase(started_, std::pair{mid, test});
}

void SpecialDiags::stopStartedTests() {
    // Works on a copy because StopDiagTest erases the pair from started_, which would invalidate
    // the iterators of a loop over the member itself.
    const auto started = started_;
    for (const auto& [mid, test] : started)
        StopDiagTest(mid, test);
}

bool SpecialDiags::ReadDiagTestStatus(std::uint8_t mid, std::uint8_t test) {
    // Returns whether polling should go on. A missing export is treated like a missing reply:
    // length 255 or result -1.
    auto* length = dalExport<decltype(::get68length)>("get68length");
    auto* response = dalExport<decltype(::get68response)>("get68response");
    const int n = length ? length(mid, test) : 255;
    std::array<std::uint8_t, 21> buffer{};
    const int copied =
        response ? response(mid, test, static_cast<std::int16_t>(n), buffer.data()) : -1;
    // A controller that does not answer: the test is stopped from here.
    auto silentTick = [&] {
        // A first silent tick finds no entry and counts from 0. Counts 1 and 2 return true, so the
        // caller polls again; count 3 sends the stop and returns false.
        if (++silentTicks_[{mid, test}] < SilentTicksToStop)
            return true;
        TestCommand_ = 0;
        StopDiagTest(mid, test);
        appendText("The controller (MID " + std::to_string(mid) +
                   ") does not answer; the test was stopped." + CrLf);
        return false;
    };
    if (copied == -1 || n == 255) {
        appendText(sp::noReplyLine(mid, test));
        // The results are copied from the message area after each status line, because Cancel Test
        // can still save them later and the area itself is cleared on many occasions.
        TestResults_ = messageAreaText();
        return silentTick();
    }
    // The reply held may be one read before: only a new status reply counts as an answer.
    const std::optional<std::uint16_t> count = statusCount(mid, test);
    const auto seen = seenStatus_.find({mid, test});
    // Fresh if replies cannot be counted, if no count was noted for this test, or if the count
    // differs from the one noted. Testing for a difference rather than an increase also copes with
    // a counter that wraps round.
    const bool fresh = !count || seen == seenStatus_.end() || seen->second != *count;
    if (count)
        seenStatus_[{mid, test}] = *count;
    // One fresh reply ends a run of silence, so two silent ticks, an answer and two more silent
    // ticks do not stop the test.
    if (fresh)
        silentTicks_[{mid, test}] = 0;
    const auto reply = std::span<const std::uint8_t>(buffer.data(), std::min<std::size_t>(n, 21));
    // A reply of length zero is read as status 0.
    const std::uint8_t status = reply.empty() ? 0 : reply[0];
    DiagTestStatus_[0] = status;
    DiagTestStatus_[1] = test;
    appendText(sp::statusLogLine(mid, test, reply, ActiveShown_));
    TestResults_ = messageAreaText();
    if (!sp::testGoesOn(status)) {
        // Taken off the list so that a later cancel or unload sends no stop for a test that is
        // already over.
        std::erase(started_, std::pair{mid, test}); // the controller ended it
        return false;
    }
    // An old reply whose status says the test is running counts as silence. It too keeps the
    // polling alive until the third tick in a row.
    return fresh || silentTick();
}

void SpecialDiags::Timer1_Timer() {
    StopTimer();
    // During a timed wait the pending step decides what comes next, so a tick neither polls nor
    // starts the timer again.
    if (unloaded_ || timedWait_)
        return;
    // The button's own flag is wanted here, not isEnabled(), which would be false for all of them
    // while the screen as a whole is disabled. The flags are read before Busy is created.
    auto enabled = [this](const char* name) { return button(name)->isEnabledTo(this); };
    const bool runUp = enabled("cbEngRunUpTest");
    const bool compression = enabled("cbEngineCompression");
    const bool engineBrake = enabled("cbEngBrakeRelayClickTest");
    const bool wire = enabled("cbWireTest");
    const bool cylinder = enabled("cbCylinderTest");
    const bool vgt = enabled("cbVGTTest");
    const Busy busy(*this);
    bool goesOn = false;
    if (runUp) {
        if (!readStatusOfTick(sp::EngineMid, goesOn))
            return;
        EngRunUpTestExec();
        // The step may have finished polling or begun a timed wait. In the second case the
        // continuation of the wait has to start the timer again if it needs it.
        if (RunUpPolling_ && !timedWait_)
            StartTimer();
        return;
    }
    if (compression) {
        if (!readStatusOfTick(sp::EngineMid, goesOn))
            return;
        // The compression step decides by its result whether another poll follows.
        if (EngineCompressionExec())
            StartTimer();
        return;
    }
    // The click test step runs before the status is read. If it returns false, no status is read
    // for it and control passes to the checks below.
    if (engineBrake && EngBrakeRelayClickTestExec()) {
        if (!unloaded_ && ReadDiagTestStatus(sp::EngineMid, CurrentTest_))
            StartTimer();
        return;
    }
    if (unloaded_)
        return;
    if (wire) {
        goesOn = ReadDiagTestStatus(sp::VehicleMid, CurrentTest_);
        // The call stands to the left of || so that the engine controller is read even when the
        // vehicle controller's test goes on. Polling lasts as long as either of the two is
        // running.
        if (WireTestEecu_)
            goesOn = ReadDiagTestStatus(sp::EngineMid, CurrentTest_) || goesOn;
        if (goesOn)
            StartTimer();
        return;
    }
    if (cylinder) {
        // The step comes first here too, and may end the tick before any status is read.
        if (!CylinderTestExec() || unloaded_)
            return;
        if (ReadDiagTestStatus(sp::EngineMid, CurrentTest_))
            StartTimer();
        return;
    }
    if (vgt) {
        if (!readStatusOfTick(sp::EngineMid, goesOn))
            return;
        // Here the timer is started before the step, the reverse of the run-up test. The step also
        // runs on the tick that reports the end of the test, when no further poll is due.
        if (goesOn)
            StartTimer();
        VGTTestExec();
    }
}

bool SpecialDiags::readStatusOfTick(std::uint8_t mid, bool& goesOn) {
    // The result says whether the test's step should run, goesOn whether to poll again. Running
    // gives true and true; a reported end gives true with goesOn false, so the step can handle the
    // end; a stop for silence after a running status gives false.
    goesOn = ReadDiagTestStatus(mid, CurrentTest_);
    // A status that goes on read as an end: the controller fell silent and was stopped.
    return !unloaded_ && (goesOn || !sp::testGoesOn(DiagTestStatus_[0]));
}

// ---- Preconditions ----

bool SpecialDiags::precondition(sp::Precondition what) {
    const Busy busy(*this);
    // An empty result means the value could not be read. It counts as not met, so a test is
    // refused rather than started on an unknown state. For the parking brake the failed read is
    // also reported in a box.
    const std::optional<bool> met = sp::readPrecondition(vehicleRamMonitor(), what);
    if (!met && what == sp::Precondition::ParkingBrake)
        platform::MsgBox("Failed to read Park Brake via RAM monitor");
    return met.value_or(false);
}

bool SpecialDiags::failsPrecondition(sp::Precondition what) {
    if (precondition(what))
        return false;
    // True means the condition failed. The text is added to PicMsg_ and the whole of PicMsg_ is
    // displayed, including anything already in it.
    PicMsg_ += sp::preconditionText(what);
    DisplayPicMsg();
    return true;
}

bool SpecialDiags::CheckEngineThresholds(bool engineMustBeStopped) {
    // The checks stop at the first failure, so one reason is shown at a time. Engine speed is read
    // only if the engine must be stopped and the first two conditions hold.
    if (failsPrecondition(sp::Precondition::VehicleSpeed) ||
        failsPrecondition(sp::Precondition::ParkingBrake))
        return false;
    return !(engineMustBeStopped && failsPrecondition(sp::Precondition::EngineSpeed));
}

// ---- Cancel Test ----

void SpecialDiags::cbCancelTest_Click() {
    // The pending step and the timer go first, so that neither can act on the test while it is
    // being stopped. dropWait also gives the controls back their flags before EnableAllCmds sets
    // them anew.
    dropWait();
    StopTimer();
    TestCommand_ = 0;
    stopStartedTests();
    const bool restored = restoreDynoMode();
    EnableAllCmds();
    // Saves TestResults_, the copy made while polling, which clearing the message area below does
    // not affect.
    if (chkSaveToFile_->isChecked())
        saveResults();
    PicMsg_.clear();
    Text1_->clear();
    ClearTestData();
    ClearAllTestControls();
    // ClearAllTestControls has just made the gauges in use visible again. The others vanish with
    // Frame1, but gauge 0 is a child of the screen and must be hidden by itself.
    Gauge1_[0]->hide();
    // Shown only if a test was chosen. CurrentTest_ is reset after the box, so a cancel with no
    // test behind it does not ask for the key switch to be cycled.
    if (CurrentTest_ != sp::NoTest)
        platform::MsgBox("Cycle power with the key switch before continuing with other tests",
                         qs(TestName_ + " Completion"));
    CurrentTest_ = sp::NoTest;
    RunningShown_ = false;
    RunUpPolling_ = false;
    if (restored) // a failed restore stays on the status line
        main().setmessage("");
}

void SpecialDiags::saveResults() {
    // The chassis serial number is proposed as the name, after conversion to a form usable as a
    // file name.
    const std::string proposed = sp::safeFileName(programData().ChassisSerialNumber);
    const QString dir = QCoreApplication::applicationDirPath();
    // The overwrite question is asked below, about the file really written.
    const QString chosen =
        platform::getSaveFileName(this, "Save Test File", QDir(dir).filePath(qs(proposed)),
                                  "Text (*.txt)", platform::Overwrite::CallerAsks);
    if (chosen.isEmpty())
        return; // cancelled: nothing is written
    // The final name is derived from the chosen one and may differ from it, so existence is tested
    // on this result.
    const auto file = sp::resultsFileName(chosen.toStdString());
    if (std::filesystem::exists(file) &&
        platform::MsgBox(
            "The file " + qs(file.string()) + " already exists. Do you wish to overwrite it?",
            "Save Test File", platform::MsgBoxButtons::YesNo) != platform::MsgBoxResult::Yes)
        return;
    if (!sp::writeResultsFile(file, TestResults_))
        platform::MsgBox("Failed to write the test results file " + qs(file.string()),
                         "Save Test File");
}

// ---- Waits and data requests of the measuring tests ----

void SpecialDiags::showHeld(bool held) {
    if (held) {
        // A second hold must not record again: the widgets are disabled by now, and the release
        // would then leave them so.
        if (!shownHeld_.empty())
            return;
        std::vector<QWidget*> widgets(testButtons_.begin(), testButtons_.end());
        for (QWidget* w : {static_cast<QWidget*>(cbBack_), static_cast<QWidget*>(Frame1_),
                           static_cast<QWidget*>(Frame2_), static_cast<QWidget*>(Frame4_),
                           static_cast<QWidget*>(chkSaveToFile_)})
            widgets.push_back(w);
        for (QWidget* w : widgets) {
            // WA_ForceDisabled is set when a widget was disabled itself, not through its parent.
            // isEnabled() would report a parent's state, and the release would then wrongly leave
            // the child disabled.
            shownHeld_.emplace_back(w, !w->testAttribute(Qt::WA_ForceDisabled));
            w->setEnabled(false);
        }
        return;
    }
    for (auto& [w, was] : shownHeld_)
        w->setEnabled(was);
    shownHeld_.clear();
}

void SpecialDiags::waitThen(int ms, std::function<void()> next) {
    // Returns at once; next runs later from waitTimer_. There is one slot, so a new call replaces
    // a step still pending and restarts the time, while the hold already in place is kept. Cancel
    // Test is handed over as the control for this period, and its handler begins by dropping the
    // wait.
    afterWait_ = std::move(next);
    showHeld(true);
    if (!timedWait_)
        timedWait_.emplace(*this, true, std::vector<QWidget*>{cbCancelTest_});
    waitTimer_->start(platform::realMs(ms));
}

void SpecialDiags::dropWait() {
    // Does no harm when no wait is pending: the timer is stopped, the slot empty and no flags are
    // stored.
    waitTimer_->stop();
    afterWait_ = nullptr;
    showHeld(false);
    timedWait_.reset();
}

// The answer is delivered through then, about 1.5 seconds after the request: the bytes of the
// record, or nullopt if none could be read. If the wait is dropped in between, then is not called
// at all, so it must not be relied on for clean-up.
void SpecialDiags::RequestDiagTestData(std::uint8_t mid, std::uint8_t test, std::uint8_t subCode,
                                       std::function<void(const DataReply&)> then) {
    // A status reply still held must never be taken for the record.
    if (auto* clear = dalExport<decltype(::clear68status)>("clear68status"))
        clear(mid, test);
    KMessage request{};
    request.length = 8;
    request.priority = 8;
    const std::uint8_t bytes[] = {sp::ToolMid, 254, mid, sp::TestMessageId, 3, test, 3, subCode};
    std::copy(std::begin(bytes), std::end(bytes), request.bytes);
    session::dal::sendKMessage(request);
    // The values are captured by copy and the callback by move, since this function has returned
    // long before the step runs.
    waitThen(1500, [mid, test, then = std::move(then)] {
        auto* length = dalExport<decltype(::get68length)>("get68length");
        auto* response = dalExport<decltype(::get68response)>("get68response");
        const int n = length ? length(mid, test) : 255;
        std::array<std::uint8_t, 256> buffer{};
        if (n == 255 || !response ||
            response(mid, test, static_cast<std::int16_t>(n), buffer.data()) == -1) {
            platform::MsgBox("Failed to get test data for test " + QString::number(test));
            then(std::nullopt);
            return;
        }
        then(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + n));
    });
}

void SpecialDiags::setGaugeColour(std::size_t gauge, int palette) {
    setGaugeForeColour(gauge, qColour(palette));
}

void SpecialDiags::setGaugeForeColour(std::size_t gauge, const QColor& fore) {
    // On the light grey back (&HE0E0E0).
    Gauge1_[gauge]->setProperty("foreColour", fore);
    Gauge1_[gauge]->setStyleSheet(
        QString("QProgressBar { background: #E0E0E0; } QProgressBar::chunk { background: %1; }")
            .arg(fore.name()));
}

void SpecialDiags::useBoldMessageFont() {
    QFont font("MS Sans Serif", 10);
    font.setBold(true);
    Text1_->setFont(font);
}

std::string SpecialDiags::dateLine() const {
    return session::GeneralDateText(
        session::SecondsToDate(static_cast<double>(platform::utcNowSeconds())));
}

bool SpecialDiags::engineStopped() {
    // A speed that cannot be read gives false, so an unknown state is treated as a running engine.
    return precondition(sp::Precondition::EngineSpeed);
}

// ---- Engine compression ----

void SpecialDiags::EnableMeasuringCtls(const QPushButton* test) {
    Text1_->setEnabled(true);
    Text1_->show();
    Text1_->setFixedHeight(platform::twipsToPixels(2892));
    Text1_->setFixedWidth(platform::twipsToPixels(7092));
    Frame1_->show();
    Frame1_->setEnabled(true);
    // Frame4 and frVGT lie inside Frame1, which has just been shown, so they must be hidden one by
    // one or they would cover the gauges.
    for (QGroupBox* f : {Frame2_, Frame4_, frVGT_}) {
        f->hide();
        f->setEnabled(false);
    }
    Frame3_->show();
    Frame3_->setEnabled(true);
    // The other test buttons are disabled and the given one keeps its state, which is how
    // Timer1_Timer recognises the running test. Passing null would disable them all.
    for (QPushButton* b : testButtons_)
        if (b != test)
            b->setEnabled(false);
    // Back stays off while measuring, so the way out is Cancel Test, whose EnableAllCmds call
    // enables it again.
    cbBack_->setEnabled(false);
}

} // namespace tvx3::livedata
