#pragma once

// The run scripts' settings profile of a program (scripts/run-prepare's prepare_run_profile),
// made by the scripts' own function. The test program is built with KDOR_SOURCE_DIR, the
// source tree.

#include "temp_home.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace testsupport {

// Makes the profile of program ("qwl3" or "tvx3") in the folder profile, as its run script does.
inline void prepareRunProfile(const std::string& program, const std::filesystem::path& profile) {
    const std::string command = "bash -c '. \"$0\"/scripts/run-prepare && "
                                "prepare_run_profile \"$1\" \"$2\" \"$3\"' '" KDOR_SOURCE_DIR "' " +
                                program + " '" + buildDir().string() + "' '" + profile.string() +
                                "'";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("no run profile made: " + command);
}

} // namespace testsupport
