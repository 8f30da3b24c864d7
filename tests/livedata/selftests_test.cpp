#include "diagnostics/livedata/selftests.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

using namespace livedata::selftest;

TEST(SelfTests, ReasonTexts) {
    struct Case {
        int code;
        const char* text;
    };
    for (const Case& c : {
             Case{0, "Test Started"},
             Case{1, "Test is (still) active"},
             Case{2, "Test is (was) not active"},
             Case{3, "Test was finished by its own ending conditions"},
             Case{4, "Test was stopped by command"},
             Case{5, "Test was stopped by Test Time-out"},
             Case{6, "Test was stopped by trigger time out"},
             Case{16, "Coolant Temperature too low for requested Test"},
             Case{34, "Parking Brake not applied"},
             Case{45, "Turbine whee speed sensor is defective"},
             Case{50, "Cycle key and run calibration"},
             Case{7, ""},
             Case{15, ""},
             Case{51, ""},
             Case{-1, ""},
             Case{255, ""},
         }) {
        EXPECT_EQ(GetReasonText(c.code), c.text) << c.code;
    }
    for (int code = 16; code <= 50; ++code)
        EXPECT_FALSE(GetReasonText(code).empty()) << code;
}

TEST(SelfTests, StatusLogLines) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> reply;
        bool activeShownBefore;
        const char* line;
        bool activeShownAfter;
    };
    for (const Case& c : {
             Case{"started, two bytes",
                  {0, 0},
                  false,
                  "Response data: 0 0 (Test Started) Mid 128\r\n\r\n",
                  false},
             Case{"started, other length", {0}, false, "Test started at MID 128\r\n", false},
             Case{"started, three bytes", {0, 1, 2}, false, "Test started at MID 128\r\n", false},
             Case{"active, first time", {1, 0}, false, "Test is (still) active Mid 128\r\n", true},
             Case{"active again", {1, 0}, true, "", true},
             Case{"refused",
                  {34, 0},
                  false,
                  "Response data: 34 0 (Parking Brake not applied) Mid 128\r\n\r\n",
                  false},
             Case{"finished, one byte", {3}, true, "Response data: 3 Mid 128\r\n\r\n", true},
             Case{"unknown code", {7, 9}, false, "Response data: 7 9 () Mid 128\r\n\r\n", false},
         }) {
        bool shown = c.activeShownBefore;
        EXPECT_EQ(statusLogLine(128, 1, c.reply, shown), c.line) << c.what;
        EXPECT_EQ(shown, c.activeShownAfter) << c.what;
    }
    EXPECT_EQ(noReplyLine(128, 4), "Failed to read response for test 4 MID 128\r\n");
    EXPECT_TRUE(testGoesOn(0));
    EXPECT_TRUE(testGoesOn(1));
    EXPECT_FALSE(testGoesOn(2));
    EXPECT_FALSE(testGoesOn(34));
}

TEST(SelfTests, EngineSoftwareLevelAndVersionCheck) {
    struct Case {
        const char* id;
        const char* part;
        int level;
        bool recent;
    };
    for (const Case& c : {
             Case{"X317*326*7QZ5200", "7QZX317", 317, true},
             Case{"38P2*11*7QZ5200", "7QZ38P2", 38, false},
             Case{"326*A*7QZ5200", "7QZ326", 326, true},
             Case{"327*", "7QZ327", 327, true},
             Case{"317*", "7QZ317", 317, false},
             Case{"38*", "7QZ38", 38, false},
             Case{"X4567*", "7QZX4567", 456, true},
             Case{"ABC*", "7QZABC", 0, true},
             Case{"327", "INVALID", 0, false},
             Case{"", "INVALID", 0, false},
         }) {
        const EngineSoftware e = parseEngineSoftware(c.id);
        EXPECT_EQ(e.part, c.part) << c.id;
        EXPECT_EQ(e.level, c.level) << c.id;
        EXPECT_EQ(CheckSWVersion(e, "7QZ5200"), c.recent) << c.id;
        EXPECT_FALSE(CheckSWVersion(e, "7QZ5134")) << c.id;
    }
}

TEST(SelfTests, WireTestChecks) {
    struct Case {
        const char* vecu;
        bool ok;
    };
    for (const Case& c : {Case{"7QZ341B03", true}, Case{"7QZ316", true}, Case{"7QZ315A", false},
                          Case{"7QZ34B01", false}, Case{"7QZ3", false}, Case{"", false}})
        EXPECT_EQ(wireTestVersionOk(c.vecu), c.ok) << c.vecu;
    EXPECT_FALSE(wireTestOnEngine(326));
    EXPECT_TRUE(wireTestOnEngine(327));
}

TEST(SelfTests, EnablingAtRest) {
    struct Case {
        const char* field3;
        int step;
        bool recent;
        bool advanced;
        RestEnabling on;
    };
    for (const Case& c : {
             Case{"7QZ5200", 41, true, false, {true, true, true, true, true, false}},
             Case{"7QZ5134", 41, true, false, {false, true, true, true, true, false}},
             Case{"7QZ5200", 27, false, false, {true, false, false, false, false, false}},
             Case{"7QZ5200", 28, false, true, {true, true, false, false, false, true}},
             Case{"7QZ5200", 12, true, true, {true, false, true, true, true, true}},
         }) {
        EXPECT_EQ(restEnabling(c.field3, c.step, c.recent, c.advanced), c.on)
            << c.field3 << " step " << c.step;
    }
}

namespace {

// A RAM monitor whose entries answer from scripts of successive readings; a missing reading
// is a failed read.
struct ScriptedRamMonitor {
    std::map<int, std::vector<std::optional<std::uint32_t>>> readings;
    std::map<int, std::size_t> next;
    int reads = 0;

