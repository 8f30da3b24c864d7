#pragma once

#include <clocale>
#include <cstdlib>
#include <string>

namespace testsupport {

// Sets the C library's number format to a locale with a decimal comma for the lifetime of
// the object, as the program runs under such a user's settings; the "C" form comes back
// when it goes. The locale is the one the build made under test-locales/ (LOCPATH), or an
// installed one. active() is false when none could be set.
class CommaLocale {
public:
    CommaLocale() {
        if (const char* build = std::getenv("KDOR_BUILD_DIR"))
            setenv("LOCPATH", (std::string(build) + "/test-locales").c_str(), 1);
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
            if (std::setlocale(LC_NUMERIC, name)) {
                active_ = true;
                break;
            }
        unsetenv("LOCPATH");
    }
    ~CommaLocale() { std::setlocale(LC_NUMERIC, "C"); }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    bool active() const { return active_; }

private:
    bool active_ = false;
};

} // namespace testsupport
