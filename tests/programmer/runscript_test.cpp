// QWL3 the way the run scripts start it: the program's own main window and dialogs, the
// simulated adapter loaded by the program from the profile's RP1210 folder and unloaded at each
// port close (leaving a screen closes the port). This program links no simulated truck, so the
// truck is reached only through the adapter the program loads; what one screen wrote, cleared
// or recorded there is what the next screen meets.
#include "cdatvecu.h"
#include "drivectl/cruise.h"
#include "form15.h"
#include "mainmenu.h"
#include "mdiform1.h"
#include "programscreens.h"
#include "qwl3dialogs.h"

#include "session/dalformpassword.h"
#include "session/faulttbl.h"
#include "session/int_dll.h"
#include "session/profile.h"
#include "session/sessionstate.h"

#include "clock/clock.h"
#include "forms/msgbox.h"

#include "owned_windows.h"
#include "run_profile.h"
#include "temp_home.h"
#include "test_clock.h"
#include "truck_control.h"

#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using platform::MsgBoxResult;
using CruiseField = drivectl::CruiseField;

using ProgramDialogs = testsupport::RetryingDialogs<qwl3::Qwl3Dialogs>;

bool waitUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// The four programming history lines of a screen's header: OEM, vehicle, customer, fleet.
using HistoryLines = std::array<QString, 4>;

class RunScriptQwl3 : public ::testing::Test {
protected:
    void SetUp() override {
        session::selectProfile(session::qwl3Profile());
        session::sessionState().setDialogs(dialogs);
        session::sessionState().SharedFolderOverride = profile.shared();
        session::sessionState().Version = {2, 9, 4};
        // The technician: clears a stored fault table shown before a password, and types the
        // customer data password.
        QObject::connect(&technician, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* table = qobject_cast<session::faulttbl*>(modal)) {
                faultTables.push_back(table->Text1->toPlainText());
                table->Command1->click();
            } else if (auto* form = qobject_cast<session::Dalform*>(modal)) {
                form->Password_Entry->setText("SIMCUST");
                form->Ok_Password->click();
            }
        });
        technician.start(20);
        qwl3::registerProgramScreens(program.screenRegistry());
        ASSERT_TRUE(program.Form_Load());
    }

    void TearDown() override {
        technician.stop();
        program.close();
        session::Close_Port();
    }

    // Program Cruise Control opened from Customer Data/Vehicle ECU, its warning answered Yes.
    qwl3::Cruise* openCruise() {
        program.mainMenu()->button("CmdVehicleECU")->click();
        qwl3::CDatVECU* vehicle = program.mainMenu()->vehicleMenu();
        if (!vehicle)
            return nullptr;
        boxes.answer(MsgBoxResult::Yes);
        vehicle->button("cmdCruiseControl")->click();
        auto* screen = program.findChild<qwl3::Cruise*>();
        using State = qwl3::ParameterScreenFrame::State;
        if (!screen || !waitUntil([screen] {
                return screen->state() != State::Created && screen->state() != State::Loading;
            }))
            return nullptr;
        return screen->state() == State::Editing ? screen : nullptr;
    }

    static HistoryLines historyLines(const qwl3::Cruise* screen) {
        HistoryLines lines;
        const char* names[] = {"lblOemInfo", "lblVehicle", "lblCustInfo", "lblFleetInfo"};
        for (std::size_t i = 0; i < lines.size(); ++i)
            lines[i] = screen->headerBox(names[i])->text();
        return lines;
    }

    testsupport::TestClock clock{testsupport::AnsweringTruckClock}; // first made, last gone
    testsupport::TempHome home;
    testsupport::RunProfile profile{home, "qwl3"};
    std::shared_ptr<ProgramDialogs> dialogs = std::make_shared<ProgramDialogs>();
    platform::MsgBoxScript boxes;
    QTimer technician;
    std::vector<QString> faultTables; // the lists shown
    qwl3::MDIForm1 program;
};

