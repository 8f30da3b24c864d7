// The fault codes menu, the active faults screen and the controller fault table against the
// simulated truck.
#include "tvx3_fixture.h"

#include "session/utility.h"

#include "hub_check.h"

#include "diagnostics/shell/actfaults.h"
#include "diagnostics/shell/defaultcontroller.h"
#include "diagnostics/shell/transmittedfaults.h"

#include "session/accessdialogs.h"

#include <QRadioButton>
#include <QTimer>

using namespace tvx3test;
using platform::MsgBoxResult;
using sim::FaultCode;

namespace {

// A PID code: the false in the second field is what sets it apart from a SID of the same number.
// pid(84, 0, true, 1) comes out on the screens as "PID: 84 FMI: 0 Occurrences: 1 Active".
FaultCode pid(std::uint16_t n, std::uint8_t fmi, bool active, std::uint8_t count) {
    return FaultCode{n, false, fmi, active, count};
}
// Same order of arguments as pid(), with the second field true: sid(251, 4, true, 1) is listed as
// " SID: 251 FMI: 4 ".
FaultCode sid(std::uint16_t n, std::uint8_t fmi, bool active, std::uint8_t count) {
    return FaultCode{n, true, fmi, active, count};
}

} // namespace

// Works the fault screens through the program's own buttons. A test first gives the simulated
// controllers their codes, then opens a screen with one of the open helpers, which return once the
// first list or table is there, and then compares the screen's text, the message boxes and the
// requests the truck received. The asserts inside the helpers end the helper and not the test, so
// a failed opening still lets the test's next lines run.
class Faults : public Tvx3Truck {
protected:
    void openFltMenu() {
        // Every controller is heard on the link, so the library holds its store.
        truck().setBroadcastInterval(50ms);
        started();
        click("FaultCodes");
        ASSERT_NE(screen("FltMenu"), nullptr);
    }
    // The active faults screen after its first refresh.
    void openActiveFaults() {
        // The engine is heard on the link, so the library holds its store.
        truck().setBroadcastInterval(50ms);
        openFltMenu();
        click("ActiveFaults");
        // The cast gives null when another screen is on top, so the assert has to come before the
        // pointer is used.
        auto* s = qobject_cast<tvx3::ActFaults*>(window->currentScreen());
        ASSERT_NE(s, nullptr);
        // The list is filled by a refresh that may come after the click has returned; text read
        // before the first one would not be the fault list.
        ASSERT_TRUE(waitFor([&] { return s->refreshes() > 0; }));
    }
    // The fault table of the controller of an option, loaded.
    void openTable(const char* option) {
        openFltMenu();
        // A null option leaves the menu's own choice, which is the vehicle controller, MID 142.
        if (option)
            click(option);
        click("FaultTable");
        auto* s = qobject_cast<tvx3::DefaultController*>(window->currentScreen());
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(waitFor([&] { return s->loaded(); }));
    }
    // The controller broadcasts a parameter, so the library holds its store.
    void heard(std::uint8_t mid) {
        // The value is stored before the parameter goes on the broadcast list, so the first
        // broadcast already has something to send.
        controller(mid)->setParameter(177, 100);
        controller(mid)->setBroadcast({177});
    }
    // The PID 195 clear requests the tool sent, as their data bytes.
    std::vector<Bytes> clearRequests() {
        std::vector<Bytes> out;
        // The size is tested before the bytes are read, and six bytes are needed for the copy of
        // bytes 2 to 5. A message 172, 195, 3, 142, 0, 128 is returned as {3, 142, 0, 128};
        // messages with other first bytes are passed over.
        for (const Bytes& m : truck().received())
            if (m.size() >= 6 && m[0] == 172 && m[1] == 195)
                out.emplace_back(m.begin() + 2, m.begin() + 6);
        return out;
    }
};

