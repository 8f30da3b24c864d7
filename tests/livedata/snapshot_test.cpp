#include "diagnostics/livedata/snapshot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

namespace {

using namespace livedata;

SnapshotPage samplePage() {
    SnapshotPage page;
    page.vin = "1KDOR00TEST123456";
    page.now.tm_year = 2026 - 1900;
    page.now.tm_mon = 2;
    page.now.tm_mday = 5;
    page.now.tm_hour = 8;
    page.now.tm_min = 4;
    page.now.tm_sec = 9;
    page.rows = {
        {"Engine Speed", "600", "rpm       "},
        {"Engine Coolant Temperature", "FAULT",
         "\u00BA"
         "F        "},
        {"A description long enough to fill the whole column", "12345678901234", "psi       "},
        {"Clock", "09:30:07", ""},
    };
    page.states = {"Active",   "Inactive", "On",  "Inactive",
                   "Inactive", "Engaged",  "---", "Engaged (Pedal Not Pushed)"};
    page.faultCount = 1;
    return page;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class SnapshotFile : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("livedata_snapshot_" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::filesystem::path folder_;
};

TEST(Snapshot, FileNames) {
    EXPECT_EQ(snapshotFileName("AB1234XYZ"), "KDAB1234.PRM");
    EXPECT_EQ(snapshotFileName(""), "KD.PRM");
    EXPECT_EQ(snapshotFileName("12"), "KD12.PRM");
    EXPECT_EQ(snapshotFileName("../A/b"), "KDAb.PRM");
    EXPECT_EQ(snapshotFileName("A-_ 1x9"), "KDA-_ 1x.PRM");
}

TEST(Snapshot, RowColumnsAndCodePage) {
    const std::string text = snapshotText(samplePage());
    EXPECT_NE(text.find("\r\n Engine Speed -------------------------> 600        rpm       \r\n"),
              std::string::npos);
    // The value at column 42, the unit at 53, "º" as one byte.
    EXPECT_NE(text.find(" Engine Coolant Temperature -----------> FAULT      \xBA"
                        "F        \r\n"),
              std::string::npos);
    EXPECT_NE(text.find(" A description long enough to fill the whole column > 12345678901234psi"),
              std::string::npos);
    EXPECT_EQ(text.find('\0'), std::string::npos);
    EXPECT_EQ(text.find("\xC2"), std::string::npos);
    EXPECT_NE(text.find("                 FAULT STATUS: FAULT NOTED\r\n"), std::string::npos);
    EXPECT_NE(text.find("  DATE = 03-05-2026  TIME = 08:04:09\r\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 7), "\r\n\f\r\n\r\n");
}

TEST(Snapshot, NoRowsAndNoFaults) {
    SnapshotPage page = samplePage();
    page.rows.clear();
    page.faultCount = -1;
    const std::string text = snapshotText(page);
    EXPECT_NE(text.find("READING:\r\n\r\n\r\n Cruise Control Mode"), std::string::npos);
    EXPECT_NE(text.find("FAULT STATUS: No Faults Noted\r\n"), std::string::npos);
}

TEST(Snapshot, ValuesDropNulBytes) {
    EXPECT_EQ(toWindows1252(std::string("FAULT\0", 6)), "FAULT");
    EXPECT_EQ(toWindows1252("\u00BA"
                            "C \u20AC"),
              "\xBA"
              "C ?");
}

TEST_F(SnapshotFile, TwoPagesAppendAsTheGoldenFile) {
    const SnapshotPage first = samplePage();
    SnapshotPage second = samplePage();
    second.now.tm_sec = 10;
    second.rows[1].value = "212";
    second.faultCount = 0;
    ASSERT_EQ(appendSnapshot(folder_, "AB1234XYZ", first), "");
    ASSERT_EQ(appendSnapshot(folder_, "AB1234XYZ", second), "");
    const std::string written = readFile(folder_ / "KDAB1234.PRM");
    const std::string golden = readFile(std::filesystem::path(KDOR_GOLDEN_DIR) / "two_pages.prm");
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(written, golden);
}

TEST_F(SnapshotFile, AFileThatCannotBeOpenedIsReported) {
    // A plain file where the folder should be: the open fails whoever runs the test.
    const std::filesystem::path notAFolder = folder_ / "plain";
    std::ofstream(notAFolder) << "x";
    const std::string error = appendSnapshot(notAFolder, "AB1234", samplePage());
    EXPECT_NE(error.find("KDAB1234.PRM"), std::string::npos);
}

// Read back for display: every line ends in CR LF whatever ended it in the file, and a page the
// monitor wrote reads back as written.
TEST(Snapshot, LinesReadBack) {
    struct Case {
        std::string file;
        std::string lines;
    };
    const Case cases[] = {
        {"", ""},
        {"a", "a\r\n"},
        {"a\n", "a\r\n"},
        {"a\r\nb", "a\r\nb\r\n"},
        {"a\r\r\n\n", "a\r\n\r\n"},
        {"a\rb\n", "a\rb\r\n"},
        {std::string("FAULT\0\n", 7), std::string("FAULT\0\r\n", 8)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(snapshotLines(c.file), c.lines) << c.file;
    const std::string page = snapshotText(samplePage());
    EXPECT_EQ(snapshotLines(page), page);
}

TEST_F(SnapshotFile, AFileUpToTheLimitIsReadAndALargerOneRefused) {
    const std::filesystem::path file = folder_ / "KDAB1234.PRM";
    ASSERT_EQ(appendSnapshot(folder_, "AB1234", samplePage()), "");
    SnapshotLines read = readSnapshotLines(file);
    ASSERT_TRUE(read.text);
    EXPECT_EQ(*read.text, snapshotText(samplePage()));
    EXPECT_EQ(read.failure, "");

    std::filesystem::resize_file(file, SnapshotFileLimit);
    read = readSnapshotLines(file);
    ASSERT_TRUE(read.text);
    EXPECT_EQ(read.text->size(), SnapshotFileLimit + 2) << "the page and a last line of zero bytes";

    std::filesystem::resize_file(file, SnapshotFileLimit + 1);
    read = readSnapshotLines(file);
    EXPECT_FALSE(read.text);
    EXPECT_EQ(read.failure, SnapshotTooLarge);
}

// What claims no size is read up to the limit only: a device that never ends is refused.
TEST(Snapshot, ReadsThatCannotGiveASnapshotAreRefused) {
    struct Case {
        std::filesystem::path file;
        const char* failure;
    };
    const Case cases[] = {
        {"/dev/zero", SnapshotTooLarge},
        {std::filesystem::temp_directory_path(), SnapshotUnreadable},
        {std::filesystem::temp_directory_path() / "no-such-folder-kd" / "KD.PRM", SnapshotNotFound},
    };
    for (const Case& c : cases) {
        const SnapshotLines read = readSnapshotLines(c.file);
        EXPECT_FALSE(read.text) << c.file;
        EXPECT_EQ(read.failure, c.failure) << c.file;
    }
}

} // namespace
