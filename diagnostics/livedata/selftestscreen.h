#pragma once

#include "diagnostics/livedata/selftests.h"
#include "diagnostics/shell/screen.h"
#include "diagnostics/shell/tripcodes.h"
#include "session/undo.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QColor;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTimer;

namespace tvx3::livedata {

inline constexpr const char* SpecialDiagsCommand = "SpecialDiags";

// The self-test screen: the engine and vehicle controllers' self-tests, one at a
// time, each on its button cycling through set up, start and stop, logged in the message
// area once a second while it runs.
class SpecialDiags : public Screen {
    Q_OBJECT
public:
    explicit SpecialDiags(MDIMain& main);

    void Form_Activate() override;
    void Form_Unload() override;

    // Indicator colours (the toolkit's palette numbers).
    enum Indicator { Grey = 8, Green = 10, Red = 12 };

public slots:
    void cbChassisDyno_Click();
    void cbCylinderTest_Click();
    void cbWireTest_Click();
    void cbEngBrakeRelayClickTest_Click();
    void cbEngineCompression_Click();
    void cbEngRunUpTest_Click();
    void cbVGTTest_Click();
    void obVGTMode_Click(int index);
    void cbCancelTest_Click();
    void cbBack_Click();
    void SSOption1_Click(int index);
    void SSCheck1_Click(int index);
    void Timer1_Timer();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The screen's input is held while it waits for a controller.
    class Busy;

    QPushButton* button(const char* name) const;
    void setIndicator(const char* name, Indicator colour);
    void appendText(const std::string& text);
    void DisplayPicMsg();
    // The message area's text with CR LF line ends, in Windows-1252.
    std::string messageAreaText() const;

    void finishLoad();
    void StartTimer();
    void StopTimer();
    void EnableAllCmds();
    void DisableAllCtls();
    void ClearGaugeDisplay();
    void ClearAllTestControls();
    // The cylinder numbers hidden, for the frames that stand where the gauges are.
    void hideGaugeNumbers();
    void ClearTestData();
    void SetSelectedGauges(int code);
    int GetCylindersChecked();

    // Test messages.
    void startTest(std::uint8_t mid, std::uint8_t test, std::optional<std::uint8_t> parameter);
    void StopDiagTest(std::uint8_t mid, std::uint8_t test);
    // Stops every test this screen started that has not been stopped.
    void stopStartedTests();
    bool ReadDiagTestStatus(std::uint8_t mid, std::uint8_t test);
    // The library's count of the test's status replies; nothing when it cannot tell.
    static std::optional<std::uint16_t> statusCount(std::uint8_t mid, std::uint8_t test);

    // Preconditions from the vehicle controller's RAM monitor.
    bool precondition(::livedata::selftest::Precondition what);
    bool failsPrecondition(::livedata::selftest::Precondition what);

    // Chassis dyno mode.
    void EnableDynoModeCtls();
    bool startDynoMode();
    // False when a byte could not be put back (shown, and kept on the status line).
    [[nodiscard]] bool restoreDynoMode();

    // Cylinder cutout.
    bool cylinderGatePasses();
    void EnableCutOutCtls();
    void DisableCylindersCtls();
    bool CheckCylinderTestThresholds();
    bool CylinderTestExec();
    void stopCylinderTest();

    // Wire test.
    void EnableWireTestCtls();

    // Engine brake solenoid click test.
    void EnableEngineBrakeTestCtls();
    void setBankOptionsEnabled(bool on);
    int GetBrakeRelayToTest() const;
    bool CheckEngineThresholds(bool engineMustBeStopped);
    bool EngBrakeRelayClickTestExec();

    void saveResults();

    // Waits of the measuring tests run on a timer: a wait of the screen that leaves Cancel Test
    // live, which drops what was to follow. The controls it holds are shown disabled.
    void waitThen(int ms, std::function<void()> next);
    void dropWait();
    void showHeld(bool held);
    // A data request with the reply held before it cleared; after 1500 ms `then` gets the
    // reply held then (nothing, after the framework's message box, when none is).
    using DataReply = std::optional<std::vector<std::uint8_t>>;
    void RequestDiagTestData(std::uint8_t mid, std::uint8_t test, std::uint8_t subCode,
                             std::function<void(const DataReply&)> then);
    // The status read of a tick; false, with the tick to end, when the controller went silent
    // and the test was stopped from here.
    bool readStatusOfTick(std::uint8_t mid, bool& goesOn);
    void setGaugeColour(std::size_t gauge, int palette); // a number of the 16-colour palette
    void setGaugeForeColour(std::size_t gauge, const QColor& fore);
    // The message area's font of the wire, engine brake and VGT set-ups.
    void useBoldMessageFont();
    std::string dateLine() const;
    bool engineStopped();

