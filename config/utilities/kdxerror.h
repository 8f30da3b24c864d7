#pragma once

#include <cstdint>
#include <string>

namespace kdx {

// The code that means "no status set".
inline constexpr std::int32_t kNoStatus = 9999;

// Status-text lookup over the one shared table of numbered texts (text n for code -n).
class CKdxError {
public:
    CKdxError() = default;
    // The text for a status code: the table text for 0 and -1 .. -51, "No status code
    // defined." for 9999, else "Code <c>: Unknown Error. Contact help desk".
    std::string text(std::int32_t code) const;

private:
    std::int32_t highest_ = 51;
};

} // namespace kdx
