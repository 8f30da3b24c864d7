// TVX3 the way the run scripts start it: the program's own main window and dialogs, the
// simulated adapter loaded by the program from the profile's RP1210 folder, unloaded when
// Preferences changes the connection and loaded again. This program links no simulated truck,
// so the truck is reached only through the adapter the program loads; what the program changed
// on it is there after the port was closed and opened again.
#include "diagnostics/livedata/idlespeed.h"
#include "diagnostics/livedata/parammonitor.h"
#include "diagnostics/livedata/registerscreens.h"
#include "diagnostics/records/registerscreens.h"
#include "diagnostics/shell/defaultcontroller.h"
#include "diagnostics/shell/frmfltrptconfig.h"
#include "diagnostics/shell/mdimain.h"
#include "diagnostics/shell/programdata.h"
#include "diagnostics/shell/registerscreens.h"

#include "session/int_dll.h"
#include "session/profile.h"
#include "session/sessionstate.h"

#include "forms/msgbox.h"

#include "owned_windows.h"
#include "run_profile.h"
#include "temp_home.h"
#include "test_clock.h"
#include "truck_control.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using platform::MsgBoxResult;

using ProgramDialogs = testsupport::RetryingDialogs<tvx3::Tvx3Dialogs>;

class RunScriptTvx3 : public ::testing::Test {
protected:
    void SetUp() override {
        session::selectProfile(session::tvx3Profile());
        tvx3::resetProgramData();
        session::sessionState().setDialogs(dialogs);
        session::sessionState().SharedFolderOverride = profile.shared();
        session::sessionState().Version = {3, 2, 0};
        window = std::make_unique<tvx3::MDIMain>(dialogs);
        tvx3::shell::registerScreens(window->screenRegistry());
        tvx3::livedata::registerScreens(window->screenRegistry());
        tvx3::records::registerScreens(window->screenRegistry());
        ASSERT_TRUE(window->Form_Load());
    }

    void TearDown() override {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        session::Close_Port();
        session::selectProfile(session::qwl3Profile());
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    }

    static bool waitFor(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QTest::qWait(5);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return true;
    }

    template <class T = QAbstractButton> T* control(const char* name) const {
        QWidget* screen = window->currentScreen();
        return screen ? screen->findChild<T*>(name) : nullptr;
    }

