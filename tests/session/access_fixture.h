#pragma once

// The kernel's password access and programming histories against the simulated truck: the
// kernel fixture with dialogs that also script Dalform's password dialog, the stored fault
// table dialog and the active faults screen, and fdict32.so in the test's shared folder.
#include "kernel_fixture.h"

#include "session/accessdialogs.h"
#include "session/dalcoreextras.h"
#include "session/dalcorelibrary.h"
#include "session/faulttablelist.h"
#include "session/int_dll.h"

#include "history_tables.h"

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace accesstest {

using kerneltest::Bytes;
using namespace std::chrono_literals;

// What the technician does in one password dialog: types a password (or cancels), and may
// tick the change box and type a new password twice (or cancel the change frame).
struct Typing {
    std::optional<std::string> password;
    bool change = false;
    std::optional<std::string> newPassword;
};

Typing typed(std::string password);
Typing cancelled();
Typing changing(std::string password, std::optional<std::string> newPassword);

class AccessScript : public kerneltest::ScriptedDialogs, public session::AccessDialogs {
public:
    std::optional<session::PasswordAnswer>
    passwordDialog(const session::PasswordPrompt& prompt) override;
    std::optional<session::PasswordText> newPasswordDialog(const std::string& caption,
                                                           const std::string& label) override;
    bool faultTable(std::uint8_t mid) override;
    void showActiveFaults() override;

    std::function<void()> onPasswordDialog; // runs while the password dialog is shown
    std::deque<Typing> typing;
    Typing current;
    std::vector<session::PasswordPrompt> prompts;
    std::vector<std::pair<std::string, std::string>> changePrompts;
    std::vector<std::uint8_t> faultTables;
    std::vector<std::string> faultLists;
    bool clearFaultTable = false;
    int activeFaults = 0;
    bool dialogWhileIdle = false; // a dialog shown while the kernel would start an exchange
};

class AccessTruck : public kerneltest::KernelTruck {
public:
    AccessTruck();
    ~AccessTruck() override;

protected:
    void SetUp() override;

    // The kernel of a program with the scripted access dialogs, connected to the truck, with
    // the fault dictionary loaded.
    void connectedWithAccess(const session::Profile& profile);

    // Makes the tool hear from a controller, so that its store in the datalink library exists.
    void hear(std::uint8_t mid, std::uint32_t pid = 247);

    // The access messages (87) the tool sent to mid.
    std::vector<Bytes> accessMessages(std::uint8_t mid);

    static Bytes accessMessage(std::uint8_t mid, std::uint8_t type, const std::string& field);

    std::shared_ptr<AccessScript> script;
};

} // namespace accesstest
