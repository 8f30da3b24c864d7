// The self-test screen end to end against the simulated truck's scripted tests.
#include "selftest_fixture.h"

#include "diagnostics/shell/programdata.h"
#include "profile.h"
#include "session/sessionstate.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>

#include <algorithm>
#include <cctype>
#include <fstream>

using namespace tvx3test;

// The rest state by the engine controller's software id (step 41, so the wire test is offered).
struct RestCase {
    // Given to controller 128 as its data item 234 before the screen opens. The first two ids in
    // the suite both contain 326 yet expect different buttons, so that part alone doesn't decide
    // the outcome.
    const char* engineId;
    bool recentEngine; // run-up, compression and engine brake tests offered
};

class SpecialDiagsRest : public SpecialDiagsTest, public ::testing::WithParamInterface<RestCase> {};

// The id has to be in place before openScreen(), because the buttons are checked straight after
// opening and nothing refreshes them later in the test.
TEST_P(SpecialDiagsRest, MainMenuOpensTheScreenInItsRestStateAndBackRestoresTheTripCodes) {
    controller(128)->setData(234, bytesOf(GetParam().engineId));
    openScreen();
    const bool recent = GetParam().recentEngine;
    struct Case {
        const char* button;
        const char* caption;
        bool enabled;
    };
    // Three buttons follow the engine id. Cylinder Balance is expected to be disabled for each of
    // the ids, while Back, dyno, cut-out and wire test are expected to be enabled.
    for (const Case& c :
         {Case{"cbChassisDyno", "Chassis Dyno Mode", true},
          Case{"cbCylinderTest", "Cylinder Cut Out Test", true},
          Case{"cbWireTest", "Wiggle Wire Test", true},
          Case{"cbEngRunUpTest", "Engine Run Up Test", recent},
          Case{"cbEngineCompression", "Engine Compression", recent},
          Case{"cbEngBrakeRelayClickTest", "Engine Brake Test", recent},
          Case{"cbCylinderBalance", "Cylinder Balance", false}, Case{"cbBack", "Back", true}}) {
        EXPECT_EQ(caption(c.button), c.caption) << c.button;
        EXPECT_EQ(control(c.button)->isEnabled(), c.enabled) << c.button;
    }
    // Indicator values used throughout these tests: 8 at rest, 10 once a test is made ready by its
    // first click, 12 while it is active.
    for (const char* box : {"pbCDM", "pbCT", "pbWT", "pbCBT"})
        EXPECT_EQ(indicator(box), 8) << box;
    // The trip codes went off in RAM and EEPROM while the screen is open.
    EXPECT_EQ(side(142)->ramImage(FleetTable).value()[40], 0);
    // Both images are checked here and again after Back, since the switch is written to each. A
    // restore that reached RAM alone would leave EEPROM at 0.
    EXPECT_EQ(side(142)->eepromImage(FleetTable).value()[40], 0);

    click("cbBack");
    ASSERT_NE(screen("MainMenu"), nullptr);
    EXPECT_EQ(side(142)->ramImage(FleetTable).value()[40], 1);
    EXPECT_EQ(side(142)->eepromImage(FleetTable).value()[40], 1);
}

// The case names use the index (Engine0, Engine1, Engine2) because the ids contain '*', which
// GoogleTest doesn't accept in a parameter name.
INSTANTIATE_TEST_SUITE_P(EngineIds, SpecialDiagsRest,
                         ::testing::Values(RestCase{"X317*326*7QZ5200", true},
                                           RestCase{"38P2*326*7QZ5200", false},
                                           RestCase{"327", false}),
                         [](const auto& info) { return "Engine" + std::to_string(info.index); });

// A truck that refuses the switch back: the screen's box says what was left changed, and the
// status line keeps it past the main menu that opens next.
struct FailedRestoreCase {
    // The request the truck refuses picks the step that fails: ramMonitorRead breaks the lookup of
    // the table number, tableWrite the write that comes after it.
    sim::Request request;
    const char* text;
};

class SpecialDiagsFailedRestore : public SpecialDiagsTest,
                                  public ::testing::WithParamInterface<FailedRestoreCase> {};

// The fault is set after openScreen(), so switching the trip codes off still succeeds and the
// refusal hits the switch back. The main menu must open in spite of it.
TEST_P(SpecialDiagsFailedRestore, IsShownInABoxAndKeptOnTheStatusLine) {
    openScreen();
    side(142)->setFault(GetParam().request, {.kind = sim::ReplyFault::Kind::refusal});
    const std::size_t shownBefore = boxes.shown().size();
    click("cbBack");
    ASSERT_NE(screen("MainMenu"), nullptr);
    // Exactly one new box is allowed. This must be an ASSERT, as the next line takes the last box
    // as the one that tells of the failure.
    ASSERT_EQ(boxes.shown().size(), shownBefore + 1);
    EXPECT_EQ(boxes.shown().back().text, GetParam().text);
    EXPECT_EQ(window->PromptBox()->text(), GetParam().text);
    // Byte 40 still reads 0, which proves that the restore did fail and that the text shown is
    // true.
    EXPECT_EQ(side(142)->ramImage(FleetTable).value()[40], 0);
}

// The texts hold spaces and '=', so the names come from the index. Every index but 0 is named
// Write; a third case needs its own name here, because GoogleTest rejects duplicates.
INSTANTIATE_TEST_SUITE_P(
    Steps, SpecialDiagsFailedRestore,
    ::testing::Values(FailedRestoreCase{sim::Request::ramMonitorRead,
                                        "Failed to read table number = FleetData"},
                      FailedRestoreCase{sim::Request::tableWrite, "Failed to set EnableTripCodes"}),
    [](const auto& info) { return info.index == 0 ? "TableNumber" : "Write"; });

TEST_F(SpecialDiagsTest, GaugeScaleMarksSitHiddenInTheGaugeFrame) {
    openScreen();
    // The test buttons and Cancel Test in 8 points, Back in 10.
    for (const char* b : {"cbChassisDyno", "cbCylinderTest", "cbEngRunUpTest", "cbVGTTest",
                          "cbCylinderBalance", "cbCancelTest"})
        EXPECT_EQ(control(b)->font().pointSize(), 8) << b;
    EXPECT_EQ(control("cbBack")->font().pointSize(), 10);
    QWidget* frame = control<QWidget>("Frame1");
    // Seven marks, 0 to 6: the first reads "0 ---", the last "--- 0" and the five between them
    // "-----".
    for (int i = 0; i < 7; ++i) {
        const std::string name = "lblZero(" + std::to_string(i) + ")";
        auto* mark = control<QLabel>(name.c_str());
        ASSERT_NE(mark, nullptr) << name;
        EXPECT_EQ(mark->parentWidget(), frame) << name;
        EXPECT_EQ(mark->text(), i == 0 ? "0 ---" : i == 6 ? "--- 0" : "-----") << name;
        // isHidden() asks whether the mark itself was hidden. isVisible() would also be false when
        // just a parent isn't shown, and so would prove less.
        EXPECT_TRUE(mark->isHidden()) << name;
    }
}

