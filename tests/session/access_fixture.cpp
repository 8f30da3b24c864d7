#include "access_fixture.h"

namespace accesstest {

Typing typed(std::string password) {
    return {std::move(password), false, std::nullopt};
}

Typing cancelled() {
    return {};
}

Typing changing(std::string password, std::optional<std::string> newPassword) {
    return {std::move(password), true, std::move(newPassword)};
}

std::optional<session::PasswordAnswer>
AccessScript::passwordDialog(const session::PasswordPrompt& prompt) {
    prompts.push_back(prompt);
    dialogWhileIdle = dialogWhileIdle || session::sessionState().eventDepth == 0;
    if (onPasswordDialog)
        onPasswordDialog();
    if (typing.empty())
        return std::nullopt;
    current = typing.front();
    typing.pop_front();
    if (!current.password)
        return std::nullopt;
    return session::PasswordAnswer{session::PasswordText(*current.password), current.change};
}

std::optional<session::PasswordText> AccessScript::newPasswordDialog(const std::string& caption,
                                                                     const std::string& label) {
    changePrompts.emplace_back(caption, label);
    if (!current.newPassword)
        return std::nullopt;
    return session::PasswordText(*current.newPassword);
}

bool AccessScript::faultTable(std::uint8_t mid) {
    faultTables.push_back(mid);
    dialogWhileIdle = dialogWhileIdle || session::sessionState().eventDepth == 0;
    const session::FaultTableSource source = session::KernelFaultTableSource();
    faultLists.push_back(session::BuildFaultTableList(mid, source).text);
    if (!clearFaultTable)
        return false;
    source.clear(mid);
    return true;
}

void AccessScript::showActiveFaults() {
    ++activeFaults;
}

AccessTruck::AccessTruck() = default;
AccessTruck::~AccessTruck() = default;

void AccessTruck::SetUp() {
    KernelTruck::SetUp();
    std::filesystem::create_symlink(build() / "shared" / "fdict32.so", shared() / "fdict32.so");
}

void AccessTruck::connectedWithAccess(const session::Profile& profile) {
    session::selectProfile(profile);
    script = std::make_shared<AccessScript>();
    dialogs = script;
    session::sessionState().setDialogs(script);
    session::sessionState().SharedFolderOverride = shared();
    ASSERT_TRUE(session::LoadFaultDictionary());
    ASSERT_TRUE(session::connect_kdor());
    if (profile.linkOnAtConnect) {
        ASSERT_TRUE(waitForSessionMessages(2));
    }
    script->shown.clear();
    truck().clearReceived();
}

void AccessTruck::hear(std::uint8_t mid, std::uint32_t pid) {
    session::dal::requestData(mid, session::ToolMid, pid);
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (session::dal::getListLength(mid, 0) < 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    ASSERT_GE(session::dal::getListLength(mid, 0), 0) << "no store for MID " << int(mid);
}

std::vector<Bytes> AccessTruck::accessMessages(std::uint8_t mid) {
    return sent(mid, 87);
}

Bytes AccessTruck::accessMessage(std::uint8_t mid, std::uint8_t type, const std::string& field) {
    Bytes m{172, 254, mid, 87, 11, type};
    m.insert(m.end(), field.begin(), field.end());
    return m;
}

} // namespace accesstest
