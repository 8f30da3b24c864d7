#include "registry/registry.h"
#include "registry/store_format.h"

#include "colliding_names.h"
#include "sanitizers.h"
#include "temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;
using platform::RegistryError;
using platform::RegType;
using platform::RegValue;

namespace {

// The store's size limits take tens of megabytes of text through one thread: the race detector
// finds nothing there, and makes each such case cost half a minute.
#if defined(KDOR_THREAD_SANITIZER)
#define SKIP_UNDER_THE_RACE_DETECTOR() GTEST_SKIP() << "one thread through a store of megabytes"
#else
#define SKIP_UNDER_THE_RACE_DETECTOR() static_cast<void>(0)
#endif

const char* const kCommon = "Software\\Kelvor Zoruda, Inc\\Common";

std::vector<std::uint8_t> bytes(std::string_view s) {
    return {s.begin(), s.end()};
}

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeAll(const fs::path& p, std::string_view text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

mode_t modeOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

class RegistryTest : public ::testing::Test {
protected:
    testsupport::TempHome home;
    fs::path file = platform::Registry::defaultPath();
    platform::Registry reg{file};
};

} // namespace

TEST_F(RegistryTest, DefaultPathFollowsXdgConfigHome) {
    EXPECT_EQ(file, home.configDir() / "kdor" / "registry");

    setenv("XDG_CONFIG_HOME", "relative/dir", 1); // not absolute: ignored
    EXPECT_EQ(platform::Registry::defaultPath(), home.root() / ".config" / "kdor" / "registry");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(platform::Registry::defaultPath(), home.root() / ".config" / "kdor" / "registry");
}

TEST_F(RegistryTest, ValuesOfEveryTypeRoundTripThroughTheFile) {
    const std::pair<const char*, RegValue> values[] = {
        {"Text", {RegType::String, bytes(std::string_view("C:\\Windows\\adapter.dll\0", 23))}},
        {"Empty text", {RegType::String, {0}}},
        {"No NUL", {RegType::String, std::vector<std::uint8_t>(120, ' ')}},
        {"Inner NUL", {RegType::String, {'a', 0, 'b', 0}}},
        {"Two NULs", {RegType::String, {'a', 0, 0}}},
        {"Zero-size text", {RegType::String, {}}},
        {"High bytes", {RegType::String, {0xBA, 'F', 0x80, 0xFF, 0}}},
        {"Number", {RegType::Dword, {0x78, 0x56, 0x34, 0x12}}},
        {"Max", {RegType::Dword, {0xFF, 0xFF, 0xFF, 0xFF}}},
        {"Short number", {RegType::Dword, {1, 2}}},
        {"Blob", {RegType::Binary, {0, 1, 0x7F, 0x80, 0xFF, 0}}},
        {"Empty blob", {RegType::Binary, {}}},
        {"Other type", {static_cast<RegType>(7), {'x', 0, 0}}},
        {"", {RegType::String, bytes(std::string_view("default\0", 8))}},
    };
    ASSERT_TRUE(reg.createKey(kCommon));
    for (const auto& [name, v] : values)
        ASSERT_TRUE(reg.setValue(kCommon, name, v)) << name;

    const platform::Registry again(file);
    for (const auto& [name, v] : values)
        EXPECT_EQ(again.queryValue(kCommon, name), v) << name;
    std::vector<std::string> names;
    for (const auto& [name, v] : values)
        names.push_back(name);
    EXPECT_EQ(again.valueNames(kCommon), names);
}

TEST_F(RegistryTest, TypedHelpersStoreWindowsLayouts) {
    ASSERT_TRUE(reg.createKey(kCommon));
    ASSERT_TRUE(reg.setString(kCommon, "Vendor DLL", "adapter.so"));
    ASSERT_TRUE(reg.setDword(kCommon, "Port Number", 0x01020304));

    EXPECT_EQ(reg.queryValue(kCommon, "Vendor DLL"),
              (RegValue{RegType::String, bytes(std::string_view("adapter.so\0", 11))}));
    EXPECT_EQ(reg.queryValue(kCommon, "Port Number"), (RegValue{RegType::Dword, {4, 3, 2, 1}}));
    EXPECT_EQ(reg.queryString(kCommon, "Vendor DLL"), "adapter.so");
    EXPECT_EQ(reg.queryDword(kCommon, "Port Number"), 0x01020304u);

    // Reads do not look at the type: a number read as text gives its bytes up to the first
    // NUL, and any 4-byte value reads as a number.
    EXPECT_EQ(reg.queryString(kCommon, "Port Number"), "\x04\x03\x02\x01");
    ASSERT_TRUE(reg.setString(kCommon, "Device ID", "123"));
    EXPECT_EQ(reg.queryDword(kCommon, "Device ID"), 0x00333231u);
    // Only exactly 4 bytes make a number.
    ASSERT_TRUE(reg.setString(kCommon, "Units", "Metric"));
    EXPECT_EQ(reg.queryDword(kCommon, "Units"), std::nullopt);
    ASSERT_TRUE(reg.setValue(kCommon, "Short", {RegType::Dword, {1, 0}}));
    EXPECT_EQ(reg.queryDword(kCommon, "Short"), std::nullopt);
    EXPECT_EQ(reg.queryString(kCommon, "Missing"), std::nullopt);
    EXPECT_EQ(reg.queryDword("Software\\Nowhere", "Port Number"), std::nullopt);
}

TEST_F(RegistryTest, NamesMatchWithoutCaseAndKeepTheirSpelling) {
    const char* eol = "Software\\Kelvor Zoruda, Inc\\EOL";
    ASSERT_TRUE(reg.createKey(eol));
    ASSERT_TRUE(reg.setString(eol, "EOL FTP Time of Day", "05:30"));

    EXPECT_EQ(reg.queryString(eol, "EOL FTP Time Of Day"), "05:30");
    EXPECT_EQ(reg.queryString("SOFTWARE\\kelvor zoruda, INC\\eol", "eol ftp time of day"), "05:30");
    EXPECT_TRUE(reg.keyExists("software\\KELVOR ZORUDA, INC"));

    // Writing under another spelling replaces the value and keeps the first spelling.
    ASSERT_TRUE(reg.setString("software\\kelvor zoruda, inc\\eol", "EOL FTP TIME OF DAY", "06:00"));
    EXPECT_EQ(reg.valueNames(eol), std::vector<std::string>{"EOL FTP Time of Day"});
    EXPECT_EQ(reg.queryString(eol, "EOL FTP Time of Day"), "06:00");
    EXPECT_TRUE(reg.createKey("SOFTWARE\\KELVOR ZORUDA, INC\\eol"));
    EXPECT_EQ(reg.subKeys("Software\\Kelvor Zoruda, Inc"), std::vector<std::string>{"EOL"});
    EXPECT_EQ(reg.subKeys(""), std::vector<std::string>{"Software"});

    // Only ASCII letters fold; other bytes must match exactly.
    ASSERT_TRUE(reg.setString(eol, "\xC9t\xE9", "x"));
    EXPECT_EQ(reg.queryString(eol, "\xE9T\xE9"), std::nullopt);
    EXPECT_EQ(reg.queryString(eol, "\xC9T\xE9"), "x");
}

TEST_F(RegistryTest, KeyPathsIgnoreEmptyPartsAndTheEmptyPathIsNoKey) {
    ASSERT_TRUE(reg.createKey("\\A\\\\B\\"));
    EXPECT_TRUE(reg.keyExists("A\\B"));
    EXPECT_EQ(reg.subKeys("A"), std::vector<std::string>{"B"});

    EXPECT_FALSE(reg.keyExists(""));
    EXPECT_FALSE(reg.createKey("\\"));
    EXPECT_FALSE(reg.setString("", "x", "y"));
    EXPECT_FALSE(reg.deleteKey(""));
    EXPECT_TRUE(reg.keyExists("A"));
}

TEST_F(RegistryTest, DeleteSemantics) {
    ASSERT_TRUE(reg.createKey("Software\\Kelvor Zoruda, Inc\\Common\\Deep\\Deeper"));
    ASSERT_TRUE(reg.createKey("Software\\Kelvor Zoruda, Inc\\EOL"));
    ASSERT_TRUE(reg.setDword(kCommon, "Port Number", 2));
    ASSERT_TRUE(reg.setDword(kCommon, "Use Hwlink", 1));
    ASSERT_TRUE(reg.setString(kCommon, "", "default"));

    EXPECT_TRUE(reg.deleteValue(kCommon, "port number"));
    EXPECT_FALSE(reg.deleteValue(kCommon, "Port Number"));
    EXPECT_EQ(reg.queryDword(kCommon, "Port Number"), std::nullopt);
    EXPECT_EQ(reg.queryDword(kCommon, "Use Hwlink"), 1u);
    EXPECT_FALSE(reg.deleteValue("Software\\Nowhere", "Use Hwlink"));

    // The default value is a value like any other.
    EXPECT_TRUE(reg.deleteValue(kCommon, ""));
    EXPECT_EQ(reg.queryString(kCommon, ""), std::nullopt);

    // A key goes with everything under it; its siblings and parent stay.
    EXPECT_TRUE(reg.deleteKey("software\\kelvor zoruda, inc\\common"));
    EXPECT_FALSE(reg.keyExists(kCommon));
    EXPECT_FALSE(reg.keyExists("Software\\Kelvor Zoruda, Inc\\Common\\Deep"));
    EXPECT_EQ(reg.queryDword(kCommon, "Use Hwlink"), std::nullopt);
    EXPECT_TRUE(reg.keyExists("Software\\Kelvor Zoruda, Inc\\EOL"));
    EXPECT_FALSE(reg.deleteKey(kCommon));

    // Writes to a missing key fail and create nothing (like a write through an opened key).
    EXPECT_FALSE(reg.setDword(kCommon, "Port Number", 1));
    EXPECT_FALSE(reg.keyExists(kCommon));
    EXPECT_TRUE(reg.createKey(kCommon));
    EXPECT_TRUE(reg.valueNames(kCommon).empty());
    EXPECT_TRUE(reg.subKeys(kCommon).empty());
}

TEST_F(RegistryTest, ReadingWithoutAStoreCreatesNothing) {
    EXPECT_FALSE(reg.keyExists(kCommon));
    EXPECT_EQ(reg.queryValue(kCommon, "Port Number"), std::nullopt);
    EXPECT_EQ(reg.queryString(kCommon, "Vendor DLL"), std::nullopt);
    EXPECT_TRUE(reg.subKeys("").empty());
    EXPECT_TRUE(reg.valueNames(kCommon).empty());
    // Writes that need an existing key fail without creating the store either.
    EXPECT_FALSE(reg.setDword(kCommon, "Port Number", 1));
    EXPECT_FALSE(reg.deleteValue(kCommon, "Port Number"));
    EXPECT_FALSE(reg.deleteKey(kCommon));

    EXPECT_FALSE(fs::exists(file.parent_path()));
}

TEST_F(RegistryTest, ReadingLeavesAnExistingStoreUntouched) {
    ASSERT_TRUE(reg.createKey(kCommon));
    ASSERT_TRUE(reg.setDword(kCommon, "Port Number", 3));
    fs::remove(fs::path(file).concat(".lock"));
    const std::string before = readAll(file);
    const auto stamp = fs::last_write_time(file);

    EXPECT_EQ(reg.queryDword(kCommon, "Port Number"), 3u);
    EXPECT_TRUE(reg.keyExists(kCommon));
    EXPECT_EQ(reg.subKeys("Software").size(), 1u);

    EXPECT_EQ(readAll(file), before);
    EXPECT_EQ(fs::last_write_time(file), stamp);
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()),
              1);
}

