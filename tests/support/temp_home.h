#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// A fresh, empty home folder for one test: HOME, XDG_CONFIG_HOME, XDG_STATE_HOME and
// XDG_RUNTIME_DIR (where a program's instance lock lives) point into it while the object lives; the
// previous values come back and the folder is removed when it goes. The runtime folder is in
// memory (/dev/shm) where the machine has it, as a desktop's is, so that a program's instance
// lock does not wait on a disk that other work keeps busy.
class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path configDir() const { return root_ / ".config"; }
    std::filesystem::path stateDir() const { return root_ / ".local" / "state"; }
    const std::filesystem::path& runtimeDir() const { return runtime_; }

private:
    struct SavedVar {
        std::string name;
        bool wasSet;
        std::string value;
    };
    std::filesystem::path root_;
    std::filesystem::path runtime_;
    std::vector<SavedVar> saved_;
};

// The build tree the tests belong to (KDOR_BUILD_DIR, set by the test runner).
std::filesystem::path buildDir();

} // namespace testsupport