TEST_F(Faults, MenuStartsAtTheVehicleAndOpensTheChosenController) {
    openFltMenu();
    EXPECT_EQ(window->PromptBox()->text(), "Select your choice");
    EXPECT_TRUE(control<QRadioButton>("optVeh")->isChecked());
    EXPECT_EQ(session::sessionState().FaultTableMid, 142);
    struct Case {
        const char* option;
        int mid;
    };
    // None of these options is the vehicle, so finding optVeh checked after Back shows that the
    // menu was set up again and did not keep the last choice.
    for (const Case c :
         {Case{"optTrailer2", 138}, Case{"optCollisionWarning", 219}, Case{"optEng", 128}}) {
        click(c.option);
        click("FaultTable");
        ASSERT_NE(screen("DefaultController"), nullptr);
        // The table screen gets its controller through this session value: optTrailer2 has to put
        // 138 in the place of the 142 the menu started with.
        EXPECT_EQ(session::sessionState().FaultTableMid, c.mid);
        auto* s = qobject_cast<tvx3::DefaultController*>(window->currentScreen());
        ASSERT_TRUE(waitFor([&] { return s->loaded(); }));
        boxes.answer(MsgBoxResult::Ok);
        click("Back");
        ASSERT_NE(screen("FltMenu"), nullptr);
        EXPECT_TRUE(control<QRadioButton>("optVeh")->isChecked()) << "each visit starts anew";
    }
}

TEST_F(Faults, ActiveFaultsOfBothControllersWithDictionaryTexts) {
    controller(128)->setFaults({pid(110, 0, true, 4), pid(100, 1, false, 2)});
    // Code 300 is chosen because the dictionary has no text for it; it must still be listed and
    // counted, with the fallback text and "N/A" as its blink code.
    controller(142)->setFaults({pid(84, 0, true, 1), sid(251, 4, true, 1), pid(300, 9, true, 3)});
    openActiveFaults();
    const QString t = text("Text1");
    // The engine's block comes first, so the vehicle controller's heading, looked for below,
    // stands after it.
    EXPECT_TRUE(t.startsWith("Engine #1\n")) << t.toStdString();
    EXPECT_TRUE(t.contains("Engine Coolant Temperature: ")) << t.toStdString();
    EXPECT_TRUE(t.contains("Ravoror As Soon As Possible\nBlink Code: 2-3 MID: 128 PID: 110 FMI: 0 "
                           "Occurrences: 4 Active"))
        << t.toStdString();
    EXPECT_FALSE(t.contains("PID: 100")) << "inactive codes are not listed";
    EXPECT_TRUE(t.contains("Vehicle Management System\n"));
    EXPECT_TRUE(t.contains("Data Valid but Above Limit. SLOW DOWN\nBlink Code: 1-3 MID: 142 PID: "
                           "84 FMI: 0 Occurrences: 1 Active"));
    EXPECT_TRUE(t.contains(" SID: 251 FMI: 4 "));
    EXPECT_TRUE(t.contains("Fault description not found in predefined list\nBlink Code: N/A MID: "
                           "142 PID: 300 FMI: 9 Occurrences: 3 Active"));
    // One active engine code (110) and three vehicle codes (84, 251, 300) make 4; the inactive 100
    // is left out. The blank before the number is part of the control's text.
    EXPECT_EQ(text("NumberAFaults"), " 4");
    EXPECT_TRUE(control("cmdFltRpt")->isVisibleTo(window->currentScreen())) << "step 41";
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the refresh ends the hourglass";

    // The next refresh follows the truck.
    controller(142)->setFaults({});
    auto* s = qobject_cast<tvx3::ActFaults*>(window->currentScreen());
    ASSERT_TRUE(waitFor([&] { return s->refreshes() > 1; }));
    // With the vehicle controller's three codes gone, the engine's code 110 remains.
    EXPECT_EQ(text("NumberAFaults"), " 1");
    click("Back");
    EXPECT_NE(screen("FltMenu"), nullptr);
}

