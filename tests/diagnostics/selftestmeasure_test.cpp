// The compression, run-up and VGT calibration tests of the self-test screen end to end
// against the simulated truck's result records.
#include "selftest_fixture.h"

#include "profile.h"

#include "forms/help.h"

#include <QCheckBox>
#include <QColor>
#include <QGroupBox>
#include <QImage>
#include <QProgressBar>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTimer>

#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>

using namespace tvx3test;

namespace {

// These numbers are used on both sides of a check. They select the truck's records and scripts
// through setTestRecords() and setTestScript(), and they are compared with byte 5 of the test
// messages the tool sent. They also appear in box texts, such as "Failed to get test data for test
// 4" for compression.
constexpr std::uint8_t Compression = 4;
constexpr std::uint8_t RunUp = 5;
constexpr std::uint8_t Vgt = 8;
// The engine controller's table that holds the VGT limits, four bytes from offset 488. The tests
// read it both as RAM image and as EEPROM image, because a write reaches the EEPROM through a
// separate save.
constexpr std::uint8_t CalibrationTable = 2;

// A case name from its description.
template <class Case> std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    // GoogleTest accepts only letters, digits and underscores in a case name, so blanks and
    // punctuation are dropped: "not required no" becomes "notrequiredno". Two descriptions in one
    // suite must still differ after that, and none may consist of punctuation alone, since names
    // have to be unique and not empty.
    std::string name;
    for (const char ch : std::string(info.param.what))
        if (std::isalnum(static_cast<unsigned char>(ch)))
            name += ch;
    return name;
}

// The truck of the measuring tests (simtruck/profiles/selftests_measuring.json).
class MeasuringTests : public SpecialDiagsTest {
protected:
    // The profile goes onto the truck after the base set-up and before a test body runs. Tests may
    // therefore replace single records, scripts or conditions afterwards, and do so before the
    // step that reads them.
    void SetUp() override {
        SpecialDiagsTest::SetUp();
        sim::loadProfileFile(truck(), std::filesystem::path(KDOR_SIM_PROFILES_DIR) /
                                          "selftests_measuring.json");
    }

    // The data requests of a test the tool sent, each as its item byte.
    std::vector<std::uint8_t> dataRequests(std::uint8_t test) {
        // A message is laid out from the MID on: byte 2 is the controller addressed, byte 5 the
        // test, byte 6 the action (3 asks for data) and byte 7 the item. The length is compared
        // first, so shorter messages are passed over before their bytes are indexed. Compression
        // asks with item 0 each time, run-up with the cylinder's number.
        std::vector<std::uint8_t> out;
        for (const Bytes& m : commands())
            if (m.size() == 8 && m[2] == 128 && m[5] == test && m[6] == 3)
                out.push_back(m[7]);
        return out;
    }
    // The starts of a test the tool sent, each as its parameter byte (0 without one).
    std::vector<std::uint8_t> starts(std::uint8_t test) {
        // Action 1 in byte 6 is a start. The parameter byte is optional, so its presence is
        // checked before it is read; a start without one and a start with parameter 0 both come
        // out as 0. Bytes 2 to 6 are read unchecked, which relies on commands() returning messages
        // of at least seven bytes.
        std::vector<std::uint8_t> out;
        for (const Bytes& m : commands())
            if (m[2] == 128 && m[5] == test && m[6] == 1)
                out.push_back(m.size() > 7 ? m[7] : 0);
        return out;
    }
    int gaugeValue(int i) {
        return control<QProgressBar>(("Gauge1(" + std::to_string(i) + ")").c_str())->value();
    }
    // The fore colour a gauge is drawn in.
    QColor gaugeColour(int i) {
        // This reads the colour stored as a property on the gauge, which says nothing about the
        // drawing. paintsIn() checks the pixels, and the run-up test uses both together.
        return control<QProgressBar>(("Gauge1(" + std::to_string(i) + ")").c_str())
            ->property("foreColour")
            .value<QColor>();
    }
    // Whether the gauge's bar is painted in the colour.
    bool paintsIn(int i, const QColor& colour) {
        // The widget is rendered into an image and searched until one pixel matches exactly. rgb()
        // reports full opacity, so only the red, green and blue parts count. The gauge needs a
        // value above its minimum to have a bar to find.
        const QImage image =
            control<QProgressBar>(("Gauge1(" + std::to_string(i) + ")").c_str())->grab().toImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).rgb() == colour.rgb())
                    return true;
        return false;
    }
    // The palette's blue (1) and light blue (9); at rest &HFF0000 as BGR.
    static inline const QColor Blue{0, 0, 128};
    static inline const QColor LightBlue{0, 0, 255};
    // In BGR order the high byte is blue, so &HFF0000 is 0, 0, 255. That equals LightBlue, so the
    // return to rest after Cancel Test shows on the gauges that were drawn in Blue.
    static inline const QColor RestBlue{0, 0, 255};
    QString valueLabel(int i) { return text(("Label2(" + std::to_string(i) + ")").c_str()); }
    // Starts the run-up with the records each pass answers (the truck answers cylinder n's data
    // request with record n) and waits for its end.
    bool runUpWithPasses(const std::array<std::vector<std::optional<Bytes>>, 3>& passes) {
        // The first click sets the test up and the second starts it, so the first pass's records
        // must be in place before. The caller has to set the conditions for a running engine and
        // open the screen beforehand.
        side(128)->setTestRecords(RunUp, passes[0]);
        click("cbEngRunUpTest");
        click("cbEngRunUpTest");
        for (std::size_t p = 1; p < passes.size(); ++p) {
            // The records are swapped when the pass's last data request has been seen: after 6
            // requests for the second pass and after 12 for the third. The next pass must first
            // start cylinder 1 again, which leaves time for the swap. The count covers all run-up
            // requests logged so far, so an earlier run in the same test would trigger the swap
            // too soon.
            if (!waitFor([&] { return dataRequests(RunUp).size() >= 6 * p; }, 60s))
                return false;
            side(128)->setTestRecords(RunUp, passes[p]);
        }
        return waitFor([&] { return messages().contains("The Engine Run Up Test has completed"); },
                       60s);
    }
    bool boxShown(const QString& textShown) {
        // All boxes shown so far are searched, not just the latest, and the whole text must be
        // equal. A box followed by another one is still found, while a text that is merely
        // contained in a longer one is not.
        const auto& shown = boxes.shown();
        return std::any_of(shown.begin(), shown.end(),
                           [&](const auto& b) { return b.text == textShown; });
    }
    // The results file written by Cancel Test.
    std::string cancelWithResultsFile() {
        // The check box and the answer to the file dialog must be in place before the click,
        // because Cancel Test asks for the path while the click is being handled. The file is read
        // in binary so that its \r\n line ends reach the comparisons unchanged. A file that cannot
        // be opened gives an empty string.
        const auto file = home.root() / "results.txt";
        control<QCheckBox>("chkSaveToFile")->setChecked(true);
        fileDialogs.answerPath(QString::fromStdString(file.string()));
        click("cbCancelTest");
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
};

} // namespace

// ---- Engine compression ----

