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
                               session::MsgButtons buttons, session::MsgIcon icon) override;
    session::ConnectErrorChoice connectError(const std::function<void()>& preferences) override;
    void pumpEvents() override;
    void setHourglass(bool on) override;
    void setmessage(const std::string& text) override;
    void requestQuit() override;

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

std::ostream& operator<<(std::ostream& os, const SessionMessage& m);

Bytes bytesOf(std::string_view text);
std::string textOf(const Bytes& bytes);

// A software id as a controller sends it: the text and the end mark 255.
Bytes softwareId(std::string_view text);

class KernelTruck : public ::testing::Test {
public:
    KernelTruck();
    ~KernelTruck() override;

protected:
    void SetUp() override;
    void TearDown() override;

public:
    static std::filesystem::path build();
    std::filesystem::path shared() const;

    // The settings of the simulated adapter, with the given device.
    void storeAdapterSettings(const std::string& device);

    // The kernel started afresh for a program, with scripted dialogs and this test's folder.
    std::shared_ptr<ScriptedDialogs> start(const session::Profile& profile);

    // The kernel of a program, connected to the truck.
    void connected(const session::Profile& profile);

    sim::Truck& truck();
    std::shared_ptr<sim::Controller> controller(std::uint8_t mid);
    std::shared_ptr<sim::ProprietarySide> side(std::uint8_t mid);
    void setVecuId(std::string_view text);
    void setEecuId(std::string_view text);

    // The session messages the tool sent, in order.
    std::vector<SessionMessage> sessionMessages();

    // Waits until the tool has sent at least n session messages.
    bool waitForSessionMessages(std::size_t n);

    // Waits until done() holds: what the tool sent reaches the truck on the datalink's own
    // threads, later than the call that sent it returns on a loaded machine. False if it never
    // does within a time no loaded machine needs.
    static bool waitForTruck(const std::function<bool()>& done);

    // The proprietary messages of an id the tool sent to a controller.
    std::vector<Bytes> sent(std::uint8_t mid, std::uint8_t id);

    int prefsRuns() const;

protected:
    testsupport::TestClock clock; // first made, last gone
    testsupport::TempHome home;
    sim::SimAdapter& adapter = sim::hostedAdapter();
    std::shared_ptr<ScriptedDialogs> dialogs;
};

} // namespace kerneltest
