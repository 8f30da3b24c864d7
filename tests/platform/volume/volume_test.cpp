/*
 * Checks that a file system's id is stable: within one process, between two paths on the same file
 * system, and between this process and a spawned probe. The probe writes its two ids to a file in
 * a temporary home, and the test reads them back once the probe has exited with 0. A missing path
 * must give 0, so 0 never counts as an id here.
 */
#include "volume/volume.h"

#include "temp_home.h"

#include <gtest/gtest.h>

#include <fstream>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace fs = std::filesystem;
using platform::programVolumeSerialNumber;
using platform::volumeSerialNumber;

namespace {

// This test program's own folder, in the build tree.
fs::path programFolder() {
    return fs::read_symlink("/proc/self/exe").parent_path();
}

} // namespace

TEST(Volume, IdIsStableWithinAProcess) {
    const fs::path here = programFolder();
    const std::uint32_t id = volumeSerialNumber(here);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(volumeSerialNumber(here), id);
    // Any path on the same file system gives the same id.
    EXPECT_EQ(volumeSerialNumber(fs::read_symlink("/proc/self/exe")), id);

    const std::uint32_t program = programVolumeSerialNumber();
    EXPECT_NE(program, 0u);
    EXPECT_EQ(programVolumeSerialNumber(), program);
    EXPECT_EQ(program, id);
}

TEST(Volume, MissingPathGivesZero) {
    EXPECT_EQ(volumeSerialNumber("/nonexistent/kdor/volume/probe"), 0u);
}

TEST(Volume, SecondProcessSeesTheSameIds) {
    testsupport::TempHome home;
    const fs::path out = home.root() / "ids.txt";
    const fs::path target = fs::current_path();
    // posix_spawn takes non-const char pointers, so the strings live in this array and argv points
    // into them until the call returns.
    std::string args[] = {VOLUME_PROBE, target.string(), out.string()};
    char* argv[] = {args[0].data(), args[1].data(), args[2].data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, VOLUME_PROBE, nullptr, nullptr, argv, environ), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // Starting from 0 makes a missing file show up as a mismatch.
    std::uint32_t theirs = 0;
    std::uint32_t theirProgram = 0;
    std::ifstream(out) >> theirs >> theirProgram;
    EXPECT_EQ(theirs, volumeSerialNumber(target));
    // The probe lives in the same build tree as this test.
    EXPECT_EQ(theirProgram, programVolumeSerialNumber());
}
