#include "comma_locale.h"
#include "diagnostics/livedata/selftests.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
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
    // The table above samples four codes of this range; the loop finds a gap at any other. Codes 7
    // to 15 lie outside it and have no text.
    for (int code = 16; code <= 50; ++code)
        EXPECT_FALSE(GetReasonText(code).empty()) << code;
}

TEST(SelfTests, StatusLogLines) {
    // A start reply gets the detailed line only when it is exactly two bytes long. An active reply
    // is logged once: the first sets the flag and later ones give no line while it is set. Other
    // codes print their bytes, and the reason in brackets needs the second byte, so {3} appears
    // without one.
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
        // A non-const copy, because statusLogLine updates the flag through its argument. The
        // caller has to keep the same variable between polls, or the active line repeats each
        // time.
        bool shown = c.activeShownBefore;
        EXPECT_EQ(statusLogLine(128, 1, c.reply, shown), c.line) << c.what;
        EXPECT_EQ(shown, c.activeShownAfter) << c.what;
    }
    EXPECT_EQ(noReplyLine(128, 4), "Failed to read response for test 4 MID 128\r\n");
    // Codes 0 and 1 mean started and still active, so polling continues; 2 and 34 end it.
    EXPECT_TRUE(testGoesOn(0));
    EXPECT_TRUE(testGoesOn(1));
    EXPECT_FALSE(testGoesOn(2));
    EXPECT_FALSE(testGoesOn(34));
}

TEST(SelfTests, EngineSoftwareLevelAndVersionCheck) {
    // The part is 7QZ plus the text before the first asterisk, and without an asterisk the id is
    // INVALID. The level is the first run of digits, at most three: 38P2 gives 38, X4567 gives 456
    // and ABC gives 0. The version check cannot go by the level alone, since X317 is recent and
    // 317 is not, though both have level 317.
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
    // The three digits after 7QZ decide, and the limit lies between 315 and 316. 7QZ34B01 has only
    // two digits there and is refused.
    struct Case {
        const char* vecu;
        bool ok;
    };
    for (const Case& c : {Case{"7QZ341B03", true}, Case{"7QZ316", true}, Case{"7QZ315A", false},
                          Case{"7QZ34B01", false}, Case{"7QZ3", false}, Case{"", false}})
        EXPECT_EQ(wireTestVersionOk(c.vecu), c.ok) << c.vecu;
    // The engine has a limit of its own, passed as a level rather than as an id: 327 is the lowest
    // accepted.
    EXPECT_FALSE(wireTestOnEngine(326));
    EXPECT_TRUE(wireTestOnEngine(327));
}

TEST(SelfTests, EnablingAtRest) {
    // The six expected flags are positional, so reordering RestEnabling's members would silently
    // change their meaning here. Comparing the rows, the first turns off for 7QZ5134, the second
    // needs step 28 or more, the next three follow recent and the last follows advanced.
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
    // Keyed by RAM monitor entry. Give an entry at least one reading before it is read, because
    // the reader falls back on the last element of the script.
    std::map<int, std::vector<std::optional<std::uint32_t>>> readings;
    // The position in each script is kept here rather than in the reader, so a second reader() on
    // the same object goes on where the first stopped.
    std::map<int, std::size_t> next;
    int reads = 0;

    // The returned function captures this, so the object must outlive it and must not be moved
    // meanwhile.
    RamMonitorReader reader() {
        return [this](int index, int count, std::span<std::uint8_t> out) {
            ++reads;
            auto& script = readings[index];
            std::size_t& at = next[index];
            // Past its end a script repeats its last reading, so {0x0102} answers any number of
            // reads alike.
            const auto value = at < script.size() ? script[at] : script.back();
            ++at;
            if (!value)
                return -1;
            // Writes the least significant byte first: 0x0102 read as two bytes becomes 02 01. The
            // position has already moved on by now, so failed reads use up a reading as well.
            for (int i = 0; i < count; ++i)
                out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(*value >> (8 * i));
            return 0;
        };
    }
};

} // namespace

