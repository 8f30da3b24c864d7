// The unit pump calibration without widgets: cylinder slots and offsets of both engine
// families, the map and word bytes, the writes of a save per engine type, the code entry
// rules, serial numbers and pump records, and the pump code table file.
#include "engine/pumpcalibration.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace qwl3::engine;

// Each int is narrowed to one char, so values from 0x80 up keep their bit pattern. Zeros are kept
// as ordinary bytes, because the string is built by appending and carries its own length; a plain
// string literal would end at the first zero when converted.
std::string bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values)
        s += static_cast<char>(v);
    return s;
}

// The expected numbers follow from the slot, except for the record, which follows from the
// cylinder number. Slots 0 to 5 hold cylinders 1, 5, 3, 6, 2, 4. The earlier map is at 46 x slot
// and its word at 370 + 2 x slot; the EDC7 map is at 106 + 48 x slot and its word at 500 + 2 x
// slot. The record is at 1 + 15 x (cylinder - 1). Cylinder 2 has slot 4, which gives 184, 378, 298
// and 508, and record 16.
struct CylinderCase {
    int cylinder;
    int slot;
    int earlierMap;
    int earlierWord;
    int record;
    int edc7Map;
    int edc7Word;
};

// Type 9 stands for the earlier family and type 103 for EDC7. The pump record offset takes no
// type.
TEST(PumpCalibration, CylinderSlotsAndOffsetsOfBothFamilies) {
    const CylinderCase cases[] = {
        {1, 0, 0, 370, 1, 106, 500},   {2, 4, 184, 378, 16, 298, 508},
        {3, 2, 92, 374, 31, 202, 504}, {4, 5, 230, 380, 46, 346, 510},
        {5, 1, 46, 372, 61, 154, 502}, {6, 3, 138, 376, 76, 250, 506},
    };
    for (const CylinderCase& c : cases) {
        SCOPED_TRACE(c.cylinder);
        EXPECT_EQ(CylinderSlot(c.cylinder), c.slot);
        EXPECT_EQ(cylinderMapOffset(9, c.cylinder), c.earlierMap);
        EXPECT_EQ(cylinderWordOffset(9, c.cylinder), c.earlierWord);
        EXPECT_EQ(pumpRecordOffset(c.cylinder), c.record);
        EXPECT_EQ(cylinderMapOffset(103, c.cylinder), c.edc7Map);
        EXPECT_EQ(cylinderWordOffset(103, c.cylinder), c.edc7Word);
    }
}

// The two maps differ in length, order of the words and byte order: 15 words (30 bytes) against 17
// words (34 bytes). Negative values are stored as 16-bit two's complement, so -120 is 0xFF88 and
// appears as 88 FF, while -250 is 0xFF06 and appears as FF 06.
TEST(PumpCalibration, MapsInTheirByteOrderWithTwosComplement) {
    // 1800, 1400, 650, 3000, 1000, 0, v1 x3, v2 x3, 0 x3, low byte first.
    EXPECT_EQ(
        earlierCylinderMap(-120, 85),
        bytes({0x08, 0x07, 0x78, 0x05, 0x8A, 0x02, 0xB8, 0x0B, 0xE8, 0x03, 0, 0, 0x88, 0xFF, 0x88,
               0xFF, 0x88, 0xFF, 0x55, 0,    0x55, 0,    0x55, 0,    0,    0, 0, 0,    0,    0}));
    // 3, 3, 650, 1400, 1800, 0, 1000, 3000, then (0, v2, v1) x3, high byte first.
    EXPECT_EQ(edc7CylinderMap(-250, 310),
              bytes({0,    3,    0,    3,    0x02, 0x8A, 0x05, 0x78, 0x07, 0x08, 0, 0,
                     0x03, 0xE8, 0x0B, 0xB8, 0,    0,    0x01, 0x36, 0xFF, 0x06, 0, 0,
                     0x01, 0x36, 0xFF, 0x06, 0,    0,    0x01, 0x36, 0xFF, 0x06}));
}

// An empty optional means that the value does not fit that family's word, which differs from a
// stored word of zero.
struct WordCase {
    float value3;
    std::optional<std::string> earlier;
    std::optional<std::string> edc7;
};