TEST_F(MeasuringTests, CompressionMeasuresEveryCylinderAndReports) {
    openScreen();
    // The same button carries the whole sequence: the first click sets the test up ("Start Test",
    // indicator 10, Back and the other test locked), the second starts it ("Stop Test", indicator
    // 12). The log is cleared between the two, so the start and the data requests counted below
    // belong to this run.
    click("cbEngineCompression");
    ASSERT_EQ(caption("cbEngineCompression"), "Start Test");
    EXPECT_EQ(indicator("pbECT"), 10);
    EXPECT_FALSE(control("cbBack")->isEnabled());
    EXPECT_FALSE(control("cbEngRunUpTest")->isEnabled());
    truck().clearReceived();
    click("cbEngineCompression");
    EXPECT_EQ(caption("cbEngineCompression"), "Stop Test");
    EXPECT_EQ(indicator("pbECT"), 12);
    ASSERT_TRUE(waitFor([&] { return messages().contains("Please Engage and Hold the Starter"); }));
    EXPECT_EQ(caption("cbEngineCompression"), "Stop Test") << "running: the button stops it";
    // The text ": 1" is the tail of a result such as "3.00 : 1", so its arrival marks the report
    // and with it the end of the run. The long limit covers the run and the six data waits that
    // follow it.
    ASSERT_TRUE(waitFor([&] { return messages().contains(": 1"); }, 60s));
    EXPECT_EQ(caption("cbEngineCompression"), "Start Test");
    EXPECT_EQ(indicator("pbECT"), 10);
    EXPECT_EQ(starts(Compression), (std::vector<std::uint8_t>{0}));
    // The six requests are alike, with item 0 instead of a cylinder number. What ties a reply to a
    // cylinder is the number in the record's first byte, which the next test relies on.
    EXPECT_EQ(dataRequests(Compression), std::vector<std::uint8_t>(6, 0));
    EXPECT_TRUE(messages().contains("Test Complete.  Disengage the Starter."));
    EXPECT_FALSE(messages().contains("Results missing"));
    const char* labels[] = {"3.00", "3.20", "2.80", "3.10", "2.90", "3.05"};
    // A gauge shows ten times the ratio as a whole number: 3.20 gives 32. Cylinder 6 with 3.05
    // gives 30.5, which goes to the even neighbour 30; rounding halves up would give 31.
    const int gauges[] = {30, 32, 28, 31, 29, 30}; // 30.5 to even
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(valueLabel(i), labels[i]) << i;
        EXPECT_EQ(gaugeValue(i), gauges[i]) << i;
    }
    // The caption shows the count of runs plus one, so the one run made here is shown as 2.
    EXPECT_EQ(control<QGroupBox>("Frame1")->title(), "Engine Compression Test 2");
    EXPECT_TRUE(messages().contains(QString(22, ' ') + "1" + QString(23, ' ') + "3.00 : 1"));

    const std::string file = cancelWithResultsFile();
    // The results file has a layout of its own: 14 and 15 blanks around the cylinder number where
    // the screen uses 22 and 23, and \r\n as line end. A change of the screen's columns must leave
    // these strings as they are.
    EXPECT_NE(file.find(std::string(12, ' ') + "Cylinder    Actual Compression    \r\n"),
              std::string::npos);
    EXPECT_NE(file.find(std::string(14, ' ') + "2" + std::string(15, ' ') + "3.20 : 1\r\n"),
              std::string::npos)
        << file;
    EXPECT_EQ(boxes.shown().back().title, "Engine Compression Test Completion");
}

// A record starts with its cylinder's number, followed by the ratio in hundredths, low byte first:
// 0x40, 0x01 is 320, shown as 3.20. The third reply carries number 2 and 0x0190, which is 400. It
// must count neither for cylinder 3, which stays at 0.00, nor for cylinder 2, where it would turn
// 3.20 into 4.00.
TEST_F(MeasuringTests, CompressionTakesOnlyTheRecordOfTheCylinderAsked) {
    // Cylinder 3 answers with cylinder 2's record, cylinder 5 not at all, cylinder 6 with a
    // short record.
    side(128)->setTestRecords(Compression,
                              {Bytes{1, 0x2C, 0x01, 0x64, 0}, Bytes{2, 0x40, 0x01, 0x64, 0},
                               Bytes{2, 0x90, 0x01, 0x64, 0}, Bytes{4, 0x36, 0x01, 0x64, 0},
                               std::nullopt, Bytes{6, 0x36, 0x01, 0x64}});
    openScreen();
    click("cbEngineCompression");
    click("cbEngineCompression");
    ASSERT_TRUE(waitFor([&] { return messages().contains(": 1"); }, 60s));
    // A wrong number, no reply and a record one byte short all end in the same message and leave
    // the value at 0.00. The missing reply additionally raises a message box, checked at the end.
    for (int n : {3, 5, 6})
        EXPECT_TRUE(messages().contains("Results missing for cylinder " + QString::number(n))) << n;
    for (int n : {1, 2, 4})
        EXPECT_FALSE(messages().contains("Results missing for cylinder " + QString::number(n)))
            << n;
    EXPECT_EQ(valueLabel(1), "3.20") << "cylinder 2 keeps its own record";
    EXPECT_EQ(valueLabel(2), "0.00");
    EXPECT_EQ(valueLabel(4), "0.00");
    EXPECT_EQ(valueLabel(5), "0.00");
    EXPECT_EQ(gaugeValue(2), 0);
    EXPECT_TRUE(boxShown("Failed to get test data for test 4")) << "no reply for cylinder 5";
}

// The controller ending the run (refused, stopped or any other code) leaves the running
// caption: the technician's press sends the stop and sets "Start Test".
class CompressionEnds : public MeasuringTests, public ::testing::WithParamInterface<int> {};

TEST_P(CompressionEnds, KeepTheRunningCaption) {
    const int end = GetParam();
    // The script lets the truck's run end by itself with the given code after two status polls. An
    // empty script, as used in other tests, runs until the tool stops it.
    side(128)->setTestScript(Compression, {.polls = 2, .end = static_cast<std::uint8_t>(end)});
    openScreen();
    click("cbEngineCompression");
    click("cbEngineCompression");
    // This sees the end on the truck's side. The screen learns of it from a later status poll,
    // hence the second wait for its message. Codes other than 2 and 4 have no message to wait for,
    // so there a fixed time has to cover the poll.
    ASSERT_TRUE(waitFor([&] { return !side(128)->test(Compression).running; }));
    if (end == 2)
        EXPECT_TRUE(
            waitFor([&] { return messages().contains("Engine Compression Test refused"); }));
    else if (end == 4)
        EXPECT_TRUE(
            waitFor([&] { return messages().contains("Engine Compression Test stopped"); }));
    else
        QTest::qWait(2500); // the ticks that read the end
    EXPECT_EQ(caption("cbEngineCompression"), "Stop Test");
    EXPECT_EQ(indicator("pbECT"), 12);
    // Only a completed run is followed by data requests; after these ends no record is asked for.
    // The stop below still goes out although the truck's run is already over, because the button
    // acts on its caption.
    EXPECT_TRUE(dataRequests(Compression).empty());
    click("cbEngineCompression");
    EXPECT_EQ(caption("cbEngineCompression"), "Start Test");
    EXPECT_EQ(indicator("pbECT"), 10);
    EXPECT_TRUE(waitFor([&] { return stopSent(128, Compression); }));
}

// Codes 2 and 4 have their own messages, refused and stopped. 7 stands for the codes without one.
INSTANTIATE_TEST_SUITE_P(Codes, CompressionEnds, ::testing::Values(2, 4, 7));

TEST_F(MeasuringTests, CancelTestDuringACompressionRunSendsTheStop) {
    side(128)->setTestScript(Compression, {}); // runs until stopped
    openScreen();
    click("cbEngineCompression");
    click("cbEngineCompression");
    // Waiting for a poll and then for the message makes sure that Cancel Test meets a run the
    // screen is already following, not the wait after the start, which has its own test below.
    ASSERT_TRUE(waitFor([&] { return side(128)->test(Compression).polls > 0; }));
    ASSERT_TRUE(waitFor([&] { return messages().contains("Please Engage and Hold the Starter"); }));
    EXPECT_EQ(caption("cbEngineCompression"), "Stop Test");
    click("cbCancelTest");
    EXPECT_TRUE(waitFor([&] { return stopSent(128, Compression); }));
    EXPECT_TRUE(waitFor([&] { return !side(128)->test(Compression).running; }));
    EXPECT_EQ(starts(Compression).size(), 1u);
    // Cancel Test leaves the test altogether, so the button gets its first caption back. Stopping
    // with the button itself keeps the test set up and shows "Start Test".
    EXPECT_EQ(caption("cbEngineCompression"), "Engine Compression");
}

