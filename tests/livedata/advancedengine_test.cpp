/*
 * Checks, without a truck, how raw engine readings become the text of the advanced engine display.
 * Tables of cases pin the two bit-mask decoders and the PID number text. For the RAM entries, a
 * fake monitor supplies bytes to readErmonValues, which fills numbered optional slots, and the row
 * and box texts are then built from those slots. An empty slot has to come out as "N/A" instead of
 * a number. The fake also logs which entries were asked for, so the order of reads and the stop at
 * a failure are checked along with the values.
 */
#include "diagnostics/livedata/advancedengine.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

using namespace livedata;

TEST(TorqueLimitText, ReasonLinesByCode) {
    struct Case {
        int tqLimit;
        int code;
        const char* expected;
    };
    // The code picks the line, and the mask counts only for 253: 0x8001 has bits 0 and 15 set,
    // giving the coolant and switch lines in ascending bit order. Mask 0 with 253 means maximum
    // power, yet 0x3F00 yields nothing because it is not zero. Unlisted codes print in hex, so 75
    // becomes "OTHER 4B".
    const Case cases[] = {
        {0, 1, "\tAccelerator Pedal Control\r\n"},
        {0, 72, "\tAccelerator Pedal Control\r\n"},
        {0, 3, "\tVSC or PTO Control\r\n"},
        {0, 67, "\tVSC or PTO Control\r\n"},
        {0, 252, "\tSmoke Control\r\n"},
        {0, 253, "\tMaximum Power\r\n"},
        {0x8001, 253, "\tHigh Coolant Temperature\r\n\tTorque Limit Switch\r\n"},
        {0x4080, 253, "\tSystem Degradation Error\r\n\tFatal Boot Error\r\n"},
        {0x3F00, 253, ""}, // bits 8-13 name nothing
        {-1, 253,
         "\tHigh Coolant Temperature\r\n\tHigh Inlet Manifold Temperature\r\n"
         "\tHigh Fuel Temperature\r\n\tLow Ambient Air Pressure\r\n"
         "\tHigh Turbocharger Wheel Speed\r\n\tHigh Exhaust Manifold Temperature\r\n"
         "\tHigh Compressor Discharge Temperature\r\n\tSystem Degradation Error\r\n"
         "\tFatal Boot Error\r\n\tTorque Limit Switch\r\n"},
        {0x8001, 75, "\tOTHER 4B\r\n"}, // bits matter only with 253
        {0, 0, "\tOTHER 0\r\n"},
        {0, 255, "\tOTHER FF\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(torqueLimitText(c.tqLimit, c.code), c.expected) << c.code << " / " << c.tqLimit;
}

// The sense is inverted: a set bit rules a reason out. 0x3FFF sets all 14 bits looked at and gives
// no text, while 0x3FFE clears only bit 0 and names the engine brake.
TEST(EgrOffBecauseText, ClearBitsNameTheReasons) {
    EXPECT_EQ(egrOffBecauseText(0x3FFF), "");
    EXPECT_EQ(egrOffBecauseText(-1), "");
    const std::string all = egrOffBecauseText(0);
    EXPECT_EQ(all.rfind("\tEngine Brake Active\r\n\tFuel Quantity Low\r\n", 0), 0u);
    EXPECT_TRUE(all.ends_with("\tCondensation Control\r\n\tEngine Load Special Case #2\r\n"));
    // Each reason line starts with one tab, so counting tabs counts reasons.
    EXPECT_EQ(std::count(all.begin(), all.end(), '\t'), 14);
    // Bits 14 and 15 are not looked at.
    EXPECT_EQ(egrOffBecauseText(0xC000), all);
    EXPECT_EQ(egrOffBecauseText(0x3FFE), "\tEngine Brake Active\r\n");
}

TEST(AdvancedEngine, DerpPartsIgnoreCaseAnywhereInThePart) {
    for (const char* part : {"7QZ383", "7qz378a", "x7QZ386y", "7QZ387", "7QZ378"})
        EXPECT_TRUE(reportsDerp(part)) << part;
    for (const char* part : {"7QZ334A", "7QZ38", ""})
        EXPECT_FALSE(reportsDerp(part)) << part;
    EXPECT_EQ(ermonReads(false).size(), 6u);
    ASSERT_EQ(ermonReads(true).size(), 7u);
    EXPECT_EQ(ermonReads(true).back().entry, 98);
}

// A fake engine RAM monitor: the bytes of each entry, and which reads fail.
struct FakeRamMonitor {
    std::map<int, std::vector<std::uint8_t>> bytes;
    std::vector<int> failing;
    std::vector<int> asked;
    bool operator()(const ErmonRead& r, std::span<std::uint8_t> out) {
        // Logged before the failure check, so a refused read still appears in the list of entries
        // asked for.
        asked.push_back(r.entry);
        if (std::find(failing.begin(), failing.end(), r.entry) != failing.end())
            return false;
        // at() throws for an entry that has no bytes, so an unexpected read cannot pass as zeros.
        const auto& b = bytes.at(r.entry);
        EXPECT_EQ(static_cast<int>(b.size()), r.count) << r.entry;
        std::copy(b.begin(), b.end(), out.begin());
        return true;
    }
};

FakeRamMonitor fullMonitor() {
    FakeRamMonitor m;
    m.bytes[49] = {0x80, 0x01};
    m.bytes[72] = {253};
    // Nine bytes fill five slots: word 0x3FFE, single byte 0, then words 0x0102, 0xFFFE (-2) and
    // 0x0010 (16), which land in slots 2 to 6.
    m.bytes[79] = {0x3F, 0xFE, 0, 0x01, 0x02, 0xFF, 0xFE, 0x00, 0x10};
    m.bytes[84] = {0, 1, 0, 2, 0, 3, 0, 4};
    m.bytes[89] = {0, 5, 0, 6, 0, 7, 0, 8, 0, 9, 0, 10};
    m.bytes[97] = {0x12, 0x34};
    m.bytes[98] = {0x00, 0x2A};
    return m;
}

TEST(ErmonValues, SignedBigEndianWordsAndBytesBySlot) {
    FakeRamMonitor m = fullMonitor();
    // std::ref keeps the log in this object; a copied monitor would leave m.asked empty.
    const ErmonValues v = readErmonValues(true, std::ref(m));
    EXPECT_EQ(m.asked, (std::vector<int>{49, 72, 79, 84, 89, 97, 98}));
    // Slot 0 comes from 0x80 0x01, which is 0x8001 read as a signed word: -32767. Single bytes
    // stay unsigned, so slot 1 is 253. The torque box below still finds bits 0 and 15 in the
    // negative value.
    const std::map<int, int> expected = {{0, -32767}, {1, 253}, {2, 0x3FFE},  {3, 0},  {4, 0x0102},
                                         {5, -2},     {6, 16},  {7, 1},       {8, 2},  {9, 3},
                                         {10, 4},     {11, 5},  {12, 6},      {13, 7}, {14, 8},
                                         {15, 9},     {16, 10}, {17, 0x1234}, {18, 42}};
    for (const auto& [slot, value] : expected) {
        // Must be fatal, since the next line dereferences the optional.
        ASSERT_TRUE(v[static_cast<std::size_t>(slot)]) << slot;
        EXPECT_EQ(*v[static_cast<std::size_t>(slot)], value) << slot;
    }
    EXPECT_FALSE(v[19]);
    EXPECT_EQ(torqueLimitBox(v), "Torque limited by :\r\n\tHigh Coolant Temperature\r\n"
                                 "\tTorque Limit Switch\r\n");
    EXPECT_EQ(egrStatusBox(v), "EGR is OFF because :\r\n\tEngine Brake Active\r\n");

    FakeRamMonitor noDerp = fullMonitor();
    EXPECT_FALSE(readErmonValues(false, std::ref(noDerp))[18]);
    EXPECT_EQ(noDerp.asked.size(), 6u);
}

// A read that fails leaves its own slots and those of every later read empty ("N/A"), and the
// reads after it are not made; never a previous read's bytes.
TEST(ErmonValues, AFailedReadEndsThePollsReads) {
    FakeRamMonitor m = fullMonitor();
    m.failing = {84};
    const ErmonValues v = readErmonValues(true, std::ref(m));
    EXPECT_EQ(m.asked, (std::vector<int>{49, 72, 79, 84}));
    EXPECT_TRUE(v[0] && v[1] && v[2] && v[3] && v[6]);
    // Slots 7 to 18 belong to the failed entry 84 (four), then 89 (six), 97 and 98 (one each).
    for (int slot = 7; slot <= 18; ++slot)
        EXPECT_FALSE(v[static_cast<std::size_t>(slot)]) << slot;
    const ErmonScaleTable table = buildErmonScaleTable("7QZ386");
    EXPECT_EQ(ermonRowText(table, 7, v, false), "N/A");
    EXPECT_EQ(ermonRowText(table, 3, v, false), "NO");

    FakeRamMonitor silent = fullMonitor();
    silent.failing = {49};
    const ErmonValues none = readErmonValues(false, std::ref(silent));
    EXPECT_EQ(silent.asked, std::vector<int>{49});
    EXPECT_TRUE(
        std::none_of(none.begin(), none.end(), [](const auto& s) { return s.has_value(); }));
    EXPECT_EQ(torqueLimitBox(none), "Torque limited by :\r\n\tN/A\r\n");
    EXPECT_EQ(egrStatusBox(none), "EGR status :\r\n\tN/A\r\n");
}

// Slot 3 decides first: a mask of 0 in slot 2 would name all 14 reasons, but the flag 1 suppresses
// them.
TEST(ErmonValues, EgrOnFlag) {
    ErmonValues v{};
    v[2] = 0;
    v[3] = 1;
    EXPECT_EQ(egrStatusBox(v), "EGR is ON");
    const ErmonScaleTable table = buildErmonScaleTable("");
    EXPECT_EQ(ermonRowText(table, 3, v, true), "YES");
}

// The fixed PID rows: blank-signed number text, except the three metric temperatures, which
// take their conversion group's general number text; no store reads "N/A".
TEST(AdvancedPidText, UnitSystemsAndSignedWords) {
    const PidScaleTable table = buildPidScaleTable();
    struct Case {
        int pid;
        std::int32_t raw;
        bool metric;
        const char* expected;
    };
    // Metric temperatures follow (F - 32) x 0.555: for PID 171, 280 / 4 = 70 and 38 x 0.555 =
    // 21.09. Raw 65535 is the signed word -1, hence -0.25, whereas a raw value of -1 marks that
    // nothing is stored and gives "N/A".
    const Case cases[] = {
        {190, 6000, false, " 1500"},  {190, 6000, true, " 1500"}, {84, 110, false, " 55"},
        {84, 110, true, " 88.55"},    {110, 185, false, " 185"},  {110, 185, true, "84.915"},
        {105, 120, true, "48.84"},    {105, 120, false, " 120"},  {171, 280, true, "21.09"},
        {171, 65535, false, "-0.25"}, {190, -1, false, "N/A"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(advancedPidText(table, c.pid, c.raw, c.metric), c.expected)
            << c.pid << " " << c.raw << (c.metric ? " metric" : " english");
}

} // namespace
