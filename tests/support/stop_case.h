#pragma once

// Ends the running case where a fixture's helper finds it cannot go on (the program did not
// start): a fatal assertion there returns from the helper only, and the case would go on
// against a program that is not there. GoogleTest reports the exception, with `why`, as the
// case's failure and still tears the fixture down.

#include <stdexcept>
#include <string>

namespace testsupport {

class CaseStopped : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] inline void stopCase(const std::string& why) {
    throw CaseStopped(why);
}

} // namespace testsupport