// The run starts with cylinder 2 chosen, so finding six boxes checked afterwards shows that Cancel
// Test reset the selection and didn't merely leave it.
TEST_F(SpecialDiagsTest, CancelTestChecksTheCylinderBoxesInUse) {
    openScreen();
    startCutout(2);
    // Waiting until the simulated controller reports the test as running makes sure that Cancel
    // Test meets a live test and not one whose start is still on its way.
    ASSERT_TRUE(waitFor([&] { return side(128)->test(1).running; }));
    click("cbCancelTest");
    EXPECT_TRUE(control<QRadioButton>("SSOption1(0)")->isChecked());
    for (int i = 0; i < 8; ++i) {
        const std::string name = "SSCheck1(" + std::to_string(i) + ")";
        // Eight boxes exist but six are in use: indexes 0 to 5 must be checked, 6 and 7 must not.
        EXPECT_EQ(control<QCheckBox>(name.c_str())->isChecked(), i < 6) << name;
    }
    EXPECT_TRUE(control<QWidget>("Gauge1(0)")->isHidden());
}

// The ways out of a running test or mode: its own button, Cancel Test, closing the window, a
// controller that does not answer.
enum class Way { Exit, CancelTest, CloseWindow, SilentController };

std::string wayName(const ::testing::TestParamInfo<Way>& info) {
    // Way::CloseWindow has the value 2 and picks the third name. Exit is named OwnButton, since it
    // means the button that started the test.
    const char* names[] = {"OwnButton", "CancelTest", "CloseWindow", "SilentController"};
    return names[static_cast<int>(info.param)];
}

// A case name from its description.
template <class Case> std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name;
    // Everything but letters and digits is dropped, as GoogleTest allows no spaces in names:
    // "level 326" becomes "level326". Descriptions within a suite must still differ after that.
    // The cast is needed because std::isalnum is undefined for negative char values.
    for (const char ch : std::string(info.param.what))
        if (std::isalnum(static_cast<unsigned char>(ch)))
            name += ch;
    return name;
}

class ChassisDyno : public SpecialDiagsTest, public ::testing::WithParamInterface<Way> {};

// The first click makes the mode ready and the second asks before it writes. Bytes 188 and 189 of
// the table go from 0x5A and 0x01 to 0 and must come back on each way out.
TEST_P(ChassisDyno, AsksWritesAndRestoresOnEveryWayOut) {
    const Way way = GetParam();
    openScreen();
    click("cbChassisDyno");
    EXPECT_EQ(caption("cbChassisDyno"), "Start Test");
    EXPECT_EQ(indicator("pbCDM"), 10);
    EXPECT_FALSE(control("cbBack")->isEnabled());
    EXPECT_FALSE(control("cbCylinderTest")->isEnabled());
    EXPECT_TRUE(messages().contains("Click on Start Dyno Mode to begin,then click EXIT"));

    // Declined: nothing written.
    boxes.answer(platform::MsgBoxResult::Cancel);
    // The answer is queued before the click because the box is asked and settled within it, so the
    // results can be checked at once. The caption stays "Start Test", which lets the next click
    // ask again.
    click("cbChassisDyno");
    EXPECT_EQ(side(142)->ramImage(DiagControlTable).value()[188], 0x5A);
    EXPECT_EQ(caption("cbChassisDyno"), "Start Test");

    boxes.answer(platform::MsgBoxResult::Ok);
    click("cbChassisDyno");
    EXPECT_EQ(caption("cbChassisDyno"), "Exit Test");
    EXPECT_EQ(indicator("pbCDM"), 12);
    EXPECT_EQ(side(142)->ramImage(DiagControlTable).value()[188], 0);
    EXPECT_EQ(side(142)->ramImage(DiagControlTable).value()[189], 0);
    EXPECT_TRUE(messages().contains("Chassis Dynamometer Mode ACTIVE."));
    EXPECT_TRUE(messages().contains("Ravoror brake fault detection and reporting disabled"));
    // Not step 36: VehicleData stays as it is.
    EXPECT_EQ(side(142)->ramImage(VehicleDataTable), side(142)->eepromImage(VehicleDataTable));

    switch (way) {
    case Way::Exit:
        click("cbChassisDyno");
        break;
    case Way::CancelTest:
        click("cbCancelTest");
        break;
    // Stands for CloseWindow, the one remaining way this suite is given.
    default:
        window->close();
        break;
    }
    // There is no wait here: the bytes must be back by the time the click or the close returns.
    EXPECT_EQ(side(142)->ramImage(DiagControlTable).value()[188], 0x5A);
    EXPECT_EQ(side(142)->ramImage(DiagControlTable).value()[189], 0x01);
    // After the window is closed there are no buttons left to check or click. On the other ways
    // the screen is still open, so Back has to be clicked to bring the trip codes back.
    if (way != Way::CloseWindow) {
        EXPECT_EQ(caption("cbChassisDyno"), "Chassis Dyno Mode");
        EXPECT_EQ(indicator("pbCDM"), 8);
        EXPECT_TRUE(control("cbBack")->isEnabled());
        EXPECT_EQ(boxes.shown().back().text,
                  "Cycle power with the key switch before continuing with other tests");
        click("cbBack");
    }
    // Checked for every way. After CloseWindow no Back was clicked, so the close itself must have
    // restored the trip codes.
    EXPECT_EQ(side(142)->ramImage(FleetTable).value()[40], 1);
    EXPECT_EQ(side(142)->eepromImage(FleetTable).value()[40], 1);
}

// SilentController is left out; the switch in the test would treat it as closing the window.
INSTANTIATE_TEST_SUITE_P(Ways, ChassisDyno,
                         ::testing::Values(Way::Exit, Way::CancelTest, Way::CloseWindow), wayName);