TEST_F(MeasuringTests, CancelTestDuringTheDataWaitsDropsTheRest) {
    openScreen();
    click("cbEngineCompression");
    click("cbEngineCompression");
    // Two requests on the truck mean that the screen is waiting for the second cylinder's record.
    // The click therefore lands between two requests, with four cylinders still to ask for.
    ASSERT_TRUE(waitFor([&] { return dataRequests(Compression).size() == 2; }, 60s));
    EXPECT_FALSE(control("cbEngineCompression")->isEnabled()) << "held during the wait";
    EXPECT_TRUE(control("cbCancelTest")->isEnabled());
    click("cbCancelTest");
    // If the cancelled wait still ran on to its end, the third request would go out within this
    // time. The count staying at 2 shows that the rest of the sequence was dropped.
    QTest::qWait(800); // longer than a data wait
    EXPECT_EQ(dataRequests(Compression).size(), 2u);
    EXPECT_EQ(caption("cbEngineCompression"), "Engine Compression");
    EXPECT_TRUE(control("cbEngineCompression")->isEnabled());
    EXPECT_TRUE(control("cbBack")->isEnabled());
}

// Real input during a data wait: the screen's other controls and keys take nothing, Cancel Test
// still ends the test.
TEST_F(MeasuringTests, OnlyCancelTestTakesAClickDuringADataWait) {
    openScreen();
    click("cbEngineCompression");
    click("cbEngineCompression");
    ASSERT_TRUE(waitFor([&] { return dataRequests(Compression).size() == 1; }, 60s));
    // The screen's pointer is kept to show after the clicks and the Escape key that the same
    // screen is still there, neither left through Back nor built anew. The clicks are real mouse
    // events, which disabled widgets do not act on.
    QWidget* diags = screen("SpecialDiags");
    for (const char* name : {"cbEngineCompression", "cbBack", "cbChassisDyno"})
        QTest::mouseClick(control(name), Qt::LeftButton);
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_EQ(screen("SpecialDiags"), diags);
    EXPECT_EQ(caption("cbEngineCompression"), "Stop Test");
    QTest::mouseClick(control("cbCancelTest"), Qt::LeftButton);
    EXPECT_EQ(caption("cbEngineCompression"), "Engine Compression");
    QTest::qWait(800); // longer than a data wait
    EXPECT_EQ(dataRequests(Compression).size(), 1u);
    EXPECT_TRUE(control("cbBack")->isEnabled());
}

TEST_F(MeasuringTests, CompressionReadsItsFirstStatusAfterTheStartWait) {
    side(128)->setTestScript(Compression, {}); // runs until stopped
    openScreen();
    click("cbEngineCompression");
    auto* timer = screen("SpecialDiags")->findChild<QTimer*>("Timer1");
    ASSERT_NE(timer, nullptr);
    // The spy has to be in place before the start, or a tick during the start wait would be
    // missed. Because it counts 0 when the first message appears, that message can only come from
    // the status read at the end of the wait.
    QSignalSpy ticks(timer, &QTimer::timeout);
    click("cbEngineCompression");
    // The wait holds the screen, Cancel Test excepted; the test timer starts only after it.
    EXPECT_FALSE(control("cbEngineCompression")->isEnabled());
    EXPECT_TRUE(control("cbCancelTest")->isEnabled());
    EXPECT_FALSE(timer->isActive());
    EXPECT_TRUE(messages().isEmpty());
    ASSERT_TRUE(waitFor([&] { return !messages().isEmpty(); }));
    EXPECT_EQ(ticks.count(), 0) << "the status was read before the first tick";
    EXPECT_TRUE(messages().contains("128")) << messages().toStdString();
    EXPECT_TRUE(timer->isActive());
    EXPECT_TRUE(control("cbEngineCompression")->isEnabled());
    click("cbCancelTest");
    EXPECT_TRUE(waitFor([&] { return stopSent(128, Compression); }));
}

TEST_F(MeasuringTests, CancelTestDuringTheStartWaitReadsNothingMore) {
    side(128)->setTestScript(Compression, {});
    openScreen();
    click("cbEngineCompression");
    auto* timer = screen("SpecialDiags")->findChild<QTimer*>("Timer1");
    QSignalSpy ticks(timer, &QTimer::timeout);
    click("cbEngineCompression");
    // This click falls into the wait after the start. The start has already gone to the
    // controller, so a stop must follow, but the status read that was due at the end of the wait
    // must not happen and the timer must not start.
    click("cbCancelTest");
    EXPECT_TRUE(waitFor([&] { return stopSent(128, Compression); }));
    QTest::qWait(500); // longer than the wait and the first tick
    EXPECT_TRUE(messages().isEmpty()) << messages().toStdString();
    EXPECT_EQ(ticks.count(), 0);
    EXPECT_EQ(caption("cbEngineCompression"), "Engine Compression");
}

TEST_F(MeasuringTests, CylinderOptionsStartTheCountOfRunsAgain) {
    openScreen();
    click("cbEngineCompression");
    click("cbEngineCompression");
    // "Test All Cylinders" in the middle of a run: the count restarts at 0, which the frame's
    // caption shows as 1.
    ASSERT_TRUE(
        QMetaObject::invokeMethod(screen("SpecialDiags"), "SSOption1_Click", Q_ARG(int, 0)));
    ASSERT_TRUE(waitFor([&] { return messages().contains(": 1"); }, 60s));
    // The run had already been counted when the option reset the count to 0, and its end does not
    // count it again. The caption is therefore 1, where the same run without the option ends with
    // 2.
    EXPECT_EQ(control<QGroupBox>("Frame1")->title(), "Engine Compression Test 1");
}

// A cylinder box clicked while a measuring test's button is enabled says that the test data
// start again; the cylinder cutout test's boxes say nothing of the kind.
struct BoxCase {
    const char* what;
    const char* test; // the button that sets the test up
    bool note;
};

class CylinderBoxNote : public MeasuringTests, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(CylinderBoxNote, IsShownAndKeptForTheResultsFile) {
    const BoxCase& c = GetParam();
    setConditions(0, 0, 0, 1);
    openScreen();
    click(c.test);
    auto* box = control<QCheckBox>("SSCheck1(4)");
    // A second box is checked beforehand to show that the handler clears the others: afterwards
    // index 4 alone is left. setChecked() does not emit clicked(), so the handler is invoked by
    // name after the toggle, in the order a real click has.
    control<QCheckBox>("SSCheck1(1)")->setChecked(true);
    box->setChecked(true); // the click's own toggle, then its handler
    ASSERT_TRUE(QMetaObject::invokeMethod(screen("SpecialDiags"), "SSCheck1_Click", Q_ARG(int, 4)));
    const QString note =
        "\nChanging to a single cylinder test will reinitialize the test data buffers.\n\n";
    // The note is counted, not just searched for, so showing it twice would fail as well. The file
    // must carry the same text with \r\n for each line break.
    EXPECT_EQ(messages().count(note), c.note ? 1 : 0) << messages().toStdString();
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(control<QCheckBox>(("SSCheck1(" + std::to_string(i) + ")").c_str())->isChecked(),
                  i == 4)
            << i;
    const std::string file = cancelWithResultsFile();
    EXPECT_EQ(file.find("\r\nChanging to a single cylinder test will reinitialize the test data "
                        "buffers.\r\n\r\n") != std::string::npos,
              c.note)
        << file;
}

INSTANTIATE_TEST_SUITE_P(Tests, CylinderBoxNote,
                         ::testing::Values(BoxCase{"run up", "cbEngRunUpTest", true},
                                           BoxCase{"compression", "cbEngineCompression", true},
                                           BoxCase{"cutout", "cbCylinderTest", false}),
                         caseName<BoxCase>);

