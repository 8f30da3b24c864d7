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

// A file that is missing or cannot be opened gives an empty string, so a comparison fails instead
// of throwing. Binary mode keeps the \r\n line ends as written.
std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Saturday 2024-06-01 14:30:05.007 and Wednesday 2023-12-20 09:05:59.250.
constexpr platform::DateTime june{2024, 6, 1, 14, 30, 5, 7, 6};
// The last field is the weekday counted from Sunday as 0, so 3 prints as Wed and the 6 above as
// Sat.
constexpr platform::DateTime december{2023, 12, 20, 9, 5, 59, 250, 3};

TEST(TraceLines, DateTextAndTimeLine) {
    // The day is padded with a space to two places. That keeps the text at 24 characters plus the
    // line end, the fixed width that the file tests below rely on for their offsets.
    EXPECT_EQ(tracelog::dateText(june), "Sat Jun  1 14:30:05 2024\r\n");
    EXPECT_EQ(tracelog::dateText(december), "Wed Dec 20 09:05:59 2023\r\n");
    EXPECT_EQ(tracelog::timeLine(june), "Sat Jun  1 14:30:05.7 2024\r\n")
        << "milliseconds without leading zeros";
    EXPECT_EQ(tracelog::timeLine(december), "Wed Dec 20 09:05:59.250 2023\r\n");
}

TEST(TraceLines, ByteLines) {
    // Each byte takes four characters, two hex digits and two spaces, after an 11-character label.
    // Three bytes therefore give 11 + 12 + 2 = 25 characters with the line end, and the trailing
    // spaces are part of the format.
    EXPECT_EQ(tracelog::byteLine("Received   ", Bytes{0x80, 0x54, 0x0A}),
              "Received   80  54  0A  \r\n");
    EXPECT_EQ(tracelog::byteLine("Transmit   ", Bytes{}), "Transmit   \r\n");
}

// A message is cut right after the 87, 86 or 96 that follows 254 and one more byte, so even the
// count of the hidden data goes. Finding that 254 means stepping over the parameters before it: in
// the 234, 3, 254, 0, 87 case the count 3 covers the last three bytes, so the 254 there is data
// and the message stays whole. A count running past the end also leaves the message uncut.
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

TEST(TraceLines, FramingFigures) {
    EXPECT_EQ(tracelog::framingLine({12, 14, 2, 1, 0}),
              "Serial framing: 12 runs, 14 messages, 2 cut on a guess, 1 kept whole on a guess, "
              "0 dropped\r\n");
}

