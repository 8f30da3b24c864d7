/*
 * Checks the profile accessors, the settings loader, the status text lookup and the log class by
 * calling them directly under GoogleTest. Tests that touch the store or the disk first set up a
 * temporary home, then prepare keys through platform::Registry, since the profile writes fail when
 * the application key is absent. The settings tests fill that store before calling loadConfig and
 * then compare the loaded fields. The log tests share a fixture that supplies a movable clock and
 * recording message boxes, and they mostly compare exact file contents, line ends included.
 */
#include "kdxconfig.h"
#include "kdxerror.h"
#include "kdxlog.h"

#include "fixed_zone.h"
#include "registry/registry.h"
#include "temp_home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

namespace {

// The section keys in these tests are built on this one, so it must equal the application key used
// by the code under test. The sectionKey comparison further down fails if the two drift apart.
const std::string kApp = "Software\\Kelvor Zoruda, Inc";

std::string key(const std::string& section) {
    return kApp + "\\" + section;
}

// Goes straight to the registry instead of through the profile functions, because those do not
// create the application key. Creating a section also brings its parent into being, which
// DeleteSemantics relies on when it expects kApp to exist.
void makeSection(const std::string& section) {
    platform::Registry().createKey(key(section));
}

// ---- profile access ----

TEST(ProfileAccess, MissingApplicationKeyFailsSilently) {
    testsupport::TempHome home;
    EXPECT_FALSE(kdx::appKeyExists());
    EXPECT_EQ(kdx::sectionKey("Common"), "");
    std::int32_t out = 0;
    // The reads return 0 when a value was found and -1 when the default was handed out. The output
    // is filled in both cases, so 42 arrives together with -1. The writes below use another
    // convention: 1 for success, 0 for failure.
    EXPECT_EQ(kdx::getProfileInt("Common", "Port Number", 42, &out), -1);
    EXPECT_EQ(out, 42);
    std::string text;
    EXPECT_EQ(kdx::getProfileString("Common", "Units", "English", text), -1);
    EXPECT_EQ(text, "English");
    EXPECT_EQ(kdx::writeProfileInt("Common", "Port Number", 1), 0);
    EXPECT_EQ(kdx::writeProfileString("Common", "Units", "Metric"), 0);
    // Nothing was created.
    EXPECT_FALSE(std::filesystem::exists(platform::Registry::defaultPath()));
}

TEST(ProfileAccess, SectionWithoutValueGivesDefaultForThatValueOnly) {
    testsupport::TempHome home;
    makeSection("Common");
    EXPECT_EQ(kdx::sectionKey("Common"), key("Common"));
    ASSERT_EQ(kdx::writeProfileInt("Common", "Port Number", 3), 1);
    std::int32_t port = 0;
    std::int32_t hw = 0;
    // The value was written as "Port Number"; reading it in lower case shows that value names are
    // matched without regard to case.
    EXPECT_EQ(kdx::getProfileInt("Common", "port number", 1, &port), 0);
    EXPECT_EQ(port, 3);
    EXPECT_EQ(kdx::getProfileInt("Common", "Use Hwlink", 7, &hw), -1);
    EXPECT_EQ(hw, 7);
    // An empty or null section yields an empty string and not the application key, so a caller
    // cannot end up working on the parent of all sections by mistake.
    EXPECT_EQ(kdx::sectionKey(""), "");
    EXPECT_EQ(kdx::sectionKey(nullptr), "");
}

TEST(ProfileAccess, WrittenTextIsStoredWithItsNul) {
    testsupport::TempHome home;
    makeSection("Common");
    ASSERT_EQ(kdx::writeProfileString("Common", "Units", "Metric"), 1);
    auto value = platform::Registry().queryValue(key("Common"), "Units");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->type, platform::RegType::String);
    // Six characters of "Metric" plus the terminating NUL make 7 bytes.
    EXPECT_EQ(value->data.size(), 7u);
    ASSERT_EQ(kdx::writeProfileInt("Common", "Port Number", -2), 1);
    auto dword = platform::Registry().queryValue(key("Common"), "Port Number");
    ASSERT_TRUE(dword);
    EXPECT_EQ(dword->type, platform::RegType::Dword);
    // -2 is 0xFFFFFFFE as an unsigned 32-bit value, and the store keeps the low byte first.
    EXPECT_EQ(dword->data, (std::vector<std::uint8_t>{0xFE, 0xFF, 0xFF, 0xFF}));
}

