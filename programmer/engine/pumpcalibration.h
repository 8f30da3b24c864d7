#pragma once

// The unit pump calibration without widgets: where each cylinder's calibration lies in engine
// table 2 (CylinderSlot), the bytes of the maps, words and pump records, the code entry
// rules, and the pump code table that turns an entered code into the three calibration values.
//
// The pump code table is a text file beside the program (PumpCodeFileName), one code a line:
//     CODE  RANGE  CalValue1  CalValue2  CalValue3
// CODE is the code as entered (1-4 characters), RANGE "below8" (engine types below 8) or
// "from8" (8 and above), CalValue1 and CalValue2 whole numbers, CalValue3 a decimal number.
// Fields are separated by blanks or tabs; "#" starts a comment; empty lines are skipped. A
// line whose fields are bad, or whose values do not fit the words the range's engines store,
// is skipped and reported.

#include <array>
#include <filesystem>
#include <istream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qwl3::engine {

inline constexpr int CylinderCount = 6;
inline constexpr int PumpCodeLength = 4;
inline constexpr int PumpSerialLength = 9;
inline constexpr const char* PumpCodeFileName = "pumpcodes.txt";

// Types 100 and above: pump records, big-endian words, 48-byte map slots.
bool isEdc7(int engineType);
// The slot of cylinder 1-6 (maps and words are stored in slot order).
int CylinderSlot(int cylinder);

// Offsets in engine table 2 of a cylinder's calibration.
int pumpRecordOffset(int cylinder);
int cylinderMapOffset(int engineType, int cylinder);
int cylinderWordOffset(int engineType, int cylinder);

// The values one pump code stands for.
struct CalValues {
    int value1 = 0;   // CalValue1
    int value2 = 0;   // CalValue2
    float value3 = 0; // CalValue3
    bool operator==(const CalValues&) const = default;
};

// The maps: 15 little-endian words (earlier family), 17 big-endian words (EDC7 family), two's
// complement.
std::string earlierCylinderMap(int value1, int value2);
std::string edc7CylinderMap(int value1, int value2);
// The words; nullopt when the value does not fit. Earlier family: RoundToInteger(v3 x 101.2),
// a negative result taken as 0, unsigned. EDC7: RoundToInteger((v3 - 3.5) x 2251), signed.
std::optional<std::string> earlierCylinderWord(float value3);
std::optional<std::string> edc7CylinderWord(float value3);

// The serial number on losing the focus: leading blanks dropped, cut to 9 when 10 or more
// characters remain.
std::string trimPumpSerial(std::string_view serial);
// A pump record: the code cut or blank-padded to 4, "*", the serial (trimmed when longer than
// 9, then blank-padded to 9), "*".
std::string pumpRecord(std::string_view code, std::string_view serial);

// One cylinder's stored code and serial number.
struct PumpRecord {
    std::string code;
    std::string serial;
    bool operator==(const PumpRecord&) const = default;
};
// The six records of the 90 bytes from offset 1 (cylinder order); nullopt for fewer bytes.
std::optional<std::array<PumpRecord, CylinderCount>> splitPumpRecords(std::string_view bytes);

// One write of a save.
struct TableWrite {
    int offset = 0;
    std::string bytes;
    bool operator==(const TableWrite&) const = default;
};
// The writes of a save, in order: map, word (earlier types 8 and above, EDC7), pump record
// (EDC7). Nullopt when a value does not fit its word.
std::optional<std::vector<TableWrite>> calibrationWrites(int engineType, int cylinder,
                                                         const CalValues& values,
                                                         std::string_view code,
                                                         std::string_view serial);

// ---- Code entry ----

// The character a key press puts into the code box (letters in upper case), or nullopt: the
// key is refused with a beep. length: the characters the box holds; selection: some of them
// are selected.
std::optional<char> pumpCodeKey(char key, int length, bool selection, int engineType);
// The format check: 1-4 characters, digits, and for types 8 and above A-H, J or K in second
// place.
bool PumpCodeCharsValid(std::string_view code, int engineType);

// ---- The pump code table ----

enum class CodeRange { Below8, From8 };
CodeRange codeRangeOf(int engineType);

struct PumpCodeTable {
    bool readable = false;                                        // the file was read
    std::map<std::pair<CodeRange, std::string>, CalValues> codes; // by internal code
    std::vector<std::string> problems; // the file's or its lines', one text each
};

PumpCodeTable parsePumpCodeTable(std::istream& in);
PumpCodeTable loadPumpCodeTable(const std::filesystem::path& file);
// PumpCodeFileName in the program's folder.
std::filesystem::path defaultPumpCodeFile();

// The internal code of an entered one: upper case, blank-padded on the right to 4.
void UnscrambleTempCode(std::string& tempCode, int engineType);
// Whether the table holds the internal code for the engine's range.
bool ValidPumpCode(const PumpCodeTable& table, std::string_view pumpCode, int engineType);
// The values of a code ValidPumpCode accepted.
std::optional<CalValues> PumpCodeToValues(const PumpCodeTable& table, std::string_view pumpCode,
                                          std::string_view enteredCode, int engineType);

} // namespace qwl3::engine