TEST(SelfTests, GoodValueNeedsTwoAgreeingReads) {
    // An attempt is two reads, and there are at most three attempts. In {1, 2, 2, 2} the first
    // pair disagrees and the second agrees, giving 2 after four reads. A failed first read does
    // not cut its attempt short: {fail, 5, 5, 5} also takes four reads, where stopping early would
    // take three.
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
    // Vehicle speed tolerates readings up to 2, whereas engine speed and throttle pedal must read
    // exactly 0 and the parking brake must read 1. A failed read counts as not met in each case.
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
        // One reading is enough, since it repeats and the two reads of an attempt therefore agree.
        ram.readings[c.entry] = {c.value};
        EXPECT_EQ(checkPrecondition(ram.reader(), c.what), c.met)
            << c.entry << " " << c.value.value_or(9999);
        // A failed read is told apart from a condition not met (the park brake's box).
        const auto read = readPrecondition(ram.reader(), c.what);
        // readPrecondition returns no value on a failed read and false on an unmet condition;
        // checkPrecondition folds both into false.
        EXPECT_EQ(read.has_value(), c.value.has_value()) << c.entry;
        EXPECT_EQ(read.value_or(false), c.met) << c.entry;
    }
    // An unstable read is no condition met.
    ScriptedRamMonitor ram;
    // Three attempts of two reads use up exactly these six values, and no pair agrees, so the
    // brake is not taken as set although 1 was read three times.
    ram.readings[203] = {1, 0, 1, 0, 1, 0};
    EXPECT_FALSE(checkPrecondition(ram.reader(), Precondition::ParkingBrake));
}

// The toolkit's 16-colour palette: the dark colours, then their light ones.
TEST(SelfTests, PaletteColours) {
    // From 1 to 6, entry n + 8 is the same colour at full strength: 1 is {0, 0, 128} and 9 is {0,
    // 0, 255}. The greys break the pattern, as 7 is lighter than 8.
    const PaletteColour expected[16] = {
        {0, 0, 0},     {0, 0, 128},     {0, 128, 0},     {0, 128, 128},  {128, 0, 0}, {128, 0, 128},
        {128, 128, 0}, {192, 192, 192}, {128, 128, 128}, {0, 0, 255},    {0, 255, 0}, {0, 255, 255},
        {255, 0, 0},   {255, 0, 255},   {255, 255, 0},   {255, 255, 255}};
    for (int n = 0; n < 16; ++n)
        EXPECT_EQ(paletteColour(n), expected[n]) << n;
    // Numbers outside 0 to 15 fall back to black instead of indexing past the table.
    EXPECT_EQ(paletteColour(16), expected[0]);
    EXPECT_EQ(paletteColour(-1), expected[0]);
}

TEST(SelfTests, ResultsFileNames) {
    // The extension is cut from the first dot of the file name, so a.b.c becomes a.txt, not
    // a.b.txt. Dots in directory names are left alone, and a leading dot belongs to the name,
    // which keeps .hidden from shrinking to nothing.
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
    // Slashes, dots and asterisks are dropped rather than replaced, so the result cannot lead into
    // another directory. Letters, digits, hyphens, blanks and underscores stay.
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
    // Shorter than the first text on purpose: if the file were not truncated, the rest of the
    // first write would show up in the comparison.
    ASSERT_TRUE(writeResultsFile(file, "new"));
    // Opened in binary mode because text mode on Windows would turn CR LF into LF and hide what
    // was written.
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "new\r\n");
    // The writer does not create a missing directory but reports failure, so callers have to check
    // the result.
    EXPECT_FALSE(writeResultsFile(dir / "missing" / "r.txt", "x"));
    std::filesystem::remove_all(dir);
}

TEST(SelfTests, CylinderSelectionAndGauges) {
    // No box gives 0, a single box its one-based cylinder number and all six give 9. Other
    // combinations, such as three boxes, also give 0, so 0 cannot be told apart as "nothing
    // ticked".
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
    // Cylinder numbers 1 to 8 map to gauge indexes 0 to 7; anything else gives no gauge, which the
    // caller must test before indexing.
    EXPECT_EQ(gaugeOf(1), 0);
    EXPECT_EQ(gaugeOf(8), 7);
    for (int outside : {0, 9, 255, -1})
        EXPECT_EQ(gaugeOf(outside), std::nullopt) << outside;
    EXPECT_EQ(clampToGauge(750, 0, 2500), 750);
    EXPECT_EQ(clampToGauge(16383.75, 0, 2500), 2500);
    EXPECT_EQ(clampToGauge(-5, 0, 2500), 0);
    // NaN compares false with both limits and would slip through a plain clamp, and converting it
    // to an integer is undefined. It has to be caught separately and shown as 0.
    EXPECT_EQ(clampToGauge(std::nan(""), 0, 2500), 0);
}