TEST_F(RegistryTest, StoreIsPrivateToItsOwner) {
    ASSERT_TRUE(reg.createKey(kCommon));
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(modeOf(file.parent_path()), 0700u);

    // A store whose mode was opened up is private again after the next write.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
    ASSERT_TRUE(reg.setDword(kCommon, "Port Number", 1));
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(modeOf(fs::path(file).concat(".lock")), 0600u);

    // No temporary file is left behind.
    std::vector<std::string> entries;
    for (const auto& e : fs::directory_iterator(file.parent_path()))
        entries.push_back(e.path().filename().string());
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"registry", "registry.lock"}));
}

TEST_F(RegistryTest, TheFileIsReadableText) {
    ASSERT_TRUE(reg.createKey(kCommon));
    ASSERT_TRUE(reg.setDword(kCommon, "Port Number", 2));
    ASSERT_TRUE(reg.setString(kCommon, "Vendor DLL", "C:\\Windows\\adapter.dll"));
    ASSERT_TRUE(reg.setValue(kCommon, "Blob", {RegType::Binary, {0x01, 0xAB}}));
    const std::string text = readAll(file);
    EXPECT_NE(text.find("[Software\\Kelvor Zoruda, Inc\\Common]\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"Port Number\" = dword 2\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"Vendor DLL\" = string \"C:\\Windows\\adapter.dll\"\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\"Blob\" = binary hex:01ab\n"), std::string::npos) << text;

    // A file written by hand in the same form reads as expected.
    writeAll(file, "# settings\n"
                   "\n"
                   "  [Software\\Kelvor Zoruda, Inc\\Common]  \r\n"
                   "\"Units\"\t=  string   \"Metric\"\r\n"
                   "\"Port Number\" = dword 4\n"
                   "[Software\\Kelvor Zoruda, Inc\\Common\\Sub]\n"
                   "[software\\kelvor zoruda, inc\\common]\n"
                   "\"Device ID\" = 1 \"1%25\"\n");
    EXPECT_EQ(reg.queryString(kCommon, "Units"), "Metric");
    EXPECT_EQ(reg.queryDword(kCommon, "Port Number"), 4u);
    EXPECT_EQ(reg.queryString(kCommon, "Device ID"), "1%");
    EXPECT_EQ(reg.subKeys(kCommon), std::vector<std::string>{"Sub"});
}