TEST(ProfileAccess, DeleteSemantics) {
    testsupport::TempHome home;
    makeSection("EOL");
    kdx::writeProfileString("EOL", "A", "1");
    kdx::writeProfileString("EOL", "B", "2");
    // A null text deletes only that value.
    EXPECT_EQ(kdx::writeProfileString("EOL", "A", nullptr), 1);
    std::string out;
    EXPECT_EQ(kdx::getProfileString("EOL", "A", "", out), -1);
    EXPECT_EQ(kdx::getProfileString("EOL", "B", "", out), 0);
    EXPECT_EQ(out, "2");
    // Deleting a missing value fails.
    EXPECT_EQ(kdx::writeProfileString("EOL", "A", nullptr), 0);
    // A null name deletes the whole section, and nothing else.
    makeSection("Common");
    // Passing null for both name and text removes the section key; its sibling section and the
    // application key must survive.
    EXPECT_EQ(kdx::writeProfileString("EOL", nullptr, nullptr), 1);
    EXPECT_FALSE(platform::Registry().keyExists(key("EOL")));
    EXPECT_TRUE(platform::Registry().keyExists(key("Common")));
    EXPECT_TRUE(platform::Registry().keyExists(kApp));
}

TEST(ProfileAccess, IntegerReadTakesUpToFourBytesWhateverTheType) {
    testsupport::TempHome home;
    makeSection("S");
    platform::Registry reg;
    reg.setValue(key("S"), "Two", {platform::RegType::Binary, {0x34, 0x12}});
    reg.setValue(key("S"), "Five", {platform::RegType::Binary, {1, 2, 3, 4, 5}});
    reg.setString(key("S"), "Text", "1");
    std::int32_t v = 0;
    EXPECT_EQ(kdx::getProfileInt("S", "Two", 9, &v), 0);
    // The bytes 34 12 are taken low byte first and the missing upper two count as zero, giving
    // 0x1234. Neither the stored type nor the default of 9 plays a part.
    EXPECT_EQ(v, 0x1234);
    // Five bytes do not fit a 32-bit integer, so the value is treated as missing and the default
    // is delivered. It is not cut to its first four bytes.
    EXPECT_EQ(kdx::getProfileInt("S", "Five", 9, &v), -1);
    EXPECT_EQ(v, 9);
    EXPECT_EQ(kdx::getProfileInt("S", "Text", 9, &v), 0);
    EXPECT_EQ(v, '1'); // "1" and its NUL, little-endian
    // A Dword read as text.
    reg.setDword(key("S"), "Num", 0x41);
    std::string text;
    EXPECT_EQ(kdx::getProfileString("S", "Num", "", text), 0);
    EXPECT_EQ(text, "A");
}

TEST(ProfileAccess, DamagedStoreReadsAsMissingAndIsNotRewritten) {
    testsupport::TempHome home;
    // Writing a section first puts a real store in place, which the next step overwrites with
    // bytes that cannot be parsed. An ofstream would not create missing folders by itself.
    makeSection("Common");
    auto file = platform::Registry::defaultPath();
    { std::ofstream(file, std::ios::binary | std::ios::trunc) << "\x01garbage\nnot a store\n"; }
    // The stream that wrote the damaged text was a temporary, so it is already flushed and closed
    // here. This snapshot is compared at the end to prove that neither the failed writes nor
    // loadConfig touched the file.
    std::stringstream before;
    before << std::ifstream(file, std::ios::binary).rdbuf();
    std::int32_t v = 0;
    EXPECT_EQ(kdx::getProfileInt("Common", "Port Number", 1, &v), -1);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(kdx::writeProfileInt("Common", "Port Number", 2), 0);
    EXPECT_EQ(kdx::writeProfileString("Common", nullptr, nullptr), 0);
    kdx::Settings s;
    kdx::loadConfig(s);
    EXPECT_EQ(s.logFileName.get(), "kdxlog.log");
    std::stringstream after;
    after << std::ifstream(file, std::ios::binary).rdbuf();
    EXPECT_EQ(before.str(), after.str());
}

