#pragma once

// The session kernel against the simulated truck: the built dalcore.so in a shared folder of
// the test's own, the simulated adapter in the test's RP1210 folder, the settings in the
// test's store, and dialogs that answer from a script.
#include "recording_dialogs.h"

#include "session/dalform.h"
#include "session/int_dll.h"
#include "session/sessionstate.h"
#include "session/utility.h"

#include "pid254_side.h"
#include "registry/registry.h"
#include "sim_adapter.h"
#include "temp_home.h"
#include "test_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace kerneltest {

using sim::Bytes;
using namespace std::chrono_literals;

inline const std::string CommonStoreKey = "Software\\Kelvor Zoruda, Inc\\Common";
inline const std::string RavororStoreKey = "Software\\Kelvor Zoruda, Inc\\Ravoror Software";

// Answers the kernel's dialogs from queues and records what the kernel asked of the windows.
class ScriptedDialogs : public sessiontest::RecordingDialogs {
public:
    session::MsgAnswer message(const std::string& text, const std::string& title,
                               session::MsgButtons buttons, session::MsgIcon icon) override {
        if (onMessage)
            onMessage(text);
        return RecordingDialogs::message(text, title, buttons, icon);
    }
    session::ConnectErrorChoice connectError() override {
        ++connectErrors;
        if (onConnectError)
            onConnectError();
        if (choices.empty())
            return session::ConnectErrorChoice::Quit;
        const auto c = choices.front();
        choices.pop_front();
        return c;
    }
    void pumpEvents() override {
        ++pumps;
        if (onPump)
            onPump();
    }
    void setHourglass(bool on) override { hourglass = on; }
    void setmessage(const std::string& text) override { statusLines.push_back(text); }
    void requestQuit() override { ++quitRequests; }

    std::deque<session::ConnectErrorChoice> choices;
    std::function<void()> onConnectError;
    std::function<void()> onPump;
    std::function<void(const std::string&)> onMessage;
    int connectErrors = 0;
    long pumps = 0;
    bool hourglass = false;
    std::vector<std::string> statusLines;
    int quitRequests = 0;
};

// A session message the tool sent: PID 254 ids 73 (link on/off) and 92 (reset).
struct SessionMessage {
    std::uint8_t mid;
    std::uint8_t id;
    std::uint8_t data;
    bool operator==(const SessionMessage&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const SessionMessage& m) {
    return os << "{" << int(m.mid) << ", " << int(m.id) << ", " << int(m.data) << "}";
}

inline Bytes bytesOf(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

inline std::string textOf(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// A software id as a controller sends it: the text and the end mark 255.
inline Bytes softwareId(std::string_view text) {
    Bytes b = bytesOf(text);
    b.push_back(255);
    return b;
}

class KernelTruck : public ::testing::Test {
protected:
    void SetUp() override {
        adapter.reset();
        adapter.truck().setBroadcastInterval(0ms);
        sim::installAdapter(home.configDir() / "rp1210", build() / "sim");
        namespace fs = std::filesystem;
        fs::create_directories(shared());
        fs::create_symlink(build() / "shared" / "dalcore.so", shared() / "dalcore.so");
        fs::create_symlink(build() / "tests" / "session_prefs_standin", shared() / "kelvor-config");
        setenv("KDOR_PREFS_MARKER", (home.root() / "prefs-runs").c_str(), 1);
        unsetenv("KDOR_PREFS_VALUES");
        storeAdapterSettings("1");
    }

    void TearDown() override {
        session::Close_Port();
        session::selectProfile(session::qwl3Profile()); // releases the datalink library
        unsetenv("KDOR_PREFS_MARKER");
        unsetenv("KDOR_PREFS_VALUES");
    }

public:
    static std::filesystem::path build() { return testsupport::buildDir(); }
    std::filesystem::path shared() const { return home.root() / "shared"; }

    // The settings of the simulated adapter, with the given device.
    void storeAdapterSettings(const std::string& device) {
        platform::Registry store;
        store.createKey(CommonStoreKey);
        store.setDword(CommonStoreKey, "Port Number", 1);
        store.setDword(CommonStoreKey, "Use Hwlink", 0);
        store.setString(CommonStoreKey, "Vendor DLL", "SIMRP");
        store.setString(CommonStoreKey, "Device ID", device);
        store.setString(CommonStoreKey, "Units", "English");
        store.createKey(RavororStoreKey);
        store.setValue(
            RavororStoreKey, "View Parameters",
            platform::RegValue{platform::RegType::String, std::vector<std::uint8_t>(4, ' ')});
    }

    // The kernel started afresh for a program, with scripted dialogs and this test's folder.
    std::shared_ptr<ScriptedDialogs> start(const session::Profile& profile) {
        session::selectProfile(profile);
        dialogs = std::make_shared<ScriptedDialogs>();
        session::sessionState().setDialogs(dialogs);
        session::sessionState().SharedFolderOverride = shared();
        session::sessionState().Version = {2, 9, 4};
        return dialogs;
    }

    // The kernel of a program, connected to the truck.
    void connected(const session::Profile& profile) {
        start(profile);
        ASSERT_TRUE(session::connect_kdor());
        if (profile.linkOnAtConnect) {
            ASSERT_TRUE(waitForSessionMessages(2));
        }
        dialogs->shown.clear();
        truck().clearReceived();
    }

    sim::Truck& truck() { return adapter.truck(); }
    std::shared_ptr<sim::Controller> controller(std::uint8_t mid) {
        return truck().controller(mid);
    }
    std::shared_ptr<sim::ProprietarySide> side(std::uint8_t mid) {
        return controller(mid)->proprietarySide();
    }
    void setVecuId(std::string_view text) { controller(142)->setData(234, softwareId(text)); }
    void setEecuId(std::string_view text) { controller(128)->setData(234, bytesOf(text)); }

    // The session messages the tool sent, in order.
    std::vector<SessionMessage> sessionMessages() {
        std::vector<SessionMessage> out;
        for (const Bytes& m : truck().received()) {
            if (m.size() == 6 && m[0] == 172 && m[1] == 254 && (m[3] == 73 || m[3] == 92) &&
                m[4] == 1)
                out.push_back({m[2], m[3], m[5]});
        }
        return out;
    }

    // Waits until the tool has sent at least n session messages.
    bool waitForSessionMessages(std::size_t n) {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (sessionMessages().size() < n) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }

    // The proprietary messages of an id the tool sent to a controller.
    std::vector<Bytes> sent(std::uint8_t mid, std::uint8_t id) {
        std::vector<Bytes> out;
        for (const Bytes& m : truck().received()) {
            if (m.size() >= 5 && m[0] == 172 && m[1] == 254 && m[2] == mid && m[3] == id)
                out.push_back(m);
        }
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
    std::shared_ptr<ScriptedDialogs> dialogs;
};

} // namespace kerneltest