TEST_F(SpecialDiagsTest, ChassisDynoModeRollsBackAPartialStartOnStep36) {
    // Data item 234 of controller 142 settles the step number: this id gives 36, and "7QZ312A01"
    // in later tests gives 12. It must be set before the screen opens.
    controller(142)->setData(234, bytesOf("7QZ336B03"));
    Bytes vehicle = side(142)->ramImage(VehicleDataTable).value();
    // Byte 56 starts at 1 so that both a clear to 0 and a later restore to 1 can be seen.
    vehicle[56] = 1;
    side(142)->addTable(VehicleDataTable, vehicle, 236);
    openScreen();
    // Without step 36 the dyno mode would leave VehicleData alone and there would be no second
    // table to roll back, so the test ends here if the step is wrong.
    ASSERT_EQ(session::sessionState().KDOR_Step_Number, 36);
    click("cbChassisDyno");
    // The second table's write is refused: the first change is put back.
    side(142)->setFault(
        sim::Request::tableWrite,
        sim::ReplyFault{.kind = sim::ReplyFault::Kind::refusal, .after = 1, .times = 1});
    // With .after = 1 and .times = 1 the first write passes, the second is refused and the third,
    // which puts the first change back, passes again. A refusal without that limit would stop the
    // roll-back as well.
    boxes.answer(platform::MsgBoxResult::Ok);
    click("cbChassisDyno");
    EXPECT_EQ(boxes.shown().back().text, "Failed to clear failure parameter");
    EXPECT_EQ(caption("cbChassisDyno"), "Start Test");
    // Both tables must read as before the start. If one of them kept its cleared value, the truck
    // would be left half switched while the screen says "Start Test".
    EXPECT_EQ(side(142)->ramImage(VehicleDataTable).value()[56], 1);
    EXPECT_EQ(side(142)->ramImage(DiagControlTable).value()[188], 0x5A);

    // A start that works clears both, and leaving puts both back.
    side(142)->clearFaults();
    boxes.answer(platform::MsgBoxResult::Ok);
    click("cbChassisDyno");
    EXPECT_EQ(caption("cbChassisDyno"), "Exit Test");
    EXPECT_EQ(side(142)->ramImage(VehicleDataTable).value()[56], 0);
    EXPECT_TRUE(messages().contains("ABS road speed backup canceled"));
    // The same button now leaves the mode, and both changes have to be undone: byte 56 goes from 0
    // back to 1, byte 188 from 0 back to 0x5A.
    click("cbChassisDyno");
    EXPECT_EQ(side(142)->ramImage(VehicleDataTable).value()[56], 1);
    EXPECT_EQ(side(142)->ramImage(DiagControlTable).value()[188], 0x5A);
}

// A dyno mode write whose acknowledgement was lost is undone: the old bytes are kept before the
// write. A restore that fails is shown in a box and kept on the status line.
TEST_F(SpecialDiagsTest, ChassisDynoModeUndoesAWriteWhoseAcknowledgementWasLost) {
    openScreen();
    click("cbChassisDyno");
    side(142)->setFault(sim::Request::tableWrite,
                        sim::ReplyFault{.kind = sim::ReplyFault::Kind::silence, .times = 1});
    // A write that gets no reply looks like a failed one, though the truck may have carried it
    // out. The screen therefore can't assume that nothing changed and has to write the old bytes
    // back.
    boxes.answer(platform::MsgBoxResult::Ok);
    click("cbChassisDyno");
    EXPECT_EQ(boxes.shown().back().text, "Failed to clear failure parameter");
    EXPECT_EQ(caption("cbChassisDyno"), "Start Test");
    EXPECT_EQ(side(142)->ramImage(DiagControlTable).value()[188], 0x5A);
    EXPECT_EQ(side(142)->ramImage(DiagControlTable).value()[189], 0x01);

    side(142)->clearFaults();
    boxes.answer(platform::MsgBoxResult::Ok);
    click("cbChassisDyno");
    // The restore below can fail just when the mode is really active, so a start that didn't work
    // ends the test here.
    ASSERT_EQ(caption("cbChassisDyno"), "Exit Test");
    side(142)->setFault(sim::Request::tableWrite,
                        sim::ReplyFault{.kind = sim::ReplyFault::Kind::refusal, .times = 1});
    // Remembers where the boxes of the next click begin, so that boxes from the first half of the
    // test aren't searched.
    const std::size_t before = boxes.shown().size();
    click("cbChassisDyno");
    const QString failed = "Failed to restore the brake fault detection settings";
    bool told = false;
    // Searches all new boxes instead of taking the last, because leaving the mode may show more
    // than the failure, such as the request to cycle power.
    for (std::size_t i = before; i < boxes.shown().size(); ++i)
        told = told || boxes.shown()[i].text == failed;
    EXPECT_TRUE(told);
    EXPECT_EQ(window->findChild<QLineEdit*>("PromptBox")->text(), failed);
    // The refused write left byte 188 at its cleared value, so the message describes the real
    // state of the truck.
    EXPECT_EQ(side(142)->ramImage(DiagControlTable).value()[188], 0);
}

// A mouse click on a cylinder box always leaves exactly that cylinder selected, the one
// already checked included.
TEST_F(SpecialDiagsTest, MouseClickSelectsThePressedCylinder) {
    openScreen();
    click("cbCylinderTest");
    // Returns the numbers of the checked cylinders, counted from 1, while the boxes are numbered
    // from 0: SSCheck1(2) checked alone gives {3}.
    const auto checked = [&] {
        std::vector<int> on;
        for (int i = 0; i < 6; ++i)
            if (control<QCheckBox>(("SSCheck1(" + std::to_string(i) + ")").c_str())->isChecked())
                on.push_back(i + 1);
        return on;
    };
    auto* box = control<QCheckBox>("SSCheck1(2)");
    // QTest::mouseClick sends real press and release events, so the check box's own toggling takes
    // part, as it does for a user.
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_EQ(checked(), std::vector<int>{3});
    // Qt toggles a check box on a click, so this second press would by itself leave no cylinder
    // selected. The screen has to check the box again.
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_EQ(checked(), std::vector<int>{3}) << "the checked box pressed again stays the one";
    QTest::mouseClick(control<QCheckBox>("SSCheck1(4)"), Qt::LeftButton);
    EXPECT_EQ(checked(), std::vector<int>{5});
    // Picking one cylinder also moves the option to SSOption1(2). Cancel Test sets it to
    // SSOption1(0), as CancelTestChecksTheCylinderBoxesInUse expects.
    EXPECT_TRUE(control<QRadioButton>("SSOption1(2)")->isChecked());
}

