#include "diagnostics/livedata/selftestscreen.h"

#include "diagnostics/livedata/pidscale.h"
#include "diagnostics/shell/mdimain.h"
#include "diagnostics/shell/programdata.h"

#include "session/dalcoreextras.h"
#include "session/dalcorelibrary.h"
#include "session/datetime.h"
#include "session/historyrecords.h"
#include "session/passwordaccess.h"
#include "session/sessionstate.h"
#include "session/utility.h"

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
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <cmath>

namespace tvx3::livedata {

namespace sp = ::livedata::selftest;

namespace {

const std::string CrLf = "\r\n";
constexpr int TestInterval = 1000;
constexpr int LoadPause = 500;
constexpr int SilentTicksToStop = 3;
constexpr int GaugeMaximum = 2500;
// What a cylinder box says while a measuring test's button is enabled.
const std::string SingleCylinderNote =
    CrLf + "Changing to a single cylinder test will reinitialize the test data buffers." + CrLf +
    CrLf;

// The test buttons from the top, with their indicators and rest captions.
struct TestRow {
    const char* name;
    const char* caption;
    const char* indicator;
};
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

// Tables of the vehicle controller that chassis dyno mode changes.
constexpr int DiagControlDataEntry = 232;
constexpr int DiagControlFailureOffset = 188;
constexpr int VehicleDataEntry = 236;
constexpr int AbsBackupOffset = 56;

bool contains(const QString& text, const char* part) {
    return text.contains(QLatin1String(part), Qt::CaseInsensitive);
}

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

QColor paletteColour(SpecialDiags::Indicator colour) {
    switch (colour) {
    case SpecialDiags::Green:
        return {0, 255, 0};
    case SpecialDiags::Red:
        return {255, 0, 0};
    case SpecialDiags::Grey:
        break;
    }
    return {128, 128, 128};
}

template <class F> F* dalExport(const char* name) {
    return session::dalcoreExport<F>(name);
}

std::int32_t readPid(std::uint8_t mid, std::uint32_t pid) {
    auto* f = dalExport<decltype(::readPID)>("readPID");
    return f ? f(mid, pid) : -1;
}

sp::RamMonitorReader vehicleRamMonitor() {
    return [](int index, int count, std::span<std::uint8_t> out) {
        return session::ReadRamMonitor(index, count, out);
    };
}

std::optional<int> tableNumber(int entry) {
    std::array<std::uint8_t, 1> table{};
    if (session::ReadRamMonitor(entry, 1, table) != 0)
        return std::nullopt;
    return table[0];
}

} // namespace

// Holds the screen's input while it waits for a controller.
class SpecialDiags::Busy {
public:
    explicit Busy(SpecialDiags& screen) : screen_(screen), was_(screen.busy_) {
        screen_.busy_ = true;
        screen_.setEnabled(false);
    }
    ~Busy() {
        screen_.busy_ = was_;
        if (!was_) {
            screen_.setEnabled(true);
            screen_.waitEnded();
        }
    }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    SpecialDiags& screen_;
    bool was_;
};

SpecialDiags::SpecialDiags(MDIMain& main)
    : Screen(main), Timer1_(new QTimer(this)), loadPause_(new QTimer(this)),
      waitTimer_(new QTimer(this)) {
    setObjectName("SpecialDiags");
    setWindowTitle("Special Diagnostics");
    setMinimumSize(platform::twipsToPixels(10470), platform::twipsToPixels(7215));

    placed<QLabel>(this, "lblSpecialDiag", {7200, 0, 2295, 4695})->setFrameShape(QFrame::Box);
    for (std::size_t i = 0; i < std::size(TestRows); ++i) {
        const int top = 120 + 480 * static_cast<int>(i);
        auto* b = placed<QPushButton>(this, TestRows[i].name, {7440, top, 1695, 375});
        b->setText(TestRows[i].caption);
        testButtons_.push_back(b);
        auto* indicator = placed<QLabel>(this, TestRows[i].indicator, {9240, top, 135, 375});
        indicator->setAutoFillBackground(true);
    }
    button("cbCylinderBalance")->setEnabled(false);
    cbBack_ = placed<QPushButton>(this, "cbBack", {7680, 4080, 1215, 375});
    cbBack_->setText("Back");
    cbCancelTest_ = placed<QPushButton>(this, "cbCancelTest", {7440, 5160, 1215, 615});
    cbCancelTest_->setText("Cancel Test");
    Frame3_ = placed<QGroupBox>(this, "Frame3", {6720, 4800, 2775, 1695});
    Frame3_->setTitle("Test Control Panel");
    Frame3_->hide();
    chkSaveToFile_ = placed<QCheckBox>(Frame3_, "chkSaveToFile", {360, 1200, 2295, 255});
    chkSaveToFile_->setText("Save test results to file");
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
        Label2_[k] = placed<QLabel>(Frame1_, value.c_str(), {240 + 480 * i, 240, 492, 252});
        Label2_[k]->setAlignment(Qt::AlignCenter);
        Label2_[k]->setFont(valueFont);
    }
    for (int i = 0; i < 7; ++i) {
        const std::string name = "lblZero(" + std::to_string(i) + ")";
        auto* mark = placed<QLabel>(Frame1_, name.c_str(), {240 + 480 * i, 1320, 375, 375});
        mark->setText(i == 0 ? "0 ---" : i == 6 ? "--- 0" : "-----");
        mark->hide();
    }
    Label3_ = placed<QLabel>(Frame1_, "Label3", {120, 2760, 4092, 492});
    Frame4_ = placed<QGroupBox>(Frame1_, "Frame4", {120, 240, 4092, 2415});
    Frame4_->setTitle("Engine Brake Solenoid Click Test");
    Frame4_->hide();
    const char* banks[] = {"Engine Brake Bank 1", "Engine Brake Bank 2", "Engine Brake Both Banks"};
    for (int i = 0; i < 3; ++i) {
        const std::string name = "SSOption2(" + std::to_string(i) + ")";
        SSOption2_[static_cast<std::size_t>(i)] =
            placed<QRadioButton>(Frame4_, name.c_str(), {240, 480 + 360 * i, 3000, 255});
        SSOption2_[static_cast<std::size_t>(i)]->setText(banks[i]);
    }
    frVGT_ = placed<QGroupBox>(Frame1_, "frVGT", {120, 240, 4092, 2415});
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
    Gauge1_[0]->raise();