// Under a locale with a decimal comma too: the texts always take a point.
class SelfTestsLocale : public testsupport::CommaLocaleCase {};

TEST_P(SelfTestsLocale, NumberTexts) {
    // Decimals are padded to the requested count, so 3 becomes 3.00. A small negative value that
    // rounds to zero must not show as -0.00.
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    for (const Case& c :
         {Case{3, 2, "3.00"}, Case{0, 2, "0.00"}, Case{2.345, 2, "2.35"}, Case{-0.001, 2, "0.00"},
          Case{498.75, 1, "498.8"}, Case{1000, 1, "1000.0"}})
        EXPECT_EQ(fixedText(c.value, c.decimals), c.text) << c.value;
    // Millivolts take at most three decimals, drop trailing zeros and keep the point, and a zero
    // before the point is omitted. So 3000 gives "3000.", 0.5 gives ".5" and zero is just the
    // point.
    struct Mv {
        double value;
        const char* text;
    };
    for (const Mv& c : {Mv{3000, "3000."}, Mv{0.5, ".5"}, Mv{0, "."}, Mv{1099.7064, "1099.706"},
                        Mv{3665.688, "3665.688"}, Mv{12.2, "12.2"}})
        EXPECT_EQ(millivoltText(c.value), c.text) << c.value;
    // The second argument is a minimum width: longer numbers are written in full, not cut.
    EXPECT_EQ(rightAligned(3, 5), "    3");
    EXPECT_EQ(rightAligned(123456, 3), "123456");
}

INSTANTIATE_TEST_SUITE_P(CAndComma, SelfTestsLocale, ::testing::Bool());

TEST(SelfTests, CompressionRecordsAndRatios) {
    // 300 / 100 as little-endian words of cylinder 2.
    const std::vector<std::uint8_t> record{2, 0x2C, 0x01, 0x64, 0x00};
    // The cylinder asked for is passed along so that a reply for another one is refused instead of
    // being shown under the wrong cylinder.
    const auto r = compressionRecord(record, 2);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->first, 300);
    EXPECT_EQ(r->second, 100);
    EXPECT_DOUBLE_EQ(compressionRatio(r->first, r->second), 3.0);
    EXPECT_EQ(compressionGauge(3.0), 30);
    EXPECT_EQ(fixedText(compressionRatio(300, 100), 2), "3.00");
    // A record of another cylinder, a status reply, a short or long reply, cylinder bytes
    // that name no cylinder: none of them is the record asked for.
    struct Case {
        const char* what;
        std::vector<std::uint8_t> reply;
        int asked;
    };
    for (const Case& c :
         {Case{"other cylinder", record, 3}, Case{"status reply", {3, 0}, 3},
          Case{"short", {2, 0x2C, 0x01, 0x64}, 2}, Case{"long", {2, 0x2C, 0x01, 0x64, 0, 0}, 2},
          Case{"cylinder 0", {0, 1, 0, 1, 0}, 1}, Case{"cylinder 200", {200, 1, 0, 1, 0}, 1}})
        EXPECT_FALSE(compressionRecord(c.reply, c.asked)) << c.what;
    // A divisor of zero or less gives ratio 0 instead of a division. The gauge takes ten steps per
    // unit, rounds halves to even and is held within 0 to 50: 2.5 gives 25, 9 would give 90 and
    // stops at 50, and -3 stops at 0.
    struct Ratio {
        int first, second;
        double ratio;
        int gauge;
    };
    for (const Ratio& c :
         {Ratio{300, 0, 0, 0}, Ratio{300, -5, 0, 0}, Ratio{25, 10, 2.5, 25},
          Ratio{-300, 100, -3, 0}, Ratio{900, 100, 9, 50}, Ratio{5, 20, 0.25, 2}}) { // 2.5 to even
        EXPECT_DOUBLE_EQ(compressionRatio(c.first, c.second), c.ratio)
            << c.first << "/" << c.second;
        EXPECT_EQ(compressionGauge(compressionRatio(c.first, c.second)), c.gauge)
            << c.first << "/" << c.second;
    }
    // Negative values as signed words.
    EXPECT_EQ(compressionRecord(std::vector<std::uint8_t>{1, 0xFF, 0xFF, 0x02, 0x00}, 1)->first,
              -1);
}