TEST_F(SpecialDiagsTest, CylinderCutoutRunsOnTheSelectedCylinderAndStops) {
    openScreen();
    // Makes the test ready without starting it, hence indicator 10. Cylinder 5 is chosen first so
    // that the click on another box has something to replace.
    prepareCutout(5);
    EXPECT_EQ(indicator("pbCT"), 10);
    EXPECT_FALSE(control("cbChassisDyno")->isEnabled());
    // A second click leaves only that cylinder checked.
    click("SSCheck1(2)");
    for (int i = 0; i < 6; ++i) {
        const std::string box = "SSCheck1(" + std::to_string(i) + ")";
        EXPECT_EQ(control<QCheckBox>(box.c_str())->isChecked(), i == 2) << box;
    }
    // Forgets the traffic so far, so that commands().front() below is the command sent by this
    // start.
    truck().clearReceived();
    click("cbCylinderTest");
    EXPECT_EQ(caption("cbCylinderTest"), "Stop Test");
    EXPECT_EQ(indicator("pbCT"), 12);
    ASSERT_TRUE(waitFor([&] { return !commands().empty(); }));
    // Compared with the other commands in these tests, the third byte is the controller (128), the
    // fifth counts the bytes after it (3), and those are the test number 1, then 1 for start, then
    // cylinder 3. A stop ends in 2, 1, 0: two bytes, test 1, off.
    EXPECT_EQ(commands().front(), (Bytes{172, 254, 128, 68, 3, 1, 1, 3}));
    EXPECT_TRUE(messages().contains("Cylinder 3 is selected"));

    // The engine speed of the cut cylinder on its gauge.
    ASSERT_TRUE(waitFor([&] { return text("Label3").startsWith("Engine Speed = 500 "); }))
        << text("Label3").toStdString();
    // Gauges count from 0 like the boxes, so cylinder 3 has Gauge1(2). The space after 500 in the
    // label check keeps a reading such as 5000 from matching.
    EXPECT_EQ(control<QProgressBar>("Gauge1(2)")->value(), 500);
    ASSERT_TRUE(waitFor([&] { return messages().contains("Test is (still) active Mid 128"); }));

    click("cbCylinderTest");
    EXPECT_EQ(caption("cbCylinderTest"), "Start Test");
    // The command goes out on its own time, so the stop is waited for, whereas the caption has
    // already changed when the click returns.
    EXPECT_TRUE(waitFor([&] { return stopSent(128, 1); }));
    // The truck records a message before it acts on it.
    EXPECT_TRUE(waitFor([&] { return !side(128)->test(1).running; }));
    // The last parameter the simulated controller took is still cylinder 3, which shows that the
    // number arrived there and wasn't just logged on the screen.
    EXPECT_EQ(side(128)->test(1).parameter, 3);
    // The status log keeps its lines until a cylinder is picked again, which empties it. The
    // next run starts on that cylinder; its active line may be left out (a poll's status can
    // replace the start's reply before the first tick), so a tick's status read is waited for.
    EXPECT_EQ(messages().count("Test is (still) active Mid 128"), 1);
    // The same cylinder is picked again on purpose: it is the picking that empties the log, not a
    // change of cylinder.
    click("SSCheck1(2)");
    EXPECT_FALSE(messages().contains("Test is (still) active"));
    truck().clearReceived();
    click("cbCylinderTest");
    ASSERT_TRUE(waitFor([&] { return !commands().empty(); }));
    EXPECT_EQ(commands().front(), (Bytes{172, 254, 128, 68, 3, 1, 1, 3}));
    EXPECT_TRUE(waitFor([&] { return text("Label3").startsWith("Engine Speed = "); }))
        << messages().toStdString();
    // Both none and one are accepted, for the reason given above; two would mean that the line is
    // repeated at every tick.
    EXPECT_LE(messages().count("Test is (still) active"), 1);
    click("cbCylinderTest");
    EXPECT_TRUE(waitFor([&] { return !side(128)->test(1).running; }));
}

TEST_F(SpecialDiagsTest, CylinderCutoutWithoutACylinderSendsNothing) {
    openScreen();
    // This first click just makes the test ready and checks no cylinder; the second one tries to
    // start it and must be turned down.
    click("cbCylinderTest");
    truck().clearReceived();
    click("cbCylinderTest");
    EXPECT_EQ(boxes.shown().back().text, "A cylinder must be checked to run the test");
    EXPECT_EQ(caption("cbCylinderTest"), "Start Test");
    // An absent command can't be waited for. The pause gives a wrongly sent one time to arrive
    // before the list is checked for being empty.
    QTest::qWait(200);
    EXPECT_TRUE(commands().empty());
}

struct EndCase {
    const char* what;
    // How the simulated controller plays the test. Its end value turns up in the logged line: .end
    // = 34 gives "Response data: 34 0 (Parking Brake not applied)".
    sim::ProprietarySide::TestScript script;
    const char* line;
};

class CylinderCutoutEnd : public SpecialDiagsTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(CylinderCutoutEnd, IsLoggedAndCancelTestLeavesIt) {
    // The script is set before the start, so the controller follows it from its first reply.
    side(128)->setTestScript(1, GetParam().script);
    openScreen();
    startCutout(1);
    ASSERT_TRUE(waitFor([&] { return messages().contains(GetParam().line); }))
        << messages().toStdString();
    // The test ended on the controller's side with no click on the stop button, yet the screen
    // stays in the test until Cancel Test shows the completion box and brings back the rest
    // caption.
    EXPECT_FALSE(side(128)->test(1).running);
    click("cbCancelTest");
    EXPECT_EQ(boxes.shown().back().title, "Cylinder Cut-Out Test Completion");
    EXPECT_EQ(caption("cbCylinderTest"), "Cylinder Cut Out Test");
}

INSTANTIATE_TEST_SUITE_P(
    Ends, CylinderCutoutEnd,
    ::testing::Values(
        EndCase{"finished",
                {.polls = 2, .end = 3},
                "Response data: 3 0 (Test was finished by its own ending conditions) Mid 128"},
        EndCase{"refused",
                {.polls = 1, .end = 34},
                "Response data: 34 0 (Parking Brake not applied) Mid 128"}),
    caseName<EndCase>);

class CylinderCutoutWayOut : public SpecialDiagsTest, public ::testing::WithParamInterface<Way> {};