TEST_F(MeasuringTests, RunUpHintFollowsTheButtonsCaption) {
    setConditions(0, 600, 0, 1);
    side(128)->setTestScript(RunUp, {}); // runs until stopped
    openScreen();
    QWidget* s = screen("SpecialDiags");
    // The prompt and the help number are cleared before the pointer enters, so a value left from
    // an earlier hover cannot pass for a new one. The Enter event is sent directly to the button,
    // which needs no real pointer movement.
    auto hintOver = [&](const char* name) {
        window->setmessage("");
        platform::setHelpContextId(s, 0);
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(control(name), &enter);
        return window->PromptBox()->text();
    };
    EXPECT_EQ(hintOver("cbEngRunUpTest"), "Engine Run Up Test");
    EXPECT_EQ(platform::helpContextId(s), 205);
    click("cbEngRunUpTest");
    ASSERT_EQ(caption("cbEngRunUpTest"), "Start Test");
    EXPECT_EQ(hintOver("cbEngRunUpTest"), "Start Engine Run Up");
    EXPECT_EQ(platform::helpContextId(s), 205);
    click("cbEngRunUpTest");
    ASSERT_EQ(caption("cbEngRunUpTest"), "Stop Test");
    EXPECT_EQ(hintOver("cbEngRunUpTest"), "Stop Engine Run Up");
    EXPECT_EQ(hintOver("cbEngineCompression"), "Engine Compression Test") << "others keep theirs";
    click("cbCancelTest");
}

// A close of the main window while the screen waits for a controller waits for the wait's
// end; then the window closes, the started test is stopped and the trip codes are back.
enum class CloseIn { LoadWait, StartWait, DataWait, KernelWait };

struct CloseCase {
    const char* what;
    CloseIn in;
};

class CloseDuringAWait : public MeasuringTests, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseDuringAWait, IsHeldUntilTheWaitEnds) {
    const CloseCase& c = GetParam();
    bool heldOpen = false;
    // The state is taken right after close() returns, while the wait is still on: the window must
    // be visible and the screen present. close() is not called a second time, so the window
    // disappearing later shows that the screen kept the request and carried it out itself.
    auto closeNow = [&] {
        window->close();
        heldOpen = window->isVisible() && screen("SpecialDiags") != nullptr;
    };
    switch (c.in) {
    case CloseIn::LoadWait: // the pause for the engine controller's software id
        // This case opens the screen by hand so that the close falls into the pause during
        // loading.
        started();
        click("SpecialDiagnostic");
        closeNow();
        break;
    case CloseIn::StartWait:
        side(128)->setTestScript(Compression, {});
        openScreen();
        click("cbEngineCompression");
        click("cbEngineCompression");
        closeNow();
        break;
    case CloseIn::DataWait:
        openScreen();
        click("cbEngineCompression");
        click("cbEngineCompression");
        ASSERT_TRUE(waitFor([&] { return dataRequests(Compression).size() == 1; }, 60s));
        closeNow();
        break;
    case CloseIn::KernelWait:
        setConditions(0, 600, 0, 1);
        side(128)->setTestScript(RunUp, {});
        openScreen();
        click("cbEngRunUpTest");
        // The click on the start does not return until the conditions have been read, so a call
        // after it would come too late. The zero timer is queued before the click and fires from
        // the event loop that runs during those reads. Clearing the log keeps the later check to
        // this one start.
        truck().clearReceived();
        // Comes in while the start's conditions are read from the vehicle controller.
        QTimer::singleShot(0, window.get(), closeNow);
        click("cbEngRunUpTest");
        break;
    }
    EXPECT_TRUE(heldOpen);
    ASSERT_TRUE(waitFor([&] { return !window->isVisible(); }, 60s));
    switch (c.in) {
    case CloseIn::LoadWait:
        EXPECT_TRUE(control("cbBack")->isEnabled()) << "the load was finished";
        break;
    case CloseIn::StartWait:
        EXPECT_FALSE(messages().isEmpty()) << "the status read after the wait";
        EXPECT_TRUE(stopSent(128, Compression));
        break;
    case CloseIn::DataWait:
        // Each record's wait ends in the next request: the close waits for the last.
        EXPECT_EQ(dataRequests(Compression).size(), 6u);
        EXPECT_TRUE(messages().contains(": 1"));
        break;
    case CloseIn::KernelWait:
        // The reads were not cut: the start went out, and the close stopped it.
        EXPECT_TRUE(waitFor([&] { return stopSent(128, RunUp); }));
        EXPECT_EQ(starts(RunUp), (std::vector<std::uint8_t>{1}));
        break;
    }
    // Checked for all four waits: byte 40 of the vehicle controller's fleet table is what shows
    // that the trip codes are back on, so the close must have run the screen's normal clean-up.
    EXPECT_EQ(side(142)->ramImage(FleetTable).value()[40], 1);
}

INSTANTIATE_TEST_SUITE_P(Waits, CloseDuringAWait,
                         ::testing::Values(CloseCase{"load wait", CloseIn::LoadWait},
                                           CloseCase{"start wait", CloseIn::StartWait},
                                           CloseCase{"data wait", CloseIn::DataWait},
                                           CloseCase{"kernel wait", CloseIn::KernelWait}),
                         caseName<CloseCase>);

TEST_F(MeasuringTests, CompressionSetUpWithTheEngineRunning) {
    openScreen();
    // The engine starts turning after the screen has loaded, so the refusal has to come from
    // values read at the click. The button keeps its first caption, which means the test was not
    // even set up.
    setConditions(0, 600, 0, 1);
    click("cbEngineCompression");
    EXPECT_TRUE(messages().contains("The engine must not be running to perform the current Test."));
    EXPECT_TRUE(messages().contains("Engine must NOT be running to start the compression test."));
    EXPECT_EQ(caption("cbEngineCompression"), "Engine Compression");
}

// ---- Engine run-up ----

TEST_F(MeasuringTests, RunUpRunsEveryCylinderThreeTimesAndEvaluates) {
    // The conditions the run-up needs: standing still, engine at 600 rpm, pedal released, parking
    // brake set. Other tests change one of them to provoke a refusal.
    setConditions(0, 600, 0, 1);
    openScreen();
    click("cbEngRunUpTest");
    ASSERT_EQ(caption("cbEngRunUpTest"), "Start Test");
    EXPECT_TRUE(messages().contains("Engine must be running at idle to start the Run-Up test."));
    truck().clearReceived();
    click("cbEngRunUpTest");
    EXPECT_EQ(caption("cbEngRunUpTest"), "Stop Test");
    ASSERT_TRUE(
        waitFor([&] { return messages().contains("The Engine Run Up Test has completed"); }, 90s));
    // The order matters as well as the number: 1 to 6 is run through three times, rather than each
    // cylinder three times in a row. The data requests follow the same order because each run is
    // read before the next start.
    const std::vector<std::uint8_t> pass{1, 2, 3, 4, 5, 6};
    std::vector<std::uint8_t> three;
    for (int p = 0; p < 3; ++p)
        three.insert(three.end(), pass.begin(), pass.end());
    EXPECT_EQ(starts(RunUp), three);
    EXPECT_EQ(dataRequests(RunUp), three);
    // Five cylinders at 1000 rpm/sec and cylinder 5 at 600: the engine average leaves out one
    // of the highest and the lowest.
    EXPECT_TRUE(messages().contains("The average cylinder acceleration rate is 1000.0"));
    // Index 4 is cylinder 5. It is marked in light blue for its low rate. A plain mean of all six
    // would be 933.3; dropping one 1000 and the 600 leaves four values of 1000, hence the 1000.0
    // in the message.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(valueLabel(i), i == 4 ? "600.00" : "1000.00") << i;
        EXPECT_EQ(gaugeValue(i), i == 4 ? 600 : 1000) << i;
        EXPECT_EQ(gaugeColour(i), i == 4 ? LightBlue : Blue) << i;
        EXPECT_TRUE(paintsIn(i, gaugeColour(i))) << i;
    }
    EXPECT_EQ(caption("cbEngRunUpTest"), "Start Engine Run Up");
    EXPECT_EQ(indicator("pbERUT"), 10);
    const std::string file = cancelWithResultsFile();
    EXPECT_NE(file.find("    Cylinder    Average Acceleration\r\n"), std::string::npos) << file;
    EXPECT_NE(file.find(std::string(14, ' ') + "5" + std::string(15, ' ') + "600.0 rpm/sec\r\n"),
              std::string::npos)
        << file;
    EXPECT_NE(file.find("The average cylinder acceleration rate is 1000.0\r\n"), std::string::npos);
    // Cancel Test puts the gauges back in their rest colours.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(gaugeColour(i), RestBlue) << i;
}