// ---- settings record ----

TEST(SettingsRecord, DefaultsWithoutAnyStore) {
    // No section is created, so loadConfig runs against a missing application key and each field
    // has to come from its built-in default.
    testsupport::TempHome home;
    kdx::Settings s;
    kdx::loadConfig(s);
    struct Row {
        const char* what;
        std::string got;
        std::string expected;
    };
    const Row texts[] = {
        {"log file", s.logFileName.get(), "kdxlog.log"},
        {"psp in", s.pspInFilesPath.get(), "A:\\"},
        {"psp out", s.pspOutFilesPath.get(), "A:\\"},
        {"eol files", s.eolFilesPath.get(), "C:\\"},
        {"eol install", s.eolInstallPath.get(), "C:\\program files\\kelvor trucks, inc\\"},
        {"veh prog", s.vehProgFilesPath.get(), "A:\\"},
        {"eng prog", s.engProgFilesPath.get(), "A:\\"},
        {"veh verif", s.vehVerificationPath.get(), "A:\\"},
        {"eng verif", s.engVerificationPath.get(), "A:\\"},
        {"veh cust", s.vehCustSavePath.get(), "A:\\"},
        {"eng cust", s.engCustSavePath.get(), "A:\\"},
        {"takfile", s.ftpTakFile.get(), "ftp_torvix.tak"},
        {"time", s.ftpTimeOfDay.get(), "05:30"},
        {"user", s.ftpUserId.get(), "HQD73"},
        {"vendor dll", s.vendorDll.get(), "C:\\Windows\\nsirp32.dll"},
        {"device id", s.deviceId.get(), "1"},
        {"time zone", s.timeZone.get(), ""},
        {"ftp host", s.ftpHostName.get(), ""},
    };
    for (const auto& row : texts) {
        EXPECT_EQ(row.got, row.expected) << row.what;
    }
    const std::pair<std::int32_t, std::int32_t> ints[] = {
        {s.logOn, 1},        {s.logLevel, 3},         {s.portNumber, 1},
        {s.portBaudRate, 0}, {s.eolInstall, 0},       {s.fieldInstall, 0},
        {s.eolLocation, 1},  {s.printerInstalled, 1}, {s.useHwlink, 0},
    };
    for (std::size_t i = 0; i < std::size(ints); ++i) {
        // These pairs carry no label, so a failure reports the row index: 0 is logOn and 8 is
        // useHwlink.
        EXPECT_EQ(ints[i].first, ints[i].second) << "integer row " << i;
    }
}