// All Active Faults: the busy pointer from the click through the screen's load (its reads of
// the fault reporter's captures) to the end of the first list, every window painted meanwhile.
TEST_F(Faults, AllActiveFaultsShowsTheBusyPointerFromTheClickToTheFirstList) {
    truck().setBroadcastInterval(50ms);
    openFltMenu();
    // Taken before the click because the comparison after it is against this count: the load runs
    // inside the click, so its wait rounds have been added by the time click() returns.
    const long before = dialogs->waitRounds.rounds();
    click("ActiveFaults");
    auto* s = qobject_cast<tvx3::ActFaults*>(window->currentScreen());
    ASSERT_NE(s, nullptr);
    EXPECT_GT(dialogs->waitRounds.rounds(), before) << "the load waits for the truck";
    // Read before the next waitFor, since the first list takes the pointer away again. Qt returns
    // null when no override cursor is set, hence the assert before the shape is read.
    const QCursor* pointer = QGuiApplication::overrideCursor();
    ASSERT_NE(pointer, nullptr);
    EXPECT_EQ(pointer->shape(), Qt::WaitCursor);
    ASSERT_TRUE(waitFor([&] { return s->refreshes() > 0; }));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the first list ends the wait";
    EXPECT_TRUE(dialogs->waitRounds.failures().empty());
}

TEST_F(Faults, NoActiveFaultsGiveTwoLineBreaks) {
    // The engine has a stored but inactive code and the vehicle controller has none; both must end
    // in the same empty list.
    controller(128)->setFaults({pid(110, 0, false, 1)});
    controller(142)->setFaults({});
    openActiveFaults();
    EXPECT_EQ(text("Text1"), "\n\n");
    EXPECT_EQ(text("NumberAFaults"), " 0");
}

TEST_F(Faults, ActiveCodesAreListedAmongManyStoredOnes) {
    std::vector<FaultCode> codes;
    // These 23 inactive codes alone exceed the limit of 21, but the limit applies to active codes:
    // with 25 stored and 2 active, both active ones are listed and no "exceeds" message appears.
    for (std::uint16_t n = 1; n <= 23; ++n)
        codes.push_back(pid(n, 2, false, 1));
    codes.push_back(pid(91, 3, true, 5));
    codes.push_back(pid(84, 2, true, 6));
    controller(142)->setFaults(codes);
    controller(128)->setFaults({});
    openActiveFaults();
    const QString t = text("Text1");
    EXPECT_TRUE(t.contains("PID: 91 FMI: 3 Occurrences: 5 Active")) << t.toStdString();
    EXPECT_TRUE(t.contains("PID: 84 FMI: 2 Occurrences: 6 Active"));
    EXPECT_FALSE(t.contains("exceeds"));
    EXPECT_EQ(text("NumberAFaults"), " 2");
}

TEST_F(Faults, MoreThan21ActiveCodesShowThe21First) {
    std::vector<FaultCode> codes;
    // 22 active codes are one more than the limit, so code 21 is the last vehicle code listed and
    // code 22 is dropped.
    for (std::uint16_t n = 1; n <= 22; ++n)
        codes.push_back(pid(n, 2, true, 1));
    controller(142)->setFaults(codes);
    controller(128)->setFaults({pid(110, 0, true, 1)});
    openActiveFaults();
    const QString t = text("Text1");
    EXPECT_TRUE(t.contains("Number of faults exceeds 21"));
    EXPECT_TRUE(t.contains("PID: 21 FMI: 2"));
    EXPECT_FALSE(t.contains("PID: 22 FMI: 2"));
    // The total is not the 23 active codes in the two stores: it agrees with the 21 listed vehicle
    // codes plus the engine's one.
    EXPECT_EQ(text("NumberAFaults"), " 22");
}

