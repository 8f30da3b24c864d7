// A process that ends with the datalink port open, by exit() or a return from main as a program
// does when its display goes, ends cleanly: no crash, no hang, nothing on stderr, whichever way
// onto the bus is open. Each case runs datalink_exit_helper (exit_helper.cpp), which loads
// dalcore.so as the programs do, over a settings profile made by the run scripts' own
// prepare_run_profile:
//   - the simulated adapter from the profile's RP1210 folder, as the run scripts start the
//     programs; its truck is a function-local static made at the first connect, destroyed at
//     the end among the exit handlers. A read that meets the destroyed truck fails most runs,
//     not all, so these cases run the helper many times;
//   - a vendor's adapter library with state of its own made at the first connect
//     (datalink_exit_adapter.so, exit_adapter.cpp), which aborts at any use after that state's
//     end: a failure there shows at every run;
//   - the serial line (a pseudo-terminal served by a simulated truck in this process), and the
//     TCP gateway with no client.
#include "profile.h"
#include "pty_host.h"
#include "run_prepare.h"
#include "temp_home.h"
#include "transport_fixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A run's end: a helper that ends cleanly ends in a second or two (more under a sanitizer on a
// loaded machine); one still running after this hangs.
constexpr auto hangLimit = 60s;

struct HelperEnd {
    bool hung = false;
    int status = 0;     // waitpid's status
    std::string output; // stdout and stderr together
};

std::string describe(const HelperEnd& end) {
    std::string text;
    if (end.hung)
        text = "still running after " + std::to_string(hangLimit.count()) + " s (killed)";
    else if (WIFSIGNALED(end.status))
        text = "ended by signal " + std::to_string(WTERMSIG(end.status));
    else
        text = "exit status " + std::to_string(WEXITSTATUS(end.status));
    return text + (end.output.empty() ? ", nothing written" : ", wrote:\n" + end.output);
}

// Runs the helper with args and this process's environment and extra (NAME=value each).
HelperEnd runHelper(const std::vector<std::string>& args, const std::vector<std::string>& extra) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    std::vector<std::string> words{DATALINK_EXIT_HELPER};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment(extra);
    for (char** e = environ; *e != nullptr; ++e)
        environment.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        dup2(out[1], STDOUT_FILENO);
        dup2(out[1], STDERR_FILENO);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(out[1]);
    HelperEnd end;
    const auto deadline = std::chrono::steady_clock::now() + hangLimit;
    bool open = true;
    for (;;) {
        if (waitpid(pid, &end.status, WNOHANG) == pid)
            break;
        if (std::chrono::steady_clock::now() >= deadline) {
            end.hung = true;
            kill(pid, SIGKILL);
            waitpid(pid, &end.status, 0);
            break;
        }
        pollfd p{out[0], POLLIN, 0};
        if (!open || poll(&p, 1, 10) <= 0) {
            if (!open)
                std::this_thread::sleep_for(5ms);
            continue;
        }
        char block[4096];
        const ssize_t n = read(out[0], block, sizeof block);
        if (n > 0)
            end.output.append(block, static_cast<std::size_t>(n));
        else
            open = false;
    }
    // What is left in the pipe once the helper has ended.
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    char block[4096];
    for (ssize_t n; (n = read(out[0], block, sizeof block)) > 0;)
        end.output.append(block, static_cast<std::size_t>(n));
    close(out[0]);
    return end;
}

struct Ending {
    const char* name;
    const char* port;  // the helper's PORT
    const char* way;   // the helper's WAY
    int runs;          // the helper's runs
    const char* extra; // one more variable of the helper's environment, or nothing
};

std::ostream& operator<<(std::ostream& os, const Ending& e) {
    return os << e.port << " " << e.way;
}

// The vendor's adapter as the RP1210 folder lists it.
constexpr const char* vendorAdapter = "EXITPROBE.so";

