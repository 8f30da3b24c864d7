#pragma once

#include <cstdint>
#include <string>

namespace kdx {

// The log's message boxes over the forms layer. `type` is a message box type word (buttons
// in bits 0-3, icon in bits 4-7, default button in bits 8-11); the result is the number of
// the button that closed the box (1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No).
// Without an application object no box can be shown and the result is 0.
int showMessageBox(const std::string& text, const std::string& caption, std::uint32_t type,
                   bool owned);
// The application's error box: its name as the caption, an OK button.
void showErrorBox(const std::string& text);

} // namespace kdx