TEST_F(Faults, FaultReporterCapturesAreMarked) {
    // The capture is described by entries of the vehicle controller: 620 holds 128 and 621 holds
    // 110, the controller and the code of the line that must get the "*** " mark. They are set
    // before the screen opens, because the screen reads them while it loads.
    side(142)->setEntry(620, Bytes{128});
    side(142)->setEntry(621, Bytes{110});
    side(142)->setEntry(622, Bytes{0x30});
    controller(128)->setFaults({pid(110, 0, true, 4), pid(100, 1, true, 1)});
    controller(142)->setFaults({});
    openActiveFaults();
    const QString t = text("Text1");
    EXPECT_TRUE(t.contains("*** Engine Coolant Temperature: ")) << t.toStdString();
    // Code 100 is active on the same controller, so a matching MID alone must not bring the mark.
    EXPECT_FALSE(t.contains("*** Engine Oil Pressure"));
}

TEST_F(Faults, ControllerTableListsActiveAndInactiveCodes) {
    // Unlike the active faults screen, this table also lists and counts the inactive code, so the
    // count is 2.
    controller(142)->setFaults({pid(84, 0, true, 1), pid(65, 2, false, 7)});
    openTable(nullptr);
    const QString t = text("Text1");
    EXPECT_TRUE(t.startsWith("Vehicle Management System\n")) << t.toStdString();
    EXPECT_TRUE(t.contains("PID: 84 FMI: 0 Occurrences: 1 Active"));
    EXPECT_TRUE(t.contains("PID: 65 FMI: 2 Occurrences: 7 Inactive"));
    EXPECT_EQ(text("FCount"), " 2");
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(Faults, ControllerTableLimitsAndSilentControllers) {
    std::vector<FaultCode> codes;
    // Just code 1 is active. The limit here is on the stored codes, active or not, so 22 of them
    // are too many.
    for (std::uint16_t n = 1; n <= 22; ++n)
        codes.push_back(pid(n, 2, n == 1, 1));
    controller(142)->setFaults(codes);
    openTable(nullptr);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Number of faults exceeds 21");
    EXPECT_EQ(text("FCount"), " 22");
    // Above the limit the table stays empty and the message takes its place, while the count still
    // gives the full 22. The active faults screen differs: it lists the first 21.
    EXPECT_TRUE(text("Text1").isEmpty());

    // Drops code 22. The 21 left are exactly the limit, which must still be listed without a gap
    // up to code 21.
    codes.pop_back();
    controller(142)->setFaults(codes);
    // The screen is left and opened again so that it loads the changed store.
    click("Back");
    click("FaultTable");
    auto* s = qobject_cast<tvx3::DefaultController*>(window->currentScreen());
    ASSERT_TRUE(waitFor([&] { return s->loaded(); }));
    EXPECT_EQ(text("FCount"), " 21");
    EXPECT_TRUE(text("Text1").contains("PID: 21 FMI: 2"));
}

TEST_F(Faults, ClearingEachControllerKind) {
    struct Case {
        const char* option;
        std::uint8_t mid;
        const char* question;
    };
    // The questions are compared to the letter: the last one has no blank before its question
    // mark, the others do.
    const Case cases[] = {
        {"optVeh", 142, "Clear Faults and Fault Reporter data from Vehicle ECU ?"},
        {"optEng", 128, "Clear Faults and Fault Reporter data from Engine ECU ?"},
        {"optTrans", 130, "Clear Faults from Transmission ?"},
        {"optBrakes", 136, "Clear Faults from Brakes, Power Unit ?"},
        {"optTrailer1", 137, "Clear Faults from Brakes, Trailer 1 ?"},
        {"optTrailer2", 138, "Clear Faults from Brakes, Trailer 2 ?"},
        {"optTrailer3", 139, "Clear Faults from Brakes, Trailer 3 ?"},
        {"optCollisionWarning", 219, "Clear Faults from Collision Warning System?"},
    };
    // 190 is the engine speed. The cancel test below sets it to 1200 to have an engine clear
    // refused; at 0 the engine's turn in this loop can go ahead.
    controller(128)->setParameter(190, 0);
    truck().setBroadcastInterval(50ms);
    started();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        ASSERT_NE(controller(c.mid), nullptr);
        // A clear takes the previously active codes; the active one stays while its fault
        // does (and keeps the controller heard on the link).
        const FaultCode stays = pid(70, 2, true, 1);
        // One active and two inactive codes: a clear that works leaves exactly {stays}, so both a
        // missed removal and one too many show up in the comparison.
        controller(c.mid)->setFaults({stays, pid(84, 2, false, 1), pid(91, 3, false, 2)});
        if (c.mid != 142 && c.mid != 128)
            heard(c.mid);
        // Set anew on each pass, as the passes for 142 and 128 end with it false. The check at the
        // end then tells a clear that resets the flag from one that leaves it alone.
        session::sessionState().LoggedFaults = true;
        // The program runs on through all passes. The first pass starts from the main menu; later
        // ones are already on the fault menu, where the clear before left them.
        if (!screen("FltMenu"))
            click("FaultCodes");
        click(c.option);
        click("FaultTable");
        auto* s = qobject_cast<tvx3::DefaultController*>(window->currentScreen());
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(waitFor([&] { return s->loaded(); }));
        EXPECT_FALSE(text("Text1").isEmpty()) << "the controller answered";
        // Shown boxes add up over the passes, so the new one is found by comparing with this
        // count.
        const std::size_t before = boxes.shown().size();
        // Forgets the requests of earlier passes, so that exactly one clear request is expected
        // below.
        truck().clearReceived();
        // The answer is set before the click because the question opens and is answered inside
        // click().
        boxes.answer(MsgBoxResult::Ok);
        click("ClearFaultCodes");
        ASSERT_EQ(boxes.shown().size(), before + 1);
        EXPECT_EQ(boxes.shown().back().text, c.question);
        EXPECT_EQ(boxes.shown().back().title, "Clear Faults ?");
        // The controller may carry out the clear after the click has returned, so its store is
        // watched until just the active code is left.
        ASSERT_TRUE(
            waitFor([&] { return controller(c.mid)->faults() == std::vector<FaultCode>{stays}; }));
        // The second byte names the controller: the engine's request is {3, 128, 0, 128} and
        // trailer 2's is {3, 138, 0, 128}.
        EXPECT_EQ(clearRequests(), (std::vector<Bytes>{{3, c.mid, 0, 128}}));
        EXPECT_NE(screen("FltMenu"), nullptr);
        const bool vehicleOrEngine = c.mid == 142 || c.mid == 128;
        EXPECT_EQ(session::sessionState().LoggedFaults, !vehicleOrEngine);
        if (vehicleOrEngine) {
            // The fault report mode byte is written back without its bit 7, not saved.
            EXPECT_EQ(side(142)->ramImage(15)->at(4), 0x05);
            EXPECT_EQ(side(142)->eepromImage(15)->at(4), 0x85);
            // Puts the table back to 0x85. The vehicle's pass leaves 0x05 in RAM, and without this
            // the engine's pass would find the expected value there before its own clear had
            // written anything.
            side(142)->addTable(15, Bytes(16, 0x85), 234);
        }
    }
}

