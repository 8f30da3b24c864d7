#include "shell_fixture.h"

#include "box_titles.h"
#include "fault_lines.h"
#include "stop_case.h"

#include "forms/placement.h"

namespace shelltest {

void ShellScript::notice(const std::string& caution) {
    notices.push_back(caution);
}

void ShellScript::pumpEvents() {
    waitRounds.round();
    AccessScript::pumpEvents();
    if (loopRound)
        loopRound();
}

void ShellScript::setHourglass(bool on) {
    AccessScript::setHourglass(on);
    pointer_.setHourglass(on);
}

void ShellScript::waitBegins(session::WaitEvents events) {
    pointer_.waitBegins(events);
}

void ShellScript::waitEnds() {
    pointer_.waitEnds();
}

void ShellScript::dialogBegins() {
    pointer_.dialogBegins();
}

void ShellScript::dialogEnds() {
    pointer_.dialogEnds();
}

session::MsgAnswer ShellScript::message(const std::string& text, const std::string& title,
                                        session::MsgButtons buttons, session::MsgIcon icon) {
    waitRounds.dialog("message box \"" + title + "\"");
    return AccessScript::message(text, title, buttons, icon);
}

std::optional<session::PasswordAnswer>
ShellScript::passwordDialog(const session::PasswordPrompt& prompt) {
    waitRounds.dialog("Dalform \"" + prompt.caption + "\"");
    return AccessScript::passwordDialog(prompt);
}

std::optional<session::PasswordText> ShellScript::newPasswordDialog(const std::string& caption,
                                                                    const std::string& label) {
    waitRounds.dialog("Dalform \"" + caption + "\"");
    return AccessScript::newPasswordDialog(caption, label);
}

bool ShellScript::faultTable(std::uint8_t mid) {
    waitRounds.dialog("faulttbl");
    return AccessScript::faultTable(mid);
}

ShellTruck::ShellTruck() = default;
ShellTruck::~ShellTruck() = default;

void ShellTruck::SetUp() {
    AccessTruck::SetUp();
    setOptionBytes({});
    msgBoxes = std::make_unique<platform::MsgBoxScript>();
    watch.arm();
}

void ShellTruck::TearDown() {
    watch.disarm(); // the program's actions are over: its windows go with the case
    // Every box the case raised opens centred on the window it opens over (the program's, as
    // MsgBox finds it) and keeps its place and size.
    const std::vector<std::string> places =
        testsupport::boxPlacementFaults(msgBoxes->shown(), platform::dialogParent());
    EXPECT_TRUE(places.empty()) << testsupport::faultLines(places);
    // Every box the case raised shows its whole title.
    const std::vector<std::string> titles = testsupport::boxTitleFaults(msgBoxes->shown());
    EXPECT_TRUE(titles.empty()) << testsupport::faultLines(titles);
    msgBoxes.reset();
    AccessTruck::TearDown();
}

void ShellTruck::setOptionBytes(const std::map<int, std::uint8_t>& bytes) {
    Bytes image(100, 0);
    for (const auto& [offset, value] : bytes)
        image[static_cast<std::size_t>(offset)] = value;
    side(142)->addTable(OptionTableNumber, image, 224);
}

void ShellTruck::startShell() {
    session::selectProfile(session::qwl3Profile());
    shell = std::make_shared<ShellScript>();
    shell->loopRound = [this] { watch.beat(); };
    script = shell;
    dialogs = shell;
    session::sessionState().setDialogs(script);
    session::sessionState().SharedFolderOverride = shared();
    session::sessionState().Version = {2, 9, 4};
}

void ShellTruck::connectedShell() {
    startShell();
    if (!session::LoadFaultDictionary())
        testsupport::stopCase("QWL3's kernel did not load " + (shared() / "fdict32.so").string());
    // The software id is awaited for a fixed pause, which a loaded machine can let pass before
    // the truck's answer arrives: the connect error is then retried, as a technician would,
    // with what the failed attempt sent forgotten.
    shell->choices = {session::ConnectErrorChoice::Retry, session::ConnectErrorChoice::Retry};
    std::string lastError;
    shell->onConnectError = [this, &lastError] {
        lastError = session::sessionState().ConnectErrorDetail;
        truck().clearReceived();
    };
    const bool connected = session::connect_kdor();
    shell->choices.clear();
    shell->onConnectError = nullptr;
    if (!connected) {
        std::string why = "QWL3 did not connect: the connect-error dialog shown " +
                          std::to_string(shell->connectErrors) + " time(s), last \"" + lastError +
                          "\"";
        for (const auto& box : shell->shown)
            why += "; box \"" + box.title + "\": \"" + box.text + "\"";
        testsupport::stopCase(why);
    }
    if (!waitForSessionMessages(2))
        testsupport::stopCase("QWL3 connected, but its link-on messages did not reach the truck");
    script->shown.clear();
    truck().clearReceived();
}

void ShellTruck::truckClockFromNow(std::int64_t seconds) {
    controller(142)->setClock(platform::utcNowSeconds() + seconds, true);
}

std::vector<QString> ShellTruck::boxTexts() const {
    std::vector<QString> out;
    for (const auto& b : msgBoxes->shown())
        out.push_back(b.text);
    return out;
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

} // namespace shelltest