TEST_F(RegistryTest, NamesWithOddCharactersSurvive) {
    const std::string names[] = {
        "with blanks",   " leading and trailing ",
        "comma, here",   "back\\slash",
        "quote \" mark", "= sign",
        "%41 percent",   "# hash",
        "[bracket]",     "new\nline",
        "tab\there",     "cr\r",
        "\xB0 high",     std::string("nul\0in", 6),
    };
    const std::string key = "Software\\odd ]key[ \"%20\" #,\xE9\n";
    ASSERT_TRUE(reg.createKey(key));
    for (const auto& name : names)
        ASSERT_TRUE(reg.setString(key, name, name)) << name;

    const platform::Registry again(file);
    EXPECT_EQ(again.subKeys("Software"), std::vector<std::string>{"odd ]key[ \"%20\" #,\xE9\n"});
    EXPECT_EQ(again.valueNames(key), std::vector<std::string>(std::begin(names), std::end(names)));
    for (const auto& name : names) {
        const auto v = again.queryValue(key, name);
        ASSERT_TRUE(v) << name;
        std::vector<std::uint8_t> expected(name.begin(), name.end());
        expected.push_back(0);
        EXPECT_EQ(v->data, expected) << name;
    }
    // Every line of the file is plain printable ASCII.
    for (char c : readAll(file))
        EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7f)) << int(static_cast<unsigned char>(c));
}

