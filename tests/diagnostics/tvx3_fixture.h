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

#include "forms/dialogs.h"
#include "forms/msgbox.h"
#include "pid254_side.h"
#include "registry/registry.h"
#include "sim_adapter.h"
#include "temp_home.h"
#include "test_clock.h"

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
#include <string>
#include <vector>

namespace tvx3test {

using sim::Bytes;
using namespace std::chrono_literals;

inline const std::string CommonStoreKey = "Software\\Kelvor Zoruda, Inc\\Common";

// The program's dialogs with the two kernel forms recorded instead of shown.
class TestDialogs : public tvx3::Tvx3Dialogs {
public:
    session::ConnectErrorChoice connectError() override {
        ++connectErrors;
        return connectErrorAnswer ? connectErrorAnswer() : session::ConnectErrorChoice::Quit;
    }
    void notice(const std::string& caution) override { notices.push_back(caution); }

    int connectErrors = 0;
    std::vector<std::string> notices;
    // The answer to the connect-error dialog; Quit when none is set.
    std::function<session::ConnectErrorChoice()> connectErrorAnswer;
};

inline Bytes bytesOf(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

class Tvx3Truck : public ::testing::Test {
protected:
    void SetUp() override {
        adapter.reset();
        adapter.truck().setBroadcastInterval(0ms);
        sim::installAdapter(home.configDir() / "rp1210", build() / "sim");
        namespace fs = std::filesystem;
        fs::create_directories(shared());
        for (const char* lib : {"dalcore.so", "fdict32.so"})
            fs::create_symlink(build() / "shared" / lib, shared() / lib);
        fs::create_symlink(build() / "tests" / "session_prefs_standin", shared() / "kelvor-config");
        setenv("KDOR_PREFS_MARKER", (home.root() / "prefs-runs").c_str(), 1);
        unsetenv("KDOR_PREFS_VALUES");
        storeAdapterSettings();
        // Identification data table and chassis serial number.
        side(142)->addTable(20, bytesOf("..1KDOR3SIM00000042xxxxxxxxxxxxxxxxxxxx"), 220);
        for (int i = 0; i < 6; ++i)
            side(142)->setEntry(static_cast<std::uint16_t>(345 + i),
                                Bytes{static_cast<std::uint8_t>("K30412"[i])});
        // No fault reporter captures; the fault report mode byte; the unprotected data table.
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 3; ++k)
                side(142)->setEntry(static_cast<std::uint16_t>(620 + 27 * r + k), Bytes{0});
        side(142)->setEntry(728, Bytes{0x85});
        side(142)->addTable(15, Bytes(16, 0x85), 234);
    }

    void TearDown() override {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        session::Close_Port();
        session::selectProfile(session::qwl3Profile());
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
        unsetenv("KDOR_PREFS_MARKER");
        unsetenv("KDOR_PREFS_VALUES");
    }

public:
    static std::filesystem::path build() { return testsupport::buildDir(); }
    std::filesystem::path shared() const { return home.root() / "shared"; }

    void storeAdapterSettings() {
        platform::Registry store;
        store.createKey(CommonStoreKey);
        store.setDword(CommonStoreKey, "Port Number", 1);
        store.setDword(CommonStoreKey, "Use Hwlink", 0);
        store.setString(CommonStoreKey, "Vendor DLL", "SIMRP");
        store.setString(CommonStoreKey, "Device ID", "1");
        store.setString(CommonStoreKey, "Units", "English");
        const std::string ravoror = "Software\\Kelvor Zoruda, Inc\\Ravoror Software";
        store.createKey(ravoror);
        store.setValue(
            ravoror, "View Parameters",
            platform::RegValue{platform::RegType::String, std::vector<std::uint8_t>(4, ' ')});
    }

    // The program started as main() starts it; the result of the start-up sequence.
    bool startProgram() {
        session::selectProfile(session::tvx3Profile());
        tvx3::resetProgramData();
        dialogs = std::make_shared<TestDialogs>();
        session::sessionState().setDialogs(dialogs);
        session::sessionState().SharedFolderOverride = shared();
        session::sessionState().Version = {3, 2, 0};
        window = std::make_unique<tvx3::MDIMain>(dialogs);
        tvx3::shell::registerScreens(window->screenRegistry());
        tvx3::livedata::registerScreens(window->screenRegistry());
        tvx3::records::registerScreens(window->screenRegistry());
        return window->Form_Load();
    }

    // Started, with the main menu shown and the truck's log emptied.
    void started() {
        ASSERT_TRUE(startProgram());
        ASSERT_NE(screen("MainMenu"), nullptr);
        truck().clearReceived();
    }

    QWidget* screen(const char* name) const {
        QWidget* s = window ? window->currentScreen() : nullptr;
        return s && s->objectName() == name ? s : nullptr;
    }
    template <class T = QPushButton> T* control(const char* name) const {
        return window && window->currentScreen() ? window->currentScreen()->findChild<T*>(name)
                                                 : nullptr;
    }
    void click(const char* name) {
        auto* b = control<QAbstractButton>(name);
        ASSERT_NE(b, nullptr) << name;
        ASSERT_TRUE(b->isEnabled()) << name;
        b->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Processes events until the condition holds (false after a generous time-out).
    static bool waitFor(const std::function<bool()>& done, std::chrono::seconds limit = 30s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QTest::qWait(5);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return true;
    }
    QString text(const char* name) const {
        if (auto* t = control<QPlainTextEdit>(name))
            return t->toPlainText();
        if (auto* l = control<QLabel>(name))
            return l->text();
        return "<missing>";
    }

    sim::Truck& truck() { return adapter.truck(); }
    std::shared_ptr<sim::Controller> controller(std::uint8_t mid) {
        return truck().controller(mid);
    }
    std::shared_ptr<sim::ProprietarySide> side(std::uint8_t mid) {
        return controller(mid)->proprietarySide();
    }

    // The RAM monitor entries the tool asked the vehicle controller for, in order.
    std::vector<int> ramMonitorReads() {
        std::vector<int> out;
        for (const Bytes& m : truck().received())
            if (m.size() >= 9 && m[0] == 172 && m[1] == 254 && m[2] == 142 && m[3] == 95 &&
                m[5] == 'R' && m[6] == 255)
                out.push_back(m[7] | m[8] << 8);
        return out;
    }

    int prefsRuns() const {
        std::ifstream in(home.root() / "prefs-runs");
        int n = 0;
        for (std::string line; std::getline(in, line);)
            ++n;
        return n;
    }

protected:
    testsupport::TestClock clock; // first made, last gone
    testsupport::TempHome home;
    sim::SimAdapter& adapter = sim::hostedAdapter();
    std::shared_ptr<TestDialogs> dialogs;
    std::unique_ptr<tvx3::MDIMain> window;
    platform::MsgBoxScript boxes;
    platform::DialogScript fileDialogs;
};

} // namespace tvx3test
