#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The environment variable through which a program started over one of this program's windows
// learns that window's native id (decimal), to keep its own windows above it.
inline constexpr const char* CallerWindowVariable = "KDOR_CALLER_WINDOW";

// The environment variable through which a program started by this one learns where to listen
// for this program's requests to come forward (a second start of this program that reaches it
// while it waits for the child): childForwardSocket().
inline constexpr const char* ForwardSocketVariable = "KDOR_FORWARD_SOCKET";

// The local socket path a child of this process listens on for such requests: in the user's
// runtime folder ($XDG_RUNTIME_DIR, else the temporary folder), named by this process's user and
// process id, so that it is the same for the whole run without being kept anywhere.
std::string childForwardSocket();

// Variables of a child's environment that differ from this program's: set to a value, or
// removed (no value).
using EnvironmentChanges = std::map<std::string, std::optional<std::string>>;

struct ProcessResult {
    bool started;      // the program could be started
    int exitCode;      // its exit status; 128 + the signal number when a signal ended it
    std::string error; // why it could not start, or the signal that ended it; empty otherwise
};

// A program started by its path (no shell, no PATH search) with `args` as its arguments
// (argv[0] is the program path) and this program's environment with `environment` applied,
// running beside this one. Its end can be looked for without blocking, so that a wait for it
// keeps the caller's event loop running.
class ChildProcess {
public:
    ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                 const EnvironmentChanges& environment = {});
    // A child still running is waited for: a wait is meant to run to the child's end.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    // True once the program has ended (or could not start); never blocks.
    bool ended();
    // Blocks until the program has ended.
    const ProcessResult& wait();
    // How the program ended; only meaningful once ended() is true.
    const ProcessResult& result() const { return *result_; }

private:
    bool reap(bool block);

    std::string path_;
    int pid_ = -1;
    std::optional<ProcessResult> result_;
};

// Starts `program` as ChildProcess does and waits until it ends (blocking).
ProcessResult runAndWait(const std::filesystem::path& program,
                         const std::vector<std::string>& args);

// True for a regular file (after links) that this user may execute.
bool isExecutable(const std::filesystem::path& p);

} // namespace platform
