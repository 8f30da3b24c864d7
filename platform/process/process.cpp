/*
 * Starts programs with posix_spawn and turns their end into a ProcessResult. A failed start fills
 * result_ in the constructor; otherwise reap fills it, called by ended, wait and the destructor.
 * Each of them checks result_ first, because a child can be collected only once and its process id
 * may then be used again.
 */
#include "process/process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace {

// Spawn attributes for the child: no blocked signals, SIGPIPE back to its default action.
class SpawnAttributes {
public:
    SpawnAttributes() {
        posix_spawnattr_init(&attr_);
        sigset_t none;
        sigemptyset(&none);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigmask(&attr_, &none);
        // Ignored signals and the signal mask pass through exec, so both are reset here; neither
        // setting takes effect without its flag below.
        posix_spawnattr_setsigdefault(&attr_, &defaults);
        posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attr_); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    const posix_spawnattr_t* get() const { return &attr_; }

private:
    posix_spawnattr_t attr_;
};

// This program's environment with the changes applied, as "NAME=value" entries.
std::vector<std::string> childEnvironment(const EnvironmentChanges& changes) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        // Changed names are left out here and those with a value added below, so no name appears
        // twice. With A removed and B set to 2, A=1 and C=3 become C=3 and B=2.
        if (!changes.contains(std::string(text.substr(0, text.find('=')))))
            entries.emplace_back(text);
    }
    for (const auto& [name, value] : changes)
        if (value)
            entries.push_back(name + "=" + *value);
    return entries;
}

std::string signalText(int sig) {
    // Null for a signal without a name, which leaves the number alone; 11 gives "ended by signal
    // 11 (SIGSEGV)".
    const char* name = sigabbrev_np(sig);
    return "ended by signal " + std::to_string(sig) +
           (name ? std::string(" (SIG") + name + ")" : "");
}

} // namespace

std::string childForwardSocket() {
    std::string folder;
    for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        const char* value = std::getenv(name);
        struct stat info {};
        // A variable that is unset, empty or names no existing folder passes the choice to the
        // next one, and at last to /tmp.
        if (value != nullptr && *value != '\0' && stat(value, &info) == 0 &&
            S_ISDIR(info.st_mode)) {
            folder = value;
            break;
        }
    }
    if (folder.empty())
        folder = "/tmp";
    if (folder.back() != '/')
        folder += '/';
    return folder + "kdor-forward-" + std::to_string(getuid()) + "-" + std::to_string(getpid()) +
           ".sock";
}

ChildProcess::ChildProcess(const std::filesystem::path& program,
                           const std::vector<std::string>& args,
                           const EnvironmentChanges& environment)
    : path_(program.string()) {
    std::vector<std::string> strings;
    strings.reserve(args.size() + 1);
    strings.push_back(path_);
    strings.insert(strings.end(), args.begin(), args.end());
    // Holds pointers into `strings`, so it is filled only once that vector is complete: growth
    // could move the text. Both must live until posix_spawn returns; `entries` and `envp` work the
    // same way.
    std::vector<char*> argv;
    for (auto& s : strings)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    std::vector<std::string> entries = childEnvironment(environment);
    std::vector<char*> envp;
    for (auto& e : entries)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    const SpawnAttributes attributes;
    pid_t pid = 0;
    // posix_spawn returns the error number itself, so errno is not read. On failure pid_ stays -1
    // and started() is false.
    if (const int err =
            posix_spawn(&pid, path_.c_str(), nullptr, attributes.get(), argv.data(), envp.data());
        err != 0) {
        result_ = ProcessResult{false, -1, "cannot start " + path_ + ": " + std::strerror(err)};
        return;
    }
    pid_ = pid;
}

ChildProcess::~ChildProcess() {
    if (!result_)
        reap(true);
}

bool ChildProcess::ended() {
    return result_ || reap(false);
}

const ProcessResult& ChildProcess::wait() {
    if (!result_)
        reap(true);
    return *result_;
}

// Needs a started child and an empty result_. Returns false only when not blocking and the child
// still runs.
bool ChildProcess::reap(bool block) {
    int status = 0;
    pid_t done = 0;
    // A signal handled during the wait interrupts it without saying anything about the child, so
    // the call is repeated.
    while ((done = ::waitpid(pid_, &status, block ? 0 : WNOHANG)) < 0 && errno == EINTR) {
    }
    if (done == 0)
        return false; // still running
    // A failed wait also counts as the end, so callers that poll ended() do not loop for ever.
    if (done < 0)
        result_ = ProcessResult{true, -1, "cannot wait for " + path_ + ": " + std::strerror(errno)};
    else if (WIFSIGNALED(status))
        result_ =
            ProcessResult{true, 128 + WTERMSIG(status), path_ + " " + signalText(WTERMSIG(status))};
    else
        result_ = ProcessResult{true, WEXITSTATUS(status), {}};
    return true;
}

ProcessResult runAndWait(const std::filesystem::path& program,
                         const std::vector<std::string>& args) {
    ChildProcess child(program, args);
    return child.wait();
}

bool isExecutable(const std::filesystem::path& p) {
    struct stat st {};
    // The file type is tested too, since a folder can also pass the X_OK check.
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
}

} // namespace platform
