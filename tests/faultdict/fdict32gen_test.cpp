// The table generator refuses sources that the dictionary's formats cannot hold.

#include "temp_home.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr const char* Header = "mid,kind,number,fmi,severity,code_a,blink,text1,text2\n";
constexpr const char* Basics = "128,device,,,,,,Engine #1,\n"
                               ",fmi,,0,,,,Data valid but above normal operational range,\n";

struct GenRun {
    int status = -1;
    std::string errors;
    bool wroteOutput = false;
    std::string output;
};

GenRun generate(const std::string& source) {
    testsupport::TempHome home;
    const fs::path in = home.root() / "dictionary.csv";
    const fs::path out = home.root() / "tables.cpp";
    const fs::path err = home.root() / "errors.txt";
    std::ofstream(in, std::ios::binary) << source;
    const std::string command = std::string("'") + FDICT32GEN + "' '" + in.string() + "' '" +
                                out.string() + "' 2> '" + err.string() + "'";
    GenRun run;
    const int raw = std::system(command.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ostringstream text;
    text << std::ifstream(err).rdbuf();
    run.errors = text.str();
    run.wroteOutput = fs::exists(out);
    if (run.wroteOutput) {
        std::ostringstream code;
        code << std::ifstream(out).rdbuf();
        run.output = code.str();
    }
    return run;
}

// 51 rows of 10 words each: with the 9 words above, 519 different words (509 fit).
std::string manyWords() {
    std::string rows;
    for (int r = 0; r < 51; ++r) {
        std::string text;
        for (int j = 0; j < 10; ++j)
            text += (j ? " r" : "r") + std::to_string(r) + "w" + std::to_string(j);
        rows += "128,pid," + std::to_string(r + 1) + ",0,2,,," + text + ",\n";
    }
    return rows;
}

TEST(Fdict32Gen, AcceptsAWellFormedSource) {
    const GenRun run = generate(std::string(Header) + Basics +
                                "# a comment\n\n"
                                "128,pid,110,0,2,,2-3,Engine Coolant Temperature,\n"
                                "128,sid,300,0,1,7,15-14,\"Quoted, \"\"text\"\"\",Own  text\r\n");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_TRUE(run.errors.empty());
    EXPECT_NE(run.output.find("{128, 110, 0, 2, 255, 35, "), std::string::npos);
    EXPECT_NE(run.output.find("{128, 300, 0, 129, 7, 254, "), std::string::npos);
    EXPECT_NE(run.output.find("\"\\\"text\\\"\""), std::string::npos) << run.output;
    // A text with a double blank is kept as a literal.
    EXPECT_NE(run.output.find("{0, 0, 79, 119, 110, 32, 32"), std::string::npos) << run.output;
}

TEST(Fdict32Gen, RefusesWhatTheFormatsCannotHold) {
    const std::string long127(127, 'x');
    const std::string long128(128, 'x');
    struct Case {
        const char* what;
        std::string rows;
        const char* message;
    };
    const Case cases[] = {
        {"text 1 too long", "128,pid,1,0,2,,," + long128 + ",\n",
         ":4: text 1 is 128 characters long; at most 127 fit"},
        {"text 2 too long", "128,pid,1,0,2,,,A," + long128 + "\n",
         ":4: text 2 is 128 characters long; at most 127 fit"},
        {"device name too long", "129,device,,,,,," + std::string(100, 'n') + ",\n",
         ":4: device name is 100 characters long; at most 99 fit"},
        {"too many words", manyWords(), "different words; the word table holds at most 509"},
        {"number 255", "128,pid,255,0,2,,,A,\n", ":4: number must be from 1 to 510"},
        {"number 511", "128,sid,511,0,2,,,A,\n", ":4: number must be from 1 to 510"},
        {"number 0", "128,pid,0,0,2,,,A,\n", ":4: number must be from 1 to 510"},
        {"FMI 16", "128,pid,1,16,2,,,A,B\n", ":4: FMI must be a number from 0 to 15"},
        {"severity 0", "128,pid,1,0,0,,,A,\n", ":4: severity must be a category from 1 to 8"},
        {"severity 9", "128,pid,1,0,9,,,A,\n", ":4: severity must be a category from 1 to 8"},
        {"code A 256", "128,pid,1,0,2,256,,A,\n", ":4: code A must be empty or a number"},
        {"blink 15-15 reads as none", "128,pid,1,0,2,,15-15,A,\n", ":4: blink code"},
        {"blink digit 0", "128,pid,1,0,2,,0-3,A,\n", ":4: blink code"},
        {"blink without dash", "128,pid,1,0,2,,23,A,\n", ":4: blink code"},
        {"FMI without text", "128,pid,1,3,2,,,A,\n", ":4: text 2 is empty and FMI 3 has no text"},
        {"not ASCII", "128,pid,1,0,2,,,Ca\xc3\xb1on,\n", ":4: text 1 has a character outside"},
        {"column count", "128,pid,1,0,2,,,A\n", ":4: has 8 columns; every row has 9"},
        {"unknown kind", "128,spn,1,0,2,,,A,\n", ":4: kind must be device, fmi, pid or sid"},
        {"unterminated quote", "128,pid,1,0,2,,,\"A,\n", ":4: unterminated quote"},
        {"second device name", "128,device,,,,,,Engine,\n",
         ":4: MID 128 already has a device name"},
    };
    for (const auto& c : cases) {
        const GenRun run = generate(std::string(Header) + Basics + c.rows);
        EXPECT_NE(run.status, 0) << c.what;
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << c.what << ": " << run.errors;
        EXPECT_FALSE(run.wroteOutput) << c.what;
    }

    // The limits themselves are accepted.
    const GenRun run =
        generate(std::string(Header) + Basics + "128,pid,510,0,2,,15-14," + long127 + "," +
                 long127 + "\n129,device,,,,,," + std::string(99, 'n') + ",\n");
    EXPECT_EQ(run.status, 0) << run.errors;
}

TEST(Fdict32Gen, RefusesASourceWithoutHeader) {
    const GenRun run = generate("128,device,,,,,,Engine #1,\n");
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.errors.find(":1: expected the header line"), std::string::npos) << run.errors;
    EXPECT_FALSE(run.wroteOutput);
}

} // namespace