    Frame2_ = placed<QGroupBox>(this, "Frame2", {4560, 3120, 2055, 3375});
    Frame2_->setTitle("Select Cylinder(s)");
    const char* options[] = {"Test All Cylinders", "Clear All Cylinders", "Select Test Cylinder"};
    for (int i = 0; i < 3; ++i) {
        const std::string name = "SSOption1(" + std::to_string(i) + ")";
        auto* o = placed<QRadioButton>(Frame2_, name.c_str(), {120, 240 + 360 * i, 1815, 255});
        o->setText(options[i]);
        connect(o, &QRadioButton::clicked, this, [this, i] { SSOption1_Click(i); });
        SSOption1_[static_cast<std::size_t>(i)] = o;
    }
    for (int i = 0; i < 8; ++i) {
        const std::string name = "SSCheck1(" + std::to_string(i) + ")";
        auto* c = placed<QCheckBox>(Frame2_, name.c_str(), {360, 1320 + 240 * i, 1575, 255});
        c->setText("Cylinder " + QString::number(i + 1));
        // Mouse or keyboard: a toggle leaves that one cylinder selected.
        connect(c, &QCheckBox::clicked, this, [this, i] { SSCheck1_Click(i); });
        SSCheck1_[static_cast<std::size_t>(i)] = c;
    }