TEST_F(RegistryTest, DamagedFileIsReportedAndNeverRewritten) {
    struct Case {
        const char* text;
        int line;
    } cases[] = {
        {"[A]\n\"x\" = dword 1\ngarbage\n", 3},
        {"\"x\" = dword 1\n", 1},                            // value before any key
        {"[A\n", 1},                                         // no closing bracket
        {"[]\n", 1},                                         // empty key path
        {"[A]\n\"x = dword 1\n", 2},                         // unterminated name
        {"[A]\n\"x\" dword 1\n", 2},                         // no '='
        {"[A]\n\"x\" = qword 1\n", 2},                       // unknown type
        {"[A]\n\"x\" = dword\n", 2},                         // no data
        {"[A]\n\"x\" = dword 4294967296\n", 2},              // number too large
        {"[A]\n\"x\" = dword -1\n", 2},                      // negative number
        {"[A]\n\"x\" = binary hex:abc\n", 2},                // odd hex digits
        {"[A]\n\"x\" = binary hex:zz\n", 2},                 // bad hex digit
        {"[A]\n\"x\" = string \"a%4\"\n", 2},                // short escape
        {"[A]\n\"x\" = string \"a%G0\"\n", 2},               // bad escape
        {"[A]\n\"x\" = string \"a\" extra\n", 2},            // trailing text
        {"[A]\n\"x\" = string \"a\n", 2},                    // unterminated text
        {"[A]\n\"x\" = dword 1\n[a]\n\"X\" = dword 2\n", 4}, // duplicate value
        {"[A]\r\"x\" = dword 1\rgarbage\r", 3},              // CR line ends
        {"[A]\r\n\rgarbage\n", 3},                           // CR LF is one line end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        writeAll(file, c.text);
        const std::string expectLine = ", line " + std::to_string(c.line) + ":";
        const std::function<void()> calls[] = {
            [&] { reg.keyExists("A"); },        [&] { reg.queryValue("A", "x"); },
            [&] { reg.subKeys(""); },           [&] { reg.valueNames("A"); },
            [&] { reg.createKey("B"); },        [&] { reg.setDword("A", "y", 1); },
            [&] { reg.deleteValue("A", "x"); }, [&] { reg.deleteKey("A"); },
        };
        for (const auto& call : calls) {
            try {
                call();
                ADD_FAILURE() << "no error";
            } catch (const RegistryError& e) {
                const std::string what = e.what();
                EXPECT_NE(what.find(file.string()), std::string::npos) << what;
                EXPECT_NE(what.find(expectLine), std::string::npos) << what;
            }
        }
        EXPECT_EQ(readAll(file), c.text);
    }
}

// A line ends at CR, LF or CR LF, mixed as editors leave them: a file of CR line ends whose
// first line is a comment reads whole, and a write keeps what it read.
TEST_F(RegistryTest, EveryKindOfLineEndEndsALine) {
    const char* const texts[] = {
        "# settings\r[A]\r\"x\" = dword 1\r\"y\" = string \"text\"\r",
        "# settings\r\n[A]\r\n\"x\" = dword 1\r\n\"y\" = string \"text\"\r\n",
        "# settings\n[A]\r\"x\" = dword 1\r\n\"y\" = string \"text\"",
        "# settings\n\r[A]\n\r\"x\" = dword 1\r\r\"y\" = string \"text\"\n\n",
    };
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        SCOPED_TRACE(i);
        writeAll(file, texts[i]);
        EXPECT_EQ(reg.queryDword("A", "x"), 1u);
        EXPECT_EQ(reg.queryString("A", "y"), "text");
        ASSERT_TRUE(reg.createKey("B"));
        const std::string text = readAll(file);
        EXPECT_EQ(text.substr(text.find('\n') + 1),
                  "[A]\n\"x\" = dword 1\n\"y\" = string \"text\"\n[B]\n");
    }
}

TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNothing) {
    constexpr int count = 150;
    const char* prefixes[] = {"first ", "second "};
    std::vector<pid_t> pids;
    for (const char* prefix : prefixes) {
        std::vector<std::string> args = {REGISTRY_WRITER, file.string(), kCommon, prefix,
                                         std::to_string(count)};
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, REGISTRY_WRITER, nullptr, nullptr, argv.data(), environ), 0);
        pids.push_back(pid);
    }
    for (pid_t pid : pids) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    EXPECT_EQ(reg.valueNames(kCommon).size(), 2u * count);
    for (const char* prefix : prefixes) {
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(reg.queryDword(kCommon, prefix + std::to_string(i)),
                      static_cast<std::uint32_t>(i));
    }
}

TEST_F(RegistryTest, TwoThreadsWritingAtOnceLoseNothing) {
    // Each thread has its own store object, as two windows of one program would.
    constexpr int count = 60;
    ASSERT_TRUE(reg.createKey(kCommon));
    auto writer = [&](const std::string& prefix) {
        platform::Registry own(file);
        for (int i = 0; i < count; ++i)
            own.setDword(kCommon, prefix + std::to_string(i), static_cast<std::uint32_t>(i));
    };
    std::thread a(writer, "a");
    std::thread b(writer, "b");
    a.join();
    b.join();
    EXPECT_EQ(reg.valueNames(kCommon).size(), 2u * count);
}

