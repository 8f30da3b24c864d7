// A test's home: its runtime folder (a program's instance lock) in memory where the machine has
// it, and nothing of the home left once the test has ended.
#include "temp_home.h"

#include <gtest/gtest.h>

#include <sys/vfs.h>

#include <cstdlib>
#include <filesystem>

namespace {

constexpr long TmpfsMagic = 0x01021994;

bool inMemory(const std::filesystem::path& p) {
    struct statfs fs {};
    return statfs(p.c_str(), &fs) == 0 && static_cast<long>(fs.f_type) == TmpfsMagic;
}

TEST(TempHome, RuntimeFolderInMemoryAndNothingLeft) {
    std::filesystem::path root;
    std::filesystem::path runtime;
    {
        const testsupport::TempHome home;
        root = home.root();
        runtime = home.runtimeDir();
        EXPECT_EQ(std::getenv("XDG_RUNTIME_DIR"), runtime.string());
        EXPECT_TRUE(std::filesystem::is_directory(runtime));
        if (inMemory("/dev/shm")) {
            EXPECT_TRUE(inMemory(runtime)) << runtime;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(root));
    EXPECT_FALSE(std::filesystem::exists(runtime));
}

} // namespace
