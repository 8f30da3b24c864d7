/*
 * Turns an entered pump code into the offsets and bytes that program one cylinder, with no widget
 * or engine access. parsePumpCodeTable reads the code file into a map keyed by range and internal
 * code; UnscrambleTempCode forms that key from an entered code, ValidPumpCode and PumpCodeToValues
 * look it up, and calibrationWrites turns the values found into table writes. The engine type
 * selects the layout: 100 and above is EDC7, lower types the earlier family. Type 8 is a second
 * boundary, from which codes may hold a letter and a calibration word is stored beside the map.
 */
#include "pumpcalibration.h"

#include "tables/enginecustomerdata.h"

#include "session/dalformdlldeclarations.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>

namespace qwl3::engine {

namespace {

namespace CD = tables::EngineCalibrationData;

constexpr int LetterTypes = 8;
constexpr int Edc7Types = 100;
// Indexed by cylinder - 1: cylinder 2 lies in slot 4, cylinder 5 in slot 1. It must stay a
// permutation of 0 to 5, or two cylinders would overwrite each other's map and word.
constexpr std::array<int, CylinderCount> Slots{0, 4, 2, 5, 1, 3};

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// A-H, J and K, in either case.
bool isCodeLetter(char c) {
    // std::toupper is undefined for negative values other than EOF, so a char above 127 has to
    // pass through unsigned char first.
    const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return (u >= 'A' && u <= 'H') || u == 'J' || u == 'K';
}

// Takes long long so that a number from the code file can be tested before it is narrowed to int.
bool fitsSigned16(long long v) {
    return v >= std::numeric_limits<std::int16_t>::min() &&
           v <= std::numeric_limits<std::int16_t>::max();
}

// Cuts or blank-fills to exactly length characters, which keeps the fields behind it at their
// fixed offsets: "12" to length 4 gives "12" and two blanks.
std::string padded(std::string_view text, std::size_t length) {
    std::string s(text.substr(0, std::min(text.size(), length)));
    s.resize(length, ' ');
    return s;
}

// Joins the encoded values in list order. The cast to 16 bits would silently drop high bits, so
// value1 and value2 must have passed fitsSigned16, as calibrationWrites ensures.
template <class Encode> std::string words(std::initializer_list<int> values, Encode encode) {
    std::string out;
    for (int v : values)
        out += encode(static_cast<std::int16_t>(v));
    return out;
}

// A run of blanks and tabs counts as one separator, so no empty field results. The views point
// into the caller's line, which must outlive them.
std::vector<std::string_view> fieldsOf(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        if (i > start)
            fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

// The whole text must be a number: "12x" fails, and so does "1.5" when T is an integer.
// std::from_chars takes no leading plus sign, hence the step over it; a value too large for T also
// gives nullopt.
template <class T> std::optional<T> numberOf(std::string_view text) {
    T value{};
    const char* begin = text.data();
    if (!text.empty() && text.front() == '+')
        ++begin;
    const auto [end, error] = std::from_chars(begin, text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Why a line's values cannot be trusted for the range; empty when they can.
std::string unfit(const CalValues& v, CodeRange range) {
    if (!fitsSigned16(v.value1))
        return "CalValue1 outside -32768 to 32767";
    if (!fitsSigned16(v.value2))
        return "CalValue2 outside -32768 to 32767";
    if (!std::isfinite(v.value3))
        return "CalValue3 is not a number";
    // Engines of types 8 and above of both families store the word.
    if (range == CodeRange::From8 &&
        (!earlierCylinderWord(v.value3) || !edc7CylinderWord(v.value3)))
        return "CalValue3 does not fit the calibration word";
    return {};
}

} // namespace

bool isEdc7(int engineType) {
    return engineType >= Edc7Types;
}

// A cylinder outside 1 to 6 makes at() throw std::out_of_range; 0 becomes a huge index through the
// unsigned cast.
int CylinderSlot(int cylinder) {
    return Slots.at(static_cast<std::size_t>(cylinder - 1));
}

// Pump records follow cylinder order, not slot order: with 15-byte records from offset 1, cylinder
// 3 starts at 31.
int pumpRecordOffset(int cylinder) {
    return CD::PumpRecordsOffset + CD::PumpRecordLength * (cylinder - 1);
}

// Cylinder 2 of an EDC7 engine starts 4 x 48 = 192 bytes after the first map. The map written
// there is 34 bytes long, so the rest of the slot keeps its content.
int cylinderMapOffset(int engineType, int cylinder) {
    const int slot = CylinderSlot(cylinder);
    return isEdc7(engineType) ? CD::Edc7MapOffset + CD::Edc7MapSlot * slot
                              : CD::EarlierMapOffset + CD::EarlierMapSlot * slot;
}

// Words are two bytes apart in slot order: cylinder 4, in slot 5, lies 10 bytes after the first
// word.
int cylinderWordOffset(int engineType, int cylinder) {
    return (isEdc7(engineType) ? CD::Edc7WordOffset : CD::EarlierWordOffset) +
           2 * CylinderSlot(cylinder);
}

// 30 bytes, low byte first: 1800 is stored as 08 07. value1 fills bytes 12 to 17 and value2 bytes
// 18 to 23; the other words are the same for every code.
std::string earlierCylinderMap(int value1, int value2) {
    return words(
        {1800, 1400, 650, 3000, 1000, 0, value1, value1, value1, value2, value2, value2, 0, 0, 0},
        session::IntToBytesLE);
}

// 34 bytes, high byte first: 1800 is stored as 07 08. From byte 18 on come three pairs separated
// by a zero word, with value2 ahead of value1, the reverse of the earlier family's order.
std::string edc7CylinderMap(int value1, int value2) {
    return words({3, 3, 650, 1400, 1800, 0, 1000, 3000, 0, value2, value1, 0, value2, value1, 0,
                  value2, value1},
                 session::IntToBytesBE);
}

// 10 gives 1012, -1 gives 0, and 648 is refused because 65577.6 exceeds 65535. The finite test has
// to come first: std::max(0.0, NaN) yields 0.0, so a NaN could otherwise be stored as a plausible
// zero.
std::optional<std::string> earlierCylinderWord(float value3) {
    if (!std::isfinite(value3))
        return std::nullopt;
    const double word = std::max(0.0, session::RoundToInteger(static_cast<double>(value3) * 101.2));
    if (word > 65535)
        return std::nullopt;
    return session::LongToBytesLE(static_cast<std::int32_t>(word));
}

// 3.5 gives 0 and 4.5 gives 2251; about -11.05 to 18.05 fits. A NaN would pass both range
// comparisons, since each is false for it, so it is refused beforehand.
std::optional<std::string> edc7CylinderWord(float value3) {
    if (!std::isfinite(value3))
        return std::nullopt;
    const double word = session::RoundToInteger((static_cast<double>(value3) - 3.5) * 2251);
    if (word < -32768 || word > 32767)
        return std::nullopt;
    return session::IntToBytesBE(static_cast<std::int16_t>(word));
}

// Two blanks followed by 1234567890 become 123456789. A serial of blanks alone becomes empty;
// trailing blanks within the first nine characters stay.
std::string trimPumpSerial(std::string_view serial) {
    const std::size_t start = serial.find_first_not_of(' ');
    std::string_view rest =
        start == std::string_view::npos ? std::string_view{} : serial.substr(start);
    if (rest.size() >= PumpSerialLength + 1)
        rest = rest.substr(0, PumpSerialLength);
    return std::string(rest);
}

// The result has 4 + 1 + 9 + 1 = 15 characters whatever the input lengths. A serial of nine
// characters or fewer keeps its leading blanks, because trimming starts above nine.
std::string pumpRecord(std::string_view code, std::string_view serial) {
    const std::string s =
        serial.size() > PumpSerialLength ? trimPumpSerial(serial) : std::string(serial);
    return padded(code, PumpCodeLength) + "*" + padded(s, PumpSerialLength) + "*";
}

// Within each record the code is at 0 to 3 and the serial at 5 to 13, both still blank-padded. The
// separators at 4 and 14 are skipped without being compared, and bytes beyond the sixth record are
// ignored.
std::optional<std::array<PumpRecord, CylinderCount>> splitPumpRecords(std::string_view bytes) {
    if (bytes.size() < static_cast<std::size_t>(CD::PumpRecordLength * CD::PumpRecordCount))
        return std::nullopt;
    std::array<PumpRecord, CylinderCount> records;
    for (std::size_t n = 0; n < records.size(); ++n) {
        const std::string_view r = bytes.substr(n * CD::PumpRecordLength, CD::PumpRecordLength);
        records[n] = {std::string(r.substr(0, PumpCodeLength)),
                      std::string(r.substr(PumpCodeLength + 1, PumpSerialLength))};
    }
    return records;
}

// All or nothing: every value is encoded before the caller gets a list, so a value that does not
// fit cannot leave a half-written cylinder. The cylinder is tested first because CylinderSlot
// throws outside 1 to 6. Below type 8 the list is the map alone, and value3 is not looked at.
std::optional<std::vector<TableWrite>> calibrationWrites(int engineType, int cylinder,
                                                         const CalValues& values,
                                                         std::string_view code,
                                                         std::string_view serial) {
    if (cylinder < 1 || cylinder > CylinderCount || !fitsSigned16(values.value1) ||
        !fitsSigned16(values.value2))
        return std::nullopt;
    std::vector<TableWrite> writes;
    if (isEdc7(engineType)) {
        const auto word = edc7CylinderWord(values.value3);
        if (!word)
            return std::nullopt;
        writes.push_back({cylinderMapOffset(engineType, cylinder),
                          edc7CylinderMap(values.value1, values.value2)});
        writes.push_back({cylinderWordOffset(engineType, cylinder), *word});
        writes.push_back({pumpRecordOffset(cylinder), pumpRecord(code, serial)});
        return writes;
    }
    writes.push_back({cylinderMapOffset(engineType, cylinder),
                      earlierCylinderMap(values.value1, values.value2)});
    if (engineType >= LetterTypes) {
        const auto word = earlierCylinderWord(values.value3);
        if (!word)
            return std::nullopt;
        writes.push_back({cylinderWordOffset(engineType, cylinder), *word});
    }
    return writes;
}

// A fifth digit is taken when text is selected, since it then replaces the selection. A letter is
// taken when the box holds exactly one character, which makes it the second: after "1", 'a' comes
// back as 'A'.
std::optional<char> pumpCodeKey(char key, int length, bool selection, int engineType) {
    if (isDigit(key)) {
        if (length >= PumpCodeLength && !selection)
            return std::nullopt;
        return key;
    }
    if (isCodeLetter(key) && engineType >= LetterTypes && length == 1)
        return static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
    return std::nullopt;
}

// Checks the code as entered, before padding: the blanks UnscrambleTempCode adds would fail the
// digit test. A lower-case letter is refused here, so callers convert to upper case first.
bool PumpCodeCharsValid(std::string_view code, int engineType) {
    if (code.empty() || code.size() > PumpCodeLength)
        return false;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const bool letter = i == 1 && engineType >= LetterTypes && isCodeLetter(code[i]) &&
                            std::isupper(static_cast<unsigned char>(code[i]));
        if (!isDigit(code[i]) && !letter)
            return false;
    }
    return true;
}

CodeRange codeRangeOf(int engineType) {
    return engineType >= LetterTypes ? CodeRange::From8 : CodeRange::Below8;
}

// Each line is checked in turn, and a bad one adds a problem and is skipped while the rest still
// load. "1a23 from8 100 -50 4.5" is stored under From8 and "1A23", as 4.5 fits both words (455 and
// 2251). Line numbers count comments and empty lines too, so a reported number matches the file.
PumpCodeTable parsePumpCodeTable(std::istream& in) {
    PumpCodeTable table;
    table.readable = true;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::string_view text(line);
        if (const auto hash = text.find('#'); hash != std::string_view::npos)
            text = text.substr(0, hash);
        // loadPumpCodeTable opens the file in binary mode, so a line ending in CR LF still carries
        // its CR here; without this cut it would stick to the last field.
        if (!text.empty() && text.back() == '\r')
            text.remove_suffix(1);
        const auto fields = fieldsOf(text);
        if (fields.empty())
            continue;
        const auto bad = [&](const std::string& why) {
            table.problems.push_back("line " + std::to_string(number) + ": " + why);
        };
        if (fields.size() != 5) {
            bad("5 fields expected");
            continue;
        }
        std::optional<CodeRange> range;
        if (fields[1] == "below8")
            range = CodeRange::Below8;
        else if (fields[1] == "from8")
            range = CodeRange::From8;
        if (!range) {
            bad("the range is neither below8 nor from8");
            continue;
        }
        std::string code(fields[0]);
        std::transform(code.begin(), code.end(), code.begin(), [](char c) {
            return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        });
        // The range stands in for an engine type: 8 permits the letter, 0 does not.
        if (!PumpCodeCharsValid(code, *range == CodeRange::From8 ? LetterTypes : 0)) {
            bad("the code is not a pump code of its range");
            continue;
        }
        const auto value1 = numberOf<long long>(fields[2]);
        const auto value2 = numberOf<long long>(fields[3]);
        const auto value3 = numberOf<float>(fields[4]);
        if (!value1 || !value2 || !value3) {
            bad("a value is not a number");
            continue;
        }
        // Has to come before the cast to int below, where 4294967297 could turn into 1 and pass as
        // a good value.
        if (!fitsSigned16(*value1) || !fitsSigned16(*value2)) {
            bad(!fitsSigned16(*value1) ? "CalValue1 outside -32768 to 32767"
                                       : "CalValue2 outside -32768 to 32767");
            continue;
        }
        const CalValues values{static_cast<int>(*value1), static_cast<int>(*value2), *value3};
        if (const std::string why = unfit(values, *range); !why.empty()) {
            bad(why);
            continue;
        }
        UnscrambleTempCode(code, *range == CodeRange::From8 ? LetterTypes : 0);
        // emplace leaves an existing entry alone, so the first of two equal codes wins. Equality
        // is judged on the internal code, which makes 1a23 and 1A23 duplicates; the same code in
        // the other range is a separate entry.
        if (!table.codes.emplace(std::pair{*range, code}, values).second)
            bad("the code is given twice");
    }
    return table;
}

// A file that cannot be opened gives an empty table with readable still false, which tells this
// case apart from a file with bad lines.
PumpCodeTable loadPumpCodeTable(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        PumpCodeTable table;
        table.problems.push_back("the file " + file.string() + " cannot be read");
        return table;
    }
    return parsePumpCodeTable(in);
}

// The folder is known once the application object exists, so this must not run before that.
std::filesystem::path defaultPumpCodeFile() {
    return std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) /
           PumpCodeFileName;
}

// The characters keep their order. The table's keys and the lookups both go through here, so a
// change to this form must serve both; applying it twice gives the same result.
void UnscrambleTempCode(std::string& tempCode, int /*engineType*/) {
    std::transform(tempCode.begin(), tempCode.end(), tempCode.begin(), [](char c) {
        return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    });
    if (tempCode.size() < PumpCodeLength)
        tempCode.resize(PumpCodeLength, ' ');
}

// Compares exactly, so pumpCode must already be in internal form: "12" without its two blanks is
// not found.
bool ValidPumpCode(const PumpCodeTable& table, std::string_view pumpCode, int engineType) {
    return table.codes.contains({codeRangeOf(engineType), std::string(pumpCode)});
}

std::optional<CalValues> PumpCodeToValues(const PumpCodeTable& table, std::string_view pumpCode,
                                          std::string_view /*enteredCode*/, int engineType) {
    const auto it = table.codes.find({codeRangeOf(engineType), std::string(pumpCode)});
    if (it == table.codes.end())
        return std::nullopt;
    return it->second;
}

} // namespace qwl3::engine