TEST_F(Faults, CancelClearsNothingAndARunningOtherMakeEngineIsRefused) {
    controller(142)->setFaults({pid(84, 2, true, 1)});
    openTable(nullptr);
    session::sessionState().LoggedFaults = true;
    boxes.answer(MsgBoxResult::Cancel);
    click("ClearFaultCodes");
    EXPECT_EQ(controller(142)->faults().size(), 1u);
    // An active code outlives a real clear too, so the size check above does not tell a cancel
    // from a clear; the absence of any request does.
    EXPECT_TRUE(clearRequests().empty());
    EXPECT_TRUE(session::sessionState().LoggedFaults);
    // Cancelling the question leaves the table as well: the program is back on the menu, from
    // which the second half goes on.
    ASSERT_NE(screen("FltMenu"), nullptr);

    tvx3::programData().OtherMakeEngine = true;
    // Both conditions of the refusal are set up here: an engine of another make and a speed above
    // zero.
    controller(128)->setParameter(190, 1200);
    controller(128)->setFaults({pid(110, 0, true, 1)});
    click("optEng");
    click("FaultTable");
    auto* s = qobject_cast<tvx3::DefaultController*>(window->currentScreen());
    ASSERT_TRUE(waitFor([&] { return s->loaded(); }));
    // The engine speed arrives with the broadcasts.
    truck().setBroadcastInterval(20ms);
    // At one broadcast every 20 ms this leaves time for about 15, so the speed of 1200 has reached
    // the library before the button is pressed.
    QTest::qWait(300);
    const std::size_t before = boxes.shown().size();
    // No answer is prepared for a clear question here: the one box that opens must be the refusal,
    // and the code stays stored.
    click("ClearFaultCodes");
    ASSERT_EQ(boxes.shown().size(), before + 1);
    EXPECT_EQ(boxes.shown().back().text, "The engine must be turned off to clear the fault table.");
    EXPECT_EQ(boxes.shown().back().title, "Engine Running");
    EXPECT_EQ(controller(128)->faults().size(), 1u);
}