TEST_F(MeasuringTests, RunUpMissingRecordsAndAConditionLostBetweenCylinders) {
    setConditions(0, 600, 0, 1);
    // Cylinder 2 answers with cylinder 1's record, cylinder 3 not at all.
    Bytes one{1, 0x20, 0xA1, 0x07, 0x00, 0x58, 0x02, 0x4C, 0x04};
    side(128)->setTestRecords(
        RunUp, {one, one, std::nullopt, Bytes{4, 0x20, 0xA1, 0x07, 0x00, 0x58, 0x02, 0x4C, 0x04}});
    openScreen();
    click("cbEngRunUpTest");
    click("cbEngRunUpTest");
    // The fourth request means that cylinder 4 has run and its record is on the way. The brake is
    // released now, so the loss is noticed by the check ahead of cylinder 5: record 4 is still
    // taken, and no start for 5 goes out. The truck therefore needs only four records.
    ASSERT_TRUE(waitFor([&] { return dataRequests(RunUp).size() == 4; }, 60s));
    // The parking brake released while cylinder 4's record is awaited.
    setConditions(0, 600, 0, 0);
    ASSERT_TRUE(waitFor([&] { return messages().contains("its conditions are no longer met"); }));
    QTest::qWait(500);
    EXPECT_EQ(starts(RunUp), (std::vector<std::uint8_t>{1, 2, 3, 4}));
    EXPECT_TRUE(
        messages().contains("The parking brake must be set to perform the Engine RunUp Test."));
    EXPECT_TRUE(messages().contains("Results missing for cylinder 2"));
    EXPECT_TRUE(messages().contains("Results missing for cylinder 3")) << messages().toStdString();
    EXPECT_FALSE(messages().contains("Results missing for cylinder 1"));
    EXPECT_FALSE(messages().contains("Results missing for cylinder 4"));
    EXPECT_TRUE(boxShown("Failed to get test data for test 5"));
    // The test stays set up after losing its conditions, so it can be started again; the
    // completion message must not appear.
    EXPECT_EQ(caption("cbEngRunUpTest"), "Start Test");
    EXPECT_FALSE(messages().contains("The Engine Run Up Test has completed"));
}

namespace {

// A run-up record of 500000 us from 600 rpm to 1100 (1000 rpm/sec), cylinder 5's to 900
// (600 rpm/sec).
Bytes soundRunUpRecord(std::uint8_t cylinder) {
    // The record holds the cylinder, the time in microseconds as four bytes, then the first and
    // the last speed as two bytes each, low byte first. 0x0007A120 is 500000 us and 0x0258 is 600
    // rpm. With 0x044C (1100) the change is 500 rpm in half a second, with 0x0384 (900) it is 300.
    const bool five = cylinder == 5;
    return Bytes{cylinder,
                 0x20,
                 0xA1,
                 0x07,
                 0x00,
                 0x58,
                 0x02,
                 std::uint8_t(five ? 0x84 : 0x4C),
                 std::uint8_t(five ? 0x03 : 0x04)};
}

} // namespace

// A record that never came is no rate of 0: cylinder 3 averages the two passes that delivered
// one, and cylinder 6, with none, shows "N/A" and stays out of the engine's average.
TEST_F(MeasuringTests, RunUpAveragesTheRecordsDelivered) {
    setConditions(0, 600, 0, 1);
    const auto record = [](std::uint8_t cylinder) -> std::optional<Bytes> {
        if (cylinder == 6)
            return std::nullopt;
        return soundRunUpRecord(cylinder);
    };
    std::array<std::vector<std::optional<Bytes>>, 3> passes;
    // Passes are counted from 0 here, so cylinder 3 loses its record in the third pass, while
    // cylinder 6 has none in all three.
    for (int pass = 0; pass < 3; ++pass)
        for (std::uint8_t c = 1; c <= 6; ++c)
            passes[static_cast<std::size_t>(pass)].push_back(pass == 2 && c == 3 ? std::nullopt
                                                                                 : record(c));
    openScreen();
    ASSERT_TRUE(runUpWithPasses(passes));
    EXPECT_EQ(messages().count("Results missing for cylinder 3"), 1);
    // Counting the missing record as 0 would give 2000 / 3 = 666.67 instead of 1000.00. Likewise
    // cylinder 6 taken as 0 would pull the engine's average down to 900.0: the values left after
    // dropping one 1000 and the 0 would be three times 1000 and 600.
    EXPECT_EQ(valueLabel(2), "1000.00");
    EXPECT_EQ(gaugeColour(2), Blue);
    EXPECT_EQ(valueLabel(5), "N/A");
    EXPECT_EQ(gaugeValue(5), 0);
    // A cylinder without a rate is not marked as a weak one, although its gauge stands at 0.
    EXPECT_EQ(gaugeColour(5), Blue);
    EXPECT_TRUE(messages().contains("The average cylinder acceleration rate is 1000.0"));
    EXPECT_TRUE(messages().contains(QString(22, ' ') + "6" + QString(23, ' ') + "N/A\n"));
}

// A record whose rate does not fit a 32-bit integer (3 us for a change of 30720 or 61439 rpm)
// counts as no record: cylinders 1 and 4 (no sound pass) show and save "N/A", cylinder 3
// averages its two sound passes, and the engine's average and the marks come from the sound
// cylinders only.
TEST_F(MeasuringTests, RunUpRateBeyondAnIntegerIsNoRate) {
    setConditions(0, 600, 0, 1);
    // Speeds are signed here: 0x8800 is -30720 and 0x77FF is 30719. A change of 61439 rpm in 3 us
    // is about 20.5 thousand million rpm/sec, and -30720 rpm gives about -10.2 thousand million,
    // so the 32-bit range is exceeded in both directions. Cylinder 3 gets such a record in the
    // second pass alone.
    const auto record = [](std::uint8_t cylinder, int pass) -> std::optional<Bytes> {
        if (cylinder == 1 || cylinder == 4 || (cylinder == 3 && pass == 1)) {
            if (pass == 1) // 3 us from -30720 rpm to 30719
                return Bytes{cylinder, 0x03, 0x00, 0x00, 0x00, 0x00, 0x88, 0xFF, 0x77};
            return Bytes{cylinder, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x88}; // 0 to -30720
        }
        return soundRunUpRecord(cylinder);
    };
    std::array<std::vector<std::optional<Bytes>>, 3> passes;
    for (int pass = 0; pass < 3; ++pass)
        for (std::uint8_t c = 1; c <= 6; ++c)
            passes[static_cast<std::size_t>(pass)].push_back(record(c, pass));
    openScreen();
    ASSERT_TRUE(runUpWithPasses(passes));
    // Three full passes of six: a record that cannot be used does not end the run or cause a
    // repeated request.
    EXPECT_EQ(dataRequests(RunUp).size(), 18u);
    for (const int i : {0, 3}) {
        EXPECT_EQ(valueLabel(i), "N/A") << i;
        EXPECT_EQ(gaugeValue(i), 0) << i;
        EXPECT_EQ(gaugeColour(i), Blue) << i;
    }
    EXPECT_EQ(valueLabel(2), "1000.00");
    EXPECT_EQ(gaugeValue(2), 1000);
    for (const int i : {1, 2, 5})
        EXPECT_EQ(gaugeColour(i), Blue) << i;
    EXPECT_EQ(valueLabel(4), "600.00");
    EXPECT_EQ(gaugeColour(4), LightBlue);
    const QString shown = messages();
    EXPECT_TRUE(shown.contains(QString(22, ' ') + "1" + QString(23, ' ') + "N/A\n"));
    EXPECT_TRUE(shown.contains(QString(22, ' ') + "4" + QString(23, ' ') + "N/A\n"));
    EXPECT_EQ(shown.count("Results missing for cylinder 1"), 3);
    EXPECT_EQ(shown.count("Results missing for cylinder 3"), 1);
    EXPECT_EQ(shown.count("Results missing for cylinder 4"), 3);
    // The usable rates are 1000 for cylinders 2, 3 and 6 and 600 for cylinder 5. Without one 1000
    // and the 600, two values of 1000 remain, so the average is 1000.0, where a plain mean would
    // be 900.0.
    EXPECT_TRUE(shown.contains("The average cylinder acceleration rate is 1000.0"));
    // 2147483648 is 2 to the power of 31, the size of the value that an overflowing conversion to
    // a 32-bit integer commonly leaves behind. It must show up neither on the screen nor in the
    // file.
    EXPECT_FALSE(shown.contains("2147483648")) << shown.toStdString();
    // The box belongs to a missing reply. Here the replies did arrive and only their contents were
    // rejected, so the message alone appears.
    EXPECT_FALSE(boxShown("Failed to get test data for test 5"));
    const std::string file = cancelWithResultsFile();
    for (const auto& [cylinder, rate] :
         {std::pair{"1", "N/A"}, std::pair{"2", "1000.0 rpm/sec"}, std::pair{"3", "1000.0 rpm/sec"},
          std::pair{"4", "N/A"}, std::pair{"5", "600.0 rpm/sec"}})
        EXPECT_NE(file.find(std::string(14, ' ') + cylinder + std::string(15, ' ') + rate + "\r\n"),
                  std::string::npos)
            << cylinder << "\n"
            << file;
    EXPECT_NE(file.find("The average cylinder acceleration rate is 1000.0\r\n"), std::string::npos)
        << file;
    EXPECT_EQ(file.find("2147483648"), std::string::npos) << file;
}