TEST_P(CylinderCutoutWayOut, StopsTheTest) {
    const Way way = GetParam();
    // No status reply at all is ever given, unlike in CylinderCutoutSilence, where at least one
    // arrives before the silence.
    if (way == Way::SilentController)
        side(128)->setTestScript(1, {.answers = 0});
    openScreen();
    startCutout(2);
    switch (way) {
    // The ways that act on a live test first wait until it runs; otherwise the stop could be sent
    // while the start is still being handled.
    case Way::Exit: // its own button
        ASSERT_TRUE(waitFor([&] { return side(128)->test(1).running; }));
        click("cbCylinderTest");
        break;
    case Way::CancelTest:
        ASSERT_TRUE(waitFor([&] { return side(128)->test(1).running; }));
        click("cbCancelTest");
        break;
    case Way::CloseWindow:
        ASSERT_TRUE(waitFor([&] { return side(128)->test(1).running; }));
        window->close();
        break;
    // Nothing is clicked here: the screen must notice the silence by itself. As no reply was ever
    // received, the failed read is logged too.
    case Way::SilentController:
        ASSERT_TRUE(waitFor([&] { return messages().contains("does not answer"); }));
        EXPECT_TRUE(messages().contains("Failed to read response for test 1 MID 128"));
        break;
    }
    // Whatever the way out, the controller must be told to stop, even one that doesn't answer,
    // since it may still be running the test.
    EXPECT_TRUE(waitFor([&] { return stopSent(128, 1); }));
    if (way != Way::SilentController) {
        EXPECT_TRUE(waitFor([&] { return !side(128)->test(1).running; }));
    }
    // A closed window has nothing left to click. In the other cases Cancel Test leaves the test
    // first and Back then leaves the screen.
    if (way != Way::CloseWindow)
        click("cbCancelTest");
    if (way != Way::CloseWindow)
        click("cbBack");
    // The trip codes must be on again in both images after all four ways, the close without Back
    // included.
    EXPECT_EQ(side(142)->ramImage(FleetTable).value()[40], 1);
    EXPECT_EQ(side(142)->eepromImage(FleetTable).value()[40], 1);
}

INSTANTIATE_TEST_SUITE_P(Ways, CylinderCutoutWayOut,
                         ::testing::Values(Way::Exit, Way::CancelTest, Way::CloseWindow,
                                           Way::SilentController),
                         wayName);

// A controller that answers and then falls silent mid-test is stopped after three ticks
// without a new status reply; one that keeps answering is not.
struct SilenceCase {
    const char* what;
    int answers; // status replies before the silence; -1 never silent
};

class CylinderCutoutSilence : public SpecialDiagsTest,
                              public ::testing::WithParamInterface<SilenceCase> {};

TEST_P(CylinderCutoutSilence, StopsOnlyAControllerThatFellSilent) {
    // A count of 1 covers the reply to the start alone, 2 adds one poll, and -1 means that the
    // replies don't stop.
    const SilenceCase& c = GetParam();
    side(128)->setTestScript(1, {.answers = c.answers});
    openScreen();
    startCutout(2);
    ASSERT_TRUE(waitFor([&] { return side(128)->test(1).running; }));
    if (c.answers < 0) {
        // Nothing is expected to happen, so there is no condition to wait for. A fixed wait
        // passes, and then the test must still run with no stop sent.
        QTest::qWait(4500);
        EXPECT_FALSE(messages().contains("does not answer"));
        EXPECT_FALSE(stopSent(128, 1));
        EXPECT_TRUE(side(128)->test(1).running);
        click("cbCancelTest");
        EXPECT_TRUE(waitFor([&] { return stopSent(128, 1); }));
        return;
    }
    ASSERT_TRUE(waitFor([&] { return messages().contains("does not answer"); }));
    EXPECT_TRUE(messages().contains("The controller (MID 128) does not answer; the test was "
                                    "stopped."));
    // The reply held is the old one, never a missing one.
    EXPECT_FALSE(messages().contains("Failed to read response"));
    EXPECT_TRUE(waitFor([&] { return stopSent(128, 1); }));
    // The list is copied after the stop has arrived. The checks below then work on one fixed
    // state, and Cancel Test can be compared with it.
    const auto sent = commands();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), (Bytes{172, 254, 128, 68, 2, 1, 0})) << "the stop is the last command";
    // The last command was just shown to be the stop, so counting its equals proves that a single
    // stop went out even though the silence went on.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), sent.back()), 1);
    click("cbCancelTest");
    EXPECT_EQ(commands().size(), sent.size()) << "Cancel Test sends no second stop";
}

INSTANTIATE_TEST_SUITE_P(Answers, CylinderCutoutSilence,
                         ::testing::Values(SilenceCase{"silent after its start", 1},
                                           SilenceCase{"silent after a poll", 2},
                                           SilenceCase{"keeps answering", -1}),
                         caseName<SilenceCase>);

struct LostCase {
    const char* what;
    // Handed to setConditions(), with the engine speed fixed at 0. Each case breaks one condition
    // and keeps the others good: {5, 0, 1} is a moving vehicle with the pedal free and the parking
    // brake set.
    int speed, pedal, parkBrake;
};

class StepTwelveLost : public SpecialDiagsTest, public ::testing::WithParamInterface<LostCase> {};

TEST_P(StepTwelveLost, ConditionLostMidTestStopsTheTest) {
    controller(142)->setData(234, bytesOf("7QZ312A01"));
    openScreen();
    ASSERT_EQ(session::sessionState().KDOR_Step_Number, 12);
    startCutout(4);
    ASSERT_TRUE(waitFor([&] { return side(128)->test(1).running; }));
    const LostCase& c = GetParam();
    // Changed after the test runs, because a condition missing at the start would already be
    // caught by the gate and this test would never get going.
    setConditions(c.speed, 0, c.pedal, c.parkBrake);
    ASSERT_TRUE(waitFor([&] { return stopSent(128, 1); }));
    EXPECT_TRUE(messages().contains("its conditions are no longer met"));
    // The test falls back to ready, not to rest, so it can be started again once the conditions
    // are met.
    EXPECT_EQ(caption("cbCylinderTest"), "Start Test");
}

INSTANTIATE_TEST_SUITE_P(Conditions, StepTwelveLost,
                         ::testing::Values(LostCase{"vehicle moves", 5, 0, 1},
                                           LostCase{"pedal pressed", 0, 7, 1},
                                           LostCase{"park brake released", 0, 0, 0}),
                         caseName<LostCase>);

