// The driver ID list, the theft deterrence rules and the dash display list file, without
// widgets or a truck.
#include "fleetid/driveridlist.h"
#include "fleetid/rmonlist.h"
#include "fleetid/theftrules.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace qwl3::fleetid;

// An area of `size` blanks with records (digit values, access code) placed at length L.
std::string area(int size, int recordLength, const std::vector<std::vector<int>>& records) {
    // Blanks mark an empty record, so records not listed, and any tail after the last whole
    // record, read as empty.
    std::string a(static_cast<std::size_t>(size), '\x20');
    for (std::size_t r = 0; r < records.size(); ++r) {
        for (std::size_t k = 0; k < records[r].size(); ++k)
            a[r * static_cast<std::size_t>(recordLength) + k] = static_cast<char>(records[r][k]);
    }
    return a;
}

// Builds an entry as the screen holds it: one text per digit, with "" for a blank, and the access
// letter.
RecordEntry id(std::vector<std::string> digits, std::string access) {
    return {std::move(digits), std::move(access)};
}

// ---- Record geometry -------------------------------------------------------------------

TEST(DriverIdGeometry, RecordsPerLengthAndStep) {
    // A record is the ID digits plus one access byte, so record length 4 means a three-digit ID.
    struct Case {
        int step;
        int recordLength;
        std::optional<int> records;
    };
    // The count is the area length divided by the record length, rounded down: 60 / 7 gives 8 and
    // 30 / 8 gives 3. Lengths 3 and 11 lie just outside the accepted range and give no count,
    // although whole records of those sizes would fit.
    const Case cases[] = {
        {16, 4, 15},
        {16, 7, 8},
        {16, 10, 6},
        {68, 5, 12},
        {69, 4, 7},
        {69, 7, 4},
        {69, 8, 3},
        {69, 10, 3},
        {69, 0, std::nullopt},
        {16, 32, std::nullopt},
        {16, 3, std::nullopt},
        {16, 11, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.step) + "/" + std::to_string(c.recordLength));
        EXPECT_EQ(recordCount(c.recordLength, areaLength(c.step)), c.records);
    }
    EXPECT_EQ(areaLength(68), 60);
    EXPECT_EQ(areaLength(69), 30);
}

TEST(DriverIdGeometry, RecordsAtTheirOffsetsAndTheTailKept) {
    // ID length 6 at step 69: four records in 28 bytes, bytes 29 and 30 kept.
    std::string read = area(30, 7, {});
    // Four records of 7 bytes fill indexes 0 to 27, so 28 and 29 belong to no record and must
    // survive a store.
    read[28] = '\x11';
    read[29] = '\x22';
    DriverIdList list(read, 7, 2);
    ASSERT_EQ(list.count(), 4);
    EXPECT_EQ(list.store(3, id({"1", "2", "3", "4", "5", "6"}, "S")),
              DriverIdList::Stored::Written);
    // Record 3 starts at 3 * 7 = 21, so the 21 bytes before it stay as read; its last byte 5 is
    // the code for S.
    const std::string want =
        read.substr(0, 21) + std::string("\x01\x02\x03\x04\x05\x06\x05", 7) + "\x11\x22";
    EXPECT_EQ(list.area(), want);
}

// ---- What a record shows and what storing an entry does --------------------------------

TEST(DriverIdRecords, ShownAsStoredWithUnknownBytesAsQuestionMarks) {
    // Bytes 0 to 9 show as digits, a blank as empty text and other values as a question mark. The
    // access byte has its own codes, so 0 is a valid digit but an unknown access level.
    DriverIdList list(
        area(60, 4,
             {{1, 2, 3, 1}, {0x20, 0x20, 0x20, 0x20}, {4, 0x41, 6, 0}, {7, 8, 9, 7}, {0, 0, 0, 3}}),
        4, 2);
    EXPECT_EQ(list.entry(0), id({"1", "2", "3"}, "F"));
    EXPECT_EQ(list.entry(1), id({"", "", ""}, ""));
    EXPECT_EQ(list.entry(2), id({"4", "?", "6"}, "?"));
    EXPECT_EQ(list.entry(3), id({"7", "8", "9"}, "T"));
    EXPECT_EQ(list.entry(4), id({"0", "0", "0"}, "P"));
}