TEST(SelfTests, RunUpRecordsAndRates) {
    // 500000 us from 600 to 1100 rpm, cylinder 4.
    const std::vector<std::uint8_t> record{4, 0x20, 0xA1, 0x07, 0x00, 0x58, 0x02, 0x4C, 0x04};
    // The nine bytes are the cylinder, a four-byte duration and two speeds, least significant byte
    // first: 0x0007A120 is 500000, 0x0258 is 600 and 0x044C is 1100. The rate is then 500 rpm over
    // half a second, or 1000 rpm per second.
    const auto r = runUpRecord(record, 4);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->duration, 500000);
    EXPECT_EQ(r->first, 600);
    EXPECT_EQ(r->second, 1100);
    EXPECT_EQ(runUpRate(*r), 1000);
    EXPECT_FALSE(runUpRecord(record, 3));
    EXPECT_FALSE(runUpRecord(std::vector<std::uint8_t>{4, 0}, 4)) << "a status reply";
    EXPECT_FALSE(runUpRecord(std::span(record).first(8), 4)) << "short";
    // A duration of zero or less gives rate 0, which is a value, whereas a result outside 32 bits
    // gives none. In 15 us, 32212 rpm makes 2147466667 and still fits under 2147483647; 32213 rpm
    // would make about 2147533333 and does not.
    struct Case {
        std::int32_t duration;
        int first, second;
        RunUpRate rate;
    };
    for (const Case& c :
         {Case{0, 600, 1100, 0}, Case{-5, 600, 1100, 0}, Case{1000000, 700, 700, 0},
          Case{2000000, 600, 1100, 250}, Case{4000000, 600, 602, 0}, // 0.5 to even
          Case{4000000, 600, 606, 2},                                // 1.5 to even
          Case{1000000, 1100, 600, -500},
          // Rates beyond a 32-bit integer are none, never a wrapped figure.
          Case{3, 0, -30720, std::nullopt}, Case{3, -30720, 30719, std::nullopt},
          Case{1, -32768, 32767, std::nullopt}, Case{1, 32767, -32768, std::nullopt},
          // The largest that fit: 2147 rpm in 1 us, 2147483647 rpm in 1000 s.
          Case{1, 0, 2147, 2147000000}, Case{1, 0, -2147, -2147000000},
          Case{15, 0, 32212, 2147466667}, Case{15, 0, 32213, std::nullopt},
          Case{2147483647, -32768, 32767, 31}})
        EXPECT_EQ(runUpRate({c.duration, c.first, c.second}), c.rate) << c.duration;
    // A duration with its top bit set loses it.
    const std::vector<std::uint8_t> topBit{1, 0x20, 0xA1, 0x07, 0x80, 0x58, 0x02, 0x4C, 0x04};
    EXPECT_EQ(runUpRecord(topBit, 1)->duration, 500000);
}

TEST(SelfTests, RunUpEvaluation) {
    // One highest and one lowest rate are left out and the rest averaged. For the first case 520
    // and 300 go, and 500, 480, 510 and 505 add up to 1995; a quarter of that is 498.75, rounded
    // to 499. The rates left out are still marked if they are more than 100 away, as 300 is with a
    // distance of 199.
    struct Case {
        const char* what;
        std::vector<RunUpRate> averages;
        int average;
        // One mark per entry of averages at the same index, including entries without a rate, so
        // marks can be matched to cylinders.
        std::vector<bool> marked;
    };
    // In the case with four extremes, one of each is dropped and the remaining pair averages -0.5,
    // which rounds to 0. The distance from INT32_MIN to 0 is 2147483648, one more than an int
    // holds, so the marks need wider arithmetic.
    for (const Case& c : {
             Case{"one low cylinder",
                  {500, 520, 480, 510, 300, 505},
                  499,
                  {false, false, false, false, true, false}},
             Case{"all equal", {500, 500, 500, 500, 500, 500}, 500, std::vector<bool>(6, false)},
             Case{"exactly 100 away is not marked",
                  {500, 600, 400, 500, 500, 500},
                  500,
                  std::vector<bool>(6, false)},
             Case{"101 away is",
                  {500, 601, 399, 500, 500, 500},
                  500,
                  {false, true, true, false, false, false}},
             Case{"ties leave out one of each",
                  {700, 700, 300, 300, 500, 500},
                  500,
                  {true, true, true, true, false, false}},
             Case{"halves to even",
                  {0, 1, 2, 3, 4, 10},
                  2,
                  {false, false, false, false, false, false}},
             Case{"a cylinder without a rate is left out and not marked",
                  {500, 520, std::nullopt, 510, 300, 505},
                  505,
                  {false, false, false, false, true, false}},
             Case{"no rates at all", std::vector<RunUpRate>(6), 0, std::vector<bool>(6, false)},
             Case{"the extremes neither overflow the average nor the marks",
                  {INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN, std::nullopt, std::nullopt},
                  0,
                  {true, true, true, true, false, false}},
             Case{"one extreme among sound cylinders",
                  {INT32_MIN, 1000, 1000, 1000, 1000, 1000},
                  1000,
                  {true, false, false, false, false, false}},
         }) {
        const RunUpEvaluation e = evaluateRunUp(c.averages);
        EXPECT_EQ(e.average, c.average) << c.what;
        EXPECT_EQ(e.marked, c.marked) << c.what;
    }
    // A cylinder's average is the mean of the rates its passes delivered.
    using Rates = std::vector<RunUpRate>;
    // Unlike the evaluation across cylinders, nothing is left out here. A rate of 0 takes part, so
    // {0, 0, 1500} gives 500, while a pass without a rate also drops out of the divisor: two rates
    // of 1000 still average 1000.
    EXPECT_EQ(cylinderAverage(Rates{1000, 1100, 900}), 1000);
    EXPECT_EQ(cylinderAverage(Rates{1, 2, 2}), 2); // 1.67
    EXPECT_EQ(cylinderAverage(Rates{0, 0, 1500}), 500);
    EXPECT_EQ(cylinderAverage(Rates{1000, 1000, std::nullopt}), 1000);
    EXPECT_EQ(cylinderAverage(Rates{std::nullopt, std::nullopt, std::nullopt}), std::nullopt);
}

