#pragma once

#include <string>
#include <vector>

namespace testsupport {

// The faults a layout check found, one a line, for a failed assertion's message.
inline std::string faultLines(const std::vector<std::string>& faults) {
    std::string all;
    for (const std::string& f : faults)
        all += f + "\n";
    return all;
}

} // namespace testsupport