class ProcessEnd : public ::testing::TestWithParam<Ending> {
protected:
    void SetUp() override {
        // The run scripts' profile: its RP1210 folder lists the simulated adapter, its settings
        // store selects it.
        const fs::path profile = home.root() / "tvx3-profile";
        testsupport::prepareRunProfile("tvx3", profile);
        setenv("XDG_CONFIG_HOME", (profile / "config").c_str(), 1);
        setenv("XDG_STATE_HOME", (profile / "state").c_str(), 1);
        // The vendor's adapter beside it.
        const fs::path folder = profile / "config" / "rp1210";
        std::ofstream(folder / "RP121032.INI", std::ios::trunc)
            << "[RP1210Support]\r\nAPIImplementations=SIMRP,EXITPROBE\r\n";
        fs::copy_file(folder / "SIMRP.INI", folder / "EXITPROBE.INI");
        fs::create_symlink(DATALINK_EXIT_ADAPTER, folder / vendorAdapter);
    }

    testsupport::TempHome home;
};

TEST_P(ProcessEnd, WithThePortOpenIsClean) {
    const Ending& ending = GetParam();
    std::unique_ptr<sim::PtyHost> line;
    if (std::string(ending.port) == "COM1") {
        auto truck = std::make_shared<sim::Truck>();
        truck->keepReceived(false);
        sim::loadProfile(*truck, sim::defaultProfile());
        line = std::make_unique<sim::PtyHost>(truck);
        transport_test::mapComPort(1, line->slavePath());
    }
    std::vector<std::string> extra{"KDOR_GATEWAY_PORT=0"};
    if (ending.extra != nullptr)
        extra.emplace_back(ending.extra);
    const std::string dalcore = (testsupport::buildDir() / "shared" / "dalcore.so").string();
    for (int run = 1; run <= ending.runs; ++run) {
        const HelperEnd end = runHelper({dalcore, ending.port, ending.way}, extra);
        ASSERT_FALSE(WIFEXITED(end.status) && WEXITSTATUS(end.status) == 3) << describe(end);
        ASSERT_TRUE(!end.hung && WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0 &&
                    end.output.empty())
            << "run " << run << " of " << ending.runs << ": " << describe(end);
    }
}

// The simulated adapter fails about three runs in four where its truck meets a reader at the
// end: fifteen runs fail all but never. The vendor's adapter fails at every run.
const Ending endings[] = {
    {"SimulatedAdapterReturn", "SIMRP.so", "return", 15, nullptr},
    {"SimulatedAdapterExit", "SIMRP.so", "exit", 15, nullptr},
    {"SimulatedAdapterExitOnAnotherThread", "SIMRP.so", "thread-exit", 10, nullptr},
    {"SimulatedAdapterReopenedManyTimes", "SIMRP.so", "reopen", 5, nullptr},
    {"VendorAdapterReturn", vendorAdapter, "return", 3, nullptr},
    {"VendorAdapterExit", vendorAdapter, "exit", 3, nullptr},
    {"VendorAdapterExitOnAnotherThread", vendorAdapter, "thread-exit", 3, nullptr},
    {"VendorAdapterExitInItsRead", vendorAdapter, "wait", 3, "KDOR_EXIT_ADAPTER_EXIT_AT_READ=50"},
    {"VendorAdapterReopenedManyTimes", vendorAdapter, "reopen", 3, nullptr},
    // The library unloaded (with the port open, or closed and loaded again): its exit
    // handlers go with it (with a compiler that makes the library stay, it stays open).
    {"VendorAdapterLibraryUnloaded", vendorAdapter, "unload", 3, nullptr},
    {"VendorAdapterLibraryReloaded", vendorAdapter, "reload", 3, nullptr},
    {"SerialLineReturn", "COM1", "return", 3, nullptr},
    {"SerialLineExit", "COM1", "exit", 3, nullptr},
    {"GatewayReturn", "gateway", "return", 3, nullptr},
    {"GatewayExit", "gateway", "exit", 3, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Ways, ProcessEnd, ::testing::ValuesIn(endings),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