TEST(SettingsRecord, StoredValuesAndPairsFromOneValue) {
    testsupport::TempHome home;
    makeSection("Common");
    makeSection("K-DOR Dealer Programming");
    makeSection("EOL");
    platform::Registry reg;
    const std::string dealer = key("K-DOR Dealer Programming");
    // One stored value feeds two fields: this one sets both PSP paths, and "Reprogramming Files"
    // sets both the vehicle and the engine programming path.
    reg.setString(dealer, "Software Files", "/data/sw");
    reg.setString(dealer, "Reprogramming Files", "/data/rp");
    reg.setString(dealer, "Baud Rate", "Fast (57600)");
    reg.setDword(dealer, "Log Level", 2);
    reg.setString(key("EOL"), "EOL FTP Time of Day", "06:40"); // as the EOL page spells it
    reg.setDword(key("Common"), "Port Number", 3);
    reg.setDword(key("Common"), "Use Hwlink", 1);
    reg.setString(key("Common"), "Device ID", "2");
    kdx::Settings s;
    kdx::loadConfig(s);
    EXPECT_EQ(s.pspInFilesPath.get(), "/data/sw");
    EXPECT_EQ(s.pspOutFilesPath.get(), "/data/sw");
    EXPECT_EQ(s.vehProgFilesPath.get(), "/data/rp");
    EXPECT_EQ(s.engProgFilesPath.get(), "/data/rp");
    // The baud rate is stored as display text, and loadConfig turns "Fast (57600)" into the
    // number.
    EXPECT_EQ(s.portBaudRate, 57600);
    EXPECT_EQ(s.logLevel, 2);
    EXPECT_EQ(s.ftpTimeOfDay.get(), "06:40");
    EXPECT_EQ(s.portNumber, 3);
    EXPECT_EQ(s.useHwlink, 1);
    EXPECT_EQ(s.deviceId.get(), "2");
}

TEST(SettingsRecord, BaudRateText) {
    // With a parenthesis, the number inside it counts; "Fast (" has none and gives 0. Otherwise
    // the text is read from its start: leading blanks and a sign are accepted and reading stops at
    // the first other character, so " -12x" gives -12. Text without a number gives 0 and not an
    // error.
    const std::pair<const char*, std::int32_t> cases[] = {
        {"", 0},
        {"Slow (9600)", 9600},
        {"Medium (38400)", 38400},
        {"Fast (57600)", 57600},
        {"19200", 19200},
        {" -12x", -12},
        {"Fast (", 0},
        {"abc", 0},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(kdx::baudRateFromText(text), expected) << text;
    }
}

TEST(SettingsRecord, LongTextsAreCutToTheirField) {
    testsupport::TempHome home;
    makeSection("EOL");
    // This name has a capital "Of" where the earlier settings test writes "of". Both reach
    // ftpTimeOfDay because the lookup ignores case.
    platform::Registry().setString(key("EOL"), "EOL FTP Time Of Day", "0123456789");
    platform::Registry().setString(key("EOL"), "EOL File Location", std::string(300, 'x'));
    kdx::Settings s;
    kdx::loadConfig(s);
    // Overlong text is cut without an error, both by loadConfig and by a direct set: 10 characters
    // become 7, 300 become 127 and 40 become 31.
    EXPECT_EQ(s.ftpTimeOfDay.get(), "0123456");
    EXPECT_EQ(s.eolFilesPath.get(), std::string(127, 'x'));
    s.ftpUserId.set(std::string(40, 'u'));
    EXPECT_EQ(s.ftpUserId.get().size(), 31u);
}

// ---- status texts ----

TEST(StatusTexts, Lookup) {
    kdx::CKdxError error;
    // Known codes run from 0 down to -51 and show their magnitude in two digits; 9999 has a text
    // of its own. Codes just outside the range, 1 and -52, get the generic text with the signed
    // number. INT32_MIN is included because it has no positive 32-bit counterpart, so negating it
    // would overflow.
    const std::pair<std::int32_t, const char*> cases[] = {
        {9999, "No status code defined."},
        {0, "(00) Function Terminated Normally."},
        {-2, "(02) Error in reading file."},
        {-15, "(15) Access Denied, Engine Runnning."},
        {-35, "(35) Power Comp Table Error "},
        {-48, "(48) Transmission Failure"},
        {-50, "(50) OXD Download Confirmation Timeout.\r\nCheck OXD Display for Status. \r\n"
              "If 'Download Complete', cycle power."},
        {-51, "(51) Incorrect Unit Pump Installed"},
        {1, "Code 1: Unknown Error. Contact help desk"},
        {-52, "Code -52: Unknown Error. Contact help desk"},
        {INT32_MIN, "Code -2147483648: Unknown Error. Contact help desk"},
    };
    for (const auto& [code, text] : cases) {
        EXPECT_EQ(error.text(code), text) << code;
    }
}

