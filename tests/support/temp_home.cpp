/*
 * Makes the folders first and changes the environment last, so a folder that cannot be made throws
 * with the variables untouched. The destructor puts the saved values back and then removes both
 * trees.
 */
#include "temp_home.h"

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace testsupport {

namespace {

// A new folder of this pattern's name (ending in XXXXXX); nothing when it cannot be made.
std::optional<std::filesystem::path> newFolder(const std::string& pattern) {
    // mkdtemp writes the chosen name over the X's, so it needs a writable copy ending in a zero
    // byte.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data()))
        return std::nullopt;
    return std::filesystem::path(buf.data());
}

} // namespace

TempHome::TempHome() {
    const char* tmp = std::getenv("TMPDIR");
    const auto root = newFolder(std::string(tmp && *tmp ? tmp : "/tmp") + "/kdor-home-XXXXXX");
    if (!root)
        throw std::runtime_error("cannot create a temporary home folder");
    root_ = *root;
    std::filesystem::create_directories(configDir());
    std::filesystem::create_directories(stateDir());
    // Without a usable /dev/shm the runtime folder lies inside the home, and is created just
    // below.
    runtime_ = newFolder("/dev/shm/kdor-run-XXXXXX").value_or(root_ / "run");
    std::filesystem::create_directories(runtimeDir());
    std::filesystem::permissions(runtimeDir(), std::filesystem::perms::owner_all);
    const std::pair<const char*, std::string> vars[] = {
        {"HOME", root_.string()},
        {"XDG_CONFIG_HOME", configDir().string()},
        {"XDG_STATE_HOME", stateDir().string()},
        {"XDG_RUNTIME_DIR", runtimeDir().string()},
    };
    for (const auto& [name, value] : vars) {
        const char* old = std::getenv(name);
        // Copied before setenv, which may invalidate the pointer from getenv; wasSet tells an
        // empty variable from an absent one.
        saved_.push_back({name, old != nullptr, old ? old : ""});
        setenv(name, value.c_str(), 1);
    }
}

TempHome::~TempHome() {
    for (const auto& v : saved_) {
        if (v.wasSet)
            setenv(v.name.c_str(), v.value.c_str(), 1);
        else
            unsetenv(v.name.c_str());
    }
    // The overloads with an error code do not throw on a failed removal, as a destructor must not.
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
    std::filesystem::remove_all(runtime_, ec);
}

std::filesystem::path buildDir() {
    const char* dir = std::getenv("KDOR_BUILD_DIR");
    return dir ? std::filesystem::path(dir) : std::filesystem::current_path();
}

} // namespace testsupport