TEST_F(MeasuringTests, RunUpStartRefusedWithThePedalPressed) {
    // A pedal at exactly 2 tests the limit itself: "less than 2%" excludes it. Engine speed and
    // parking brake are in order, so the pedal is the one reason for the refusal.
    setConditions(0, 600, 2, 1);
    openScreen();
    click("cbEngRunUpTest");
    truck().clearReceived();
    click("cbEngRunUpTest");
    EXPECT_TRUE(messages().contains(
        "The throttle pedal must be less than 2% to perform the Engine RunUp Test."));
    EXPECT_EQ(boxes.shown().back().text, "Could NOT perform the Engine RunUp Test");
    EXPECT_EQ(caption("cbEngRunUpTest"), "Engine Run Up Test");
    EXPECT_EQ(indicator("pbERUT"), 12);
    // The truck gets time to receive a late start before the absence is checked.
    QTest::qWait(200);
    EXPECT_TRUE(starts(RunUp).empty());
}

// The engine brake and VGT frames stand where the gauges are and show no cylinder numbers; a
// gauge test set up after them shows its six again.
TEST_F(MeasuringTests, BrakeAndVgtFramesShowNoCylinderNumbers) {
    openScreen();
    QWidget* screenShown = screen("SpecialDiags");
    // isVisibleTo() asks whether a label would be shown within the screen, whatever the state of
    // the window around it. The index is turned into the cylinder number, so index 0 is reported
    // as 1.
    const auto numbersShown = [&] {
        std::vector<int> out;
        for (int i = 0; i < 8; ++i)
            if (control<QWidget>(("Label1(" + std::to_string(i) + ")").c_str())
                    ->isVisibleTo(screenShown))
                out.push_back(i + 1);
        return out;
    };
    for (const auto& [test, frame] :
         {std::pair{"cbEngBrakeRelayClickTest", "Frame4"}, std::pair{"cbVGTTest", "frVGT"}}) {
        SCOPED_TRACE(test);
        click(test);
        ASSERT_TRUE(control<QWidget>(frame)->isVisibleTo(screenShown));
        EXPECT_EQ(numbersShown(), std::vector<int>{});
        click("cbCancelTest");
    }
    click("cbEngineCompression");
    // Only the first six numbers found are compared; labels 7 and 8 are left open. Taking the
    // smaller of 6 and the size keeps the range inside the vector, so too few labels give a failed
    // comparison, not a read past the end.
    const std::vector<int> shown = numbersShown();
    EXPECT_EQ(
        std::vector<int>(shown.begin(), shown.begin() + std::min<std::size_t>(6, shown.size())),
        (std::vector<int>{1, 2, 3, 4, 5, 6}));
    click("cbCancelTest");
}

// ---- VGT calibration ----

namespace {

// How the run leaves the table. Both NotWritten and NoAccess expect it unchanged and unsaved;
// NoAccess additionally expects that the controller approved no access request.
enum class VgtEnd { Written, NotWritten, NoAccess };

struct VgtCase {
    const char* what;
    // Two values of two bytes, high byte first, the maximum before the minimum: 0x03, 0x84, 0x0B,
    // 0xB8 is a maximum of 900 and a minimum of 3000 counts. The maximum position has the lower
    // voltage.
    Bytes stored;            // offsets 488-491 before the run
    // The record has one leading byte and then the minimum before the maximum, the reverse of the
    // table's order. Copying its bytes straight into the table would swap the limits.
    Bytes record;            // the controller's result record
    // Only the first letter is evaluated. An empty text also makes the test insist that the
    // question does not appear.
    const char* answer;      // to "program anyway?": "Yes", "No" or "" (not asked)
    bool engineStartsInWait; // the engine turns during the 4 s wait
    // An empty text leaves the truck's password setting as it is; any other sets one, which makes
    // the access fail.
    const char* password;    // of data type 4 on the engine controller
    bool writeRefused;
    VgtEnd end;
    const char* box; // the message box the run ends with
};

class VgtCalibration : public MeasuringTests, public ::testing::WithParamInterface<VgtCase> {};

// The image is taken by value, so the caller's copy stays unchanged. It must be at least 492 bytes
// long, as four limit bytes are copied over offsets 488 to 491 without a check.
Bytes withLimits(Bytes image, const Bytes& limits) {
    std::copy(limits.begin(), limits.end(), image.begin() + 488);
    return image;
}

} // namespace