// The earlier word is the value x 101.2 as an unsigned number, low byte first. The EDC7 word is
// (value - 3.5) x 2251 as a signed number, high byte first. Both are rounded to the nearest whole
// number, and the cases on either side of a limit show that the range is refused rather than
// wrapped.
TEST(PumpCalibration, WordsRoundAndRefuseWhatDoesNotFit) {
    const WordCase cases[] = {
        {2.75f, bytes({0x16, 0x01}), bytes({0xF9, 0x68})}, // 278.3 -> 278; -1688.25 -> -1688
        {4.25f, bytes({0xAE, 0x01}), bytes({0x06, 0x98})}, // 430.1 -> 430; 1688.25 -> 1688
        {3.0f, bytes({0x30, 0x01}), bytes({0xFB, 0x9A})},  // 303.6 -> 304; -1125.5 -> -1126
        // A negative earlier word is stored as 0.
        {-0.5f, bytes({0, 0}), bytes({0xDC, 0xD4})}, // -9004
        // 647.5 x 101.2 = 65527; 647.6 x 101.2 = 65537.12 does not fit.
        {647.5f, bytes({0xF7, 0xFF}), std::nullopt},
        {647.6f, std::nullopt, std::nullopt},
        // (18.05 - 3.5) x 2251 = 32752.05; 18.1 gives 32864.6.
        {18.05f, bytes({0x23, 0x07}), bytes({0x7F, 0xF0})},
        {18.1f, bytes({0x28, 0x07}), std::nullopt},
        {-11.06f, bytes({0, 0}), std::nullopt}, // -32774.56
    };
    for (const WordCase& c : cases) {
        SCOPED_TRACE(c.value3);
        EXPECT_EQ(earlierCylinderWord(c.value3), c.earlier);
        EXPECT_EQ(edc7CylinderWord(c.value3), c.edc7);
    }
}

// Cylinder 4 has slot 5 and the fourth record, so its offsets are 5 x 46 = 230 and 370 + 10 = 380
// for the earlier family, and 346, 510 and 1 + 3 x 15 = 46 for EDC7.
struct SaveCase {
    int type;
    std::vector<int> offsets; // cylinder 4
};

// A save grows with the type: the map alone below type 8, map and word for types 8 to 10, and map,
// word and pump record for the types from 100. The offsets are compared as a sequence, so the
// order of the writes is checked too.
TEST(PumpCalibration, WritesOfASavePerEngineType) {
    const SaveCase cases[] = {
        {4, {230}},
        {5, {230}},
        {7, {230}},
        {8, {230, 380}},
        {9, {230, 380}},
        {10, {230, 380}},
        {100, {346, 510, 46}},
        {103, {346, 510, 46}},
        {104, {346, 510, 46}},
    };
    // 4.25 fits the word of both families, so no type in the table can refuse the save because of
    // it.
    const CalValues values{-250, 310, 4.25f};
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.type);
        const auto writes = calibrationWrites(c.type, 4, values, "1A3", "SN1");
        // The loop below dereferences the optional, so an empty result has to end the test here.
        ASSERT_TRUE(writes);
        std::vector<int> offsets;
        for (const TableWrite& w : *writes)
            offsets.push_back(w.offset);
        EXPECT_EQ(offsets, c.offsets);
        EXPECT_EQ(writes->front().bytes.size(), isEdc7(c.type) ? 34u : 30u);
        // The record is the last write. The code is padded to four characters and the serial to
        // nine, with a star after each, which makes the 15 bytes between two record offsets.
        if (isEdc7(c.type)) {
            EXPECT_EQ(writes->back().bytes, "1A3 *SN1      *");
        }
    }
}