// ---- log ----

// A log in a temporary folder with a fixed clock, under a fixed time zone.
class LogTest : public ::testing::Test {
protected:
    // Runs before each test body, so a test can still change settings_ before calling makeLog.
    // That matters for logOn, which a log takes over only when it is constructed.
    void SetUp() override {
        settings_.logFileName.set("kdxlog.log");
        settings_.logOn = 1;
        settings_.logLevel = 3;
    }
    // The hooks capture this, so the returned log must not outlive the fixture. Later changes to
    // settings_ are seen by the log, which several tests depend on.
    kdx::CKdxLog makeLog() {
        kdx::LogHooks hooks;
        // Reads now_ at each call, so a test ages the log simply by adding seconds to now_.
        hooks.now = [this] { return now_; };
        hooks.messageBox = [this](const std::string& text, const std::string& caption,
                                  std::uint32_t, bool owned) {
            // Message boxes are recorded as text, caption and ownership joined by bars, while
            // error boxes record the bare text. The fixed answer 6 is what kdxMessageBox must
            // return and log.
            boxes_.push_back(text + "|" + caption + "|" + (owned ? "owned" : "free"));
            return 6;
        };
        hooks.errorBox = [this](const std::string& text) { boxes_.push_back(text); };
        return kdx::CKdxLog(settings_, hooks, home_.root());
    }

    std::filesystem::path logFile() const { return home_.root() / "log" / "kdxlog.log"; }
    std::filesystem::path oldFile() const { return home_.root() / "log" / "kdxlog.old"; }

    // A file that cannot be opened reads as an empty string. Binary mode keeps the \r\n pairs that
    // the expected texts contain.
    static std::string read(const std::filesystem::path& p) {
        std::stringstream s;
        s << std::ifstream(p, std::ios::binary).rdbuf();
        return s.str();
    }

    // 21 February 2002, 20:55:00 UTC.
    std::time_t now_ = 1014324900;
    testsupport::TempHome home_;
    kdx::Settings settings_;
    std::vector<std::string> boxes_;
    // Expected stamps such as "02/21/02 20:55" are now_ in UTC; the zone of the machine running
    // the tests would otherwise shift them.
    testsupport::FixedZone zone_{"UTC"};
};

TEST_F(LogTest, LineFormatAndFolderCreation) {
    auto log = makeLog();
    // Constructing the log leaves the disk alone; the folder appears with the first line written.
    EXPECT_FALSE(std::filesystem::exists(home_.root() / "log"));
    log.trace(3, -2, "Read");
    EXPECT_EQ(read(logFile()), "02/21/02 20:55 L3 - Read (02) Error in reading file.\r\n");
}

TEST_F(LogTest, LevelThresholdAndTheConfiguredLevelMark) {
    auto log = makeLog();
    // The threshold starts at 3, so level 2 is dropped. After the setting becomes 5, the next
    // level 3 line still passes the old threshold but is already marked L5. That passing write
    // raises the threshold to 5, so the following level 3 line is dropped.
    log.writeLogLine(2, "low");
    log.writeLogLine(3, "passes");
    // The threshold follows the setting only at a passing write; the mark is the setting.
    settings_.logLevel = 5;
    log.writeLogLine(3, "still tested against 3");
    log.writeLogLine(3, "now suppressed");
    log.writeLogLine(5, "five");
    EXPECT_EQ(read(logFile()), "02/21/02 20:55 L3 - passes\r\n"
                               "02/21/02 20:55 L5 - still tested against 3\r\n"
                               "02/21/02 20:55 L5 - five\r\n");
    settings_.logLevel = 1;
    // The threshold is still 5 here, so a level 1 line would be dropped and could never bring the
    // threshold down. This call applies the new setting at once.
    log.updateAppLogLevel();
    log.writeLogLine(1, "one");
    EXPECT_NE(read(logFile()).find("L1 - one\r\n"), std::string::npos);
}

