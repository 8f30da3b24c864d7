#pragma once

// What the password access needs of the program's windows: Dalform's password dialog and its
// change frame, the stored fault table dialog faulttbl, and the diagnostics program's active
// faults screen. A program provides them with the object it gives the kernel as its
// SessionDialogs, by deriving that object from AccessDialogs as well; without them no dialog
// can be shown, and an access that needs one ends as if cancelled.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace session {

// A password on its way from the dialog to the controller: at most 10 characters (one byte
// each, Windows-1252), never copied, and wiped from memory when it goes or is moved from.
class PasswordText {
public:
    static constexpr std::size_t Capacity = 10;

    PasswordText() = default;
    // The first 10 characters of text.
    explicit PasswordText(std::string_view text);
    PasswordText(PasswordText&& other) noexcept;
    PasswordText& operator=(PasswordText&& other) noexcept;
    PasswordText(const PasswordText&) = delete;
    PasswordText& operator=(const PasswordText&) = delete;
    ~PasswordText();

    std::string_view view() const { return {chars_.data(), size_}; }
    std::size_t size() const { return size_; }
    bool operator==(const PasswordText& other) const { return view() == other.view(); }

private:
    void wipe();

    std::array<char, Capacity> chars_{};
    std::size_t size_ = 0;
};

// Dalform's password frame as the access sets it up for one try.
struct PasswordPrompt {
    std::string caption;        // "Programming Access"
    std::string label;          // Password_Label
    std::string location;       // Location_Entry, disabled
    std::string date;           // Date_Entry, disabled
    bool changeEnabled = false; // Change_Password_Check enabled
};

// What the technician gave in the password frame.
struct PasswordAnswer {
    PasswordText password;       // Password_Entry as typed
    bool changePassword = false; // Change_Password_Check ticked
};

class AccessDialogs {
public:
    virtual ~AccessDialogs() = default;

    // Dalform with its password frame, modal: nothing when cancelled.
    virtual std::optional<PasswordAnswer> passwordDialog(const PasswordPrompt& prompt) = 0;
    // Dalform with its change frame, modal: the new password, which its OK has found equal to
    // the verification; nothing when cancelled.
    virtual std::optional<PasswordText> newPasswordDialog(const std::string& caption,
                                                          const std::string& label) = 0;
    // faulttbl for the MID, modal: true when the technician cleared the fault table.
    virtual bool faultTable(std::uint8_t mid) = 0;
    // The diagnostics program's active faults screen ActFaults, shown without waiting for it.
    // Nothing until the program's shell provides the screen.
    virtual void showActiveFaults() {}
};

// The access dialogs of the dialogs the kernel holds, or nothing.
AccessDialogs* accessDialogs();

} // namespace session