TEST_F(Faults, TransmissionClearedByPid195RequestWhenTheTruckSaysSo) {
    controller(130)->setFaults({pid(177, 0, true, 1), pid(91, 3, false, 2)});
    heard(130);
    truck().setBroadcastInterval(50ms);
    started();
    // This flag changes the request: its last byte is 176 here, against the 128 expected for the
    // same controller in the test of each controller kind, which does not set the flag.
    tvx3::programData().TransClearByPid195 = true;
    click("FaultCodes");
    click("optTrans");
    click("FaultTable");
    auto* s = qobject_cast<tvx3::DefaultController*>(window->currentScreen());
    ASSERT_TRUE(waitFor([&] { return s->loaded(); }));
    EXPECT_TRUE(text("Text1").startsWith("Unknown device (MID  130)"));
    truck().clearReceived();
    boxes.answer(MsgBoxResult::Ok);
    click("ClearFaultCodes");
    ASSERT_TRUE(waitFor([&] { return !clearRequests().empty(); }));
    EXPECT_EQ(clearRequests(), (std::vector<Bytes>{{3, 130, 0, 176}}));
    // The inactive 91 goes and the active 177 stays, so one code is left.
    ASSERT_TRUE(waitFor([&] { return controller(130)->faults().size() == 1; }));
}

TEST_F(Faults, TripCodesAreRestoredOnEveryWayOut) {
    Bytes fleet(64, 0);
    // Byte 40 of table 14 is the switch for the trip codes. It starts at 1, so that both the
    // switching off and the restoring can be seen.
    fleet[40] = 1;
    side(142)->addTable(14, fleet, 244);
    controller(142)->setFaults({pid(84, 2, true, 1)});
    openTable(nullptr);
    EXPECT_EQ(side(142)->ramImage(14)->at(40), 0) << "switched off while the table is shown";
    click("Back");
    EXPECT_EQ(side(142)->ramImage(14)->at(40), 1);
    // RAM and EEPROM are checked separately, since the restore has to reach both copies.
    EXPECT_EQ(side(142)->eepromImage(14)->at(40), 1);

    // Leaving by the clear and by closing the main window restores them too.
    click("FaultTable");
    auto* s = qobject_cast<tvx3::DefaultController*>(window->currentScreen());
    ASSERT_TRUE(waitFor([&] { return s->loaded(); }));
    EXPECT_EQ(side(142)->ramImage(14)->at(40), 0);
    // Even a cancelled clear leaves the table screen, and so must restore the switch.
    boxes.answer(MsgBoxResult::Cancel);
    click("ClearFaultCodes");
    EXPECT_EQ(side(142)->eepromImage(14)->at(40), 1);
    click("FaultTable");
    s = qobject_cast<tvx3::DefaultController*>(window->currentScreen());
    ASSERT_TRUE(waitFor([&] { return s->loaded(); }));
    window->close();
    // The port is closed by now, so the restore has to go out to the truck before the port closes.
    EXPECT_EQ(side(142)->eepromImage(14)->at(40), 1);
    EXPECT_FALSE(session::sessionState().PortOpen);
}

