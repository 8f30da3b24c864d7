/*
 * Runs a small helper program, PROCESS_PROBE, whose first argument picks how it behaves, and
 * checks what the parent learns of it. Arguments take a round trip: the probe writes them to a
 * file in the test's temporary home, and readArgs splits that file again for comparison. The other
 * tests look at exit codes, signals, programs that cannot start, and a child that is polled while
 * a file keeps it running.
 */
#include "process/process.h"

#include "temp_home.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <thread>

namespace fs = std::filesystem;
using platform::ChildProcess;
using platform::isExecutable;
using platform::runAndWait;

namespace {

std::vector<std::string> readArgs(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string all{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::string> args;
    std::size_t pos = 0;
    while (pos < all.size()) {
        // The probe ends each argument with a NUL, so an empty one survives: "a" and "" arrive as
        // a, NUL, NUL, with ends at 1 and 2.
        const std::size_t end = all.find('\0', pos);
        args.push_back(all.substr(pos, end - pos));
        pos = end + 1;
    }
    return args;
}

class ProcessTest : public ::testing::Test {
protected:
    testsupport::TempHome home;
    // Initialized from home, so it must stay declared after it.
    fs::path out = home.root() / "args.bin";
};

} // namespace

TEST_F(ProcessTest, ArgumentsArriveVerbatim) {
    const std::vector<std::string> tricky = {
        "two words", "\"quoted\"",  "'single'", "$HOME", "${PATH}", "`id`",
        "$(id)",     "a;b",         "x|y",      "*",     "~",       "back\\slash",
        "",          "line\nbreak", "tab\t",    "&",     "> file",  "\xE9t\xE9",
    };
    std::vector<std::string> args = {"args", out.string()};
    args.insert(args.end(), tricky.begin(), tricky.end());
    const auto r = runAndWait(PROCESS_PROBE, args);
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(readArgs(out), tricky);
    // Nothing was redirected or expanded into a file by a shell.
    EXPECT_FALSE(fs::exists(fs::current_path() / "file"));
}

TEST_F(ProcessTest, ProgramPathWithBlanks) {
    const fs::path dir = home.root() / "Kelvor Zoruda, Inc" / "shared folder";
    fs::create_directories(dir);
    const fs::path program = dir / "Kelvor Configuration Manager";
    // copy_file carries the permission bits over, which keeps the copy executable.
    fs::copy_file(PROCESS_PROBE, program);
    ASSERT_TRUE(isExecutable(program));

    const auto r = runAndWait(program, {"args", out.string(), "one"});
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(readArgs(out), std::vector<std::string>{"one"});
}

TEST_F(ProcessTest, ExitCodePassesThrough) {
    // 255 is the largest code an exit status can carry in its eight bits.
    for (int code : {0, 1, 42, 255}) {
        const auto r = runAndWait(PROCESS_PROBE, {"exit", std::to_string(code)});
        ASSERT_TRUE(r.started) << r.error;
        EXPECT_EQ(r.exitCode, code);
        EXPECT_EQ(r.error, "");
    }
}

TEST_F(ProcessTest, EndBySignalIsReported) {
    const auto r = runAndWait(PROCESS_PROBE, {"signal", std::to_string(SIGTERM)});
    ASSERT_TRUE(r.started) << r.error;
    // Follows the shell's convention: SIGTERM is 15 on Linux, giving 143.
    EXPECT_EQ(r.exitCode, 128 + SIGTERM);
    EXPECT_NE(r.error.find("SIGTERM"), std::string::npos) << r.error;
}

TEST_F(ProcessTest, ProgramThatCannotStartIsReported) {
    const fs::path text = home.root() / "not a program";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // file is tried.
    std::ofstream(text) << "#!/bin/sh\nexit 0\n"; // not executable
    const fs::path cases[] = {
        home.root() / "missing program", text,
        home.root(), // a folder
        "true",      // a bare name is not looked up in PATH
    };
    for (const auto& program : cases) {
        const auto r = runAndWait(program, {});
        EXPECT_FALSE(r.started) << program;
        EXPECT_NE(r.error.find(program.string()), std::string::npos) << r.error;
    }
}

TEST_F(ProcessTest, IsExecutable) {
    const fs::path text = home.root() / "plain.txt";
    std::ofstream(text) << "text";
    const fs::path link = home.root() / "link";
    fs::create_symlink(PROCESS_PROBE, link);

    EXPECT_TRUE(isExecutable(PROCESS_PROBE));
    EXPECT_TRUE(isExecutable(link));
    EXPECT_FALSE(isExecutable(text));
    // A folder usually has execute bits too, so the mode alone cannot decide.
    EXPECT_FALSE(isExecutable(home.root()));
    EXPECT_FALSE(isExecutable(home.root() / "missing"));
}

// A child's end is looked for without blocking: a wait for it can keep an event loop running.
TEST_F(ProcessTest, AChildIsWatchedWithoutBlocking) {
    const fs::path hold = home.root() / "hold";
    // Must exist before the child starts, or the probe would find no file and exit at once.
    std::ofstream(hold) << "hold";
    ChildProcess child(PROCESS_PROBE, {"hold", hold.string(), "7"});
    ASSERT_TRUE(child.started());
    EXPECT_FALSE(child.ended()) << "the child is held open";
    EXPECT_FALSE(child.ended());
    fs::remove(hold);
    // The child notices the removal only at its next look, about a millisecond apart, so its end
    // has to be polled for.
    while (!child.ended())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(child.result().started);
    EXPECT_EQ(child.result().exitCode, 7);
    EXPECT_TRUE(child.ended()) << "and stays ended";
    // The system hands out a child's exit status once, so waiting after the end must give the
    // result already collected.
    EXPECT_EQ(child.wait().exitCode, 7);

    ChildProcess missing(home.root() / "missing program", {});
    EXPECT_FALSE(missing.started());
    // A child that never started counts as ended, so a loop like the one above finishes for it
    // too.
    EXPECT_TRUE(missing.ended());
    EXPECT_FALSE(missing.result().started);
    EXPECT_NE(missing.result().error.find("missing program"), std::string::npos);
}