TEST_P(VgtCalibration, ChecksTheNewLimitsAndWritesThemOnlyWhenAllowed) {
    const VgtCase& c = GetParam();
    // The truck's own table is kept except for the limits. The complete image is then the
    // reference for the cases that must not write, so a stray write at another offset would fail
    // too.
    const Bytes image = withLimits(side(128)->ramImage(CalibrationTable).value(), c.stored);
    side(128)->addTable(CalibrationTable, image);
    side(128)->setTestRecords(Vgt, {c.record});
    if (c.password[0] != '\0')
        side(128)->setPassword(4, c.password);
    if (c.writeRefused)
        side(128)->setFault(sim::Request::tableWrite,
                            {sim::ReplyFault::Kind::refusal, sim::addressInvalid});
    // The answer has to be queued before the run, because the question comes up in the middle of
    // it.
    if (c.answer[0] != '\0')
        boxes.answer(c.answer[0] == 'Y' ? platform::MsgBoxResult::Yes : platform::MsgBoxResult::No);
    openScreen();
    ASSERT_TRUE(control("cbVGTTest")->isEnabled());
    click("cbVGTTest");
    ASSERT_EQ(caption("cbVGTTest"), "Start Test");
    EXPECT_EQ(indicator("pbVGT"), 10);
    EXPECT_TRUE(messages().contains("Ensure air pressure available and engine warmed up"));
    truck().clearReceived();
    click("cbVGTTest");
    EXPECT_TRUE(waitFor([&] { return starts(Vgt) == std::vector<std::uint8_t>{2}; }));
    // A reset on the truck shows that the check for a stopped engine ahead of the resets has been
    // passed. Turning the engine on now leaves the later check, just before the write, to prevent
    // the writing. The box about cycling power still ends the run.
    if (c.engineStartsInWait) {
        ASSERT_TRUE(waitFor([&] { return side(128)->resets() > 0; }, 60s));
        setConditions(0, 600, 0, 1);
    }
    ASSERT_TRUE(waitFor([&] { return boxShown(c.box); }, 60s)) << c.box;
    // Leaves time for a late write or save, which the comparisons of the images below would then
    // find.
    QTest::qWait(300);
    // Asked whether to program values that hardly differ.
    EXPECT_EQ(boxShown("Calibration not required, program anyway?"), c.answer[0] != '\0');
    EXPECT_EQ(messages().contains("Calibration not required"), c.answer[0] != '\0');
    EXPECT_TRUE(messages().contains("Values read:  Max "));
    if (c.record == Bytes{0, 0x0B, 0xB8, 0x03, 0x84}) {
        EXPECT_TRUE(messages().contains("Results received:  Max 1099.706 mv   Min 3665.688 mv"))
            << messages().toStdString();
    }
    const auto ram = side(128)->ramImage(CalibrationTable).value();
    const auto eeprom = side(128)->eepromImage(CalibrationTable).value();
    // The result in table order: maximum 900, then minimum 3000 counts. RAM and EEPROM are
    // compared separately because the write changes the one and the save carries it into the
    // other.
    const Bytes written{0x03, 0x84, 0x0B, 0xB8};
    const auto saves = side(128)->saves();
    const auto accesses = side(128)->accesses();
    switch (c.end) {
    case VgtEnd::Written:
        EXPECT_EQ(Bytes(ram.begin() + 488, ram.begin() + 492), written);
        EXPECT_EQ(Bytes(eeprom.begin() + 488, eeprom.begin() + 492), written);
        EXPECT_EQ(saves, (std::vector<std::uint8_t>{CalibrationTable}));
        ASSERT_FALSE(accesses.empty());
        EXPECT_EQ(accesses.back().type, 4);
        EXPECT_TRUE(accesses.back().approved);
        EXPECT_TRUE(messages().contains("Minimum position value written"));
        {
            // Resets, link-on, access, the write of offset 488, the save, the resets again.
            std::vector<std::pair<std::uint8_t, std::uint8_t>> order;
            // The log is reduced to pairs of controller and message id. Id 95 is kept only with a
            // 'w' in byte 5, which sets writes apart from its other uses, and immediate repeats
            // are folded into one entry.
            for (const Bytes& m : truck().received()) {
                if (m.size() < 5 || m[0] != 172 || m[1] != 254)
                    continue;
                const std::uint8_t id = m[3];
                const bool write = id == 95 && m.size() > 5 && m[5] == 'w';
                if (id == 92 || id == 73 || id == 87 || id == 94 || write)
                    if (order.empty() || order.back() != std::pair{m[2], id})
                        order.emplace_back(m[2], id);
            }
            const std::vector<std::pair<std::uint8_t, std::uint8_t>> expected{
                {128, 92}, {142, 92}, {128, 73}, {142, 73}, {128, 87},
                {128, 95}, {128, 94}, {128, 92}, {142, 92}};
            // The access exchange sends its own link-on messages before its request.
            std::vector<std::pair<std::uint8_t, std::uint8_t>> seen;
            // Pairs already seen are dropped so that the link-on messages repeated by the access
            // exchange do not disturb the order. Id 92 is exempt, because the resets of both
            // controllers are expected twice, before the access and after the save.
            for (const auto& o : order)
                if (seen.empty() || std::find(seen.begin(), seen.end(), o) == seen.end() ||
                    o.second == 92)
                    seen.push_back(o);
            EXPECT_EQ(seen, expected);
        }
        break;
    case VgtEnd::NotWritten:
    case VgtEnd::NoAccess:
        // The whole table is compared, not just the limits, so the run must have left the rest
        // alone as well.
        EXPECT_EQ(ram, image);
        EXPECT_EQ(eeprom, image);
        EXPECT_TRUE(saves.empty()) << "no EEPROM save";
        break;
    }
    if (c.end == VgtEnd::NoAccess) {
        EXPECT_TRUE(std::none_of(accesses.begin(), accesses.end(),
                                 [](const auto& a) { return a.approved; }));
    }
}

// One count is about 1.2219 mV. New limits equal to the stored ones, or one count away (901 and
// 3001 against 900 and 3000), lead to the question, while 100 counts away (800 and 2900) they are
// written without it. In "out of range" the maximum 0x0684 is 1668 counts, about 2038 mV, just
// above the 2000 mV allowed. With "No" the limits stay, and the run still ends with the box about
// cycling power.
INSTANTIATE_TEST_SUITE_P(
    Cases, VgtCalibration,
    ::testing::Values(
        VgtCase{"calibrated",
                {0x03, 0x20, 0x0B, 0x54},
                {0, 0x0B, 0xB8, 0x03, 0x84},
                "",
                false,
                "",
                false,
                VgtEnd::Written,
                "Cycle power with the key switch before continuing"},
        VgtCase{"not required no",
                {0x03, 0x84, 0x0B, 0xB8},
                {0, 0x0B, 0xB8, 0x03, 0x84},
                "No",
                false,
                "",
                false,
                VgtEnd::NoAccess,
                "Cycle power with the key switch before continuing"},
        VgtCase{"not required yes",
                {0x03, 0x85, 0x0B, 0xB9},
                {0, 0x0B, 0xB8, 0x03, 0x84},
                "Yes",
                false,
                "",
                false,
                VgtEnd::Written,
                "Cycle power with the key switch before continuing"},
        VgtCase{"out of range",
                {0x03, 0x20, 0x0B, 0x54},
                {0, 0x0B, 0xB8, 0x06, 0x84},
                "",
                false,
                "",
                false,
                VgtEnd::NoAccess,
                "Values out of range:\nCheck the VGT mechanism and position sensor.\nRefer to "
                "the service manual for more information."},
        VgtCase{"access refused",
                {0x03, 0x20, 0x0B, 0x54},
                {0, 0x0B, 0xB8, 0x03, 0x84},
                "",
                false,
                "SECRET",
                false,
                VgtEnd::NoAccess,
                "Unable to get access to program VGT limits"},
        VgtCase{"write refused",
                {0x03, 0x20, 0x0B, 0x54},
                {0, 0x0B, 0xB8, 0x03, 0x84},
                "",
                false,
                "",
                true,
                VgtEnd::NotWritten,
                "Failed to write VGT position voltages"},
        VgtCase{"engine running at the write",
                {0x03, 0x20, 0x0B, 0x54},
                {0, 0x0B, 0xB8, 0x03, 0x84},
                "",
                true,
                "",
                false,
                VgtEnd::NotWritten,
                "Cycle power with the key switch before continuing"},
        // Both limits 0: the minimum's change (3665 mV) exceeds every span, yet the values lie
        // in their ranges.
        VgtCase{"uncalibrated table",
                {0, 0, 0, 0},
                {0, 0x0B, 0xB8, 0x03, 0x84},
                "",
                false,
                "",
                false,
                VgtEnd::Written,
                "Cycle power with the key switch before continuing"}),
    caseName<VgtCase>);

TEST_F(MeasuringTests, VgtEngineRunningBeforeTheResetsWritesNothing) {
    openScreen();
    click("cbVGTTest");
    click("cbVGTTest");
    // The data request shows that the calibration has run and the result is being read, while the
    // resets are still ahead. The engine turning from here on must stop the sequence before them,
    // so there is neither a reset nor an access request.
    ASSERT_TRUE(waitFor([&] { return side(128)->test(Vgt).dataRequests > 0; }, 60s));
    setConditions(0, 600, 0, 1);
    ASSERT_TRUE(waitFor([&] { return boxShown("Ensure engine stopped before proceeding"); }, 60s));
    ASSERT_TRUE(waitFor([&] { return caption("cbVGTTest") == "Start Test"; }, 60s));
    EXPECT_EQ(side(128)->resets(), 0);
    EXPECT_TRUE(side(128)->accesses().empty());
    EXPECT_TRUE(messages().contains("The VGT limits were not written."));
}