TEST_F(RegistryTest, StoreThatCannotBeUsedIsReported) {
    // A file where the store's folder should be: nothing to read, nothing can be written.
    const fs::path blocker = home.root() / "blocker";
    writeAll(blocker, "x");
    platform::Registry blocked(blocker / "registry");
    EXPECT_FALSE(blocked.keyExists(kCommon));
    try {
        blocked.createKey(kCommon);
        ADD_FAILURE() << "no error";
    } catch (const RegistryError& e) {
        EXPECT_NE(std::string(e.what()).find(blocker.string()), std::string::npos) << e.what();
    }

    // A folder where the store file should be.
    fs::create_directories(file);
    EXPECT_THROW(reg.keyExists(kCommon), RegistryError);
    EXPECT_THROW(reg.createKey(kCommon), RegistryError);
    EXPECT_TRUE(fs::is_directory(file));
}

namespace {

// A key path of `levels` names of `length` characters each.
std::string deepPath(std::size_t levels, std::size_t length = 1) {
    std::string path;
    for (std::size_t i = 0; i < levels; ++i) {
        if (i > 0)
            path += '\\';
        path += std::string(length, static_cast<char>('a' + i % 26));
    }
    return path;
}

// The error of a call that must throw RegistryError.
std::string errorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const RegistryError& e) {
        return e.what();
    }
    ADD_FAILURE() << "no error";
    return {};
}

// Every reader and writer of the store, for tests that expect each of them to fail alike.
std::vector<std::function<void()>> everyCall(platform::Registry& reg) {
    return {
        [&] { reg.keyExists("A"); },        [&] { reg.queryValue("A", "x"); },
        [&] { reg.subKeys(""); },           [&] { reg.valueNames("A"); },
        [&] { reg.createKey("B"); },        [&] { reg.setDword("A", "y", 1); },
        [&] { reg.deleteValue("A", "x"); }, [&] { reg.deleteKey("A"); },
    };
}

void setModificationTime(const fs::path& p, std::time_t seconds, long nanoseconds) {
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0) << p;
}

// Rewrites the file's bytes in place: same inode.
void overwriteInPlace(const fs::path& p, std::string_view text) {
    std::fstream out(p, std::ios::binary | std::ios::in | std::ios::out);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    ASSERT_TRUE(out.good()) << p;
}

} // namespace

TEST_F(RegistryTest, KeyPathsFollowTheRegistryLimits) {
    struct Case {
        std::string path;
        bool valid;
    } cases[] = {
        {deepPath(512), true},     {deepPath(513), false},
        {deepPath(3, 255), true},  {deepPath(3, 255) + "\\" + std::string(256, 'x'), false},
        {deepPath(100000), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.size());
        EXPECT_EQ(reg.createKey(c.path), c.valid);
        EXPECT_EQ(reg.keyExists(c.path), c.valid);
        EXPECT_EQ(reg.setDword(c.path, "x", 1), c.valid);
        EXPECT_EQ(reg.queryDword(c.path, "x"),
                  c.valid ? std::optional<std::uint32_t>(1) : std::nullopt);
        EXPECT_EQ(reg.valueNames(c.path).size(), c.valid ? 1u : 0u);
        EXPECT_TRUE(reg.subKeys(c.path).empty());
        // The whole deepest key round-trips through the file.
        const platform::Registry again(file);
        EXPECT_EQ(again.keyExists(c.path), c.valid);
        EXPECT_EQ(reg.deleteKey(c.path), c.valid);
    }
}

TEST_F(RegistryTest, AKeyLinePastTheLimitsIsADamagedStore) {
    SKIP_UNDER_THE_RACE_DETECTOR();
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"513 levels", "[" + deepPath(513) + "]\n"},
        {"50,000 levels", "[" + deepPath(50000) + "]\n"},
        {"1,000,000 levels, a 2 MB file", "[" + deepPath(1000000) + "]\n"},
        {"a name of 256 characters", "[A]\n[A\\" + std::string(256, 'n') + "]\n"},
        {"a name of 256 characters once unescaped",
         "[A]\n[A\\" + std::string(254, 'n') + "%41%42]\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeAll(file, c.text);
        for (const auto& call : everyCall(reg)) {
            const std::string what = errorOf(call);
            EXPECT_NE(what.find("damaged settings file " + file.string()), std::string::npos)
                << what;
            EXPECT_NE(what.find("key path deeper than 512 levels or with a name longer than 255"),
                      std::string::npos)
                << what;
        }
        EXPECT_EQ(readAll(file), c.text);
    }
}