TEST(SelfTests, RunUpHintFollowsTheCaption) {
    // The hint depends on whether the caption speaks of starting or stopping, compared without
    // regard to case. A caption with neither word gets the name of the test.
    struct Case {
        const char* caption;
        const char* hint;
    };
    for (const Case& c :
         {Case{"Engine Run Up Test", "Engine Run Up Test"},
          Case{"Start Test", "Start Engine Run Up"},
          Case{"Start Engine Run Up", "Start Engine Run Up"},
          Case{"Stop Test", "Stop Engine Run Up"}, Case{"STOP TEST", "Stop Engine Run Up"},
          Case{"start test", "Start Engine Run Up"}, Case{"", "Engine Run Up Test"}})
        EXPECT_EQ(runUpHint(c.caption), c.hint) << c.caption;
}

TEST(SelfTests, VaneLimits) {
    // Stored: maximum 0x0384 (900), minimum 0x0BB8 (3000), most significant byte first.
    const std::array<std::uint8_t, 4> table{0x03, 0x84, 0x0B, 0xB8};
    // The maximum is the smaller number: the vane reading falls towards the maximum. The stored
    // table holds the maximum first, but the record read back after a calibration holds the
    // minimum first, so the two decoders must not be interchanged.
    const VaneLimits stored = storedVaneLimits(table);
    EXPECT_EQ(stored, (VaneLimits{900, 3000}));
    // Encoding has to reproduce the stored bytes exactly, since this is the inverse of the
    // decoding above.
    EXPECT_EQ(vaneLimitBytes({900, 3000}), table);
    // The record: unused byte, new minimum, new maximum.
    EXPECT_EQ(vgtRecord(std::vector<std::uint8_t>{0, 0x0B, 0xB8, 0x03, 0x84}),
              (VaneLimits{900, 3000}));
    EXPECT_FALSE(vgtRecord(std::vector<std::uint8_t>{3, 0})) << "a status reply";
    EXPECT_FALSE(vgtRecord(std::vector<std::uint8_t>{0, 0x0B, 0xB8, 0x03}));
    // Both figures use one factor of 1.221896 mV per count: 900 counts give 1099.7064 and 3000
    // give 3665.688.
    EXPECT_NEAR(millivolts({900, 3000}).max, 1099.7064, 1e-9);
    EXPECT_NEAR(millivolts({900, 3000}).min, 3665.688, 1e-9);

    // A change of 100 mV in either limit and either direction is enough. The bound is inclusive,
    // unlike the run-up marks, where a distance of exactly 100 is still accepted.
    struct Required {
        double dMax, dMin;
        bool required;
    };
    for (const Required& c :
         {Required{99.9, 99.9, false}, Required{100, 0, true}, Required{0, 100, true},
          Required{-99, -99, false}, Required{-100, 0, true}}) {
        const VaneMillivolts base{1000, 3500};
        EXPECT_EQ(calibrationRequired(base, {base.max + c.dMax, base.min + c.dMin}), c.required)
            << c.dMax << " " << c.dMin;
    }
    // The new minimum must lie within 3000 to 4500 and the new maximum within 450 to 2000, ends
    // included. The new span must also be at least the change of the minimum: from 1000 to 4000 is
    // 3000, more than the span 4000 - 2000, so that is refused. A table of zeros skips this
    // comparison, as 4000 against a span of 3000 would fail it.
    struct Range {
        const char* what;
        VaneMillivolts stored;
        VaneMillivolts fresh;
        bool accepted;
    };
    for (const Range& c : {
             Range{"minimum 2999", {1000, 3500}, {1000, 2999}, false},
             Range{"minimum 3000", {1000, 3500}, {1000, 3000}, true},
             Range{"minimum 4500", {1000, 3500}, {1000, 4500}, true},
             Range{"minimum 4501", {1000, 3500}, {1000, 4501}, false},
             Range{"maximum 449", {1000, 3500}, {449, 3500}, false},
             Range{"maximum 450", {1000, 3500}, {450, 3500}, true},
             Range{"maximum 2000", {1000, 3500}, {2000, 3500}, true},
             Range{"maximum 2001", {1000, 3500}, {2001, 3500}, false},
             Range{"span smaller than the minimum's change", {1000, 1000}, {2000, 4000}, false},
             Range{"span equal to the minimum's change", {1000, 2000}, {2000, 4000}, true},
             Range{"uncalibrated table: ranges only", {0, 0}, {1000, 4000}, true},
             Range{"uncalibrated table: out of range still", {0, 0}, {1000, 2999}, false},
         })
        EXPECT_EQ(vaneLimitsAccepted(c.stored, c.fresh), c.accepted) << c.what;
    // The supported levels are not one range: 334 and 362 are in, 363 is out and 364 is in again,
    // so a plain lower and upper bound will not do.
    struct Level {
        int level;
        bool supported;
    };
    for (const Level& c : {Level{333, false}, Level{334, true}, Level{362, true}, Level{363, false},
                           Level{364, true}, Level{0, false}})
        EXPECT_EQ(vgtLevelSupported(c.level), c.supported) << c.level;
}

