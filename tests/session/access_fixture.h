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

inline Typing typed(std::string password) {
    return {std::move(password), false, std::nullopt};
}
inline Typing cancelled() {
    return {};
}
inline Typing changing(std::string password, std::optional<std::string> newPassword) {
    return {std::move(password), true, std::move(newPassword)};
}

class AccessScript : public kerneltest::ScriptedDialogs, public session::AccessDialogs {
public:
    std::optional<session::PasswordAnswer>
    passwordDialog(const session::PasswordPrompt& prompt) override {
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
    std::optional<session::PasswordText> newPasswordDialog(const std::string& caption,
                                                           const std::string& label) override {
        changePrompts.emplace_back(caption, label);
        if (!current.newPassword)
            return std::nullopt;
        return session::PasswordText(*current.newPassword);
    }
    bool faultTable(std::uint8_t mid) override {
        faultTables.push_back(mid);
        dialogWhileIdle = dialogWhileIdle || session::sessionState().eventDepth == 0;
        const session::FaultTableSource source = session::KernelFaultTableSource();
        faultLists.push_back(session::BuildFaultTableList(mid, source).text);
        if (!clearFaultTable)
            return false;
        source.clear(mid);
        return true;
    }
    void showActiveFaults() override { ++activeFaults; }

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
protected:
    void SetUp() override {
        KernelTruck::SetUp();
        std::filesystem::create_symlink(build() / "shared" / "fdict32.so", shared() / "fdict32.so");
    }

    // The kernel of a program with the scripted access dialogs, connected to the truck, with
    // the fault dictionary loaded.
    void connectedWithAccess(const session::Profile& profile) {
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

    // Makes the tool hear from a controller, so that its store in the datalink library exists.
    void hear(std::uint8_t mid, std::uint32_t pid = 247) {
        session::dal::requestData(mid, session::ToolMid, pid);
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (session::dal::getListLength(mid, 0) < 0 &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        ASSERT_GE(session::dal::getListLength(mid, 0), 0) << "no store for MID " << int(mid);
    }

    // The access messages (87) the tool sent to mid.
    std::vector<Bytes> accessMessages(std::uint8_t mid) { return sent(mid, 87); }

    static Bytes accessMessage(std::uint8_t mid, std::uint8_t type, const std::string& field) {
        Bytes m{172, 254, mid, 87, 11, type};
        m.insert(m.end(), field.begin(), field.end());
        return m;
    }

    std::shared_ptr<AccessScript> script;
};

} // namespace accesstest