TEST_F(RegistryTest, SpecialFilesInTheStoresPlaceAreRefusedWithoutReadingThem) {
    struct Case {
        const char* what;
        std::function<void()> make;
    } cases[] = {
        {"a FIFO nobody writes to", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
        {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", file); }},
        {"a folder", [&] { fs::create_directory(file); }},
    };
    fs::create_directories(file.parent_path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        const auto type = fs::symlink_status(file).type();
        for (const auto& call : everyCall(reg)) {
            const std::string what = errorOf(call);
            EXPECT_NE(what.find(file.string() + " is not a regular file"), std::string::npos)
                << what;
        }
        EXPECT_EQ(fs::symlink_status(file).type(), type) << "left in place";
        fs::remove(file);
    }
    // A link to a regular file is a store like any other.
    const fs::path real = home.root() / "real-registry";
    writeAll(real, "[A]\n\"x\" = dword 7\n");
    fs::create_symlink(real, file);
    EXPECT_EQ(reg.queryDword("A", "x"), 7u);
}

TEST_F(RegistryTest, AFileOverTheSizeLimitIsReportedAndNoWriteMakesOne) {
    SKIP_UNDER_THE_RACE_DETECTOR();
    // A valid store, a byte or two too large.
    std::string text = "[A]\n\"x\" = dword 1\n\"pad\" = binary hex:";
    std::size_t digits = platform::Registry::kMaxFileSize - text.size();
    digits += digits % 2;
    text += std::string(digits, '0') + "\n";
    ASSERT_GT(text.size(), platform::Registry::kMaxFileSize);
    writeAll(file, text);
    for (const auto& call : everyCall(reg)) {
        const std::string what = errorOf(call);
        EXPECT_NE(what.find("settings file too large: " + file.string()), std::string::npos)
            << what;
    }
    EXPECT_EQ(fs::file_size(file), text.size());

    // A change that would pass the limit is not written; what was there stays.
    fs::remove(file);
    ASSERT_TRUE(reg.createKey("A"));
    const RegValue half{RegType::Binary, std::vector<std::uint8_t>(5 * 1024 * 1024, 0xAB)};
    ASSERT_TRUE(reg.setValue("A", "first", half));
    const std::string before = readAll(file);
    const std::string what = errorOf([&] { reg.setValue("A", "second", half); });
    EXPECT_NE(what.find("settings file too large"), std::string::npos) << what;
    EXPECT_NE(what.find("nothing was written. Remove keys or values"), std::string::npos) << what;
    EXPECT_EQ(readAll(file), before);
    EXPECT_EQ(reg.queryValue("A", "first"), half);
    EXPECT_EQ(reg.queryValue("A", "second"), std::nullopt);
}

// Readers and writers measure the same thing: the store's written form. A store that reads
// can take any change that does not make it larger; one whose written form would not fit
// is reported as too large by readers and writers alike, with what to do about it.
TEST_F(RegistryTest, AStoreThatReadsCanTakeAChangeThatDoesNotMakeItLarger) {
    SKIP_UNDER_THE_RACE_DETECTOR();
    // Raw high bytes, written back as %XX: 6 MiB of them take 18 MiB when saved.
    std::string text = "[A]\n\"x\" = dword 1\n\"raw\" = string \"";
    text += std::string(6 * 1024 * 1024, '\xE9') + "\"\n";
    ASSERT_LT(text.size(), platform::Registry::kMaxFileSize);
    writeAll(file, text);
    for (const auto& what : {errorOf([&] { reg.queryDword("A", "x"); }),
                             errorOf([&] { reg.deleteValue("A", "x"); })}) {
        EXPECT_NE(what.find("settings file too large: " + file.string() + " would take"),
                  std::string::npos)
            << what;
        EXPECT_NE(what.find("when saved; remove keys or values"), std::string::npos) << what;
    }
    EXPECT_EQ(readAll(file), text) << "never rewritten";

    // A store whose written form just fits takes a deletion.
    const std::string head = "[A]\n\"x\" = dword 1\n\"pad\" = binary hex:";
    std::string full = head;
    std::size_t digits = platform::Registry::kMaxFileSize - full.size() - 1 - 512;
    digits -= digits % 2;
    full += std::string(digits, '0') + "\n";
    writeAll(file, full); // its saved form adds the comment line only
    ASSERT_LE(fs::file_size(file), platform::Registry::kMaxFileSize);
    EXPECT_TRUE(reg.deleteValue("A", "x"));
    EXPECT_EQ(reg.queryDword("A", "x"), std::nullopt);
}

// A parsed store holds a small multiple of its text: many values, and the worst case, a
// file of nothing but one-letter key names (about two bytes of text a key).
TEST(StoreMemory, AParsedStoreIsASmallMultipleOfItsText) {
    std::string values = "[Software\\Many]\n";
    for (int i = 0; i < 50000; ++i)
        values += "\"V" + std::to_string(i) + "\" = dword " + std::to_string(i) + "\n";
    std::string keys;
    for (int line = 0; line < 200; ++line) {
        keys += '[' + std::to_string(line);
        for (int depth = 1; depth < 512; ++depth)
            keys += std::string("\\") + static_cast<char>('a' + depth % 26);
        keys += "]\n";
    }
    const auto manyValues = platform::regstore::parse(values);
    const auto manyKeys = platform::regstore::parse(keys);
    EXPECT_LE(manyValues.memoryBytes(), 4 * values.size());
    EXPECT_LE(manyKeys.memoryBytes(), 20 * keys.size());
}

// Names that all fell into one slot of the index under its former unkeyed hash, as values of
// one key and as its child keys: a lookup of a name held, and of one missing (as each insertion
// of the parse makes), looks at a few slots, never at every name before it.
TEST(StoreIndex, NamesChosenToCollideCostAFewProbesEach) {
    using namespace platform::regstore;
    constexpr std::size_t count = 2048;
    const auto names = collidingnames::make(count, 4096);
    std::string values = "[Flood]\n";
    std::string keys;
    for (std::size_t i = 0; i < count; ++i) {
        values += "\"" + names[i] + "\" = dword " + std::to_string(i) + "\n";
        keys += "[Flood\\" + names[i] + "]\n";
    }
    for (const bool asValues : {true, false}) {
        SCOPED_TRACE(asValues ? "values" : "keys");
        const Store store = parse(asValues ? values : keys);
        const auto flood = store.child(kRoot, "FLOOD");
        ASSERT_TRUE(flood);
        for (const auto& name : names) {
            EXPECT_TRUE(asValues ? store.value(*flood, name).has_value()
                                 : store.child(*flood, name).has_value())
                << name;
        }
        const auto load = store.indexLoad();
        EXPECT_EQ(load.names, count + 1);
        EXPECT_LE(load.hitProbes, 4 * load.names);
        EXPECT_LE(load.missProbes, 8 * load.slots);
    }
}

// Values and child keys of one key added, changed and removed in random order, far past
// several growths of both indexes, spelled in either case: the store answers as a map of
// lower-case names does, and its indexes hold each name once and nothing removed.
TEST(StoreIndex, AddsChangesAndRemovalsAgreeWithAMap) {
    using namespace platform::regstore;
    Store store;
    const KeyId parent = store.obtainChild(kRoot, "Parent");
    std::map<std::string, std::uint32_t> values; // by lower-case name
    std::set<std::string> keys;
    const auto dword = [](std::uint32_t n) {
        return RegValue{
            RegType::Dword,
            {std::uint8_t(n), std::uint8_t(n >> 8), std::uint8_t(n >> 16), std::uint8_t(n >> 24)}};
    };
    std::mt19937 random(7);
    for (std::uint32_t step = 1; step <= 40000; ++step) {
        const std::string lower = "n" + std::to_string(random() % 3000);
        const std::string spelled = random() % 2 ? lower : "N" + lower.substr(1);
        switch (random() % 6) {
        case 0:
        case 1:
            EXPECT_TRUE(store.setValue(parent, spelled, dword(step))) << spelled;
            values[lower] = step;
            break;
        case 2:
            EXPECT_EQ(store.removeValue(parent, spelled), values.erase(lower) == 1) << spelled;
            break;
        case 3: {
            const RegValue v = dword(step);
            const bool added = store.addValue(parent, spelled, v.type,
                                              {reinterpret_cast<const char*>(v.data.data()), 4});
            EXPECT_EQ(added, values.emplace(lower, step).second) << spelled;
            break;
        }
        case 4:
            store.obtainChild(parent, spelled);
            keys.insert(lower);
            break;
        default:
            EXPECT_EQ(store.removeChild(parent, spelled), keys.erase(lower) == 1) << spelled;
        }
    }
    ASSERT_GT(values.size(), 1000u);
    ASSERT_GT(keys.size(), 1000u);
    for (std::uint32_t n = 0; n < 3000; ++n) {
        const std::string name = "N" + std::to_string(n);
        const auto held = values.find("n" + std::to_string(n));
        const auto v = store.value(parent, name);
        ASSERT_EQ(v.has_value(), held != values.end()) << name;
        if (v) {
            EXPECT_EQ(store.valueOf(*v).data, dword(held->second).data) << name;
        }
        EXPECT_EQ(store.child(parent, name).has_value(), keys.count("n" + std::to_string(n)) == 1)
            << name;
    }
    EXPECT_EQ(store.values(parent).size(), values.size());
    EXPECT_EQ(store.children(parent).size(), keys.size());
    EXPECT_EQ(store.indexLoad().names, 1 + keys.size() + values.size());
}

TEST_F(RegistryTest, AStoreOfManyValuesReadsWhole) {
    SKIP_UNDER_THE_RACE_DETECTOR();
    constexpr int count = 100000;
    std::string text = "[Software\\Many]\n";
    for (int i = 0; i < count; ++i)
        text += "\"Value " + std::to_string(i) + "\" = dword " + std::to_string(i) + "\n";
    writeAll(file, text);
    for (int i : {0, 1, 4711, count / 2, count - 1})
        EXPECT_EQ(reg.queryDword("software\\many", "VALUE " + std::to_string(i)),
                  static_cast<std::uint32_t>(i));
    EXPECT_EQ(reg.valueNames("Software\\Many").size(), static_cast<std::size_t>(count));
    // Duplicates are still found among many.
    writeAll(file, text + "\"value 99999\" = dword 1\n");
    EXPECT_NE(errorOf([&] { reg.keyExists("Software\\Many"); }).find(", line 100002:"),
              std::string::npos);
}

TEST_F(RegistryTest, ReadsSeeEveryKindOfChange) {
    ASSERT_TRUE(reg.createKey(kCommon));
    ASSERT_TRUE(reg.setDword(kCommon, "Port Number", 1));
    EXPECT_EQ(reg.queryDword(kCommon, "Port Number"), 1u);

    // Another object of this process writes.
    platform::Registry other(file);
    ASSERT_TRUE(other.setDword(kCommon, "Port Number", 2));
    EXPECT_EQ(reg.queryDword(kCommon, "Port Number"), 2u);

    // Another process writes.
    std::vector<std::string> args = {REGISTRY_WRITER, file.string(), kCommon, "Port Number ", "1"};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, REGISTRY_WRITER, nullptr, nullptr, argv.data(), environ), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_EQ(reg.queryDword(kCommon, "Port Number 0"), 0u);

    // Edits in place (the same inode), the file's time stamp well in the past as after a
    // restore from a backup.
    const std::string a = "[A]\n\"x\" = dword 1\n";
    const std::string b = "[A]\n\"x\" = dword 2\n";
    const std::string c = "[A]\n\"x\" = dword 30\n";
    writeAll(file, a);
    setModificationTime(file, 1600000000, 5);
    EXPECT_EQ(reg.queryDword("A", "x"), 1u);
    overwriteInPlace(file, c);
    setModificationTime(file, 1600000000, 5);
    EXPECT_EQ(reg.queryDword("A", "x"), 30u) << "another size";
    overwriteInPlace(file, b + "\n");
    setModificationTime(file, 1600000000, 6);
    EXPECT_EQ(reg.queryDword("A", "x"), 2u) << "the same size, another nanosecond";

    // The parsed copy is kept while the file keeps its inode, size and time stamp: an edit
    // that keeps all three is not seen.
    overwriteInPlace(file, c);
    setModificationTime(file, 1600000000, 6);
    EXPECT_EQ(reg.queryDword("A", "x"), 2u);

    // A file stamped now or later is read every time: a change within the file system's
    // clock tick would keep its time stamp.
    const std::time_t later = std::time(nullptr) + 3600;
    overwriteInPlace(file, b + "\n");
    setModificationTime(file, later, 0);
    EXPECT_EQ(reg.queryDword("A", "x"), 2u);
    overwriteInPlace(file, c);
    setModificationTime(file, later, 0);
    EXPECT_EQ(reg.queryDword("A", "x"), 30u);
}

TEST_F(RegistryTest, ThreadsReadWhileOthersWrite) {
    ASSERT_TRUE(reg.createKey(kCommon));
    ASSERT_TRUE(reg.setDword(kCommon, "Counter", 0));
    constexpr std::uint32_t writes = 40;
    std::atomic<bool> done{false};
    std::atomic<int> badReads{0};
    auto reader = [&] {
        platform::Registry own(file);
        std::uint32_t last = 0;
        while (!done) {
            const auto v = own.queryDword(kCommon, "Counter");
            if (!v || *v < last || *v > writes)
                ++badReads;
            last = v.value_or(last);
        }
    };
    std::thread r1(reader);
    std::thread r2(reader);
    std::thread writer([&] {
        platform::Registry own(file);
        for (std::uint32_t i = 1; i <= writes; ++i)
            own.setDword(kCommon, "Counter", i);
        done = true;
    });
    writer.join();
    r1.join();
    r2.join();
    EXPECT_EQ(badReads, 0);
    EXPECT_EQ(reg.queryDword(kCommon, "Counter"), writes);
}

TEST_F(RegistryTest, AWriteRemovesTheTemporaryFilesOfKilledWriters) {
    ASSERT_TRUE(reg.createKey(kCommon));
    const fs::path dir = file.parent_path();
    const std::vector<std::string> stale = {".registry.a1B2c3", ".registry.XXXXXX",
                                            ".registry.000000"};
    const std::vector<std::string> kept = {".registry.lock7", ".registry.abc", ".other.a1B2c3",
                                           "registry.a1B2c3", ".registry.a1-2c3"};
    for (const auto& name : stale)
        writeAll(dir / name, "[half");
    for (const auto& name : kept)
        writeAll(dir / name, "x");
    fs::create_directory(dir / ".registry.dir001");

    // A write that changes nothing writes no file, and removes nothing.
    ASSERT_TRUE(reg.createKey(kCommon));
    for (const auto& name : stale)
        EXPECT_TRUE(fs::exists(dir / name)) << name;

    ASSERT_TRUE(reg.setDword(kCommon, "Port Number", 1));
    for (const auto& name : stale)
        EXPECT_FALSE(fs::exists(dir / name)) << name;
    for (const auto& name : kept)
        EXPECT_TRUE(fs::exists(dir / name)) << name;
    EXPECT_TRUE(fs::is_directory(dir / ".registry.dir001"));
    EXPECT_EQ(reg.queryDword(kCommon, "Port Number"), 1u);
}

TEST_F(RegistryTest, TheFuzzSeedsAreStoresThatReadBack) {
    std::size_t seeds = 0;
    for (const auto& entry : fs::directory_iterator(STORE_SEEDS)) {
        SCOPED_TRACE(entry.path().filename().string());
        ++seeds;
        const auto root = platform::regstore::parse(readAll(entry.path()));
        EXPECT_FALSE(root.children(platform::regstore::kRoot).empty());
        EXPECT_EQ(platform::regstore::serialize(
                      platform::regstore::parse(platform::regstore::serialize(root))),
                  platform::regstore::serialize(root));
    }
    EXPECT_GE(seeds, 3u);
}
