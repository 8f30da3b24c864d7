/*
 * Checks how raw readings become display texts. A table is built first, for the ermon rows from a
 * part number and for the PIDs without one, and the text functions then look up a row and apply
 * its English or metric column. Some tests read the table rows directly to hold their factors,
 * offsets and minimums. The number formatting is run again under a changed locale, because its
 * output must not depend on it.
 */
#include "comma_locale.h"
#include "diagnostics/livedata/pidscale.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using livedata::buildErmonScaleTable;
using livedata::buildPidScaleTable;
using livedata::ermonUnitText;
using livedata::ermonValueText;

// A part for which row 18 is filled. Without that, the raw 2047 in the first test would read
// 2047.0 instead of 1.0.
constexpr const char* DerpPart = "7QZ386";

struct ErmonCase {
    int row;
    int raw;
    const char* english;
    const char* metric;
};

TEST(PidScale, ErmonValuesInBothColumns) {
    const auto table = buildErmonScaleTable(DerpPart);
    // Both columns come from the same raw value: 551 in row 12 is 10 psi or 68.9 kPa. A value that
    // is not negative carries a blank where the minus sign would stand, except in row 18, whose
    // text has none.
    const ErmonCase cases[] = {
        {12, 551, " 10", " 68.9"}, {10, 1600, " 212", " 100"}, {16, 1000, " 250", " 121"},
        {18, 2047, "1.0", "1.0"},  {0, -3, "-3", "-3"},        {17, 0, " 0", " 0"},
    };
    for (const ErmonCase& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(ermonValueText(table, c.row, c.raw, false), c.english);
        EXPECT_EQ(ermonValueText(table, c.row, c.raw, true), c.metric);
    }
}

TEST(PidScale, DerpRowOnlyForTheListedParts) {
    // The part is matched without regard to case and anywhere in the text, so a prefix or suffix
    // does no harm, but 7QZ38 is too short to match. An unfilled row passes the raw value through
    // with one decimal.
    struct Case {
        const char* part;
        bool filled;
    } const cases[] = {
        {"7QZ383", true},   {"7qz378a", true}, {"7QZ387-XY", true}, {"X7QZ386", true},
        {"7QZ5134", false}, {"", false},       {"7QZ38", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        const auto table = buildErmonScaleTable(c.part);
        EXPECT_EQ(ermonValueText(table, 18, 2047, false), c.filled ? "1.0" : "2047.0");
        EXPECT_EQ(ermonUnitText(table, 18, true), std::string(10, ' '));
    }
}

TEST(PidScale, UnitTextsArePaddedToTenCharacters) {
    const auto ermon = buildErmonScaleTable("");
    EXPECT_EQ(ermonUnitText(ermon, 4, false), "%" + std::string(9, ' '));
    EXPECT_EQ(ermonUnitText(ermon, 12, false), "psi       ");
    EXPECT_EQ(ermonUnitText(ermon, 12, true), "kPa       ");
    // "º" is one character (two bytes in UTF-8).
    EXPECT_EQ(ermonUnitText(ermon, 10, true), "\u00BA"
                                              "C        ");
    // The padding has to count characters, not bytes: the degree sign, F and eight blanks are ten
    // characters but eleven bytes. Padding by size() would come out one blank short.
    const auto pid = buildPidScaleTable();
    EXPECT_EQ(livedata::unitText(pid[110], false), "\u00BA"
                                                   "F        ");
    EXPECT_EQ(livedata::unitText(pid[249], true), std::string(10, ' '));
}

TEST(PidScale, RowsAsDefined) {
    const auto t = buildPidScaleTable();
    // These factors are compared nearly to the last bit, so replacing 0.015624 by 1/64, which is
    // 0.015625, fails here.
    EXPECT_DOUBLE_EQ(t[183].EnglishFactor, 0.015624);
    EXPECT_DOUBLE_EQ(t[184].EnglishFactor, 0.0039062);
    EXPECT_DOUBLE_EQ(t[77].MetricOffset, -32.0);
    EXPECT_EQ(t[158].Decimals, 1);
    EXPECT_DOUBLE_EQ(t[93].EnglishMinimum, -2560.0);
    EXPECT_DOUBLE_EQ(t[93].MetricMinimum, -3471.0);
    EXPECT_DOUBLE_EQ(t[92].EnglishMinimum, 0.0);
    // Unfilled rows, the total engine revolutions among them, and row 367.
    for (int pid : {0, 249, 367, 767}) {
        SCOPED_TRACE(pid);
        EXPECT_DOUBLE_EQ(t[static_cast<std::size_t>(pid)].EnglishFactor, 1.0);
        EXPECT_DOUBLE_EQ(t[static_cast<std::size_t>(pid)].MetricFactor, 1.0);
        EXPECT_TRUE(t[static_cast<std::size_t>(pid)].EnglishUnit.empty());
    }
    // A row counts as filled when its factor differs from 1.0 or it has a unit; the conditional
    // operator binds more loosely than the ||, so both conditions are tested together.
    int filled = 0;
    for (const auto& row : t)
        filled += row.EnglishFactor != 1.0 || !row.EnglishUnit.empty() ? 1 : 0;
    EXPECT_EQ(filled, 44); // 45 rows written, 367 with the unfilled values
}

// Under a locale with a decimal comma too: the texts always take a point.
class PidScaleLocale : public testsupport::CommaLocaleCase {};

// Whole numbers lose the point, and at least four decimals are kept. A value that rounds to zero,
// such as -0.00001, must also lose its minus sign.
TEST_P(PidScaleLocale, NumberTexts) {
    EXPECT_EQ(livedata::generalNumberText(12.5), "12.5");
    EXPECT_EQ(livedata::generalNumberText(10), "10");
    EXPECT_EQ(livedata::generalNumberText(-0.0001), "-0.0001");
    EXPECT_EQ(livedata::generalNumberText(-0.00001), "0");
    EXPECT_EQ(livedata::blankSignedNumberText(12.5), " 12.5");
    EXPECT_EQ(livedata::blankSignedNumberText(-3), "-3");
    EXPECT_EQ(livedata::blankSignedNumberText(1234.5678), " 1234.5678");
}

// Bool() runs the suite twice, with false and with true.
INSTANTIATE_TEST_SUITE_P(CAndComma, PidScaleLocale, ::testing::Bool());

} // namespace
