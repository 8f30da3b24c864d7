#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <optional>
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

// A case run twice: under the "C" number format (parameter false) and under a decimal comma
// (true), skipped when no locale with a decimal comma can be set. Instantiate it with
// ::testing::Bool().
class CommaLocaleCase : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (!GetParam())
            return;
        comma_.emplace();
        if (!comma_->active())
            GTEST_SKIP() << "no locale with a decimal comma";
    }
    // The decimal separator of the case's locale.
    std::string separator() const { return GetParam() ? "," : "."; }

private:
    std::optional<CommaLocale> comma_;
};

} // namespace testsupport
