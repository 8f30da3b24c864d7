#pragma once

// TVX3's main window against the simulated truck: the built dalcore.so and fdict32.so in a
// shared folder of the test's own, the simulated adapter in the test's RP1210 folder, the
// settings in the test's store, message boxes and file dialogs answered from scripts.
#include "diagnostics/livedata/registerscreens.h"
#include "diagnostics/records/registerscreens.h"
#include "diagnostics/shell/mdimain.h"
#include "diagnostics/shell/programdata.h"
#include "diagnostics/shell/registerscreens.h"

#include "session/int_dll.h"
#include "session/sessionstate.h"

#include "fixture_watch.h"
#include "forms/dialogs.h"
#include "forms/help.h"
#include "forms/msgbox.h"
#include "pid254_side.h"
#include "registry/registry.h"
#include "sim_adapter.h"
#include "temp_home.h"
#include "test_clock.h"
#include "wait_rounds.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tvx3test {

using sim::Bytes;
using namespace std::chrono_literals;

inline const std::string CommonStoreKey = "Software\\Kelvor Zoruda, Inc\\Common";

// A record listing's text box as the screens lay it out: a fixed-pitch face on the system's
// button-face colour, with its vertical scroll bar.
inline void expectRecordText(const QPlainTextEdit* text, const char* family = "Courier New") {
    EXPECT_EQ(text->font().family(), family);
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_EQ(text->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    for (const auto group : {QPalette::Active, QPalette::Inactive})
        EXPECT_EQ(text->palette().color(group, QPalette::Base),
                  text->palette().color(group, QPalette::Button))
            << "colour group " << group;
}

// The program's dialogs with the two kernel forms recorded instead of shown.
class TestDialogs : public tvx3::Tvx3Dialogs {
public:
    session::ConnectErrorChoice connectError(const std::function<void()>& preferences) override;
    void notice(const std::string& caution) override;
    void pumpEvents() override;

    int connectErrors = 0;
    std::string connectErrorDetail; // what the last connect-error dialog said
    std::vector<std::string> notices;
    // The answer to the connect-error dialog; Quit when none is set.
    std::function<session::ConnectErrorChoice()> connectErrorAnswer;
    // Called at each round of the kernel's waits, before the windows' events are processed.
    std::function<void()> onPump;
    // Every round of the kernel's waits shows the busy pointer and painted windows.
    testsupport::WaitRounds waitRounds;
};

Bytes bytesOf(std::string_view text);

// Stands in for a screen of a later subsystem: an empty screen under the given name.
class StandInScreen : public tvx3::Screen {
public:
    StandInScreen(tvx3::MDIMain& main, const char* name) : Screen(main) { setObjectName(name); }
};

class Tvx3Truck : public ::testing::Test {
public:
    Tvx3Truck();
    ~Tvx3Truck() override;

protected:
    void SetUp() override;
    void TearDown() override;

public:
    static std::filesystem::path build();
    std::filesystem::path shared() const;

    void storeAdapterSettings();

    // The program started as main() starts it; the result of the start-up sequence.
    bool startProgram();
    // The connect-error dialog's answer from the program's start (Quit when none is set).
    std::function<session::ConnectErrorChoice()> startingConnectErrorAnswer;

    // Started, with the main menu shown and the truck's log emptied; else the case ends there,
    // with what the start said (startReport).
    void started();
    // What the program said at its start: its message boxes, the connect-error dialog, and the
    // datalink's state.
    std::string startReport() const;

    QWidget* screen(const char* name) const;
    template <class T = QPushButton> T* control(const char* name) const {
        return window && window->currentScreen() ? window->currentScreen()->findChild<T*>(name)
                                                 : nullptr;
    }
    // Clicks the current screen's button; the case ends there when it has no such button
    // enabled.
    void click(const char* name);
    // A key pressed as the technician presses it in the main window: it goes to the focus, or
    // to the window itself when nothing in it has the focus.
    void press(Qt::Key key);
    // Processes events until the condition holds (false after a generous time-out).
    static bool waitFor(const std::function<bool()>& done, std::chrono::seconds limit = 30s);
    QString text(const char* name) const;
    // The current screen's name.
    std::string shownScreen() const;

    sim::Truck& truck();
    std::shared_ptr<sim::Controller> controller(std::uint8_t mid);
    std::shared_ptr<sim::ProprietarySide> side(std::uint8_t mid);

    // The RAM monitor entries the tool asked the vehicle controller for, in order.
    std::vector<int> ramMonitorReads();

    int prefsRuns() const;

protected:
    testsupport::TestClock clock; // first made, last gone
    // Watches the window thread's event loop from the end of the set-up to the tear-down.
    testsupport::FixtureWatch watch;
    testsupport::TempHome home;
    sim::SimAdapter& adapter = sim::hostedAdapter();
    std::shared_ptr<TestDialogs> dialogs;
    std::unique_ptr<tvx3::MDIMain> window;
    platform::MsgBoxScript boxes;
    platform::DialogScript fileDialogs;
};

} // namespace tvx3test
