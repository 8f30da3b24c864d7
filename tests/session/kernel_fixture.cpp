/*
 * Runs the session kernel against a simulated truck and answers its dialogs from a script. SetUp
 * resets the adapter, fills a shared folder with links and stores the settings; a test then calls
 * start to select a program, or connected to open the link as well. What the tool sends collects
 * in the truck's received list, which sessionMessages and sent filter. It arrives on other
 * threads, so a test waits with waitForTruck before reading the list.
 */
#include "kernel_fixture.h"

#include "prefs_standin.h"

namespace kerneltest {

session::MsgAnswer ScriptedDialogs::message(const std::string& text, const std::string& title,
                                            session::MsgButtons buttons, session::MsgIcon icon) {
    if (onMessage)
        onMessage(text);
    return RecordingDialogs::message(text, title, buttons, icon);
}

// The hook runs before the queue is read, so it can still add the choice for this call. An empty
// queue answers Quit. With only Preferences queued, the first call runs the callback and the next
// one quits.
session::ConnectErrorChoice
ScriptedDialogs::connectError(const std::function<void()>& preferences) {
    ++connectErrors;
    if (onConnectError)
        onConnectError();
    if (choices.empty())
        return session::ConnectErrorChoice::Quit;
    const auto c = choices.front();
    // The choice leaves the queue before the callback runs, so a dialog raised from inside it
    // would take the next one.
    choices.pop_front();
    if (c == session::ConnectErrorChoice::Preferences)
        preferences();
    return c;
}

void ScriptedDialogs::pumpEvents() {
    ++pumps;
    if (onPump)
        onPump();
}

void ScriptedDialogs::setHourglass(bool on) {
    hourglass = on;
}

void ScriptedDialogs::setmessage(const std::string& text) {
    statusLines.push_back(text);
}

void ScriptedDialogs::requestQuit() {
    ++quitRequests;
}

std::ostream& operator<<(std::ostream& os, const SessionMessage& m) {
    // The fields are bytes, which a stream would print as characters without the casts.
    return os << "{" << int(m.mid) << ", " << int(m.id) << ", " << int(m.data) << "}";
}

Bytes bytesOf(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

std::string textOf(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

Bytes softwareId(std::string_view text) {
    Bytes b = bytesOf(text);
    b.push_back(255);
    return b;
}

KernelTruck::KernelTruck() = default;
KernelTruck::~KernelTruck() = default;

void KernelTruck::SetUp() {
    // The adapter is one object hosted for all tests, so whatever an earlier test left in it must
    // go first.
    adapter.reset();
    adapter.truck().setBroadcastInterval(0ms);
    sim::installAdapter(home.configDir() / "rp1210", build() / "sim");
    namespace fs = std::filesystem;
    fs::create_directories(shared());
    // Making a link does not check its target, so a library that was not built shows up only when
    // the kernel loads it.
    fs::create_symlink(build() / "shared" / "dalcore.so", shared() / "dalcore.so");
    fs::create_symlink(build() / "tests" / "session_prefs_standin", shared() / "kelvor-config");
    testsupport::pointPrefsStandIn(home.root() / "prefs-runs");
    storeAdapterSettings("1");
}

void KernelTruck::TearDown() {
    // The port is closed while the datalink library is still loaded, as the next line releases it.
    session::Close_Port();
    session::selectProfile(session::qwl3Profile()); // releases the datalink library
    testsupport::releasePrefsStandIn();
}

std::filesystem::path KernelTruck::build() {
    return testsupport::buildDir();
}

std::filesystem::path KernelTruck::shared() const {
    return home.root() / "shared";
}

void KernelTruck::storeAdapterSettings(const std::string& device) {
    platform::Registry store;
    store.createKey(CommonStoreKey);
    store.setDword(CommonStoreKey, "Port Number", 1);
    store.setDword(CommonStoreKey, "Use Hwlink", 0);
    store.setString(CommonStoreKey, "Vendor DLL", "SIMRP");
    store.setString(CommonStoreKey, "Device ID", device);
    store.setString(CommonStoreKey, "Units", "English");
    store.createKey(RavororStoreKey);
    // Stored as four raw blanks with no terminating zero, hence setValue rather than setString.
    store.setValue(
        RavororStoreKey, "View Parameters",
        platform::RegValue{platform::RegType::String, std::vector<std::uint8_t>(4, ' ')});
}

std::shared_ptr<ScriptedDialogs> KernelTruck::start(const session::Profile& profile) {
    session::selectProfile(profile);
    dialogs = std::make_shared<ScriptedDialogs>();
    session::sessionState().setDialogs(dialogs);
    session::sessionState().SharedFolderOverride = shared();
    session::sessionState().Version = {2, 9, 4};
    return dialogs;
}

// A failed ASSERT here returns from this method only, so the calling test runs on unless it checks
// for a fatal failure.
void KernelTruck::connected(const session::Profile& profile) {
    start(profile);
    ASSERT_TRUE(session::connect_kdor());
    if (profile.linkOnAtConnect) {
        // Both link messages must have arrived before the list is cleared below, or a late one
        // would be counted among the test's own.
        ASSERT_TRUE(waitForSessionMessages(2));
    }
    dialogs->shown.clear();
    truck().clearReceived();
}

sim::Truck& KernelTruck::truck() {
    return adapter.truck();
}

std::shared_ptr<sim::Controller> KernelTruck::controller(std::uint8_t mid) {
    return truck().controller(mid);
}

std::shared_ptr<sim::ProprietarySide> KernelTruck::side(std::uint8_t mid) {
    return controller(mid)->proprietarySide();
}

void KernelTruck::setVecuId(std::string_view text) {
    controller(142)->setData(234, softwareId(text));
}

// The text goes in without the end mark 255 that setVecuId adds.
void KernelTruck::setEecuId(std::string_view text) {
    controller(128)->setData(234, bytesOf(text));
}

std::vector<SessionMessage> KernelTruck::sessionMessages() {
    std::vector<SessionMessage> out;
    for (const Bytes& m : truck().received()) {
        // The size is tested first, so the indexes are valid. A message 172, 254, 142, 73, 1, 5
        // becomes {142, 73, 5}.
        if (m.size() == 6 && m[0] == 172 && m[1] == 254 && (m[3] == 73 || m[3] == 92) && m[4] == 1)
            out.push_back({m[2], m[3], m[5]});
    }
    return out;
}

bool KernelTruck::waitForSessionMessages(std::size_t n) {
    return waitForTruck([&] { return sessionMessages().size() >= n; });
}

// The condition is tested before the deadline, so one that already holds returns at once without a
// sleep.
bool KernelTruck::waitForTruck(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// Returns whole messages, header included, so the bytes after the id start at index 4.
std::vector<Bytes> KernelTruck::sent(std::uint8_t mid, std::uint8_t id) {
    std::vector<Bytes> out;
    for (const Bytes& m : truck().received()) {
        if (m.size() >= 5 && m[0] == 172 && m[1] == 254 && m[2] == mid && m[3] == id)
            out.push_back(m);
    }
    return out;
}

int KernelTruck::prefsRuns() const {
    return testsupport::prefsStandInRuns(home.root() / "prefs-runs");
}

} // namespace kerneltest