    // From the main menu, each button clicked once it is there and enabled.
    void go(const std::vector<const char*>& clicks) {
        window->showMainMenu();
        for (const char* name : clicks) {
            SCOPED_TRACE(name);
            ASSERT_TRUE(waitFor([&] {
                auto* b = control(name);
                return b && b->isEnabled();
            })) << name
                << " never enabled";
            control(name)->click();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // Preferences with the adapter's library named as the configuration pages name it
    // otherwise: the link changed, the program closes its port and opens it again.
    void reopenPort() {
        go({"Utilities"});
        setenv(testsupport::PrefsValuesVariable, "Vendor DLL=SIMRP", 1);
        const int runs = profile.prefsRuns();
        go({"Utilities", "btnPrefs"});
        ASSERT_EQ(profile.prefsRuns(), runs + 1);
        ASSERT_EQ(session::sessionState().settings.VendorDll, "SIMRP");
        ASSERT_TRUE(session::sessionState().PortOpen);
        window->showMainMenu();
    }

    // The parameter monitor's value of a row with the run scripts' selection, once the row
    // shows a value above 0 (0 at the time-out).
    double monitorValue(const QString& caption) {
        double value = 0;
        waitFor([&] {
            for (int k = 0; k < 30; ++k) {
                auto* descr = control<QLabel>(QString("Descr(%1)").arg(k).toLatin1().constData());
                auto* shown = control<QLabel>(QString("Value(%1)").arg(k).toLatin1().constData());
                if (descr && shown && descr->text().trimmed() == caption)
                    value = shown->text().trimmed().toDouble();
            }
            return value > 0;
        });
        return value;
    }

    // The value the monitor shows in a row, 0 when none.
    double shownValue(const QString& caption) {
        for (int k = 0; k < 30; ++k) {
            auto* descr = control<QLabel>(QString("Descr(%1)").arg(k).toLatin1().constData());
            auto* shown = control<QLabel>(QString("Value(%1)").arg(k).toLatin1().constData());
            if (descr && shown && descr->text().trimmed() == caption)
                return shown->text().trimmed().toDouble();
        }
        return 0;
    }

    // The engine controller's fault table, loaded: its count and its text.
    std::pair<QString, QString> engineFaultTable() {
        go({"FaultCodes", "optEng", "FaultTable"});
        auto* s = qobject_cast<tvx3::DefaultController*>(window->currentScreen());
        if (!s || !waitFor([s] { return s->loaded(); }))
            return {"<not loaded>", {}};
        return {control<QLabel>("FCount")->text().trimmed(),
                control<QPlainTextEdit>("Text1")->toPlainText()};
    }

    // The fault reporter configuration window, in its advanced setup.
    tvx3::frmFltRptConfig* faultReporterSetup() {
        go({"Diagnostics", "cmdConfigFltRpt"});
        auto* config = window->findChild<tvx3::frmFltRptConfig*>();
        if (!config)
            return nullptr;
        boxes.answer(MsgBoxResult::Ok); // the note on the expertise it needs
        config->cdbAdvancedSetup_Click();
        return config;
    }

    bool configClosed() {
        return waitFor([this] { return window->findChild<tvx3::frmFltRptConfig*>() == nullptr; });
    }

    testsupport::TestClock clock; // first made, last gone
    testsupport::TempHome home;
    testsupport::RunProfile profile{home, "tvx3"};
    std::shared_ptr<ProgramDialogs> dialogs = std::make_shared<ProgramDialogs>();
    platform::MsgBoxScript boxes;
    std::unique_ptr<tvx3::MDIMain> window;
};

TEST_F(RunScriptTvx3, AChangedIdleSpeedIsKeptOverAReconnect) {
    go({"MonitorParams", "DefaultSelections", "NextB"});
    ASSERT_EQ(monitorValue("Idle Engine Speed"), 650);
    bool changed = false;
    QTimer technician;
    QObject::connect(&technician, &QTimer::timeout, [&changed] {
        auto* d = qobject_cast<tvx3::livedata::IdleSpeed*>(QApplication::activeModalWidget());
        if (!d || changed)
            return;
        changed = true;
        d->findChild<QLineEdit*>("IdleValue")->setText("600");
        d->findChild<QAbstractButton*>("OK")->click();
    });
    technician.start(20);
    control("ChangeIdle")->click();
    ASSERT_TRUE(waitFor([&changed] { return changed && !QApplication::activeModalWidget(); }));
    technician.stop();
    ASSERT_TRUE(waitFor([this] { return monitorValue("Idle Engine Speed") == 600; }));

    reopenPort();
    go({"MonitorParams", "NextB"});
    EXPECT_EQ(monitorValue("Idle Engine Speed"), 600);
}

// The engine's six past codes cleared (it has no active one).
TEST_F(RunScriptTvx3, AClearedFaultStaysClearedOverAReconnect) {
    const auto [count, text] = engineFaultTable();
    ASSERT_EQ(count, "6") << text.toStdString();
    boxes.answer(MsgBoxResult::Ok);
    control("ClearFaultCodes")->click();
    ASSERT_TRUE(waitFor([this] { return window->currentScreen()->objectName() == "FltMenu"; }));

    reopenPort();
    // The engine heard on the link again (its values in the monitor): the datalink library
    // holds its store.
    go({"MonitorParams", "DefaultSelections", "NextB"});
    ASSERT_GT(monitorValue("Engine Speed"), 0);
    const auto [countAfter, textAfter] = engineFaultTable();
    EXPECT_EQ(countAfter.toStdString(), "0") << textAfter.toStdString();
}

TEST_F(RunScriptTvx3, ASavedFaultReporterSettingIsKeptOverAReconnect) {
    tvx3::frmFltRptConfig* config = faultReporterSetup();
    ASSERT_NE(config, nullptr);
    auto* retrigger = config->findChild<QLineEdit*>("txtRetrigger");
    ASSERT_NE(retrigger->text().trimmed(), "17");
    retrigger->setText("17");
    emit retrigger->editingFinished();
    config->cmbSetConfiguration_Click();
    ASSERT_TRUE(configClosed());

    reopenPort();
    config = faultReporterSetup();
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->findChild<QLineEdit*>("txtRetrigger")->text().trimmed().toStdString(), "17");
    config->cmdBack_Click();
    EXPECT_TRUE(configClosed());
}

// The monitor left while the answer to its request was on its way, and opened again over a new
// connection after the truck's value changed: the first value it shows is the truck's of now.
TEST_F(RunScriptTvx3, TheNextMonitorShowsTheTrucksValueOfNowFirst) {
    const QString hours = "Total Engine Hours";
    go({"MonitorParams", "DefaultSelections", "NextB"});
    ASSERT_EQ(monitorValue(hours), 10000);
    testsupport::TruckControl truck; // the program has loaded the adapter
    // The monitor opened again asks for the hours at its start; their answer, and every one
    // after it, is on its way when the technician leaves.
    truck.holdFromRequest(142, 247);
    go({"MonitorParams", "NextB"});
    ASSERT_TRUE(waitFor([&truck] { return truck.holding() == 1; }));

    // While the port is closed for Preferences (the program takes events between its close and
    // its open), the engine runs 1000 hours on and what was on its way goes; the next
    // connection's answer to the hours is held in turn, so the monitor shows first what reached
    // the new connection before it.
    bool acted = false;
    QTimer closedPort;
    QObject::connect(&closedPort, &QTimer::timeout, [&] {
        if (acted || truck.connected() == 1)
            return;
        acted = true;
        truck.setTotal(142, 247, 220000);
        truck.releaseReplies();
        truck.holdFromRequest(142, 247);
    });
    closedPort.start(0);
    reopenPort();
    closedPort.stop();
    ASSERT_TRUE(acted);

    go({"MonitorParams", "NextB"});
    auto* monitor = qobject_cast<tvx3::ParamMonitor*>(window->currentScreen());
    ASSERT_NE(monitor, nullptr);
    ASSERT_TRUE(waitFor([&truck] { return truck.holding() == 1; }));
    double first = 0;
    const int polls = monitor->polls();
    ASSERT_TRUE(waitFor([&] {
        first = shownValue(hours);
        return first > 0 || monitor->polls() >= polls + 3;
    }));
    truck.releaseReplies();
    if (first == 0)
        first = monitorValue(hours);
    EXPECT_EQ(first, 11000) << "the hours of the last connection shown first";
    EXPECT_TRUE(waitFor([&] { return shownValue(hours) == 11000; }));
}

} // namespace

// Every window the program opens over another stays above it; every modal window (the kernel's
// dialogs included, as the program shows them here) is owned by the window it blocks.
[[maybe_unused]] static ::testing::TestEventListener* const ownedWindowsCheck =
    testsupport::checkOwnedWindows();