// The save is all or nothing: a value that cannot be stored gives no list at all rather than a
// list without that write. For 700 the words would be 70840 and about 1.57 million. For 100 the
// earlier word is 10120, but the EDC7 word would be about 217221, beyond 32767.
TEST(PumpCalibration, ValuesThatDoNotFitTheirWordsWriteNothing) {
    // CalValue3 of 700 fits neither word; types 4, 5 and 7 store no word.
    EXPECT_FALSE(calibrationWrites(9, 1, {1, 2, 700.0f}, "1", ""));
    EXPECT_FALSE(calibrationWrites(103, 1, {1, 2, 700.0f}, "1", ""));
    EXPECT_TRUE(calibrationWrites(5, 1, {1, 2, 700.0f}, "1", ""));
    // Within the earlier word, outside the EDC7 one.
    EXPECT_TRUE(calibrationWrites(9, 1, {1, 2, 100.0f}, "1", ""));
    EXPECT_FALSE(calibrationWrites(103, 1, {1, 2, 100.0f}, "1", ""));
    // The first two values go into the map as signed 16-bit words, so they are checked even for a
    // type that stores no calibration word.
    EXPECT_FALSE(calibrationWrites(5, 1, {40000, 2, 1.0f}, "1", ""));
    EXPECT_FALSE(calibrationWrites(5, 1, {1, -40000, 1.0f}, "1", ""));
    // Cylinder 7 has no slot and is refused although its values are fine.
    EXPECT_FALSE(calibrationWrites(5, 7, {1, 2, 1.0f}, "1", ""));
}

// The length is the number of characters already in the field, and the selection tells whether the
// key would replace some of them. The result is the character to enter, or empty when the key is
// dropped.
struct KeyCase {
    char key;
    int length;
    bool selection;
    int type;
    std::optional<char> taken;
};

// A letter is accepted in the second place only, which is length 1, and from type 8 up. It comes
// back as a capital. A, J and K pass, while I, L and M do not.
TEST(PumpCalibration, CodeKeyFilter) {
    const KeyCase cases[] = {
        {'7', 0, false, 5, '7'},
        {'7', 3, false, 5, '7'},
        {'7', 4, false, 5, std::nullopt}, // a fifth digit
        {'7', 4, true, 5, '7'},           // replaces the selection
        {'a', 1, false, 8, 'A'},
        {'K', 1, false, 103, 'K'},
        {'j', 1, false, 9, 'J'},
        {'a', 1, false, 7, std::nullopt}, // below type 8
        {'A', 0, false, 8, std::nullopt}, // first place
        {'A', 2, false, 8, std::nullopt}, // third place
        {'I', 1, false, 8, std::nullopt},
        {'L', 1, false, 8, std::nullopt},
        {'l', 1, false, 103, std::nullopt},
        {'M', 1, false, 8, std::nullopt},
        {'-', 1, false, 8, std::nullopt},
        {' ', 0, false, 8, std::nullopt},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(std::string(1, c.key) + " at " + std::to_string(c.length) + " type " +
                     std::to_string(c.type));
        EXPECT_EQ(pumpCodeKey(c.key, c.length, c.selection, c.type), c.taken);
    }
}

// This check looks at a whole code of one to four characters, not at single keys. It refuses a
// small letter that the key filter would have raised, so a code has to be in capitals before it
// gets here.
TEST(PumpCalibration, CodeFormatCheck) {
    const std::tuple<const char*, int, bool> cases[] = {
        {"", 8, false},      {"1", 5, true},     {"123", 5, true},   {"1234", 5, true},
        {"12345", 5, false}, {"1A34", 8, true},  {"1A34", 7, false}, {"12A4", 8, false},
        {"A234", 8, false},  {"1I34", 8, false}, {"1L34", 8, false}, {"1K", 103, true},
        {"1a34", 8, false},  {"12 4", 5, false},
    };
    for (const auto& [code, type, valid] : cases) {
        SCOPED_TRACE(std::string(code) + " type " + std::to_string(type));
        EXPECT_EQ(PumpCodeCharsValid(code, type), valid);
    }
}

