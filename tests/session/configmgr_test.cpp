#include "session/configmgr.h"
#include "session/sessionstate.h"

#include "temp_home.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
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

// The program is told the window it was started over; when no window of the caller shows, none
// (not even one the caller was itself told).
TEST(ConfigurationManager, TellsTheProgramTheCallersWindow) {
    class CallerDialogs : public StderrDialogs {
    public:
        explicit CallerDialogs(std::uint64_t window) : window_(window) {}
        std::uint64_t callerWindow() override { return window_; }

    private:
        std::uint64_t window_;
    };
    testsupport::TempHome home;
    const fs::path shared = home.root() / "shared";
    fs::create_directories(shared);
    fs::copy_file(KDOR_STANDIN_PATH, shared / "kelvor-config");
    const fs::path marker = home.root() / "marker";
    ASSERT_EQ(setenv("KDOR_STANDIN_MARKER", marker.c_str(), 1), 0);
    ASSERT_EQ(setenv("KDOR_CALLER_WINDOW", "99", 1), 0);
    struct Case {
        std::uint64_t window;
        const char* recorded;
    };
    for (const Case& c :
         {Case{0, "ran with 0 arguments\n"},
          Case{18446744073709551615u, "ran with 0 arguments over window 18446744073709551615\n"}}) {
        sessionState().setDialogs(std::make_shared<CallerDialogs>(c.window));
        EXPECT_TRUE(RunConfigurationManager(shared));
        EXPECT_EQ(readFile(marker), c.recorded);
    }
    sessionState().setDialogs(nullptr);
    unsetenv("KDOR_CALLER_WINDOW");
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