    Timer1_->setObjectName("Timer1");
    Timer1_->setSingleShot(true);
    loadPause_->setSingleShot(true);
    waitTimer_->setSingleShot(true);
    connect(waitTimer_, &QTimer::timeout, this, [this] {
        holdInput(false);
        auto next = std::move(afterWait_);
        afterWait_ = nullptr;
        if (next && !unloaded_)
            next();
        waitEnded();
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
    return findChild<QPushButton*>(name);
}

void SpecialDiags::setIndicator(const char* name, Indicator colour) {
    auto* box = findChild<QLabel*>(name);
    QPalette p = box->palette();
    p.setColor(QPalette::Window, paletteColour(colour));
    box->setPalette(p);
    box->setProperty("indicator", static_cast<int>(colour));
}

void SpecialDiags::appendText(const std::string& text) {
    // The message area holds controller text as Windows-1252.
    Text1_->moveCursor(QTextCursor::End);
    Text1_->insertPlainText(qs(platform::cp1252ToUtf8(text)).replace("\r\n", "\n"));
    Text1_->moveCursor(QTextCursor::End);
}

void SpecialDiags::DisplayPicMsg() {
    appendText(PicMsg_);
}

// ---- Opening and closing ----

void SpecialDiags::Form_Activate() {
    auto& s = session::sessionState();
    const bool wasDisabled = s.TripCodesDisabled;
    s.TripCodesDisabled = false;
    static_cast<void>(session::DisableTripCodes()); // a failure is on the status line
    switchedTripCodesOff_ = s.TripCodesDisabled;
    s.TripCodesDisabled = wasDisabled || switchedTripCodesOff_;
    if (unloaded_)
        return;
    StopTimer();
    ClearTestData();
    // The engine controller's software id, after a pause with the screen held.
    busy_ = true;
    setEnabled(false);
    session::dal::requestData(sp::EngineMid, sp::ToolMid, 234);
    loadPause_->start(platform::realMs(LoadPause));
}

void SpecialDiags::finishLoad() {
    busy_ = false;
    setEnabled(true);
    std::string id;
    const int n = session::dal::getSoftwareIDLen(sp::EngineMid);
    if (n >= 1 && n <= 49) {
        std::array<std::uint8_t, 51> buffer{};
        if (session::dal::getSoftwareID(sp::EngineMid, static_cast<std::int16_t>(n),
                                        buffer.data()) < 1)
            platform::MsgBox("Failed to read software version from EECU");
        id.assign(buffer.begin(), buffer.begin() + n);
    }
    engine_ = sp::parseEngineSoftware(id);
    EnableAllCmds();
    DisableAllCtls();
    Text1_->setEnabled(true);
    Text1_->show();
    Label3_->clear();
    PicMsg_.clear();
    TestResults_.clear();
    Text1_->clear();
    waitEnded();
}

bool SpecialDiags::closeMustWait() const {
    return !unloaded_ && (busy_ || afterWait_ != nullptr);
}

bool SpecialDiags::eventFilter(QObject* watched, QEvent* event) {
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
    unloaded_ = true;
    loadPause_->stop();
    dropWait();
    StopTimer();
    TestCommand_ = 0;
    stopStartedTests();
    restoreDynoMode();
    if (fromStep(16) && switchedTripCodesOff_)
        static_cast<void>(session::RestoreTripCodes()); // a failure is on the status line
}

void SpecialDiags::cbBack_Click() {
    main().setmessage("");
    main().showMainMenu();
}

// ---- Screen states ----

void SpecialDiags::StartTimer() {
    if (!unloaded_)
        Timer1_->start(platform::realMs(TestInterval));
}

void SpecialDiags::StopTimer() {
    Timer1_->stop();
}

void SpecialDiags::EnableAllCmds() {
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
    for (int i = 0; i < CylinderCount_; ++i) {
        const auto k = static_cast<std::size_t>(i);
        Gauge1_[k]->setValue(Gauge1_[k]->minimum());
        Label2_[k]->clear();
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
    SSOption1_Click(0); // checks the boxes in use
}

void SpecialDiags::ClearTestData() {
    DiagTestStatus_.fill(0);
    for (int i = 0; i < CylinderCount_; ++i) {
        const auto k = static_cast<std::size_t>(i);
        Gauge1_[k]->setValue(Gauge1_[k]->minimum());
        Gauge1_[k]->hide();
        Label2_[k]->clear();
    }
}

void SpecialDiags::SetSelectedGauges(int code) {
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
    for (int i = 0; i < CylinderCount_ && index != 2; ++i)
        SSCheck1_[static_cast<std::size_t>(i)]->setChecked(index == 0);
    GetCylindersChecked();
    Text1_->clear();
    PicMsg_.clear();
    TestCounter_ = 0;
}

void SpecialDiags::SSCheck1_Click(int index) {
    // One cylinder at a time: a toggle clears the others, then that box takes its new state.
    const bool on = SSCheck1_[static_cast<std::size_t>(index)]->isChecked();
    SSOption1_Click(1);
    SSOption1_Click(2);
    SSCheck1_[static_cast<std::size_t>(index)]->setChecked(on);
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
    GetCylindersChecked();
}

// ---- Test messages ----

void SpecialDiags::startTest(std::uint8_t mid, std::uint8_t test,
                             std::optional<std::uint8_t> parameter) {
    if (auto* clear = dalExport<decltype(::clear68status)>("clear68status"))
        clear(mid, test);
    std::array<std::uint8_t, 2> bytes{test, parameter.value_or(0)};
    auto* start = dalExport<decltype(::startdiagtest)>("startdiagtest");
    if (start)
        start(mid, sp::ToolMid, parameter ? 2 : 1, bytes.data());
    started_.emplace_back(mid, test);
    silentTicks_[{mid, test}] = 0;
    if (const auto count = statusCount(mid, test))
        seenStatus_[{mid, test}] = *count;
}

std::optional<std::uint16_t> SpecialDiags::statusCount(std::uint8_t mid, std::uint8_t test) {
    if (auto* count = dalExport<decltype(::get68statusCount)>("get68statusCount"))
        return count(mid, test);
    return std::nullopt;
}

void SpecialDiags::StopDiagTest(std::uint8_t mid, std::uint8_t test) {
    if (TestCommand_ != 0 || test == 0)
        return;
    KMessage stop{};
    stop.length = 7;
    stop.priority = 8;
    const std::uint8_t bytes[] = {sp::ToolMid, 254, mid, sp::TestMessageId, 2, test, 0};
    std::copy(std::begin(bytes), std::end(bytes), stop.bytes);
    session::dal::sendKMessage(stop);
    std::erase(started_, std::pair{mid, test});
}

void SpecialDiags::stopStartedTests() {
    const auto started = started_;
    for (const auto& [mid, test] : started)
        StopDiagTest(mid, test);
}

bool SpecialDiags::ReadDiagTestStatus(std::uint8_t mid, std::uint8_t test) {
    auto* length = dalExport<decltype(::get68length)>("get68length");
    auto* response = dalExport<decltype(::get68response)>("get68response");
    const int n = length ? length(mid, test) : 255;
    std::array<std::uint8_t, 21> buffer{};
    const int copied =
        response ? response(mid, test, static_cast<std::int16_t>(n), buffer.data()) : -1;
    // A controller that does not answer: the test is stopped from here.
    auto silentTick = [&] {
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
        TestResults_ = Text1_->toPlainText().replace("\n", "\r\n").toStdString();
        return silentTick();
    }
    // The reply held may be one read before: only a new status reply counts as an answer.
    const std::optional<std::uint16_t> count = statusCount(mid, test);
    const auto seen = seenStatus_.find({mid, test});
    const bool fresh = !count || seen == seenStatus_.end() || seen->second != *count;
    if (count)
        seenStatus_[{mid, test}] = *count;
    if (fresh)
        silentTicks_[{mid, test}] = 0;
    const auto reply = std::span<const std::uint8_t>(buffer.data(), std::min<std::size_t>(n, 21));
    const std::uint8_t status = reply.empty() ? 0 : reply[0];
    DiagTestStatus_[0] = status;
    DiagTestStatus_[1] = test;
    appendText(sp::statusLogLine(mid, test, reply, ActiveShown_));
    TestResults_ = Text1_->toPlainText().replace("\n", "\r\n").toStdString();
    if (!sp::testGoesOn(status)) {
        std::erase(started_, std::pair{mid, test}); // the controller ended it
        return false;
    }
    return fresh || silentTick();
}

void SpecialDiags::Timer1_Timer() {
    StopTimer();
    if (unloaded_ || afterWait_)
        return;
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
        if (RunUpPolling_ && !afterWait_)
            StartTimer();
        return;
    }
    if (compression) {
        if (!readStatusOfTick(sp::EngineMid, goesOn))
            return;
        if (EngineCompressionExec())
            StartTimer();
        return;
    }
    if (engineBrake && EngBrakeRelayClickTestExec()) {
        if (!unloaded_ && ReadDiagTestStatus(sp::EngineMid, CurrentTest_))
            StartTimer();
        return;
    }
    if (unloaded_)
        return;
    if (wire) {
        goesOn = ReadDiagTestStatus(sp::VehicleMid, CurrentTest_);
        if (WireTestEecu_)
            goesOn = ReadDiagTestStatus(sp::EngineMid, CurrentTest_) || goesOn;
        if (goesOn)
            StartTimer();
        return;
    }
    if (cylinder) {
        if (!CylinderTestExec() || unloaded_)
            return;
        if (ReadDiagTestStatus(sp::EngineMid, CurrentTest_))
            StartTimer();
        return;
    }
    if (vgt) {
        if (!readStatusOfTick(sp::EngineMid, goesOn))
            return;
        if (goesOn)
            StartTimer();
        VGTTestExec();
    }
}

bool SpecialDiags::readStatusOfTick(std::uint8_t mid, bool& goesOn) {
    goesOn = ReadDiagTestStatus(mid, CurrentTest_);
    // A status that goes on read as an end: the controller fell silent and was stopped.
    return !unloaded_ && (goesOn || !sp::testGoesOn(DiagTestStatus_[0]));
}

// ---- Preconditions ----

bool SpecialDiags::precondition(sp::Precondition what) {
    const Busy busy(*this);
    const std::optional<bool> met = sp::readPrecondition(vehicleRamMonitor(), what);
    if (!met && what == sp::Precondition::ParkingBrake)
        platform::MsgBox("Failed to read Park Brake via RAM monitor");
    return met.value_or(false);
}

bool SpecialDiags::failsPrecondition(sp::Precondition what) {
    if (precondition(what))
        return false;
    PicMsg_ += sp::preconditionText(what);
    DisplayPicMsg();
    return true;
}

bool SpecialDiags::CheckEngineThresholds(bool engineMustBeStopped) {
    if (failsPrecondition(sp::Precondition::VehicleSpeed) ||
        failsPrecondition(sp::Precondition::ParkingBrake))
        return false;
    return !(engineMustBeStopped && failsPrecondition(sp::Precondition::EngineSpeed));
}

// ---- Cancel Test ----

void SpecialDiags::cbCancelTest_Click() {
    dropWait();
    StopTimer();
    TestCommand_ = 0;
    stopStartedTests();
    restoreDynoMode();
    EnableAllCmds();
    if (chkSaveToFile_->isChecked())
        saveResults();
    PicMsg_.clear();
    Text1_->clear();
    ClearTestData();
    ClearAllTestControls();
    Gauge1_[0]->hide();
    if (CurrentTest_ != sp::NoTest)
        platform::MsgBox("Cycle power with the key switch before continuing with other tests",
                         qs(TestName_ + " Completion"));
    CurrentTest_ = sp::NoTest;
    RunningShown_ = false;
    RunUpPolling_ = false;
    main().setmessage("");
}

void SpecialDiags::saveResults() {
    const std::string proposed = sp::safeFileName(programData().ChassisSerialNumber);
    const QString dir = QCoreApplication::applicationDirPath();
    const QString chosen = platform::getSaveFileName(
        this, "Save Test File", QDir(dir).filePath(qs(proposed)), "Text (*.txt)");
    if (chosen.isEmpty())
        return; // cancelled: nothing is written
    const auto file = sp::resultsFileName(chosen.toStdString());
    if (!sp::writeResultsFile(file, TestResults_))
        platform::MsgBox("Failed to write the test results file " + qs(file.string()),
                         "Save Test File");
}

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
    // Reads the bytes first, writes them, and keeps the old ones to put back; a failure puts
    // back what was already written.
    auto change = [this](int entry, int offset, int length, const char* tableFailure,
                         const char* writeFailure) {
        const auto table = tableNumber(entry);
        if (!table) {
            platform::MsgBox(tableFailure);
            return false;
        }
        SavedBytes saved{*table, offset, std::vector<std::uint8_t>(length)};
        if (session::ReadVecuTable(*table, offset, length, saved.bytes) != 0) {
            platform::MsgBox(writeFailure);
            return false;
        }
        const std::vector<std::uint8_t> zeros(length, 0);
        if (session::WriteVecuTable(*table, offset, length, zeros) != 0) {
            platform::MsgBox(writeFailure);
            return false;
        }
        dynoSaved_.push_back(std::move(saved));
        return true;
    };
    if (softwareStep() == 36) {
        if (!change(VehicleDataEntry, AbsBackupOffset, 1,
                    "Failed to read table number - VehicleData",
                    "Failed to clear EnableAbsTamperIdleShutdown")) {
            restoreDynoMode();
            return false;
        }
        PicMsg_ += "ABS road speed backup canceled" + CrLf;
    }
    if (!change(DiagControlDataEntry, DiagControlFailureOffset, 2,
                "Failed to read table number - DiagControlData",
                "Failed to clear failure parameter")) {
        restoreDynoMode();
        return false;
    }
    PicMsg_ += "Ravoror brake fault detection and reporting disabled" + CrLf;
    CurrentTest_ = sp::ChassisDynoMode;
    PicMsg_ += CrLf + "Chassis Dynamometer Mode ACTIVE. " + CrLf;
    DisplayPicMsg();
    return true;
}

void SpecialDiags::restoreDynoMode() {
    if (dynoSaved_.empty())
        return;
    const Busy busy(*this);
    // In the reverse order of the changes.
    for (auto it = dynoSaved_.rbegin(); it != dynoSaved_.rend(); ++it)
        if (session::WriteVecuTable(it->table, it->offset, static_cast<int>(it->bytes.size()),
                                    it->bytes) != 0)
            platform::MsgBox("Failed to restore the brake fault detection settings");
    dynoSaved_.clear();
}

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
        for (const char* name : {"cbChassisDyno", "cbCylinderTest", "cbEngRunUpTest",
                                 "cbEngineCompression", "cbEngBrakeRelayClickTest", "cbWireTest"})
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

// ---- Waits and data requests of the measuring tests ----

void SpecialDiags::holdInput(bool on) {
    if (on) {
        if (!held_.empty())
            return;
        std::vector<QWidget*> widgets(testButtons_.begin(), testButtons_.end());
        for (QWidget* w : {static_cast<QWidget*>(cbBack_), static_cast<QWidget*>(Frame1_),
                           static_cast<QWidget*>(Frame2_), static_cast<QWidget*>(Frame4_),
                           static_cast<QWidget*>(chkSaveToFile_)})
            widgets.push_back(w);
        for (QWidget* w : widgets) {
            held_.emplace_back(w, !w->testAttribute(Qt::WA_ForceDisabled));
            w->setEnabled(false);
        }
        return;
    }
    for (auto& [w, was] : held_)
        w->setEnabled(was);
    held_.clear();
}

void SpecialDiags::waitThen(int ms, std::function<void()> next) {
    afterWait_ = std::move(next);
    holdInput(true);
    waitTimer_->start(platform::realMs(ms));
}

void SpecialDiags::dropWait() {
    waitTimer_->stop();
    afterWait_ = nullptr;
    holdInput(false);
}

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
    waitThen(1500, [this, mid, test, then = std::move(then)] {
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
    // Palette 1 blue, 9 light blue.
    Gauge1_[gauge]->setProperty("foreColour", palette);
    Gauge1_[gauge]->setStyleSheet(palette == 9 ? "QProgressBar::chunk { background: #0080FF; }"
                                               : "QProgressBar::chunk { background: #0000FF; }");
}

std::string SpecialDiags::dateLine() const {
    return session::GeneralDateText(
        session::SecondsToDate(static_cast<double>(platform::utcNowSeconds())));
}

bool SpecialDiags::engineStopped() {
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
    for (QGroupBox* f : {Frame2_, Frame4_, frVGT_}) {
        f->hide();
        f->setEnabled(false);
    }
    Frame3_->show();
    Frame3_->setEnabled(true);
    for (QPushButton* b : testButtons_)
        if (b != test)
            b->setEnabled(false);
    cbBack_->setEnabled(false);
}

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
    case 2:
        PicMsg_ += CrLf + TestName_ + " refused" + CrLf;
        DisplayPicMsg();
        endCompression();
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
        endCompression();
        return false;
    default:
        endCompression();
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

// ---- Engine run-up ----

void SpecialDiags::EnableRunUpCtls() {
    EnableMeasuringCtls(button("cbEngRunUpTest"));
    setIndicator("pbERUT", Green);
    button("cbEngRunUpTest")->setText("Start Test");
    for (QRadioButton* o : SSOption1_)
        o->setEnabled(true);
    chkSaveToFile_->setEnabled(true);
    chkSaveToFile_->show();
}

bool SpecialDiags::CheckEngRunUpTestThresholds() {
    std::string failure;
    {
        const Busy busy(*this);
        failure = sp::runUpConditionFailure(vehicleRamMonitor());
    }
    if (failure.empty())
        return true;
    PicMsg_ += failure;
    DisplayPicMsg();
    return false;
}

void SpecialDiags::cbEngRunUpTest_Click() {
    QPushButton* b = button("cbEngRunUpTest");
    const QString caption = b->text();
    if (contains(caption, "Engine Run Up Test")) {
        main().setmessage("Engine Run Up Test");
        Frame1_->setTitle("Engine Run Up Test");
        TestName_ = "Engine Run Up Test";
        for (QProgressBar* g : Gauge1_)
            g->setRange(0, sp::RunUpGaugeMaximum);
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
        TestCounter_ = 0;
        CurrentTest_ = sp::RunUpTest;
        CurrentCylinder_ = 1;
        TestCommand_ = 1;
        CylinderTestData_ = {};
        RunUpRates_ = {};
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
        if (unloaded_)
            return;
        TestCommand_ = 0;
        platform::MsgBox("Could NOT perform the Engine RunUp Test");
        for (const char* name : {"cbChassisDyno", "cbCylinderTest", "cbEngineCompression",
                                 "cbEngBrakeRelayClickTest", "cbWireTest"})
            button(name)->setEnabled(true);
        cbBack_->setEnabled(true);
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

void SpecialDiags::runUpCylinderStep() {
    const int cylinder = CurrentCylinder_;
    RequestDiagTestData(
        sp::EngineMid, sp::RunUpTest, static_cast<std::uint8_t>(cylinder),
        [this, cylinder](const DataReply& reply) {
            const auto k = static_cast<std::size_t>(cylinder - 1);
            const auto record = reply ? sp::runUpRecord(*reply, cylinder) : std::nullopt;
            if (record) {
                CylinderTestData_[k] = {record->duration, record->first, record->second};
            } else {
                CylinderTestData_[k] = {0, 0, 0};
                appendText("Results missing for cylinder " + std::to_string(cylinder) + CrLf);
            }
            const auto pass = static_cast<std::size_t>(TestCounter_);
            RunUpRates_[pass][k] =
                record && Gauge1_[k]->isEnabledTo(this) ? sp::runUpRate(*record) : 0;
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
    DiagTestStatus_[0] = 0;
    RunUpPolling_ = true;
    StartTimer();
}

void SpecialDiags::evaluateRunUp() {
    std::vector<int> averages;
    for (int i = 0; i < CylinderCount_; ++i) {
        std::array<int, sp::RunUpPasses> rates{};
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
        if (!Gauge1_[k]->isEnabledTo(this))
            continue;
        CurrentCylinder_ = i + 1;
        Gauge1_[k]->setValue(
            sp::clampToGauge(averages[k], Gauge1_[k]->minimum(), Gauge1_[k]->maximum()));
        setGaugeColour(k, evaluation.marked[k] ? 9 : 1);
        Label2_[k]->setText(qs(sp::fixedText(averages[k], 2)));
        Frame1_->setTitle("Engine Run Up Test ");
        const std::string rate = " rpm/sec" + CrLf;
        PicMsg_ += sp::rightAligned(CurrentCylinder_, 23) + std::string(23, ' ') +
                   sp::fixedText(averages[k], 2) + rate;
        TestResults_ += sp::rightAligned(CurrentCylinder_, 15) + std::string(15, ' ') +
                        sp::fixedText(averages[k], 1) + rate;
    }
    const std::string average = CrLf + "The average cylinder acceleration rate is " +
                                sp::fixedText(evaluation.average, 1) + CrLf;
    PicMsg_ += average;
    TestResults_ += average;
    FormatEngRunUpPicMsg(5);
    DisplayPicMsg();
    button("cbEngRunUpTest")->setText("Start Engine Run Up");
    setIndicator("pbERUT", Green);
}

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

// ---- VGT calibration ----

void SpecialDiags::EnableVGTCtls() {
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
    Frame3_->setEnabled(true);
    Frame3_->show();
    cbCancelTest_->setEnabled(true);
    cbCancelTest_->show();
    cbCancelTest_->raise();
    chkSaveToFile_->setEnabled(true);
    chkSaveToFile_->show();
    Text1_->show();
    Text1_->setEnabled(true);
    Text1_->setFixedHeight(platform::twipsToPixels(2892));
    Text1_->setFixedWidth(platform::twipsToPixels(7092));
    Text1_->clear();
    QFont font("MS Sans Serif", 10);
    font.setBold(true);
    Text1_->setFont(font);
    PicMsg_ = "Ensure air pressure available and engine warmed up" + CrLf;
    DisplayPicMsg();
}

void SpecialDiags::obVGTMode_Click(int index) {
    obVGTMode_[static_cast<std::size_t>(index)]->setChecked(true);
    TestParameter_ = static_cast<std::uint8_t>(index);
}

void SpecialDiags::cbVGTTest_Click() {
    QPushButton* b = button("cbVGTTest");
    const QString caption = b->text();
    if (contains(caption, "VGT Calibration")) {
        TestName_ = "VGT Vane Position Calibration";
        DisableAllCtls();
        for (int i = 0; i < CylinderCount_; ++i)
            Gauge1_[static_cast<std::size_t>(i)]->hide();
        PicMsg_ = "VIN " + programData().VehicleVIN + CrLf;
        // The refusal below must be seen.
        Text1_->show();
        Text1_->setEnabled(true);
        DisplayPicMsg();
        if (!sp::vgtLevelSupported(engine_.level)) {
            appendText(CrLf + "This test is valid only for EDC7 ECU's." + CrLf);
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
                const Busy busy(*this);
                read = session::ReadEecuTable(sp::VgtTable, sp::VgtOffset, 4, bytes);
            }
            if (unloaded_)
                return;
            if (read != 0) {
                TestCommand_ = 0;
                platform::MsgBox("Unable to read vane position data",
                                 "VGT Vane Position Calibration");
                b->setText("Start Test");
                setIndicator("pbVGT", Green);
                return;
            }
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

void SpecialDiags::VGTTestExec() {
    QPushButton* b = button("cbVGTTest");
    switch (DiagTestStatus_[0]) {
    case 0:
    case 1:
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
        if (TestParameter_ != 2) {
            finishVgt();
            return;
        }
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
    DiagTestStatus_[0] = 0;
    session::SendResetMessage(sp::EngineMid);
    session::SendResetMessage(sp::VehicleMid);
    waitThen(4000, [this, fresh] {
        session::SendLinkOn(sp::EngineMid);
        session::SendLinkOn(sp::VehicleMid);
        programVaneLimits(fresh);
    });
}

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
    if (!engineStopped()) {
        PicMsg_ = sp::preconditionText(sp::Precondition::EngineSpeed) +
                  "The VGT limits were not written." + CrLf;
        DisplayPicMsg();
    } else {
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
    session::SendResetMessage(sp::EngineMid);
    session::SendResetMessage(sp::VehicleMid);
    finishVgt();
}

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