// Leading blanks go first and the cut to nine characters follows. With the steps swapped, three
// blanks and ten letters would leave six letters instead of nine.
TEST(PumpCalibration, SerialNumbersAndPumpRecords) {
    const std::pair<const char*, const char*> trims[] = {
        {"   ABCDEFGHIJ", "ABCDEFGHI"},
        {"ABCDEFGHIJK", "ABCDEFGHI"},
        {"  SN42", "SN42"},
        {"ABCDEFGHI", "ABCDEFGHI"},
        {"", ""},
        {"   ", ""},
    };
    for (const auto& [in, out] : trims)
        EXPECT_EQ(trimPumpSerial(in), out) << in;

    // The record trims the serial only when it is longer than nine characters, so the blank before
    // SN42 stays and takes one of the nine places. The code is cut or padded to four.
    const std::tuple<const char*, const char*, const char*> records[] = {
        {"123", "", "123 *         *"},
        {"1A34", "   ABCDEFGHIJ", "1A34*ABCDEFGHI*"},
        {"5678", " SN42", "5678* SN42    *"}, // nine or fewer characters stay as entered
        {"12345", "SN", "1234*SN       *"},
    };
    for (const auto& [code, serial, record] : records)
        EXPECT_EQ(pumpRecord(code, serial), record) << code << "/" << serial;
}

// The area is six records of 15 characters with nothing between them, in the order of the
// cylinders, so index 3 is cylinder 4. The padding of the serial is kept in the split result. An
// area one character short gives no records at all, not the five that are whole.
TEST(PumpCalibration, PumpRecordsSplitByCylinder) {
    std::string area;
    for (int n = 1; n <= 6; ++n)
        area += pumpRecord(std::to_string(n * 1111), "SN" + std::to_string(n));
    ASSERT_EQ(area.size(), 90u);
    const auto records = splitPumpRecords(area);
    ASSERT_TRUE(records);
    EXPECT_EQ((*records)[0], (PumpRecord{"1111", "SN1      "}));
    EXPECT_EQ((*records)[3], (PumpRecord{"4444", "SN4      "}));
    EXPECT_EQ((*records)[5], (PumpRecord{"6666", "SN6      "}));
    EXPECT_FALSE(splitPumpRecords(area.substr(0, 89)));
}

// Reads the table text from memory through the same parser, so a case needs no file on disk.
PumpCodeTable parse(const std::string& text) {
    std::istringstream in(text);
    return parsePumpCodeTable(in);
}

// The text mixes what a hand-edited file may hold: a comment line, a blank line, a tab, a carriage
// return, a trailing comment and a small letter in a code. None of these may cost a code or raise
// a problem.
TEST(PumpCodeTableFile, ValidLinesGiveTheirValuesForTheirRange) {
    const PumpCodeTable table = parse("# comment\n"
                                      "1234  below8  -120  85  2.75\r\n"
                                      "\n"
                                      "12\tbelow8 40 -7 1 # short code\n"
                                      "1a34 from8 -250 310 4.25\n");
    EXPECT_TRUE(table.readable);
    EXPECT_TRUE(table.problems.empty());
    ASSERT_EQ(table.codes.size(), 3u);

    // The entered code has to be brought into table form before a lookup. For type 9 the letter is
    // raised, and for type 5 the short code is padded with blanks to four characters.
    std::string code = "1a34";
    UnscrambleTempCode(code, 9);
    EXPECT_EQ(code, "1A34");
    EXPECT_TRUE(ValidPumpCode(table, code, 9));
    EXPECT_TRUE(ValidPumpCode(table, code, 103));
    EXPECT_FALSE(ValidPumpCode(table, code, 5)); // another range
    // Types 9 and 103 find the same line, because the from8 range covers both the later types of
    // the earlier family and EDC7.
    EXPECT_EQ(PumpCodeToValues(table, code, "1A34", 103), (CalValues{-250, 310, 4.25f}));

    code = "12";
    UnscrambleTempCode(code, 5);
    EXPECT_EQ(code, "12  ");
    EXPECT_TRUE(ValidPumpCode(table, code, 4));
    EXPECT_EQ(PumpCodeToValues(table, code, "12", 5), (CalValues{40, -7, 1.0f}));
    // A well-formed code that no line lists is refused, and asking for its values gives an empty
    // result.
    EXPECT_FALSE(ValidPumpCode(table, "1   ", 5));
    EXPECT_FALSE(PumpCodeToValues(table, "9999", "9999", 5));
}