TEST_F(LogTest, LoggingSwitchIsTakenOnlyAtConstruction) {
    auto log = makeLog();
    settings_.logOn = 0;
    log.writeLogLine(3, "written");
    EXPECT_NE(read(logFile()).find("written"), std::string::npos);
    settings_.logOn = 0;
    auto off = kdx::CKdxLog(settings_, {}, home_.root() / "other");
    // The base folder is created so that the missing log folder can only be due to the switch, not
    // to an absent parent.
    std::filesystem::create_directories(home_.root() / "other");
    off.writeLogLine(9, "x");
    EXPECT_FALSE(std::filesystem::exists(home_.root() / "other" / "log"));
}

TEST_F(LogTest, UncreatableFolderTurnsLoggingOffForGood) {
    { std::ofstream(home_.root() / "log") << "a file in the way"; }
    auto log = makeLog();
    log.writeLogLine(3, "lost");
    // Clearing the obstacle and even creating the folder does not revive this log: the first
    // failed write has switched it off for its lifetime, and without telling the user.
    std::filesystem::remove(home_.root() / "log");
    std::filesystem::create_directory(home_.root() / "log");
    log.writeLogLine(3, "still lost");
    EXPECT_FALSE(std::filesystem::exists(logFile()));
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(LogTest, LogFileNameMustBePlain) {
    // Names with a separator of either kind, the parent folder alone and the empty name are
    // refused. A write is then dropped silently, while cleanUpLog reports -1.
    const char* bad[] = {"../escape.log", "sub/x.log", "..", "a\\b.log", ""};
    auto log = makeLog();
    for (const char* name : bad) {
        settings_.logFileName.set(name);
        log.writeLogLine(3, "x");
        EXPECT_EQ(log.cleanUpLog(), -1) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(home_.root() / "escape.log"));
    // is_empty throws for a path that does not exist, so this also requires the log folder to have
    // been created even though no name was accepted.
    EXPECT_TRUE(std::filesystem::is_empty(home_.root() / "log"));
    settings_.logFileName.set("plain");
    EXPECT_EQ(log.archivePath(), home_.root() / "log" / "plain.old");
    // The archive name keeps only what stands before the first dot, so "a.b.log" becomes "a.old"
    // and not "a.b.old".
    settings_.logFileName.set("a.b.log");
    EXPECT_EQ(log.archivePath(), home_.root() / "log" / "a.old");
}

TEST_F(LogTest, MessageBoxLineKeepsPercentSigns) {
    auto log = makeLog();
    // The percent sequences must come through unchanged in both the box and the log, which means
    // that the text may not be used as a format string.
    EXPECT_EQ(log.kdxMessageBox("100% %s %d done", "Cap", 4), 6);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], "100% %s %d done|Cap|owned");
    EXPECT_EQ(read(logFile()), "02/21/02 20:55 L3 - 100% %s %d done: User pressed 6\r\n");
}

TEST_F(LogTest, CleanUpLeavesAYoungSmallLogAlone) {
    auto log = makeLog();
    log.writeLogLine(3, "first");
    now_ += 6 * 86400;
    std::string before = read(logFile());
    // Six days is under the limit and the file is small, so nothing moves. The result is still 0,
    // so 0 does not tell a caller that an archive was made.
    EXPECT_EQ(log.cleanUpLog(), 0);
    EXPECT_EQ(read(logFile()), before);
    EXPECT_FALSE(std::filesystem::exists(oldFile()));
}

TEST_F(LogTest, CleanUpWithoutFolderFails) {
    auto log = makeLog();
    EXPECT_EQ(log.cleanUpLog(), -1);
}

