/*
 * Holds a password in a fixed buffer that is cleared on move and destruction, and finds the access
 * dialogs behind the session's dialogs object.
 */
#include "session/accessdialogs.h"

#include "session/sessionstate.h"

#include <algorithm>
#include <string.h>

namespace session {

PasswordText::PasswordText(std::string_view text) : size_(std::min(text.size(), Capacity)) {
    std::copy_n(text.begin(), size_, chars_.begin());
}

PasswordText::PasswordText(PasswordText&& other) noexcept
    : chars_(other.chars_), size_(other.size_) {
    other.wipe();
}

PasswordText& PasswordText::operator=(PasswordText&& other) noexcept {
    // Without this check a self-move would wipe the password.
    if (this != &other) {
        chars_ = other.chars_;
        size_ = other.size_;
        other.wipe();
    }
    return *this;
}

PasswordText::~PasswordText() {
    wipe();
}

void PasswordText::wipe() {
    // Unlike memset, this is not optimised away before destruction.
    explicit_bzero(chars_.data(), chars_.size());
    size_ = 0;
}

AccessDialogs* accessDialogs() {
    return dynamic_cast<AccessDialogs*>(&sessionState().dialogs());
}

} // namespace session