// An entry equal to what the record already shows is Unchanged, even with question marks in it, so
// unknown bytes are kept. Incomplete leaves the area as it was. When every digit is blank the
// whole record is blanked, access byte included, and the result is Written, even if a level was
// entered.
TEST(DriverIdRecords, StoringEntries) {
    // Record 0 is complete, record 1 holds an unknown digit and an unknown access byte, and the
    // others are empty.
    const std::string read = area(60, 4, {{1, 2, 3, 5}, {4, 0x41, 6, 0}});
    struct Case {
        const char* what;
        int record;
        RecordEntry entry;
        DriverIdList::Stored result;
        std::string recordAfter; // the record's 4 bytes
    };
    const Case cases[] = {
        {"untouched empty record", 5, id({"", "", ""}, ""), DriverIdList::Stored::Unchanged,
         "\x20\x20\x20\x20"},
        {"untouched unknown bytes kept", 1, id({"4", "?", "6"}, "?"),
         DriverIdList::Stored::Unchanged, std::string("\x04\x41\x06\x00", 4)},
        {"complete new ID", 5, id({"9", "0", "1"}, "T"), DriverIdList::Stored::Written,
         std::string("\x09\x00\x01\x07", 4)},
        {"new ID without access level", 5, id({"9", "0", "1"}, ""),
         DriverIdList::Stored::Incomplete, "\x20\x20\x20\x20"},
        {"blank digit never becomes 0", 5, id({"9", "", "1"}, "F"),
         DriverIdList::Stored::Incomplete, "\x20\x20\x20\x20"},
        {"access alone creates nothing", 5, id({"", "", ""}, "F"), DriverIdList::Stored::Written,
         "\x20\x20\x20\x20"},
        {"unknown access kept only unchanged", 1, id({"4", "5", "6"}, "?"),
         DriverIdList::Stored::Incomplete, std::string("\x04\x41\x06\x00", 4)},
        {"unknown digit replaced with a level", 1, id({"4", "5", "6"}, "P"),
         DriverIdList::Stored::Written, std::string("\x04\x05\x06\x03", 4)},
        {"every digit erased empties the record", 0, id({"", "", ""}, "S"),
         DriverIdList::Stored::Written, "\x20\x20\x20\x20"},
        {"changed level", 0, id({"1", "2", "3"}, "F"), DriverIdList::Stored::Written,
         std::string("\x01\x02\x03\x01", 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the same bytes, so a store in one row cannot affect the next.
        DriverIdList list(read, 4, 2);
        EXPECT_EQ(list.store(c.record, c.entry), c.result);
        const std::string after = list.area().substr(static_cast<std::size_t>(c.record) * 4, 4);
        EXPECT_EQ(after, c.recordAfter);
        // Nothing but the record changes.
        std::string others = list.area();
        std::string readOthers = read;
        // Cutting the same 4 bytes out of both strings leaves the neighbours and the remaining
        // area to compare.
        others.erase(static_cast<std::size_t>(c.record) * 4, 4);
        readOthers.erase(static_cast<std::size_t>(c.record) * 4, 4);
        EXPECT_EQ(others, readOthers);
    }
}

TEST(DriverIdRecords, AccessKeyFilter) {
    // An empty string and an absent value differ here: a blank is an accepted key that clears the
    // level, while x, backspace, 1 and A yield no value at all.
    const std::pair<char, std::optional<std::string>> cases[] = {
        {'f', "F"}, {'F', "F"}, {'p', "P"}, {'s', "S"},          {'T', "T"},
        {' ', ""},  {'x', {}},  {'\b', {}}, {'1', std::nullopt}, {'A', std::nullopt},
    };
    for (const auto& [key, want] : cases) {
        SCOPED_TRACE(std::string(1, key));
        EXPECT_EQ(accessKey(key), want);
    }
    EXPECT_EQ(accessCode("F"), 1);
    EXPECT_EQ(accessCode("P"), 3);
    EXPECT_EQ(accessCode("S"), 5);
    EXPECT_EQ(accessCode("T"), 7);
    // Neither blank text nor the question mark has a code to write, though both can be shown for a
    // stored byte.
    EXPECT_EQ(accessCode(""), std::nullopt);
    EXPECT_EQ(accessCode("?"), std::nullopt);
    // 33 is one above the blank, which is the one byte shown as empty text.
    for (const int code : {0, 2, 0x20 + 1, 255})
        EXPECT_EQ(accessText(code), "?") << code;
    EXPECT_EQ(accessText(0x20), "");
}

// ---- Keystrokes and duplicates ---------------------------------------------------------

TEST(DriverIdDuplicates, KeystrokesByDisplay) {
    const std::string read = area(
        60, 6,
        {{1, 2, 3, 4, 5, 1}, {6, 7, 8, 9, 0, 1}, {1, 0x20, 3, 4, 5, 1}, {1, 2, 0x41, 4, 5, 1}});
    // On this display two digits share a key: 1 and 2 give 1, 3 and 4 give 2, up to 9 and 0 giving
    // 5. So 6 7 8 9 0 becomes 34455. Blank and unknown digits keep their place as a blank and a
    // question mark.
    DriverIdList dashvue(read, 6, Dashvue);
    EXPECT_EQ(dashvue.keystrokes(0), "11223");
    EXPECT_EQ(dashvue.keystrokes(1), "34455");
    EXPECT_EQ(dashvue.keystrokes(2), "1 223");
    EXPECT_EQ(dashvue.keystrokes(3), "11?23");
    // Display 2 has a key for each digit, so the keystrokes are the digits themselves.
    DriverIdList oxd(read, 6, 2);
    EXPECT_EQ(oxd.keystrokes(0), "12345");
    EXPECT_EQ(oxd.keystrokes(1), "67890");
    EXPECT_EQ(oxd.keystrokes(2), "1 345");
}

// Two records conflict when their keystrokes are equal, every digit is known and their access
// levels differ. On Dashvue 1 3 5 and 2 4 6 both type 123, so F against T conflicts; on display 2
// the same records do not. Equal IDs with the same level are allowed.
TEST(DriverIdDuplicates, Pairs) {
    struct Case {
        const char* what;
        int display;
        std::vector<std::vector<int>> records; // ID length 3
        std::optional<int> conflictOfSecond;   // conflictWith(1)
        bool anyPair;
    };
    const Case cases[] = {
        {"Dashvue: other digit of each pair, other level",
         Dashvue,
         {{1, 3, 5, 1}, {2, 4, 6, 7}},
         0,
         true},
        {"OXD: the same pair is no duplicate", 2, {{1, 3, 5, 1}, {2, 4, 6, 7}}, {}, false},
        {"OXD: equal digits, other level", 2, {{1, 3, 5, 1}, {1, 3, 5, 3}}, 0, true},
        {"equal digits, same level", 2, {{1, 3, 5, 5}, {1, 3, 5, 5}}, {}, false},
        {"blanks never conflict", 2, {{0x20, 0x20, 0x20, 1}, {0x20, 0x20, 0x20, 7}}, {}, false},
        {"a blank digit never conflicts", Dashvue, {{1, 0x20, 5, 1}, {2, 0x20, 6, 7}}, {}, false},
        {"an unknown digit never conflicts", 2, {{1, 0x41, 5, 1}, {1, 0x41, 5, 7}}, {}, false},
        {"Dashvue: 9 and 0 share a key", Dashvue, {{9, 0, 9, 1}, {0, 9, 0, 3}}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DriverIdList list(area(60, 4, c.records), 4, c.display);
        EXPECT_EQ(list.conflictWith(1), c.conflictOfSecond);
        // Just two records are filled, so the search over the whole list must agree with the check
        // of record 1; the 13 blank records must not count as a pair.
        EXPECT_EQ(list.firstConflict().has_value(), c.anyPair);
    }
}

TEST(DriverIdDuplicates, FirstPairNamesTheLaterRecordAndCopyAccess) {
    // Records 1 and 3 share the ID 2 2 2 but have levels P and T.
    DriverIdList list(area(60, 4, {{1, 1, 1, 1}, {2, 2, 2, 3}, {5, 5, 5, 5}, {2, 2, 2, 7}}), 4, 2);
    const auto pair = list.firstConflict();
    ASSERT_TRUE(pair);
    EXPECT_EQ(pair->record, 3);
    EXPECT_EQ(pair->other, 1);
    // The target comes first and the source second: record 3 takes the P of record 1, and equal
    // levels end the conflict.
    list.copyAccess(3, 1);
    EXPECT_FALSE(list.firstConflict());
    EXPECT_EQ(list.entry(3).access, "P");
}

// One record with level F and all its digits is enough; an F beside blank digits does not count.
TEST(DriverIdDuplicates, FullAccessNeedsACompleteId) {
    struct Case {
        const char* what;
        std::vector<std::vector<int>> records;
        bool full;
    };
    const Case cases[] = {
        {"one F", {{1, 2, 3, 3}, {4, 5, 6, 1}}, true},
        {"only limited", {{1, 2, 3, 3}, {4, 5, 6, 7}}, false},
        {"F without digits", {{0x20, 0x20, 0x20, 1}}, false},
        {"all empty", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DriverIdList(area(60, 4, c.records), 4, 2).hasFullAccess(), c.full);
    }
    // A record beyond the count is no ID.
    EXPECT_FALSE(DriverIdList(area(60, 4, {{1, 2, 3, 1}}), 0, 2).hasFullAccess());
}

// Both calls blank the area to its end, unlike a store, which keeps the tail. Clearing also resets
// the record length to 6, whatever it was before, so 60 bytes then hold 10 records.
TEST(DriverIdLength, ChangeAndClearBlankTheWholeArea) {
    DriverIdList list(area(30, 4, {{1, 2, 3, 1}, {4, 5, 6, 3}}), 4, 2);
    list.changeLength(8);
    EXPECT_EQ(list.area(), std::string(30, '\x20'));
    EXPECT_EQ(list.count(), 3);
    DriverIdList cleared(area(60, 5, {{1, 2, 3, 4, 1}}), 5, 2);
    cleared.clear();
    EXPECT_EQ(cleared.recordLength(), 6);
    EXPECT_EQ(cleared.count(), 10);
    EXPECT_EQ(cleared.area(), std::string(60, '\x20'));
    EXPECT_FALSE(cleared.hasFullAccess());
}

// ---- Theft deterrence ------------------------------------------------------------------

TEST(TheftRules, FlagsShownAndSaved) {
    // Bit 1 of the byte sets the first mode and bit 0 the second. With both bits set, as in 0x03
    // and 0xAF, bit 0 wins and just the second mode is shown.
    struct Case {
        std::uint8_t read;
        TheftModes shown;
    };
    const Case cases[] = {
        {0x00, {false, false}}, {0x01, {false, true}},  {0x02, {true, false}},
        {0x03, {false, true}},  {0xFC, {false, false}}, {0xAF, {false, true}},
    };
    for (const Case& c : cases) {
        // The cast makes the trace print a number; a std::uint8_t would print as a character.
        SCOPED_TRACE(int(c.read));
        EXPECT_EQ(theftModes(c.read), c.shown);
        // Unchanged boxes keep every bit, both mode bits included.
        EXPECT_EQ(theftFlags(c.read, c.shown, false), c.read);
        // Changed boxes replace bits 0 and 1 only.
        EXPECT_EQ(theftFlags(c.read, {true, false}, true), (c.read & 0xFC) | 0x02);
        EXPECT_EQ(theftFlags(c.read, {false, true}, true), (c.read & 0xFC) | 0x01);
        EXPECT_EQ(theftFlags(c.read, {false, false}, true), c.read & 0xFC);
    }
}

// The list runs from 1 to 20 and its index is one less; a stored value outside it selects no
// entry.
TEST(TheftRules, AttemptsList) {
    EXPECT_EQ(attemptsIndex(1), 0);
    EXPECT_EQ(attemptsIndex(20), 19);
    EXPECT_EQ(attemptsIndex(0), std::nullopt);
    EXPECT_EQ(attemptsIndex(21), std::nullopt);
    EXPECT_EQ(attemptsIndex(255), std::nullopt);
}

TEST(TheftRules, ConversionsByUnitSystem) {
    const tables::Units english = tables::unitsFor(tables::UnitSystem::English);
    const tables::Units metric = tables::unitsFor(tables::UnitSystem::Metric);
    EXPECT_DOUBLE_EQ(distanceShown(500, english), 50);
    // Distances are stored in tenths of the English unit and shown to one decimal: 500 is 50, and
    // 50 * 1.609 = 80.47 shows as 80.5. Storing 80.5 rounds back to 500.
    EXPECT_DOUBLE_EQ(distanceShown(500, metric), 80.5);
    EXPECT_EQ(distanceStored(80.5, metric), 500);
    EXPECT_DOUBLE_EQ(distanceLimit(english), 50);
    EXPECT_DOUBLE_EQ(distanceLimit(metric), 80.5);
    EXPECT_DOUBLE_EQ(timeShown(3000), 5);
    EXPECT_NEAR(timeShown(100), 0.1666667, 1e-7);
    // Times are stored at 600 to the unit shown, so 99.9 * 600 = 59940.
    EXPECT_EQ(timeStored(99.9), 59940);
    EXPECT_EQ(speedShown(16480, english), 40);
    EXPECT_EQ(speedShown(16480, metric), 64);
    EXPECT_EQ(speedStored(40, english), 16480);
    // Speeds are stored in 1/256 of the metric unit. 16480 / 256 = 64.4 shows as 64, and storing
    // 64 gives 64 * 256 = 16384, so a metric speed does not return to its exact stored value after
    // being shown.
    EXPECT_EQ(speedStored(64, metric), 16384);
    EXPECT_EQ(speedLimit(english), 50);
    EXPECT_EQ(speedLimit(metric), 80);
}

// An entry is held between the floor and the unit system's limit, 50 or 80. A floor above the
// limit is a conflict and the limit becomes the one value allowed: floor 55 turns 30 into 50. A
// floor equal to the limit also leaves one value but is no conflict.
TEST(TheftRules, SpeedFloorAndClamp) {
    struct Case {
        tables::UnitSystem system;
        int floor;
        double entry;
        double corrected;
        bool conflict;
    };
    using enum tables::UnitSystem;
    const Case cases[] = {
        {English, 5, 3, 5, false},   {English, 5, 60, 50, false}, {English, 5, 30, 30, false},
        {English, 55, 30, 50, true}, {English, 55, 10, 50, true}, {Metric, 8, 90, 80, false},
        {Metric, 8, 2, 8, false},    {Metric, 97, 40, 80, true},  {Metric, 80, 70, 80, false},
        {English, 50, 0, 50, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.floor) + " " + std::to_string(c.entry));
        const SpeedBounds b = speedBounds(c.floor, tables::unitsFor(c.system));
        EXPECT_EQ(b.conflict, c.conflict);
        EXPECT_DOUBLE_EQ(correctedSpeed(c.entry, b), c.corrected);
    }
}

// ---- The dash display list file --------------------------------------------------------

TEST(RmonFile, Lines) {
    // The name ends at the first comma and keeps its blanks, while blanks around the number are
    // ignored. An empty name is accepted, a fraction is cut and not rounded, so 12.7 gives 12, and
    // the last line needs no line end.
    const RmonFile f = parseRmon("Road Speed,84\r\n"
                                 "engine speed , 190 \n"
                                 "No comma here\n"
                                 "Empty code,\n"
                                 "Letters,12a\n"
                                 "Too big,65536\n"
                                 "Negative,-5\n"
                                 "Fraction,12.7\n"
                                 "Top,65535\n"
                                 ",5\n"
                                 "Comma, in name,7\n"
                                 "\n"
                                 "<b>Bold</b>,1\n"
                                 "Last line,2");
    // "Comma, in name,7": the name ends at the first comma and " in name,7" is no number.
    const std::vector<RmonParameter> want = {
        {"", 5},          {"<b>Bold</b>", 1}, {"engine speed ", 190}, {"Fraction", 12},
        {"Last line", 2}, {"Road Speed", 84}, {"Top", 65535},
    };
    EXPECT_EQ(f.parameters, want);
    // Skipped are the lines with no comma, an empty code, letters, 65536, -5 and the second comma,
    // plus the blank line.
    EXPECT_EQ(f.skipped, 7);
}

TEST(RmonFile, SortedByNameIgnoringCase) {
    // Plain byte order would put C before a. A stands before a both in the input and by byte
    // value, so this does not show which rule orders names that differ in case alone.
    const RmonFile f = parseRmon("b,2\nA,1\na,3\nC,4\n");
    std::vector<std::string> names;
    for (const auto& p : f.parameters)
        names.push_back(p.name);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "a", "b", "C"}));
    // The line end after the last entry does not count as a blank line.
    EXPECT_EQ(f.skipped, 0);
}