TEST_F(SpecialDiagsTest, StepTwelveGateNeverHoldsAStop) {
    // An id that gives step 12, whose cut-out start checks the conditions and asks the user when
    // one isn't met.
    controller(142)->setData(234, bytesOf("7QZ312A01"));
    openScreen();
    startCutout(1);
    ASSERT_TRUE(waitFor([&] { return side(128)->test(1).running; }));
    // The park brake reads released only for the gate: the stop still goes out at once.
    side(142)->setEntry(203, Bytes{0});
    // Taken just before the stop: an unchanged count afterwards proves that the gate showed no box
    // and so couldn't delay the stop.
    const auto shownBefore = boxes.shown().size();
    click("cbCylinderTest");
    EXPECT_TRUE(waitFor([&] { return stopSent(128, 1); }));
    EXPECT_EQ(boxes.shown().size(), shownBefore);
    // With the brake released the gate asks at the next start; Cancel leaves the test ready.
    boxes.answer(platform::MsgBoxResult::Cancel);
    // Clears the earlier start and stop, so that the empty list at the end speaks for the refused
    // start alone.
    truck().clearReceived();
    click("cbCylinderTest");
    EXPECT_EQ(boxes.shown().back().text, "Parking brake must be set");
    EXPECT_EQ(boxes.shown().back().title, "Cylinder Cutout Test");
    EXPECT_EQ(caption("cbCylinderTest"), "Start Test");
    QTest::qWait(200);
    EXPECT_TRUE(commands().empty());
}

struct FileCase {
    const char* what;
    bool cancel;
    const char* chosen;
    // Name of the file expected on disk. A terminator as its first character marks a case where no
    // file may appear.
    const char* written;
};