TEST_F(LogTest, CleanUpRenamesAWeekOldLog) {
    auto log = makeLog();
    log.writeLogLine(3, "old line");
    // Exactly seven days already counts as old enough, so the limit is inclusive.
    now_ += 7 * 86400;
    EXPECT_EQ(log.cleanUpLog(), 0);
    // No archive yet: the delete fails and says so in the log before it is moved.
    EXPECT_EQ(read(oldFile()), "02/21/02 20:55 L3 - old line\r\n"
                               "02/28/02 20:55 L3 - ATTENTION: Could not delete old logfile! \r\n");
    EXPECT_EQ(
        read(logFile()),
        "02/28/02 20:55 L3 - Creating new log file. Previous log file more than 7 days old\r\n"
        "02/28/02 20:55 L3 - Moved previous log to <logfile>.old\r\n");
    // The second clean-up a week later replaces the archive.
    now_ += 7 * 86400;
    EXPECT_EQ(log.cleanUpLog(), 0);
    // The previous archive is gone, and the new one holds the lines that the first clean-up wrote
    // into the fresh log.
    EXPECT_EQ(read(oldFile()).find("old line"), std::string::npos);
    EXPECT_NE(read(oldFile()).find("Creating new log file."), std::string::npos);
}

TEST_F(LogTest, CleanUpAppendsToTheArchive) {
    auto log = makeLog();
    // makeLog creates no folder and an ofstream cannot, so the folder must exist before the
    // archive is planted in it.
    std::filesystem::create_directory(home_.root() / "log");
    { std::ofstream(oldFile(), std::ios::binary) << "earlier\r\n"; }
    // Switches clean-up from replacing the archive to appending to it. The earlier text stays in
    // front, and no line about a failed delete appears because nothing is deleted.
    log.setArchiveOnCleanup(1);
    log.writeLogLine(3, "old line");
    now_ += 8 * 86400;
    EXPECT_EQ(log.cleanUpLog(), 0);
    EXPECT_EQ(read(oldFile()), "earlier\r\n02/21/02 20:55 L3 - old line\r\n");
    EXPECT_EQ(
        read(logFile()),
        "03/01/02 20:55 L3 - Creating new log file. Previous log file more than 7 days old\r\n"
        "03/01/02 20:55 L3 - Moved previous log to <logfile>.old\r\n");
}

TEST_F(LogTest, CleanUpActsOnAnOversizedLog) {
    auto log = makeLog();
    // The message alone is as long as the limit, and the stamp and line end push the file past it.
    // The clock is not moved, so size is the only possible trigger.
    log.writeLogLine(3, std::string(kdx::CKdxLog::kSizeLimit, 'x'));
    EXPECT_EQ(log.cleanUpLog(), 0);
    EXPECT_NE(
        read(logFile()).find("Creating new log file. Previous file more than 1,000,000 bytes"),
        std::string::npos);
}

TEST_F(LogTest, CleanUpLinesObeyTheThreshold) {
    settings_.logLevel = 4;
    auto log = makeLog();
    log.writeLogLine(4, "old");
    now_ += 10 * 86400;
    EXPECT_EQ(log.cleanUpLog(), 0);
    EXPECT_TRUE(std::filesystem::exists(oldFile()));
    // The clean-up's own lines are written at level 3, below the threshold of 4. The old log is
    // still moved, but no line gets through to start a new file.
    EXPECT_FALSE(std::filesystem::exists(logFile()));
}

TEST_F(LogTest, ArchiveThatCannotBeOpenedKeepsTheLog) {
    auto log = makeLog();
    log.setArchiveOnCleanup(1);
    log.writeLogLine(3, "old");
    std::filesystem::create_directory(oldFile()); // a folder in the archive's place
    now_ += 9 * 86400;
    std::string before = read(logFile());
    // Failing to open the archive still returns 0; the only signs are the unowned message box and
    // a log left exactly as it was, without even an added line.
    EXPECT_EQ(log.cleanUpLog(), 0);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], "Unable to create/open old log file||free");
    EXPECT_EQ(read(logFile()), before);
}

} // namespace