TEST(RmonFile, MissingFileAndBinaryContent) {
    // A missing file gives no value, which differs from a file that yields an empty list.
    EXPECT_FALSE(readRmon("/nonexistent/rmon2.dat"));
    const auto path = std::filesystem::temp_directory_path() / "fleetid_rules_rmon.dat";
    {
        // The inner block closes the stream, so the bytes are on disk before the file is read.
        std::ofstream out(path, std::ios::binary);
        // The explicit length is needed because the text starts with a zero byte, which would end
        // it at once. Ten bytes stop after the 9 and leave out the final line end. The first line
        // is skipped because byte 1 is not a digit character.
        out << std::string("\0\xFF,\x01\n\xE9t\xE9,9\n", 10);
    }
    const auto f = readRmon(path);
    // Removed before the assertions, so a failing one does not leave the file behind.
    std::filesystem::remove(path);
    ASSERT_TRUE(f);
    ASSERT_EQ(f->parameters.size(), 1u);
    EXPECT_EQ(f->parameters[0].name, "\xE9t\xE9");
    EXPECT_EQ(f->skipped, 1);
}

// An entry is 20 bytes holding ten 16-bit codes, low byte first: 308 is 0x0134 and is stored as 34
// 01. Slots without a code are zero, and storedCodes reads the same layout back.
TEST(RmonFile, EntryEncodings) {
    struct Case {
        int code;
        std::string bytes;
    };
    const Case cases[] = {
        {308, std::string("\x34\x01", 2)}, {256, std::string("\x00\x01", 2)},
        {511, std::string("\xFF\x01", 2)}, {65535, std::string("\xFF\xFF", 2)},
        {5, std::string("\x05\x00", 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const std::string bytes = entryBytes({c.code});
        ASSERT_EQ(bytes.size(), 20u);
        EXPECT_EQ(bytes.substr(0, 2), c.bytes);
        EXPECT_EQ(bytes.substr(2), std::string(18, '\0'));
        EXPECT_EQ(storedCodes(bytes)[0], c.code);
    }
    EXPECT_EQ(entryBytes({}), std::string(20, '\0'));
    // Blank bytes are not treated as empty slots: each pair reads as 0x2020 = 8224.
    EXPECT_EQ(storedCodes(std::string(20, '\x20')), std::vector<int>(10, 8224));
    EXPECT_EQ(unknownCodeName(777), "Unknown (code 777)");
}

} // namespace
