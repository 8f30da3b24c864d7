#include "session/configmgr.h"

#include "temp_home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace session;
namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

TEST(ConfigurationManager, StartsTheProgramInTheSharedFolderAndWaitsForIt) {
    testsupport::TempHome home;
    const fs::path shared = home.root() / "shared";
    fs::create_directories(shared);
    fs::copy_file(KDOR_STANDIN_PATH, shared / "kelvor-config");
    const fs::path marker = home.root() / "marker";
    ASSERT_EQ(setenv("KDOR_STANDIN_MARKER", marker.c_str(), 1), 0);

    EXPECT_TRUE(RunConfigurationManager(shared));
    // The program had ended (and written its marker) when the call returned.
    EXPECT_EQ(readFile(marker), "ran with 0 arguments\n");
    unsetenv("KDOR_STANDIN_MARKER");
}

TEST(ConfigurationManager, MissingProgramGivesFalse) {
    testsupport::TempHome home;
    EXPECT_FALSE(RunConfigurationManager(home.root() / "shared"));
    fs::create_directories(home.root() / "shared");
    EXPECT_FALSE(RunConfigurationManager(home.root() / "shared"));
}

TEST(ProgramFolders, SharedFolderLiesBesideTheProgramFolder) {
    const fs::path exeDir = fs::canonical("/proc/self/exe").parent_path();
    EXPECT_EQ(GetCurrentPath(), exeDir.string() + "/");
    EXPECT_EQ(GetSharedFolder(), exeDir.parent_path().string() + "/shared/");
}

TEST(ProgramFolders, OsNameIsTheSystemsName) {
    const std::string name = GetOSName();
    EXPECT_FALSE(name.empty());
    EXPECT_NE(name, "Failed");
    EXPECT_NE(name, "Windows 95");
}

TEST(LeadingNumber, ReadsTheNumberAtTheStartOfAText) {
    struct Case {
        const char* text;
        int want;
    } cases[] = {{"1", 1}, {"12abc", 12}, {"  7", 7},       {"-3", -3},         {"abc", 0},
                 {"", 0},  {"+5", 5},     {"99999", 32767}, {"-99999", -32768}, {"4 2", 4}};
    for (const auto& c : cases)
        EXPECT_EQ(leadingNumber(c.text), c.want) << '"' << c.text << '"';
}