TEST_F(MeasuringTests, VgtStoredLimitsUnreadableSendsNoStart) {
    // The read of the stored limits is refused at their first offset. They are read before the
    // start goes out, so the controller must see no start, and the test stays set up for another
    // try.
    side(128)->setReadFault(CalibrationTable, 488,
                            {sim::ReplyFault::Kind::refusal, sim::addressInvalid});
    openScreen();
    click("cbVGTTest");
    truck().clearReceived();
    click("cbVGTTest");
    EXPECT_EQ(boxes.shown().back().text, "Unable to read vane position data");
    EXPECT_EQ(caption("cbVGTTest"), "Start Test");
    QTest::qWait(200);
    EXPECT_TRUE(starts(Vgt).empty());
}

class VgtLevels : public MeasuringTests, public ::testing::WithParamInterface<const char*> {};

TEST_P(VgtLevels, SetUpRefusesTheEngineVisibly) {
    openScreen(); // the session took the advanced engine of level 334 at connect
    // The data is changed after the session has connected, so the screen has to be left and opened
    // again before it sees the new value. The button is still enabled after loading; the refusal
    // comes with the click.
    controller(128)->setData(234, bytesOf(GetParam()));
    click("cbBack");
    click("SpecialDiagnostic");
    ASSERT_TRUE(waitFor([&] { return control("cbBack") && control("cbBack")->isEnabled(); }));
    ASSERT_TRUE(control("cbVGTTest")->isEnabled());
    truck().clearReceived();
    click("cbVGTTest");
    EXPECT_TRUE(control<QWidget>("Text1")->isVisibleTo(screen("SpecialDiags")));
    EXPECT_TRUE(messages().contains("This test is valid only for EDC7 ECU's."));
    // The refusal locks this one test, while Back and the other tests stay available.
    EXPECT_FALSE(control("cbVGTTest")->isEnabled());
    EXPECT_TRUE(control("cbBack")->isEnabled());
    EXPECT_TRUE(control("cbEngineCompression")->isEnabled());
    QTest::qWait(200);
    EXPECT_TRUE(starts(Vgt).empty());
}

// The values contain asterisks, which GoogleTest does not allow in names, so the cases are named
// by their index: Level0 and Level1.
INSTANTIATE_TEST_SUITE_P(Levels, VgtLevels, ::testing::Values("333*A*7QZ5200", "363*A*7QZ5200"),
                         [](const auto& info) { return "Level" + std::to_string(info.index); });

// The self-tests on the default truck, as the README tells them: its engine idles, so the
// run-up test runs until it is stopped while the compression and engine brake tests answer
// that the engine must not be running.
class DefaultTruckSelfTests : public SpecialDiagsTest {
protected:
    void SetUp() override {
        SpecialDiagsTest::SetUp();
        sim::loadProfile(truck(), sim::defaultProfile());
    }
};

// The two tests that need a stopped engine refuse at different points: compression already at
// set-up, so one click is enough, and the brake test only when it is started, after its message
// box. The truck's counter of starts proves that nothing went out.
TEST_F(DefaultTruckSelfTests, RunUpRunsUntilStoppedAndTheEngineOffTestsAreRefused) {
    openScreen();
    click("cbEngineCompression");
    EXPECT_TRUE(messages().contains("Engine must NOT be running to start the compression test."));
    EXPECT_EQ(caption("cbEngineCompression"), "Engine Compression");
    click("cbCancelTest");

    click("cbEngBrakeRelayClickTest");
    ASSERT_EQ(caption("cbEngBrakeRelayClickTest"), "Start Brake Test");
    boxes.answer(platform::MsgBoxResult::Ok);
    click("cbEngBrakeRelayClickTest");
    EXPECT_TRUE(messages().contains("The engine must not be running to perform the current Test."));
    EXPECT_EQ(boxes.shown().back().text, "Could NOT perform the Engine Brake Test");
    EXPECT_EQ(side(128)->test(3).starts, 0);
    click("cbCancelTest");

    click("cbEngRunUpTest");
    ASSERT_EQ(caption("cbEngRunUpTest"), "Start Test");
    // Its "Press F1 for additional help." is answered by the help layer: no help file.
    EXPECT_TRUE(messages().contains("Press F1 for additional help."));
    // The Enter event must come before the key: it puts the button's help number 205 on the
    // screen, and F1 then asks for that topic.
    platform::installHelpLayer();
    QEvent enter(QEvent::Enter); // the pointer over the button, as after its click
    QApplication::sendEvent(control("cbEngRunUpTest"), &enter);
    QTest::keyClick(control("cbEngRunUpTest"), Qt::Key_F1);
    ASSERT_FALSE(boxes.shown().empty());
    EXPECT_EQ(boxes.shown().back().text, "Help topic 205 is not installed.");
    click("cbEngRunUpTest");
    EXPECT_EQ(caption("cbEngRunUpTest"), "Stop Test");
    // Three polls with the test still running show that the screen keeps following it and that the
    // truck does not end it by itself.
    ASSERT_TRUE(waitFor([&] { return side(128)->test(RunUp).polls >= 3; }));
    EXPECT_TRUE(side(128)->test(RunUp).running);
    EXPECT_EQ(caption("cbEngRunUpTest"), "Stop Test");
    boxes.answer(platform::MsgBoxResult::Ok);
    click("cbCancelTest");
    EXPECT_TRUE(waitFor([&] { return !side(128)->test(RunUp).running; }));
    EXPECT_EQ(controller(128)->parameter(190), 2600u) << "back at its idle speed";
}

// The default truck's stored VGT limits are calibrated ones, read as the engine controller holds
// them; its calibration result, written with the engine stopped, is what the next run reads.
TEST_F(DefaultTruckSelfTests, VgtCalibrationReadsBackWhatItWrote) {
    const auto limitsIn = [](const Bytes& image) {
        return Bytes(image.begin() + 488, image.begin() + 492);
    };
    ASSERT_EQ(limitsIn(side(128)->ramImage(CalibrationTable).value()),
              (Bytes{0x03, 0x84, 0x0B, 0xB8}));
    // This truck's engine idles by default, and the limits are not written with the engine
    // running, so it is stopped before the screen is opened.
    setConditions(0, 0, 0, 1);
    openScreen();
    const auto boxShown = [&](const QString& textShown) {
        const auto& shown = boxes.shown();
        return std::any_of(shown.begin(), shown.end(),
                           [&](const auto& b) { return b.text == textShown; });
    };
    click("cbVGTTest");
    click("cbVGTTest");
    // Inside the ranges: a minimum of 3000-4500 mV, a maximum of 450-2000 mV.
    EXPECT_TRUE(messages().contains("Values read:  Max 1099.706 mv   Min 3665.688 mv"))
        << messages().toStdString();
    ASSERT_TRUE(
        waitFor([&] { return boxShown("Cycle power with the key switch before continuing"); }, 60s))
        << messages().toStdString();
    EXPECT_TRUE(messages().contains("Maximum position value written")) << messages().toStdString();
    // 0x0352 is 850 and 0x0C1C is 3100. Both are far enough from the stored 900 and 3000 for the
    // run to write them without asking.
    const Bytes written{0x03, 0x52, 0x0C, 0x1C}; // maximum 850, minimum 3100 counts
    EXPECT_EQ(limitsIn(side(128)->ramImage(CalibrationTable).value()), written);
    EXPECT_EQ(limitsIn(side(128)->eepromImage(CalibrationTable).value()), written);

    // The box appears before the run is finished. Waiting for the caption makes sure that the next
    // click starts a new run and does not stop the old one.
    ASSERT_TRUE(waitFor([&] { return caption("cbVGTTest") == "Start Test"; }, 60s));
    click("cbVGTTest");
    // 850 counts are 1038.612 mV and 3100 are 3787.878 mV, so the second run reads back what the
    // first one wrote, with maximum and minimum in their right places.
    EXPECT_TRUE(messages().contains("Values read:  Max 1038.612 mv   Min 3787.878 mv"))
        << messages().toStdString();
    click("cbVGTTest");
    click("cbCancelTest");
}