class ResultsFile : public SpecialDiagsTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(ResultsFile, IsWrittenOnCancelTestWhenAsked) {
    namespace fs = std::filesystem;
    const FileCase& c = GetParam();
    // The dot in the folder's name checks that replacing the extension works on the file name:
    // "run.dat" must become "run.txt" within tests.v2, leaving the folder's name whole.
    const fs::path folder = home.root() / "tests.v2";
    fs::create_directories(folder);
    openScreen();
    startCutout(1);
    // Waits for a logged reply, so that the message area holds results of the run before it is
    // saved.
    ASSERT_TRUE(waitFor([&] { return messages().contains("Mid 128"); }));
    control<QCheckBox>("chkSaveToFile")->setChecked(true);
    if (c.cancel)
        fileDialogs.answerCancel();
    else
        fileDialogs.answerPath(QString::fromStdString((folder / c.chosen).string()));
    // The dialog's answer is already queued, as the dialog opens within this click.
    click("cbCancelTest");
    ASSERT_FALSE(fileDialogs.asked().empty());
    EXPECT_EQ(fileDialogs.asked().back().caption, "Save Test File");
    EXPECT_TRUE(fileDialogs.asked().back().dir.endsWith("K30412"));
    if (c.cancel) {
        EXPECT_TRUE(fs::is_empty(folder));
        return;
    }
    if (c.written[0] == '\0') { // a folder that is not there: the failure is reported
        const auto& shown = boxes.shown();
        EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const auto& b) {
            return b.text.startsWith("Failed to write the test results file");
        }));
        EXPECT_TRUE(fs::is_empty(folder));
        return;
    }
    // Opened in binary mode so that the "\r\n" pairs reach the checks as they are on disk; text
    // mode on Windows would turn them into "\n".
    std::ifstream in(folder / c.written, std::ios::binary);
    ASSERT_TRUE(in) << c.written;
    const std::string content((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(content.find("Cylinder 1 is selected\r\n"), std::string::npos);
    EXPECT_EQ(content.substr(content.size() - 2), "\r\n");
    // Choosing run.dat must leave run.txt as the one result, without a second file under the name
    // that was typed.
    EXPECT_FALSE(fs::exists(folder / c.chosen));
}

// "gone/run.dat" names a subfolder that the test doesn't create, so opening the file for writing
// fails there.
INSTANTIATE_TEST_SUITE_P(Dialogs, ResultsFile,
                         ::testing::Values(FileCase{"cancelled", true, "", ""},
                                           FileCase{"dat name", false, "run.dat", "run.txt"},
                                           FileCase{"unwritable", false, "gone/run.dat", ""}),
                         caseName<FileCase>);

// The name typed becomes run.txt: the question before replacing is about run.txt, asked once;
// No keeps the file, Yes replaces it.
TEST_F(SpecialDiagsTest, ResultsFileAsksBeforeReplacingTheFileWritten) {
    namespace fs = std::filesystem;
    const fs::path folder = home.root() / "results";
    fs::create_directories(folder);
    const fs::path written = folder / "run.txt";
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the screen looks for the file.
    std::ofstream(written, std::ios::binary) << "earlier results";
    const auto fileText = [&] {
        std::ifstream in(written, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    const QString question = QString::fromStdString(
        "The file " + written.string() + " already exists. Do you wish to overwrite it?");
    openScreen();
    control<QCheckBox>("chkSaveToFile")->setChecked(true);
    int activeLines = 0;
    // No comes first because it must find the earlier results untouched; after a Yes they would be
    // gone.
    for (const auto answer : {platform::MsgBoxResult::No, platform::MsgBoxResult::Yes}) {
        startCutout(1);
        // A tick of this run has read the status (the engine speed is shown just before).
        // The status line may be empty: "Test is (still) active" is written once a visit,
        // and a poll's status 1 can replace the start's reply before the first tick.
        ASSERT_TRUE(waitFor([&] { return text("Label3").startsWith("Engine Speed = "); }))
            << messages().toStdString();
        // Counted in each run and added up, since picking a cylinder empties the log and a count
        // at the end would miss the first run.
        activeLines += messages().count("Test is (still) active");
        // The name is given without an extension, yet the question must name run.txt, the file
        // that would really be replaced.
        fileDialogs.answerPath(QString::fromStdString((folder / "run").string()));
        boxes.answer(answer);
        // Index of the first box shown by Cancel Test. That box must be the question, ahead of any
        // other the click brings up.
        const std::size_t before = boxes.shown().size();
        click("cbCancelTest");
        ASSERT_GT(boxes.shown().size(), before);
        EXPECT_EQ(boxes.shown()[before].text, question);
        // The file dialog itself must not ask about replacing: it knows just the typed name, and
        // the user would be asked twice.
        EXPECT_FALSE(fileDialogs.asked().back().asksOverwrite) << "the question is asked once";
        if (answer == platform::MsgBoxResult::No)
            EXPECT_EQ(fileText(), "earlier results");
        else
            EXPECT_NE(fileText().find("Cylinder 1 is selected\r\n"), std::string::npos);
    }
    EXPECT_LE(activeLines, 1) << "the active line is written once a visit";
}

struct WireCase {
    const char* what;
    const char* engineId;
    // Whether the engine controller (128) joins in. The vehicle controller (142) runs the test in
    // both cases.
    bool onEngine;
};

class WireTest : public SpecialDiagsTest, public ::testing::WithParamInterface<WireCase> {};

TEST_P(WireTest, RunsOnTheControllersTheEngineLevelAllowsAndStopsThemInOrder) {
    const WireCase& c = GetParam();
    controller(128)->setData(234, bytesOf(c.engineId));
    openScreen();
    click("cbWireTest");
    EXPECT_EQ(caption("cbWireTest"), "Start Wire Test");
    EXPECT_EQ(indicator("pbWT"), 10);
    EXPECT_FALSE(control("cbBack")->isEnabled());
    EXPECT_TRUE(messages().startsWith("VIN 1KDOR3SIM00000042"));
    // The note about the vehicle's sensors and the engine's part exclude each other, hence the
    // negation.
    EXPECT_EQ(messages().contains("Only sensors associated with the Vehicle ECU"), !c.onEngine);
    // Each display of the message shows all of it again, the VIN line first.
    EXPECT_EQ(messages().count("VIN 1KDOR3SIM00000042"), 2);
    // The wire set-up writes in MS Sans Serif bold 10, as the brake set-up does.
    const QFont font = control<QPlainTextEdit>("Text1")->font();
    EXPECT_EQ(font.family(), "MS Sans Serif");
    EXPECT_TRUE(font.bold());
    EXPECT_EQ(font.pointSize(), 10);

    truck().clearReceived();
    click("cbWireTest");
    EXPECT_EQ(caption("cbWireTest"), "Exit Wire Test");
    EXPECT_EQ(indicator("pbWT"), 12);
    // The fifth byte is 2 here because the wire test takes no parameter: after it come the test
    // number 2 and 1 for start.
    const Bytes vehicleStart{172, 254, 142, 68, 2, 2, 1};
    const Bytes engineStart{172, 254, 128, 68, 2, 2, 1};
    EXPECT_EQ(messages().count("VIN 1KDOR3SIM00000042"), 3);
    ASSERT_TRUE(waitFor([&] { return !commands().empty() && commands().front() == vehicleStart; }));
    ASSERT_TRUE(waitFor([&] { return side(142)->test(2).running; }));
    if (c.onEngine) {
        EXPECT_TRUE(waitFor([&] {
            const auto m = commands();
            return std::find(m.begin(), m.end(), engineStart) != m.end();
        }));
    }
    ASSERT_TRUE(waitFor([&] { return messages().contains("Mid 142"); }));
    // When the engine isn't to take part, a wrong start could still be on its way. The pause lets
    // it arrive before the starts are counted.
    QTest::qWait(300);
    EXPECT_EQ(side(128)->test(2).starts, c.onEngine ? 1 : 0);

    click("cbWireTest");
    EXPECT_EQ(boxes.shown().back().title, "Wiggle Wire Test Completion");
    EXPECT_EQ(caption("cbWireTest"), "Wiggle Wire Test");
    EXPECT_EQ(indicator("pbWT"), 8);
    // All expected stops must have arrived before the list is copied, or the search below could
    // miss the engine's stop.
    ASSERT_TRUE(waitFor([&] { return stopSent(142, 2) && (!c.onEngine || stopSent(128, 2)); }));
    const auto m = commands();
    const auto vehicleStop = std::find(m.begin(), m.end(), Bytes{172, 254, 142, 68, 2, 2, 0});
    const auto engineStop = std::find(m.begin(), m.end(), Bytes{172, 254, 128, 68, 2, 2, 0});
    if (c.onEngine) {
        // Distances from the beginning give the order of sending: the vehicle controller is
        // stopped before the engine.
        EXPECT_LT(vehicleStop - m.begin(), engineStop - m.begin());
    } else {
        // A controller that was not started must not be sent a stop either.
        EXPECT_EQ(engineStop, m.end());
    }
}

// The two ids differ in 326 against 327 and are otherwise equal, so that number alone decides
// whether the engine takes part.
INSTANTIATE_TEST_SUITE_P(EngineLevels, WireTest,
                         ::testing::Values(WireCase{"level 326", "326*A*7QZ5200", false},
                                           WireCase{"level 327", "327*A*7QZ5200", true}),
                         caseName<WireCase>);

class EngineBrake : public SpecialDiagsTest {
protected:
    void SetUp() override {
        // The base set-up runs first because the controller used on the next line comes from it.
        // The id is then in place before prepare() opens the screen.
        SpecialDiagsTest::SetUp();
        controller(128)->setData(234, bytesOf("327*A*7QZ5200"));
    }
    // Leaves the brake test ready but not started. A failed ASSERT in here ends this helper and
    // not the test that called it.
    void prepare() {
        openScreen();
        click("cbEngBrakeRelayClickTest");
        ASSERT_EQ(caption("cbEngBrakeRelayClickTest"), "Start Brake Test");
        EXPECT_EQ(indicator("pbEBRCT"), 10);
        EXPECT_FALSE(control("cbBack")->isEnabled());
    }
};

TEST_F(EngineBrake, SendsTheChosenBankAndStops) {
    struct Case {
        int option;
        std::uint8_t bank;
        const char* line;
    };
    prepare();
    // The bank sent is the option's index, one less than the number in the text: option 1 sends 1
    // for "Bank 2", and 2 means both. Option 0 comes last, so that choosing it is a real change
    // from another bank.
    for (const Case& c : {Case{1, 1, "Engine Brake Bank 2 is being tested"},
                          Case{2, 2, "Both Engine Brake Banks are being tested"},
                          Case{0, 0, "Engine Brake Bank 1 is being tested"}}) {
        // The checks are shared by all rounds, so a failure names the bank it belongs to.
        SCOPED_TRACE(c.line);
        const std::string option = "SSOption2(" + std::to_string(c.option) + ")";
        click(option.c_str());
        truck().clearReceived();
        click("cbEngBrakeRelayClickTest");
        EXPECT_EQ(caption("cbEngBrakeRelayClickTest"), "Stop Brake Test");
        EXPECT_EQ(indicator("pbEBRCT"), 12);
        EXPECT_FALSE(control<QRadioButton>("SSOption2(0)")->isEnabled());
        EXPECT_TRUE(messages().contains(c.line));
        ASSERT_TRUE(waitFor([&] {
            return !commands().empty() &&
                   commands().front() == Bytes{172, 254, 128, 68, 3, 3, 1, c.bank};
        }));
        // At least one status poll must have reached the controller, so the stop ends a test that
        // was being watched.
        ASSERT_TRUE(waitFor([&] { return side(128)->test(3).polls > 0; }));
        click("cbEngBrakeRelayClickTest");
        EXPECT_EQ(caption("cbEngBrakeRelayClickTest"), "Start Brake Test");
        ASSERT_TRUE(waitFor([&] { return stopSent(128, 3); }));
        // The truck records a stop before it acts on it. Without this wait the next round could
        // start while the old test still counts as running.
        ASSERT_TRUE(waitFor([&] { return !side(128)->test(3).running; }));
    }
}

// The brake set-up writes in MS Sans Serif bold 10; the results file holds the message area
// in Windows-1252, like every text file of the program.
TEST_F(EngineBrake, MessageFontAndAResultsFileInWindows1252) {
    prepare();
    // The VIN as read from the vehicle controller, with a character outside ASCII.
    const std::string vin = "1XK\xC9"
                            "D49X0AJ2671";
    // Set after prepare() and before the start, so that the run's messages carry it. The literal
    // above is split after \xC9 because a hex escape takes in every hex digit that follows, and D,
    // 4 and 9 are hex digits.
    tvx3::programData().VehicleVIN = vin;
    const QFont font = control<QPlainTextEdit>("Text1")->font();
    EXPECT_EQ(font.family(), "MS Sans Serif");
    EXPECT_TRUE(font.bold());
    EXPECT_EQ(font.pointSize(), 10);
    click("cbEngBrakeRelayClickTest");
    ASSERT_TRUE(waitFor([&] { return messages().contains("Mid 128"); }));
    const auto file = home.root() / "brake.txt";
    control<QCheckBox>("chkSaveToFile")->setChecked(true);
    fileDialogs.answerPath(QString::fromStdString(file.string()));
    click("cbCancelTest");
    std::ifstream in(file, std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(in)), {});
    // In Windows-1252 the character 0xC9 is that single byte, so the VIN is found unchanged. UTF-8
    // would write it as 0xC3 0x89 and the search would fail.
    EXPECT_NE(content.find("VIN " + vin + "\r\n"), std::string::npos) << content;
}

TEST_F(EngineBrake, RunningEngineRefusesTheStart) {
    // An engine speed of 600 is the one condition not met. Making the test ready still works; the
    // refusal comes at the start.
    setConditions(0, 600, 0, 1);
    prepare();
    truck().clearReceived();
    click("cbEngBrakeRelayClickTest");
    EXPECT_TRUE(
        messages().contains("\nThe engine must not be running to perform the current Test.\n\n"));
    EXPECT_EQ(boxes.shown().back().text, "Could NOT perform the Engine Brake Test");
    // The refusal leaves the test altogether instead of going back to ready, and the caption then
    // lacks the word "Test" that it has when the screen opens.
    EXPECT_EQ(caption("cbEngBrakeRelayClickTest"), "Engine Brake");
    // The refusal enables the others it names; the run-up and VGT buttons stay disabled.
    for (const char* b : {"cbChassisDyno", "cbCylinderTest", "cbEngineCompression", "cbWireTest",
                          "cbEngBrakeRelayClickTest", "cbBack"})
        EXPECT_TRUE(control(b)->isEnabled()) << b;
    EXPECT_FALSE(control("cbEngRunUpTest")->isEnabled());
    EXPECT_FALSE(control("cbVGTTest")->isEnabled());
    QTest::qWait(200);
    EXPECT_TRUE(commands().empty());
}

TEST_F(EngineBrake, ConditionLostMidTestStopsTheTest) {
    prepare();
    click("cbEngBrakeRelayClickTest");
    ASSERT_TRUE(waitFor([&] { return side(128)->test(3).running; }));
    // Of the four conditions just the parking brake changes, from 1 to 0, so the reason logged
    // must name the brake.
    setConditions(0, 0, 0, 0);
    ASSERT_TRUE(waitFor([&] { return stopSent(128, 3); }));
    EXPECT_TRUE(
        messages().contains("\nThe parking brake must be set to perform the current Test.\n\n"));
    // Two messages are expected: the one above names the condition, this one says that the running
    // test was stopped because of it.
    EXPECT_TRUE(messages().contains("its conditions are no longer met"));
    EXPECT_EQ(caption("cbEngBrakeRelayClickTest"), "Start Brake Test");
}

// The step-12 truck of the profiles: the gate passes, the cut cylinder's engine speed shows.
TEST_F(SpecialDiagsTest, StepTwelveProfileRunsTheCutoutBehindItsGate) {
    // The profile replaces the fixture's values and must be loaded before the screen opens and
    // reads the step number.
    sim::loadProfileFile(truck(),
                         std::filesystem::path(KDOR_SIM_PROFILES_DIR) / "selftests_step12.json");
    openScreen();
    ASSERT_EQ(session::sessionState().KDOR_Step_Number, 12);
    const auto boxesBefore = boxes.shown().size();
    startCutout(6);
    EXPECT_EQ(boxes.shown().size(), boxesBefore) << "the gate passes without a box";
    ASSERT_TRUE(waitFor([&] { return text("Label3").startsWith("Engine Speed = 500 rpm"); }))
        << text("Label3").toStdString();
    // Cylinder 6 is the last one in use and has Gauge1(5), which checks the upper end of the
    // numbering.
    EXPECT_EQ(control<QProgressBar>("Gauge1(5)")->value(), 500);
    click("cbCylinderTest");
    EXPECT_TRUE(waitFor([&] { return stopSent(128, 1); }));
    click("cbCancelTest");
    click("cbBack");
    EXPECT_EQ(side(142)->ramImage(FleetTable).value()[40], 1);
    EXPECT_EQ(side(142)->eepromImage(FleetTable).value()[40], 1);
}

// The self-test truck of the profiles: every test offered, chassis dyno mode on table 65.
TEST_F(SpecialDiagsTest, SelfTestProfileOffersEveryTest) {
    sim::loadProfileFile(truck(), std::filesystem::path(KDOR_SIM_PROFILES_DIR) / "selftests.json");
    openScreen();
    for (const char* b : {"cbChassisDyno", "cbCylinderTest", "cbWireTest", "cbEngRunUpTest",
                          "cbEngineCompression", "cbEngBrakeRelayClickTest"})
        EXPECT_TRUE(control(b)->isEnabled()) << b;
    click("cbChassisDyno");
    // The first click just made the mode ready and asked nothing, so the answer is queued here,
    // before the click that asks.
    boxes.answer(platform::MsgBoxResult::Ok);
    click("cbChassisDyno");
    EXPECT_EQ(side(142)->ramImage(DiagControlTable).value()[188], 0);
    click("cbChassisDyno");
    // Leaving by the same button must bring back the profile's own bytes, 0x5A and 0x01.
    EXPECT_EQ(side(142)->ramImage(DiagControlTable).value()[188], 0x5A);
    EXPECT_EQ(side(142)->ramImage(DiagControlTable).value()[189], 0x01);
}