// Back pressed while the clear waits for the vehicle controller takes no click: the clear runs
// to its end, and the screen's unload then switches the trip codes back on, RAM and EEPROM.
TEST_F(Faults, BackDuringTheClearsWaitTakesNoClick) {
    Bytes fleet(64, 0);
    fleet[40] = 1;
    side(142)->addTable(14, fleet, 244);
    controller(142)->setFaults({pid(84, 2, true, 1)});
    openTable(nullptr);
    ASSERT_EQ(side(142)->ramImage(14)->at(40), 0);
    // The poll below starts on the first clear request it finds, so older requests must be gone.
    truck().clearReceived();
    boxes.answer(MsgBoxResult::Ok);
    int presses = 0;
    QTimer poll;
    // The timer fires inside the clear's own wait. It holds back until the program is waiting and
    // the clear request is on its way, then presses Back once; a press outside that wait would
    // test an ordinary click.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (presses > 0 || !session::InsideWait() || clearRequests().empty())
            return;
        ++presses;
        QTest::mouseClick(control("Back"), Qt::LeftButton);
    });
    // Started before the click, because click() returns only when the clear is over.
    poll.start(1);
    click("ClearFaultCodes");
    poll.stop();
    // Shows that the press really took place during the wait; without it the test could pass with
    // Back never touched.
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(controller(142)->faults().size(), 1u) << "the active code stays";
    ASSERT_NE(screen("FltMenu"), nullptr);
    EXPECT_EQ(side(142)->ramImage(14)->at(40), 1);
    EXPECT_EQ(side(142)->eepromImage(14)->at(40), 1);
    EXPECT_FALSE(session::sessionState().LoggedFaults);
}

TEST_F(Faults, PrintingTheTableAndCancellingThePrinter) {
    controller(142)->setFaults({pid(84, 0, true, 1)});
    openTable(nullptr);
    const QString pdf = QString::fromStdString((home.root() / "table.pdf").string());
    fileDialogs.answerPrintToPdf(pdf);
    click("PrintButton");
    EXPECT_TRUE(std::filesystem::exists(home.root() / "table.pdf"));
    // The size is checked as well because a file that was created but never written would pass the
    // check above.
    EXPECT_GT(std::filesystem::file_size(home.root() / "table.pdf"), 0u);
    fileDialogs.answerCancel();
    click("PrintButton");
    ASSERT_FALSE(boxes.shown().empty());
    EXPECT_EQ(boxes.shown().back().title, "Print Fault Table");
    EXPECT_EQ(boxes.shown().back().icon, platform::MsgBoxIcon::Critical);
    // A cancelled printer is reported in a critical box, and the table stays open behind it.
    EXPECT_NE(screen("DefaultController"), nullptr);
}

TEST_F(Faults, PasswordAccessShowsTheActiveFaultsScreen) {
    started();
    session::AccessDialogs* access = session::accessDialogs();
    ASSERT_NE(access, nullptr);
    // Opens the screen straight from the running program's access object, without a visit to the
    // fault menu.
    access->showActiveFaults();
    EXPECT_NE(screen("ActFaults"), nullptr);
}