// Each bad line follows a good one, so the test shows both that the good code survives and that
// the problem carries the line number 2.
TEST(PumpCodeTableFile, BadLinesAreSkippedAndReported) {
    const std::pair<const char*, const char*> cases[] = {
        {"1234 below8 1 2", "5 fields expected"},
        {"1234 below8 1 2 3 4", "5 fields expected"},
        {"1234 low 1 2 3", "the range is neither below8 nor from8"},
        {"1A34 below8 1 2 3", "the code is not a pump code of its range"},
        {"12345 from8 1 2 3", "the code is not a pump code of its range"},
        {"1L34 from8 1 2 3", "the code is not a pump code of its range"},
        {"1234 below8 x 2 3", "a value is not a number"},
        {"1234 below8 1.5 2 3", "a value is not a number"},
        {"1234 below8 1 2 3.5kg", "a value is not a number"},
        {"1234 below8 32768 2 3", "CalValue1 outside -32768 to 32767"},
        {"1234 below8 1 -32769 3", "CalValue2 outside -32768 to 32767"},
        {"1234 from8 1 2 700", "CalValue3 does not fit the calibration word"},
        {"1234 from8 1 2 100", "CalValue3 does not fit the calibration word"}, // EDC7 word
        {"1234 below8 1 2 nan", "CalValue3 is not a number"},
    };
    for (const auto& [line, why] : cases) {
        SCOPED_TRACE(line);
        const PumpCodeTable table = parse(std::string("5678 below8 1 2 3\n") + line + "\n");
        EXPECT_EQ(table.codes.size(), 1u);
        ASSERT_EQ(table.problems.size(), 1u);
        EXPECT_EQ(table.problems[0], std::string("line 2: ") + why);
    }
    // The first of two equal codes of a range stays; the same code in the other range is
    // another code.
    const PumpCodeTable twice = parse("1234 below8 1 2 3\n1234 below8 4 5 6\n1234 from8 7 8 4\n");
    // The duplicate check goes by code and range together, so the from8 line keeps its own values.
    EXPECT_EQ(twice.problems, std::vector<std::string>{"line 2: the code is given twice"});
    EXPECT_EQ(PumpCodeToValues(twice, "1234", "1234", 5), (CalValues{1, 2, 3.0f}));
    EXPECT_EQ(PumpCodeToValues(twice, "1234", "1234", 9), (CalValues{7, 8, 4.0f}));
    // Values that fit are taken at their bounds.
    EXPECT_TRUE(parse("1234 below8 -32768 32767 700\n").problems.empty());
}

TEST(PumpCodeTableFile, AMissingFileAcceptsNoCode) {
    // The folder itself does not exist, so opening the file has to fail.
    const auto missing =
        std::filesystem::temp_directory_path() / "no-such-folder-upcal" / "pumpcodes.txt";
    const PumpCodeTable table = loadPumpCodeTable(missing);
    EXPECT_FALSE(table.readable);
    EXPECT_TRUE(table.codes.empty());
    ASSERT_EQ(table.problems.size(), 1u);
    EXPECT_NE(table.problems[0].find(missing.string()), std::string::npos);
    EXPECT_FALSE(ValidPumpCode(table, "1234", 5));

    // The process number in the name keeps test programs that run at the same time from sharing
    // one file.
    const auto file = std::filesystem::temp_directory_path() /
                      ("pumpcodes-" + std::to_string(::getpid()) + ".txt");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is loaded.
    std::ofstream(file) << "1234 below8 -120 85 2.75\n";
    const PumpCodeTable read = loadPumpCodeTable(file);
    // The table already holds its codes in memory, so the file can go before the checks, and a
    // failed check leaves nothing behind.
    std::filesystem::remove(file);
    EXPECT_TRUE(read.readable);
    EXPECT_TRUE(ValidPumpCode(read, "1234", 5));
}

// The sample beside the program and the tests' copy read without a skipped line.
TEST(PumpCodeTableFile, TheShippedSampleAndTheTestsCopyAreSound) {
    // The count is fixed at five for both files, so adding or removing a code in either one means
    // changing it here.
    for (const char* file : {KDOR_SAMPLE_PUMP_CODES, KDOR_SIM_PUMP_CODES}) {
        SCOPED_TRACE(file);
        const PumpCodeTable table = loadPumpCodeTable(file);
        EXPECT_TRUE(table.readable);
        EXPECT_TRUE(table.problems.empty());
        EXPECT_EQ(table.codes.size(), 5u);
    }
}

} // namespace
