#pragma once

// A program's settings profile as the run scripts make it (scripts/run-prepare's
// prepare_run_profile), for the tests that walk the run scripts' way in: the simulated adapter's
// RP1210 folder and a settings store that selects it, with XDG_CONFIG_HOME and XDG_STATE_HOME
// pointed at them while the object lives; and a shared folder with the built dalcore.so and
// fdict32.so and the configuration program's stand-in. Such a test program links no simulated
// truck: the adapter the program loads from the folder is its only way to the truck, and the
// program's unload of the adapter unloads it as in the program itself. The test program is built
// with KDOR_SOURCE_DIR, the source tree.

#include "prefs_standin.h"
#include "run_prepare.h"
#include "session/sessiondialogs.h"
#include "temp_home.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

namespace testsupport {

class RunProfile {
public:
    // The profile of program in home.
    RunProfile(const TempHome& home, const std::string& program)
        : profile_(home.root() / (program + "-profile")), shared_(home.root() / "shared"),
          marker_(home.root() / "prefs-runs") {
        prepareRunProfile(program, profile_);
        setenv("XDG_CONFIG_HOME", (profile_ / "config").c_str(), 1);
        setenv("XDG_STATE_HOME", (profile_ / "state").c_str(), 1);
        namespace fs = std::filesystem;
        fs::create_directories(shared_);
        for (const char* lib : {"dalcore.so", "fdict32.so"})
            fs::create_symlink(buildDir() / "shared" / lib, shared_ / lib);
        fs::create_symlink(buildDir() / "tests" / "session_prefs_standin",
                           shared_ / "kelvor-config");
        pointPrefsStandIn(marker_);
    }
    ~RunProfile() { releasePrefsStandIn(); }
    RunProfile(const RunProfile&) = delete;
    RunProfile& operator=(const RunProfile&) = delete;

    // The folder the programs take their shared libraries from (SharedFolderOverride).
    const std::filesystem::path& shared() const { return shared_; }
    // The runs of the configuration program's stand-in.
    int prefsRuns() const { return prefsStandInRuns(marker_); }

private:
    std::filesystem::path profile_;
    std::filesystem::path shared_;
    std::filesystem::path marker_;
};

// A program's dialogs (Dialogs, its own) as the run-script cases answer them: a connect error (a
// reply late on a loaded machine) is retried twice, as a technician would, then the program
// quits; the connection notice is noted rather than shown.
template <class Dialogs> class RetryingDialogs : public Dialogs {
public:
    session::ConnectErrorChoice connectError(const std::function<void()>&) override {
        return retries-- > 0 ? session::ConnectErrorChoice::Retry
                             : session::ConnectErrorChoice::Quit;
    }
    void notice(const std::string&) override {}

    int retries = 2;
};

} // namespace testsupport