TEST(SelfTests, RunUpConditions) {
    using V = std::optional<std::uint32_t>;
    // These limits differ from the single preconditions tested above: the engine must be running
    // rather than stopped, and a pedal reading of 1 still passes. Reusing those checks for the
    // run-up would refuse valid starts. An entry that cannot be read fails its own condition, and
    // the speed is reported ahead of the others.
    struct Case {
        const char* what;
        V speed, brake, engine, pedal;
        const char* first; // the start of the failure text, "" when all are met
    };
    for (const Case& c : {
             Case{"all met", 0, 1, 600, 1, ""},
             Case{"moving", 3, 1, 600, 0, "\r\nThe vehicle speed must be 0"},
             Case{"speed unread", V{}, 1, 600, 0, "\r\nThe vehicle speed must be 0"},
             Case{"brake released", 0, 0, 600, 0, "\r\nThe parking brake must be set"},
             Case{"engine stopped", 0, 1, 0, 0, "\r\nThe engine must be running"},
             Case{"engine unread", 0, 1, V{}, 0, "\r\nThe engine must be running"},
             Case{"pedal at 2", 0, 1, 600, 2, "\r\nThe throttle pedal must be less than 2%"},
             Case{"pedal unread", 0, 1, 600, V{}, "\r\nThe throttle pedal must be less than 2%"},
             Case{"first failure wins", 5, 0, 0, 9, "\r\nThe vehicle speed must be 0"},
         }) {
        ScriptedRamMonitor ram;
        ram.readings[103] = {c.speed};
        ram.readings[203] = {c.brake};
        ram.readings[111] = {c.engine};
        ram.readings[104] = {c.pedal};
        const std::string text = runUpConditionFailure(ram.reader());
        // Success needs its own branch, because a search for an empty prefix matches any text and
        // would let an unexpected failure message pass.
        if (c.first[0] == '\0') {
            EXPECT_EQ(text, "") << c.what;
        } else {
            // rfind with position 0 looks only at the start of the text, so this is a prefix test
            // and the rest of the message is free to change.
            EXPECT_EQ(text.rfind(c.first, 0), 0u) << c.what << ": " << text;
        }
    }
}
