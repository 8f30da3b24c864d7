#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace platform {

struct ProcessResult {
    bool started;      // the program could be started
    int exitCode;      // its exit status; 128 + the signal number when a signal ended it
    std::string error; // why it could not start, or the signal that ended it; empty otherwise
};

// Starts `program` by its path (no shell, no PATH search) with `args` as its arguments
// (argv[0] is the program path) and waits until it ends.
ProcessResult runAndWait(const std::filesystem::path& program,
                         const std::vector<std::string>& args);

// True for a regular file (after links) that this user may execute.
bool isExecutable(const std::filesystem::path& p);

} // namespace platform