// A save, a cleared fault table and the history entry of a password open, each on the truck
// for the next screen, and the header's earlier history lines with their times.
TEST_F(RunScriptQwl3, TheNextScreenMeetsWhatTheLastOneLeftOnTheTruck) {
    qwl3::Cruise* first = openCruise();
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(faultTables.size(), 1u) << "the default truck's stored faults, cleared";
    ASSERT_TRUE(faultTables[0].contains("Inactive")) << faultTables[0].toStdString();
    const HistoryLines before = historyLines(first);
    QLineEdit* maxRoadSpeed = first->field(CruiseField::MaxRoadSpeed);
    ASSERT_EQ(maxRoadSpeed->text(), "65");
    maxRoadSpeed->setFocus(Qt::OtherFocusReason);
    maxRoadSpeed->selectAll();
    QTest::keyClicks(maxRoadSpeed, "63");
    boxes.answer(MsgBoxResult::Yes); // Confirm Save Settings
    QPointer<QWidget> watch(first);
    first->cmdSaveExit()->click();
    ASSERT_TRUE(waitUntil([&watch] { return watch.isNull(); }));
    const QString location = QString::fromStdString(session::sessionState().LocationEntry);
    ASSERT_FALSE(location.isEmpty());

    // A truck made afresh from its profile would resolve its dates a second later from here.
    const std::int64_t second = platform::utcNowSeconds();
    ASSERT_TRUE(waitUntil([second] { return platform::utcNowSeconds() > second; }));

    qwl3::Cruise* next = openCruise();
    ASSERT_NE(next, nullptr);
    // The one active fault is still there; the cleared ones are gone.
    ASSERT_EQ(faultTables.size(), 2u);
    EXPECT_TRUE(faultTables[1].contains("PID: 80   FMI: 1   Occurrences: 1   Active"))
        << faultTables[1].toStdString();
    EXPECT_FALSE(faultTables[1].contains("Inactive")) << faultTables[1].toStdString();
    EXPECT_EQ(next->field(CruiseField::MaxRoadSpeed)->text().toStdString(), "63");
    const HistoryLines after = historyLines(next);
    EXPECT_TRUE(after[2].startsWith(location + " "))
        << "the customer line: " << after[2].toStdString() << ", was " << before[2].toStdString()
        << "; this tool: " << location.toStdString();
    for (std::size_t i : {0u, 1u, 3u})
        EXPECT_EQ(after[i].toStdString(), before[i].toStdString()) << "history line " << i;
    QPointer<QWidget> leaving(next);
    next->cmdCancel()->click();
    EXPECT_TRUE(waitUntil([&leaving] { return leaving.isNull(); }));
}

// Set Module Time left while the controller's answer was on its way, the controller's clock set
// three days on, and Set Module Time opened again over a new connection (Utilities closed the
// port and opened it again): the time it shows first is the controller's of now. The answers
// held at the close come late, once the next dialog shows, as a slow truck's would.
TEST_F(RunScriptQwl3, TheNextClockScreenShowsTheTrucksTimeOfNowFirst) {
    ASSERT_TRUE(session::sessionState().PortOpen) << "the program connects at its start";
    testsupport::TruckControl truck;
    truck.holdFromRequest(142, 252); // the date

    std::vector<QString> shown; // the time shown by each Set Module Time
    QTimer clockScreens;
    QObject::connect(&clockScreens, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<qwl3::Form15*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        if (shown.empty()) {
            if (truck.holding() != 1)
                return;
            shown.push_back(dialog->Label8()->text());
        } else {
            truck.releaseReplies();
            if (dialog->Label8()->text().isEmpty())
                return;
            shown.push_back(dialog->Label8()->text());
        }
        dialog->Command2_Click();
    });
    clockScreens.start(20);

    program.mainMenu()->button("CmdSetTime")->click();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].isEmpty()) << shown[0].toStdString();
    // Noon three days on, so that the seconds the dialog counts on leave its date alone.
    const std::int64_t later = (platform::utcNowSeconds() / 86400 + 3) * 86400 + 12 * 3600;
    truck.setClock(142, later);

    program.mainMenu()->button("CmdUtilities")->click();
    ASSERT_FALSE(session::sessionState().QuitRequested) << "the truck answers the next connection";
    ASSERT_FALSE(session::sessionState().PortOpen);
    program.mainMenu()->button("CmdSetTime")->click();
    clockScreens.stop();
    ASSERT_EQ(shown.size(), 2u);
    const platform::DateTime then = platform::localDateTime(later);
    const QString date =
        QLocale::system().toString(QDate(then.year, then.month, then.day), QLocale::ShortFormat);
    EXPECT_TRUE(shown[1].endsWith("   " + date))
        << shown[1].toStdString() << "; the controller's date: " << date.toStdString();
}

} // namespace

// Every window the program opens over another stays above it; every modal window (the kernel's
// dialogs included, as the program shows them here) is owned by the window it blocks.
[[maybe_unused]] static ::testing::TestEventListener* const ownedWindowsCheck =
    testsupport::checkOwnedWindows();