// The session's exchanges around the driver ID table (directory entry 246, controller table
// 93 here), as the tool sends and receives them.
TEST(TraceLines, TheDriverIdTableLeavesOutItsData) {
    // After 'R' or 'w' come the table number, then two bytes for the position and two for the byte
    // count, low byte first. Table number 255 addresses the directory, so this asks for one byte
    // of entry 246, and the reply below carries the answer, 93.
    const Bytes readEntry246{172, 254, 142, 95, 6, 'R', 255, 246, 0, 1, 0};
    const Bytes entry246Is93{142, 254, 172, 66, 1, 93};
    const Bytes readEntry236{172, 254, 142, 95, 6, 'R', 255, 236, 0, 1, 0};
    const Bytes entry236Is40{142, 254, 172, 66, 1, 40};
    const Bytes readIds{172, 254, 142, 95, 6, 'R', 93, 2, 0, 12, 0};
    // A reply holds a count and data but no table number. Whether to hide it can be decided only
    // from the read request that went before.
    const Bytes ids{142, 254, 172, 66, 12, 1, 2, 3, 4, 5, 1, 5, 4, 3, 2, 1, 3};
    const Bytes readOther{172, 254, 142, 95, 6, 'R', 40, 2, 0, 4, 0};
    const Bytes otherData{142, 254, 172, 66, 4, 9, 8, 7, 6};
    const Bytes writeIds{172, 254, 142, 95, 14, 'w', 93, 2, 0, 8, 0, 1, 2, 3, 4, 5, 1, 0x20, 0x20};
    const Bytes writeIdsHeader{172, 254, 142, 95, 14, 'w', 93, 2, 0, 8, 0};
    // Announces 21 bytes but carries the first 9. The other 12 follow in the continuation, which
    // has 9, 0 after its 'w' and names no table, so the filter must remember which table the write
    // belongs to.
    const Bytes longWriteIds{172, 254, 142, 95, 15, 'w', 93, 2, 0, 21,
                             0,   1,   2,   3,  4,  5,   1,  5, 4, 3};
    const Bytes continuation{172, 254, 142, 95, 12, 'w', 9, 0, 2, 1, 3, 7, 7, 7, 7, 7, 7, 7, 7, 7};
    const Bytes writeOther{172, 254, 142, 95, 8, 'w', 40, 2, 0, 2, 0, 5, 6};
    const Bytes accepted{142, 254, 172, 79, 1, 255};
    // Gives the first n bytes of a message; n must not exceed its size.
    auto head = [](const Bytes& m, std::size_t n) { return Bytes(m.begin(), m.begin() + n); };
    struct Step {
        Bytes message;
        Bytes traced;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    // The order of the steps is what is tested, since each message can change how the next one is
    // treated. Once 93 is known, table 40 is traced in full; until then its data is cut as well.
    // Write headers keep 11 bytes, up to the count, and continuations keep 8.
    const Case cases[] = {
        {"a read of the table after its directory entry",
         {{readEntry246, readEntry246},
          {entry246Is93, entry246Is93},
          {readIds, readIds},
          {ids, head(ids, 4)},
          {readOther, readOther},
          {otherData, otherData}}},
        {"writes of the table, one message and continued",
         {{readEntry246, readEntry246},
          {entry246Is93, entry246Is93},
          {writeIds, writeIdsHeader},
          {accepted, accepted},
          {writeOther, writeOther},
          {longWriteIds, head(longWriteIds, 11)},
          {accepted, accepted},
          {continuation, head(continuation, 8)}}},
        {"another directory entry teaches nothing",
         {{readEntry236, readEntry236},
          {entry236Is40, entry236Is40},
          {readIds, readIds},
          {ids, head(ids, 4)},
          {readOther, readOther},
          {otherData, head(otherData, 4)}}},
        {"before the table's number is known every table is taken for it",
         {{readOther, readOther},
          {otherData, head(otherData, 4)},
          {writeOther, head(writeOther, 11)}}},
        {"the password rule still holds",
         {{{172, 254, 142, 87, 3, 1, 'A', 'B'}, {172, 254, 142, 87}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with a fresh filter, so a table number learned in one case cannot carry
        // over into the next.
        tracelog::TraceFilter filter;
        for (const auto& step : c.steps) {
            const auto traced = filter.traceable(step.message);
            EXPECT_EQ(Bytes(traced.begin(), traced.end()), step.traced);
        }
    }
}

// The log folder lies below the temporary home, so each test starts without log files. The one
// filter serves all the logs of a test, because a request traced in the transmit log decides how
// its reply is traced in the receive logs.
class TraceFiles : public ::testing::Test {
protected:
    std::filesystem::path file(const char* name) const { return tracelog::folder() / name; }
    testsupport::TempHome home;
    tracelog::TraceFilter filter;
};

TEST_F(TraceFiles, TheFolderStandsForDriveC) {
    EXPECT_EQ(tracelog::folder(), home.stateDir() / "kdor");
    // Copied into a string because the pointer from getenv may no longer be valid after setenv
    // changes the variable. The value is put back at the end.
    const std::string state = std::getenv("XDG_STATE_HOME");
    ::setenv("XDG_STATE_HOME", "relative/state", 1);
    EXPECT_EQ(tracelog::folder(), home.root() / ".local" / "state" / "kdor")
        << "a relative folder is not used";
    ::unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(tracelog::folder(), home.root() / ".local" / "state" / "kdor");
    ::setenv("XDG_STATE_HOME", state.c_str(), 1);
}

TEST_F(TraceFiles, SocketLogAppendsTheDateAndTheText) {
    // With the state folder gone, the first write has to create the whole path. The modes checked
    // below give access to the owner alone: 0700 for the folder, 0600 for the file.
    std::filesystem::remove_all(home.stateDir());
    tracelog::writeSocketLog("sock");
    tracelog::writeSocketLog("sock");
    struct stat st {};
    ASSERT_EQ(::stat(tracelog::folder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(file(tracelog::socketLogName).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const std::string text = contents(file(tracelog::socketLogName));
    // Each call adds 26 characters of date text and the 4 of "sock", with no line end after it, so
    // the second call starts at offset 30.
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
    // The two flags work in opposite directions: the plain log is written when its flag is 0, the
    // timed log when its flag is not 0. Here both calls must leave no file behind.
    tracelog::logReceivedBytes(filter, message, 1);
    tracelog::logReceivedBytesTimed(filter, message, 0);
    EXPECT_FALSE(std::filesystem::exists(file(tracelog::receivedLogName)));
    EXPECT_FALSE(std::filesystem::exists(file(tracelog::receivedTimedLogName)));

    tracelog::logReceivedBytes(filter, message, 0);
    // An empty message still gets a line, made of the label alone.
    tracelog::logReceivedBytes(filter, {}, 0);
    EXPECT_EQ(contents(file(tracelog::receivedLogName)),
              "Received   80  54  0A  \r\nReceived   \r\n");

    tracelog::logReceivedBytesTimed(filter, message, 2);
    const std::string timed = contents(file(tracelog::receivedTimedLogName));
    ASSERT_GT(timed.size(), 25u);
    EXPECT_EQ(timed.substr(0, 25), "Received   80  54  0A  \r\n");
    // The time line begins after the 25 characters of the byte line. Weekday, date and clock fill
    // 19 characters, so the point before the milliseconds is at index 19.
    const std::string time = timed.substr(25);
    EXPECT_EQ(time[19], '.') << time;
    EXPECT_EQ(time.substr(time.size() - 2), "\r\n");
    // The milliseconds take one to three digits, so the year is located from the end: a space,
    // four digits and the line end make 7 characters.
    EXPECT_EQ(time.find(' ', 20), time.size() - 7) << "the year follows the milliseconds";

    tracelog::logTransmittedBytes(filter, Bytes{172, 128, 234, 142});
    const std::string sent = contents(file(tracelog::transmittedLogName));
    // Label, four bytes and line end: 11 + 16 + 2 = 29, which is where the time line starts.
    EXPECT_EQ(sent.substr(0, 29), "Transmit   AC  80  EA  8E  \r\n");
    EXPECT_EQ(sent[29 + 19], '.');
}

TEST_F(TraceFiles, NoLogHoldsAPassword) {
    const Bytes access{172, 254, 142, 87, 11, 1, 'S', 'E', 'C', 'R', 'E', 'T', '1', '2', '3', '4'};
    const Bytes reply{142, 254, 172, 96, 4, 'S', 'E', 'C', 'R'};
    tracelog::logTransmittedBytes(filter, access);
    tracelog::logReceivedBytes(filter, reply, 0);
    tracelog::logReceivedBytesTimed(filter, reply, 1);
    for (const char* name : {tracelog::transmittedLogName, tracelog::receivedLogName,
                             tracelog::receivedTimedLogName}) {
        const std::string text = contents(file(name));
        // Byte 254 is printed as FE, so finding it proves that the message was logged; otherwise
        // the checks for absent text would pass on an empty file. 53 45 43 52 is "SECR" in hex.
        EXPECT_NE(text.find("FE  "), std::string::npos) << name;
        EXPECT_EQ(text.find("53  45  43  52"), std::string::npos) << name << ": " << text;
        EXPECT_EQ(text.find("0B  01"), std::string::npos) << name;
    }
}

TEST_F(TraceFiles, NoLogHoldsADriverId) {
    const Bytes readEntry246{172, 254, 142, 95, 6, 'R', 255, 246, 0, 1, 0};
    const Bytes entry246Is93{142, 254, 172, 66, 1, 93};
    const Bytes readIds{172, 254, 142, 95, 6, 'R', 93, 2, 0, 6, 0};
    const Bytes ids{142, 254, 172, 66, 6, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26};
    const Bytes writeIds{172, 254, 142,  95,   12,   'w',  93,   2,   0,
                         6,   0,   0x21, 0x22, 0x23, 0x24, 0x25, 0x26};
    // These calls follow the order of a real exchange: the directory reply teaches the filter that
    // the table is 93, and the read request then marks the reply that follows.
    tracelog::logTransmittedBytes(filter, readEntry246);
    tracelog::logReceivedBytes(filter, entry246Is93, 0);
    tracelog::logTransmittedBytes(filter, readIds);
    tracelog::logReceivedBytes(filter, ids, 0);
    // The same reply goes through the filter a second time for the timed log. Its data must be cut
    // again, so the first pass may not use up what the filter knows about the request.
    tracelog::logReceivedBytesTimed(filter, ids, 1);
    tracelog::logTransmittedBytes(filter, writeIds);
    for (const char* name : {tracelog::transmittedLogName, tracelog::receivedLogName,
                             tracelog::receivedTimedLogName}) {
        const std::string text = contents(file(name));
        EXPECT_NE(text.find("FE  "), std::string::npos) << name;
        EXPECT_EQ(text.find("21  22  23"), std::string::npos) << name << ": " << text;
    }
}

TEST_F(TraceFiles, ALogThatCannotBeWrittenIsSkipped) {
    std::filesystem::create_directories(home.stateDir());
    // The temporary stream closes at the end of this statement, so the file is in place before the
    // first log call. Creating a folder of that name then fails, and the log calls must return
    // without throwing or replacing the file.
    std::ofstream(home.stateDir() / "kdor") << "a file where the folder belongs";
    tracelog::writeSocketLog("sock");
    tracelog::logTransmittedBytes(filter, Bytes{1});
    EXPECT_TRUE(std::filesystem::is_regular_file(home.stateDir() / "kdor"));
}

} // namespace
