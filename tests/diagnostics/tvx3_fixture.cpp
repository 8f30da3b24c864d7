/*
 * Runs TVX3's main window in the test process against a simulated truck. SetUp fills a temporary
 * home with the adapter, libraries and settings and gives controller 142 its data. startProgram
 * then puts the profile, scripted dialogs and shared folder into the global session state before
 * it creates the window. A case drives that window with click, press and waitFor and reads the
 * result from the screen or the truck's log. TearDown checks the message boxes, then undoes the
 * session state, which outlives the case.
 */
#include "tvx3_fixture.h"

#include "prefs_standin.h"

#include "box_titles.h"
#include "fault_lines.h"
#include "stop_case.h"

#include <sstream>

namespace tvx3test {

// The detail is copied before the answer callback runs, so nothing the callback does to the
// session state can alter the record. The preferences function has finished by the time the choice
// is returned.
session::ConnectErrorChoice TestDialogs::connectError(const std::function<void()>& preferences) {
    ++connectErrors;
    connectErrorDetail = session::sessionState().ConnectErrorDetail;
    const auto choice =
        connectErrorAnswer ? connectErrorAnswer() : session::ConnectErrorChoice::Quit;
    if (choice == session::ConnectErrorChoice::Preferences)
        preferences();
    return choice;
}

void TestDialogs::notice(const std::string& caution) {
    notices.push_back(caution);
}

void TestDialogs::pumpEvents() {
    waitRounds.round();
    if (onPump)
        onPump();
    tvx3::Tvx3Dialogs::pumpEvents();
}

Bytes bytesOf(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

Tvx3Truck::Tvx3Truck() = default;
Tvx3Truck::~Tvx3Truck() = default;

void Tvx3Truck::SetUp() {
    // The adapter is a reference to a hosted object that the fixture doesn't own, so it is reset
    // before this case adds anything to its truck.
    adapter.reset();
    adapter.truck().setBroadcastInterval(0ms);
    sim::installAdapter(home.configDir() / "rp1210", build() / "sim");
    namespace fs = std::filesystem;
    fs::create_directories(shared());
    // create_symlink throws when the link already exists, so the shared folder has to be new for
    // each case.
    for (const char* lib : {"dalcore.so", "fdict32.so"})
        fs::create_symlink(build() / "shared" / lib, shared() / lib);
    fs::create_symlink(build() / "tests" / "session_prefs_standin", shared() / "kelvor-config");
    testsupport::pointPrefsStandIn(home.root() / "prefs-runs");
    storeAdapterSettings();
    // Identification data table and chassis serial number.
    side(142)->addTable(20, bytesOf("..1KDOR3SIM00000042xxxxxxxxxxxxxxxxxxxx"), 220);
    // One character per entry: 345 holds 'K', 346 holds '3', and so on to '2' in 350.
    for (int i = 0; i < 6; ++i)
        side(142)->setEntry(static_cast<std::uint16_t>(345 + i),
                            Bytes{static_cast<std::uint8_t>("K30412"[i])});
    // No fault reporter captures; the fault report mode byte; the unprotected data table.
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 3; ++k)
            side(142)->setEntry(static_cast<std::uint16_t>(620 + 27 * r + k), Bytes{0});
    side(142)->setEntry(728, Bytes{0x85});
    side(142)->addTable(15, Bytes(16, 0x85), 234);
    watch.arm();
}

void Tvx3Truck::TearDown() {
    watch.disarm(); // the program's actions are over: its window goes with the case
    // Every box the case raised opens centred on the main window and on the screen.
    const std::vector<std::string> places =
        testsupport::boxPlacementFaults(boxes.shown(), window.get());
    // EXPECT and not ASSERT: a failed check must not return from here, or the window, port and
    // cursor would be left for the next case.
    EXPECT_TRUE(places.empty()) << testsupport::faultLines(places);
    // The placement check above needs the live window, so it is destroyed only now, and before the
    // port is closed.
    window.reset();
    // Every box the case raised shows its whole title.
    const std::vector<std::string> titles = testsupport::boxTitleFaults(boxes.shown());
    EXPECT_TRUE(titles.empty()) << testsupport::faultLines(titles);
    // No event loop is running here to carry out deleteLater, so pending deletions are sent by
    // hand while the port is still as the case left it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    session::Close_Port();
    session::selectProfile(session::qwl3Profile());
    // Qt stacks override cursors and one restore pops one of them, so the loop runs until the
    // stack is empty.
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
    testsupport::releasePrefsStandIn();
}

std::filesystem::path Tvx3Truck::build() {
    return testsupport::buildDir();
}

std::filesystem::path Tvx3Truck::shared() const {
    return home.root() / "shared";
}

void Tvx3Truck::storeAdapterSettings() {
    platform::Registry store;
    store.createKey(CommonStoreKey);
    store.setDword(CommonStoreKey, "Port Number", 1);
    store.setDword(CommonStoreKey, "Use Hwlink", 0);
    store.setString(CommonStoreKey, "Vendor DLL", "SIMRP");
    store.setString(CommonStoreKey, "Device ID", "1");
    store.setString(CommonStoreKey, "Units", "English");
    const std::string ravoror = "Software\\Kelvor Zoruda, Inc\\Ravoror Software";
    store.createKey(ravoror);
    // The value is four space bytes typed as a string, with no terminating zero among them.
    store.setValue(
        ravoror, "View Parameters",
        platform::RegValue{platform::RegType::String, std::vector<std::uint8_t>(4, ' ')});
}

// startingConnectErrorAnswer is copied into the new dialogs here, so a case must set it before
// this call. The screens are registered before Form_Load because the start can already show one:
// started() looks for the main menu straight afterwards.
bool Tvx3Truck::startProgram() {
    session::selectProfile(session::tvx3Profile());
    tvx3::resetProgramData();
    dialogs = std::make_shared<TestDialogs>();
    dialogs->connectErrorAnswer = startingConnectErrorAnswer;
    session::sessionState().setDialogs(dialogs);
    session::sessionState().SharedFolderOverride = shared();
    session::sessionState().Version = {3, 2, 0};
    platform::installHelpLayer();
    window = std::make_unique<tvx3::MDIMain>(dialogs);
    tvx3::shell::registerScreens(window->screenRegistry());
    tvx3::livedata::registerScreens(window->screenRegistry());
    tvx3::records::registerScreens(window->screenRegistry());
    return window->Form_Load();
}

void Tvx3Truck::started() {
    if (!startProgram())
        testsupport::stopCase("TVX3 did not start: " + startReport());
    if (!screen("MainMenu"))
        testsupport::stopCase("TVX3 started without its main menu: " + startReport());
    // Drops the start-up traffic, so ramMonitorReads afterwards reports only what the case itself
    // caused.
    truck().clearReceived();
}

std::string Tvx3Truck::startReport() const {
    std::ostringstream out;
    for (const platform::ShownMsgBox& box : boxes.shown())
        out << "box \"" << box.title.toStdString() << "\": \"" << box.text.toStdString() << "\" ("
            << platform::msgBoxResultName(box.answer) << "); ";
    if (dialogs && dialogs->connectErrors > 0)
        out << "the connect-error dialog shown " << dialogs->connectErrors << " time(s), last \""
            << dialogs->connectErrorDetail << "\"; ";
    const session::SessionState& s = session::sessionState();
    out << "the datalink port " << (s.PortOpen ? "open" : "closed") << ", the vehicle controller "
        << (s.ecu_version.empty() ? "not identified" : "identified as \"" + s.ecu_version + "\"")
        << (s.QuitRequested ? ", the program asked to quit" : "");
    return out.str();
}

// Answers for the current screen only: while MainMenu is shown, asking for another name gives
// null.
QWidget* Tvx3Truck::screen(const char* name) const {
    QWidget* s = window ? window->currentScreen() : nullptr;
    return s && s->objectName() == name ? s : nullptr;
}

void Tvx3Truck::click(const char* name) {
    auto* b = control<QAbstractButton>(name);
    if (!b || !b->isEnabled())
        testsupport::stopCase(std::string("no button ") + name + (b ? " enabled" : "") +
                              " on the screen " + shownScreen());
    b->click();
    // A click may make the program discard widgets with deleteLater. They are deleted here, so
    // pointers taken before the click may no longer be valid.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void Tvx3Truck::press(Qt::Key key) {
    if (!window || !window->windowHandle())
        testsupport::stopCase("a key pressed with no main window shown");
    QTest::keyClick(window->windowHandle(), key);
}

// The condition is tested before the deadline, so one that already holds succeeds even with a zero
// limit. It is called again in each round and must bear repetition.
bool Tvx3Truck::waitFor(const std::function<bool()>& done, std::chrono::seconds limit) {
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

std::string Tvx3Truck::shownScreen() const {
    const QWidget* s = window ? window->currentScreen() : nullptr;
    return s ? s->objectName().toStdString() : "(none)";
}

// "<missing>" tells an absent control from one that is empty.
QString Tvx3Truck::text(const char* name) const {
    if (auto* t = control<QPlainTextEdit>(name))
        return t->toPlainText();
    if (auto* l = control<QLabel>(name))
        return l->text();
    return "<missing>";
}

sim::Truck& Tvx3Truck::truck() {
    return adapter.truck();
}

std::shared_ptr<sim::Controller> Tvx3Truck::controller(std::uint8_t mid) {
    return truck().controller(mid);
}

std::shared_ptr<sim::ProprietarySide> Tvx3Truck::side(std::uint8_t mid) {
    return controller(mid)->proprietarySide();
}

std::vector<int> Tvx3Truck::ramMonitorReads() {
    std::vector<int> out;
    // The entry number is low byte first: 0x59 0x01 gives 89 + 256 = 345. A request for several
    // entries adds only its first.
    for (const Bytes& m : truck().received())
        if (m.size() >= 9 && m[0] == 172 && m[1] == 254 && m[2] == 142 && m[3] == 95 &&
            m[5] == 'R' && m[6] == 255)
            out.push_back(m[7] | m[8] << 8);
    return out;
}

int Tvx3Truck::prefsRuns() const {
    return testsupport::prefsStandInRuns(home.root() / "prefs-runs");
}

} // namespace tvx3test