TEST_F(Faults, TransmittedFaultsNameTheControllersWithActiveFaults) {
    controller(128)->setFaults({pid(110, 0, true, 1)});
    controller(142)->setFaults({pid(84, 0, true, 1)});
    controller(136)->setFaults({pid(84, 2, true, 1)});
    controller(130)->setFaults({pid(177, 0, true, 1)});
    // This controller is heard but has only an inactive code, so it must not be named.
    controller(137)->setFaults({pid(84, 2, false, 1)});
    for (std::uint8_t mid : {130, 136, 137})
        heard(mid);
    truck().setBroadcastInterval(50ms);
    started();
    // 300 ms at one broadcast every 50 ms is about six rounds, enough for the library to hold the
    // stores before the dialog reads them.
    QTest::qWait(300);
    tvx3::TransmittedFaults dialog;
    EXPECT_EQ(dialog.windowTitle(), "Controllers transmitting active faults");
    // Called directly, so the labels are filled without showing the dialog.
    dialog.Form_Load();
    auto label = [&](int i) {
        // The labels are found by names such as "Label1(0)". They fill without gaps by rising MID:
        // 128, 136, 142.
        return dialog.findChild<QLabel*>(QString("Label1(%1)").arg(i))->text();
    };
    EXPECT_EQ(label(0), "Engine #1");
    EXPECT_EQ(label(1), "Brakes, Power Unit");
    EXPECT_EQ(label(2), "Vehicle Management System");
    EXPECT_EQ(label(3), "");

    // 137 is left out, as its one code is inactive already.
    for (std::uint8_t mid : {128, 130, 136, 142})
        controller(mid)->setFaults({});
    QTest::qWait(300);
    dialog.Form_Load();
    EXPECT_EQ(label(0), "No Active Faults");
    // The second load reuses the same dialog, so names left over from the first must be blanked.
    EXPECT_EQ(label(1), "");
}

TEST_F(Faults, HintsAndThePromptInTheStatusLine) {
    openFltMenu();
    // The events are sent to the controls directly, so the test does not depend on where the real
    // pointer is.
    QEvent enter(QEvent::Enter);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(control("FaultTable"), &enter);
    EXPECT_EQ(window->PromptBox()->text(), "Fault Table");
    QCoreApplication::sendEvent(control("FaultTable"), &leave);
    EXPECT_EQ(window->PromptBox()->text(), "Select your choice");
    QCoreApplication::sendEvent(control("Back"), &enter);
    EXPECT_EQ(window->PromptBox()->text(), "Back");
    // No leave event is sent to Back first: entering the frame around the buttons must bring the
    // prompt back by itself.
    QCoreApplication::sendEvent(control<QWidget>("ButtonFrame"), &enter);
    EXPECT_EQ(window->PromptBox()->text(), "Select your choice");
}

// Every caption of the fault screens fits its control in the program's fonts: the menu, the
// active faults screen, each controller's fault table and the transmitting-controllers dialog
// with the longest controller names.
TEST_F(Faults, CaptionsFitOnTheFaultScreens) {
    controller(128)->setFaults({pid(110, 0, true, 1)});
    controller(142)->setFaults({pid(84, 0, true, 1)});
    controller(136)->setFaults({pid(84, 2, true, 1)});
    controller(130)->setFaults({pid(177, 0, true, 1)});
    // These two are heard so that the dialog at the end has their stores to read when it picks the
    // controllers to name.
    for (std::uint8_t mid : {130, 136})
        heard(mid);
    openActiveFaults();
    hubtest::expectCaptionsFit(window.get());
    click("Back");
    for (const char* option : {"optVeh", "optEng", "optTrans", "optCollisionWarning"}) {
        // Both the menu and the table are measured in each pass, and the option's name is added to
        // any failure.
        SCOPED_TRACE(option);
        ASSERT_NE(screen("FltMenu"), nullptr);
        hubtest::expectCaptionsFit(window.get());
        click(option);
        click("FaultTable");
        auto* s = qobject_cast<tvx3::DefaultController*>(window->currentScreen());
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(waitFor([&] { return s->loaded(); }));
        hubtest::expectCaptionsFit(window.get());
        boxes.answer(MsgBoxResult::Ok);
        click("Back");
    }

    tvx3::TransmittedFaults dialog;
    dialog.Form_Load();
    // The dialog is shown before it is measured, so that its layout has given the labels their
    // final sizes.
    dialog.show();
    hubtest::expectCaptionsFit(&dialog);
}