    RamMonitorReader reader() {
        return [this](int index, int count, std::span<std::uint8_t> out) {
            ++reads;
            auto& script = readings[index];
            std::size_t& at = next[index];
            const auto value = at < script.size() ? script[at] : script.back();
            ++at;
            if (!value)
                return -1;
            for (int i = 0; i < count; ++i)
                out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(*value >> (8 * i));
            return 0;
        };
    }
};

} // namespace

TEST(SelfTests, GoodValueNeedsTwoAgreeingReads) {
    struct Case {
        const char* what;
        std::vector<std::optional<std::uint32_t>> script;
        std::optional<std::uint32_t> value;
        int reads;
    };
    for (const Case& c : {
             Case{"stable", {0x0102}, 0x0102, 2},
             Case{"settles on the second attempt", {1, 2, 2, 2}, 2, 4},
             Case{"never settles", {1, 2, 3, 4, 5, 6}, std::nullopt, 6},
             Case{"fails once", {std::nullopt, 5, 5, 5}, 5, 4},
             Case{"always fails", {std::nullopt}, std::nullopt, 6},
         }) {
        ScriptedRamMonitor ram;
        ram.readings[103] = c.script;
        EXPECT_EQ(goodValue(ram.reader(), 103, 2), c.value) << c.what;
        EXPECT_EQ(ram.reads, c.reads) << c.what;
    }
}

TEST(SelfTests, PreconditionsFromTheRamMonitor) {
    struct Case {
        Precondition what;
        int entry;
        std::optional<std::uint32_t> value;
        bool met;
    };
    for (const Case& c : {
             Case{Precondition::VehicleSpeed, 103, 0, true},
             Case{Precondition::VehicleSpeed, 103, 2, true},
             Case{Precondition::VehicleSpeed, 103, 3, false},
             Case{Precondition::VehicleSpeed, 103, std::nullopt, false},
             Case{Precondition::EngineSpeed, 111, 0, true},
             Case{Precondition::EngineSpeed, 111, 600, false},
             Case{Precondition::EngineSpeed, 111, std::nullopt, false},
             Case{Precondition::ThrottlePedal, 104, 0, true},
             Case{Precondition::ThrottlePedal, 104, 1, false},
             Case{Precondition::ThrottlePedal, 104, std::nullopt, false},
             Case{Precondition::ParkingBrake, 203, 1, true},
             Case{Precondition::ParkingBrake, 203, 0, false},
             Case{Precondition::ParkingBrake, 203, std::nullopt, false},
         }) {
        ScriptedRamMonitor ram;
        ram.readings[c.entry] = {c.value};
        EXPECT_EQ(checkPrecondition(ram.reader(), c.what), c.met)
            << c.entry << " " << c.value.value_or(9999);
    }
    // An unstable read is no condition met.
    ScriptedRamMonitor ram;
    ram.readings[203] = {1, 0, 1, 0, 1, 0};
    EXPECT_FALSE(checkPrecondition(ram.reader(), Precondition::ParkingBrake));
}

TEST(SelfTests, ResultsFileNames) {
    struct Case {
        const char* chosen;
        const char* written;
    };
    for (const Case& c : {
             Case{"/home/t/run.dat", "/home/t/run.txt"},
             Case{"/home/t/run", "/home/t/run.txt"},
             Case{"/home/t/a.b.c", "/home/t/a.txt"},
             Case{"/home/t/run.txt", "/home/t/run.txt"},
             Case{"/home/t.v2/results/run", "/home/t.v2/results/run.txt"},
             Case{"/home/t.v2/run.dat", "/home/t.v2/run.txt"},
             Case{"/home/t/.hidden", "/home/t/.hidden.txt"},
         }) {
        EXPECT_EQ(resultsFileName(c.chosen).string(), c.written) << c.chosen;
    }
    EXPECT_EQ(safeFileName("K3/04..12*"), "K30412");
    EXPECT_EQ(safeFileName("AB-1 _x"), "AB-1 _x");
}

TEST(SelfTests, ResultsFileIsReplacedAndEndsWithCrLf) {
    const auto dir =
        std::filesystem::temp_directory_path() /
        ("selftests-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(dir);
    const auto file = dir / "r.txt";
    ASSERT_TRUE(writeResultsFile(file, "first line\r\nsecond"));
    ASSERT_TRUE(writeResultsFile(file, "new"));
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "new\r\n");
    EXPECT_FALSE(writeResultsFile(dir / "missing" / "r.txt", "x"));
    std::filesystem::remove_all(dir);
}

TEST(SelfTests, CylinderSelectionAndGauges) {
    struct Case {
        std::vector<bool> checked;
        int parameter;
    };
    for (const Case& c : {
             Case{{false, false, false, false, false, false}, 0},
             Case{{false, false, true, false, false, false}, 3},
             Case{{false, false, false, false, false, true}, 6},
             Case{{true, true, true, true, true, true}, 9},
             Case{{false, true, false, true, true, false}, 0},
         }) {
        std::array<bool, 6> boxes{};
        std::copy(c.checked.begin(), c.checked.end(), boxes.begin());
        EXPECT_EQ(cylinderParameter(boxes), c.parameter);
    }
    EXPECT_EQ(gaugeOf(1), 0);
    EXPECT_EQ(gaugeOf(8), 7);
    for (int outside : {0, 9, 255, -1})
        EXPECT_EQ(gaugeOf(outside), std::nullopt) << outside;
    EXPECT_EQ(clampToGauge(750, 0, 2500), 750);
    EXPECT_EQ(clampToGauge(16383.75, 0, 2500), 2500);
    EXPECT_EQ(clampToGauge(-5, 0, 2500), 0);
    EXPECT_EQ(clampToGauge(std::nan(""), 0, 2500), 0);
}
