// The link trace logs: their lines, their folder and files, and what they leave out.
#include "tracelog.h"

#include "temp_home.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace dalcore;
using Bytes = std::vector<std::uint8_t>;

std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Saturday 2024-06-01 14:30:05.007 and Wednesday 2023-12-20 09:05:59.250.
constexpr platform::DateTime june{2024, 6, 1, 14, 30, 5, 7, 6};
constexpr platform::DateTime december{2023, 12, 20, 9, 5, 59, 250, 3};

TEST(TraceLines, DateTextAndTimeLine) {
    EXPECT_EQ(tracelog::dateText(june), "Sat Jun  1 14:30:05 2024\r\n");
    EXPECT_EQ(tracelog::dateText(december), "Wed Dec 20 09:05:59 2023\r\n");
    EXPECT_EQ(tracelog::timeLine(june), "Sat Jun  1 14:30:05.7 2024\r\n")
        << "milliseconds without leading zeros";
    EXPECT_EQ(tracelog::timeLine(december), "Wed Dec 20 09:05:59.250 2023\r\n");
}

TEST(TraceLines, ByteLines) {
    EXPECT_EQ(tracelog::byteLine("Received   ", Bytes{0x80, 0x54, 0x0A}),
              "Received   80  54  0A  \r\n");
    EXPECT_EQ(tracelog::byteLine("Transmit   ", Bytes{}), "Transmit   \r\n");
}

TEST(TraceLines, PasswordExchangesLeaveOutTheirData) {
    const Bytes password{172, 254, 142, 87,  11,  1,   'S', 'E',
                         'C', 'R', 'E', 'T', '1', '2', '3', '4'};
    struct Case {
        const char* what;
        Bytes message;
        Bytes traced;
    };
    const Case cases[] = {
        {"access request 87", password, {172, 254, 142, 87}},
        {"answer 86", {142, 254, 172, 86, 1, 200}, {142, 254, 172, 86}},
        {"password reply 96", {142, 254, 172, 96, 3, 1, 2, 3}, {142, 254, 172, 96}},
        {"after other parameters",
         {142, 84, 10, 190, 1, 2, 234, 2, 'A', 'B', 255, 254, 172, 87, 2, 1, 'X'},
         {142, 84, 10, 190, 1, 2, 234, 2, 'A', 'B', 255, 254, 172, 87}},
        {"another proprietary message", {142, 254, 172, 79, 1, 255}, {142, 254, 172, 79, 1, 255}},
        {"87 as data of a parameter", {142, 234, 3, 254, 0, 87}, {142, 234, 3, 254, 0, 87}},
        {"a short proprietary message", {142, 254, 172}, {142, 254, 172}},
        {"no parameter", {142}, {142}},
        {"a count past the end", {142, 234, 40, 254, 0, 87, 1}, {142, 234, 40, 254, 0, 87, 1}},
    };
    for (const auto& c : cases) {
        const auto traced = tracelog::traceable(c.message);
        EXPECT_EQ(Bytes(traced.begin(), traced.end()), c.traced) << c.what;
    }
}

class TraceFiles : public ::testing::Test {
protected:
    std::filesystem::path file(const char* name) const { return tracelog::folder() / name; }
    testsupport::TempHome home;
};

TEST_F(TraceFiles, TheFolderStandsForDriveC) {
    EXPECT_EQ(tracelog::folder(), home.stateDir() / "kdor");
    const std::string state = std::getenv("XDG_STATE_HOME");
    ::setenv("XDG_STATE_HOME", "relative/state", 1);
    EXPECT_EQ(tracelog::folder(), home.root() / ".local" / "state" / "kdor")
        << "a relative folder is not used";
    ::unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(tracelog::folder(), home.root() / ".local" / "state" / "kdor");
    ::setenv("XDG_STATE_HOME", state.c_str(), 1);
}

TEST_F(TraceFiles, SocketLogAppendsTheDateAndTheText) {
    std::filesystem::remove_all(home.stateDir());
    tracelog::writeSocketLog("sock");
    tracelog::writeSocketLog("sock");
    struct stat st {};
    ASSERT_EQ(::stat(tracelog::folder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(file(tracelog::socketLogName).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const std::string text = contents(file(tracelog::socketLogName));
    ASSERT_EQ(text.size(), 2 * (26u + 4));
    for (const std::size_t at : {std::size_t{0}, std::size_t{30}}) {
        const std::string call = text.substr(at, 30);
        EXPECT_EQ(call[3], ' ') << call;
        EXPECT_EQ(call[13], ':') << call;
        EXPECT_EQ(call.substr(24), "\r\nsock");
    }
}

TEST_F(TraceFiles, ByteLogsAndTheirFlags) {
    const Bytes message{128, 84, 10};
    tracelog::logReceivedBytes(message, 1);
    tracelog::logReceivedBytesTimed(message, 0);
    EXPECT_FALSE(std::filesystem::exists(file(tracelog::receivedLogName)));
    EXPECT_FALSE(std::filesystem::exists(file(tracelog::receivedTimedLogName)));

    tracelog::logReceivedBytes(message, 0);
    tracelog::logReceivedBytes({}, 0);
    EXPECT_EQ(contents(file(tracelog::receivedLogName)),
              "Received   80  54  0A  \r\nReceived   \r\n");

    tracelog::logReceivedBytesTimed(message, 2);
    const std::string timed = contents(file(tracelog::receivedTimedLogName));
    ASSERT_GT(timed.size(), 25u);
    EXPECT_EQ(timed.substr(0, 25), "Received   80  54  0A  \r\n");
    const std::string time = timed.substr(25);
    EXPECT_EQ(time[19], '.') << time;
    EXPECT_EQ(time.substr(time.size() - 2), "\r\n");
    EXPECT_EQ(time.find(' ', 20), time.size() - 7) << "the year follows the milliseconds";

    tracelog::logTransmittedBytes(Bytes{172, 128, 234, 142});
    const std::string sent = contents(file(tracelog::transmittedLogName));
    EXPECT_EQ(sent.substr(0, 29), "Transmit   AC  80  EA  8E  \r\n");
    EXPECT_EQ(sent[29 + 19], '.');
}

TEST_F(TraceFiles, NoLogHoldsAPassword) {
    const Bytes access{172, 254, 142, 87, 11, 1, 'S', 'E', 'C', 'R', 'E', 'T', '1', '2', '3', '4'};
    const Bytes reply{142, 254, 172, 96, 4, 'S', 'E', 'C', 'R'};
    tracelog::logTransmittedBytes(access);
    tracelog::logReceivedBytes(reply, 0);
    tracelog::logReceivedBytesTimed(reply, 1);
    for (const char* name : {tracelog::transmittedLogName, tracelog::receivedLogName,
                             tracelog::receivedTimedLogName}) {
        const std::string text = contents(file(name));
        EXPECT_NE(text.find("FE  "), std::string::npos) << name;
        EXPECT_EQ(text.find("53  45  43  52"), std::string::npos) << name << ": " << text;
        EXPECT_EQ(text.find("0B  01"), std::string::npos) << name;
    }
}

TEST_F(TraceFiles, ALogThatCannotBeWrittenIsSkipped) {
    std::filesystem::create_directories(home.stateDir());
    std::ofstream(home.stateDir() / "kdor") << "a file where the folder belongs";
    tracelog::writeSocketLog("sock");
    tracelog::logTransmittedBytes(Bytes{1});
    EXPECT_TRUE(std::filesystem::is_regular_file(home.stateDir() / "kdor"));
}

} // namespace