    // Engine compression.
    // The message area, Frame1 and Frame3 of a measuring test shown; the other frames, the
    // other test buttons and Back disabled.
    void EnableMeasuringCtls(const QPushButton* test);
    void EnableCompressionCtls();
    bool EngineCompressionExec();
    void requestCompressionRecord(int cylinder);
    void finishCompression();
    void endCompression();
    void FormatEngCompressPicMsg(int step);

    // Engine run-up.
    void EnableRunUpCtls();
    bool CheckEngRunUpTestThresholds();
    void EngRunUpTestExec();
    void runUpCylinderStep();
    void startRunUpCylinder();
    void evaluateRunUp();
    void FormatEngRunUpPicMsg(int step);

    // VGT calibration.
    void EnableVGTCtls();
    void VGTTestExec();
    void calibrateVanes(const ::livedata::selftest::VaneLimits& fresh);
    void programVaneLimits(const ::livedata::selftest::VaneLimits& fresh);
    void finishVgt();

    std::vector<QPushButton*> testButtons_;
    QPushButton* cbBack_ = nullptr;
    QPushButton* cbCancelTest_ = nullptr;
    QPlainTextEdit* Text1_ = nullptr;
    QGroupBox* Frame1_ = nullptr;
    QGroupBox* Frame2_ = nullptr;
    QGroupBox* Frame3_ = nullptr;
    QGroupBox* Frame4_ = nullptr;
    QGroupBox* frVGT_ = nullptr;
    QCheckBox* chkSaveToFile_ = nullptr;
    QLabel* Label3_ = nullptr;
    std::array<QProgressBar*, 8> Gauge1_{};
    std::array<QLabel*, 8> Label1_{};
    std::array<QLabel*, 8> Label2_{};
    std::array<QRadioButton*, 3> SSOption1_{};
    std::array<QCheckBox*, 8> SSCheck1_{};
    std::array<QRadioButton*, 3> SSOption2_{};
    QLabel* Label4_ = nullptr;
    std::array<QRadioButton*, 3> obVGTMode_{};
    QTimer* Timer1_ = nullptr;
    QTimer* loadPause_ = nullptr;
    QTimer* waitTimer_ = nullptr;
    std::function<void()> afterWait_;
    std::optional<Wait> timedWait_;
    // The controls shown disabled for the timed wait, with whether they were enabled.
    std::vector<std::pair<QWidget*, bool>> shownHeld_;

    // Form state.
    int CylinderCount_ = 0;
    ::livedata::selftest::EngineSoftware engine_;
    std::string TestName_;
    std::uint8_t CurrentTest_ = 0;
    std::uint8_t TestParameter_ = 0;
    std::uint8_t TestCommand_ = 0;
    std::string PicMsg_;
    std::string TestResults_;
    bool ActiveShown_ = false;
    bool WireTestEecu_ = false;
    // Ticks in a row without a status reply, by (controller, test).
    std::map<std::pair<std::uint8_t, std::uint8_t>, int> silentTicks_;
    // The library's count of status replies at the last read, by (controller, test).
    std::map<std::pair<std::uint8_t, std::uint8_t>, std::uint16_t> seenStatus_;
    std::array<std::uint8_t, 5> DiagTestStatus_{};
    // Measuring tests.
    bool RunningShown_ = false;
    int TestCounter_ = 0;
    int CurrentCylinder_ = 0;
    std::string missing_;
    // Per cylinder: the record's values (compression: two; run-up: duration and two speeds).
    std::array<std::array<std::int32_t, 3>, 8> CylinderTestData_{};
    std::array<double, 8> CompressionRatios_{};
    std::array<std::array<::livedata::selftest::RunUpRate, 8>, ::livedata::selftest::RunUpPasses>
        RunUpRates_{};
    bool RunUpPolling_ = false;
    ::livedata::selftest::VaneLimits storedVanes_;

    // Tests started here and not yet stopped: (controller, test).
    std::vector<std::pair<std::uint8_t, std::uint8_t>> started_;
    // Bytes chassis dyno mode changed, as they were before.
    session::TableBytesUndo dynoSaved_;

    // The cylinder box under a mouse press, until its click.
    int pressedBox_ = -1;
    TripCodesOff tripCodes_{{.tableNumberUnread = "Failed to read table number = FleetData",
                             .notWritten = "Failed to set EnableTripCodes"}};
    std::optional<Wait> loading_; // the pause before the engine's software id is read
    bool unloaded_ = false;
};

} // namespace tvx3::livedata
