#pragma once

// One parameter of a controller table, as data: where it lies (table, offset, width, bits),
// what its counts mean (scale, bias, unit, inversion, code texts) and from which software step
// it exists. The decoders turn the bytes read into a value; the encoders take the bytes read
// and change only the parameter's own bits, so every other bit and byte is written back as
// read. Unit systems, the text a box shows and the text a report prints are in units.h.
//
// Declaring a parameter: a constant with designated initialisers, members in the order of the
// struct below; leave out what keeps its default.
//
//     inline constexpr Parameter FanMovingTime{.name = "FanMovingTime", .entry = 238,
//                                              .offset = 28, .kind = Kind::Word, .scale = 25,
//                                              .unit = Unit::Seconds};
//     inline constexpr Parameter SleepAlert{.name = "SleepAlert", .entry = 238, .offset = 31,
//                                           .kind = Kind::Flag, .inverted = true,
//                                           .firstStep = 16};
//
// Each table has its own header (customerdata.h, optiondata.h, ...) holding its parameters
// and the list of them; catalogue.h lists the tables.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace tables {

enum class Kind {
    Bit,      // the mask's bits (one, normally): on when they are set; inverted: when clear
    BitGroup, // the mask's bits as a number (shifted down to bit 0), with code texts or not
    Flag,     // the whole field as a switch: on when not 0, written 1 or 0; inverted: on when
              // 0, written 0 when on and 1 when off; a field already in the state written
              // keeps its value
    Byte,     // numbers of 1, 2 and 4 bytes, low byte first, unsigned unless isSigned;
    Word,     // engineering value = counts / scale + bias, in the parameter's unit
    Dword,
    Text, // `length` bytes, one character per byte, as stored
    Code, // one of the code texts (a value without a text is kept as it is)
};

// Whether fields of this kind hold a number (an engineering value).
constexpr bool isNumber(Kind kind) {
    return kind == Kind::Byte || kind == Kind::Word || kind == Kind::Dword;
}

// The unit of an engineering value, which the technician's unit system turns into the unit
// shown (units.h). Speeds are in mph, temperatures in degrees Fahrenheit.
enum class Unit {
    None,
    Seconds,     // "secs"
    Minutes,     // "mins"
    Percent,     // "%"
    Rpm,         // "rpm"
    Speed,       // mph, shown in the speed unit
    SpeedRate,   // mph per second, shown in the speed unit per second
    Temperature, // degrees Fahrenheit, shown as the kernel's FromFahrenheit shows them
    Economy,     // the economy unit's name (a code's text is followed by it)
};

// How an engineering value becomes whole counts.
enum class Rounding {
    HalfAwayFromZero, // the kernel's RoundToInteger
    HalfEven,
};

// Where the table is: a vehicle controller table by its table-255 directory entry, or an
// engine controller table by its number.
enum class Source { VehicleDirectory, EngineTable };

struct CodeText {
    std::int64_t code;
    std::string_view text;
};

struct Parameter {
    std::string_view name; // unique in the catalogue
    int entry = 0;         // directory entry (or engine table number)
    Source source = Source::VehicleDirectory;
    int offset = 0;         // byte offset in the table
    int length = 0;         // bytes; 0: the kind's width (Word 2, Dword 4, every other 1)
    Kind kind = Kind::Byte; //
    std::uint32_t mask = 0; // Bit, BitGroup, Code: the bits owned in the field read as a
                            // little-endian number; 0: every bit of the field
    bool isSigned = false;  // numbers: two's complement
    double scale = 1;       // numbers: counts per unit
    double bias = 0;        // numbers: added after the scale
    Unit unit = Unit::None; //
    int decimals = 4;       // numbers: at most this many decimals shown
    Rounding rounding = Rounding::HalfAwayFromZero;
    bool inverted = false;                // Bit, Flag
    int firstStep = 0;                    // the software step from which the parameter exists
    std::span<const CodeText> codes = {}; // Code, BitGroup; Bit and Flag: texts of 0 and 1
};

// A decoded value: Bit and Flag give bool, BitGroup and Code std::int64_t, the numbers double
// (the engineering value), Text std::string.
using Value = std::variant<bool, std::int64_t, double, std::string>;

// A step at which every parameter exists.
inline constexpr int AnyStep = 1 << 30;

// The number of bytes the parameter covers.
int width(const Parameter& p);
// The mask of the bits the parameter owns in its field.
std::uint32_t ownedBits(const Parameter& p);
// Whether the parameter exists at this software step (from its first step on).
bool existsAt(const Parameter& p, int step);
// The text of a code; empty when the parameter has none for it.
std::string_view codeText(const Parameter& p, std::int64_t code);
// The index of a code in the parameter's code list, or -1.
int codeIndex(const Parameter& p, std::int64_t code);

// A parameter's bytes within a longer read that started at table offset `from`: as many as
// the read holds (empty when it ends before them).
std::string_view slice(const Parameter& p, std::string_view block, int from);
// The block with the parameter's bytes replaced (the block grows with zero bytes to hold them).
void splice(const Parameter& p, std::string& block, int from, std::string_view bytes);

// Decoders of the parameter's bytes (missing bytes count as 0).
// The owned bits shifted down to bit 0, sign-extended when the parameter is signed.
std::int64_t rawValue(const Parameter& p, std::string_view bytes);
// Bit and Flag with their inversion; any other kind: its raw value is not 0.
bool isOn(const Parameter& p, std::string_view bytes);
// Numbers: counts / scale + bias; other kinds: the raw value.
double engineering(const Parameter& p, std::string_view bytes);
// Text: the bytes as stored.
std::string text(const Parameter& p, std::string_view bytes);
// The value of the parameter's kind.
Value decode(const Parameter& p, std::string_view bytes);

// Encoders. Each returns `read` (cut or padded with zero bytes to the parameter's width) with
// only the parameter's own bits replaced.
// Bit and Flag (with inversion).
std::string encodeOn(const Parameter& p, bool on, std::string_view read);
// The owned bits := raw (shifted into place), clamped to what they can hold.
std::string encodeRaw(const Parameter& p, std::int64_t raw, std::string_view read);
// Numbers: (value - bias) x scale, rounded as the parameter says and clamped; other kinds
// take the value as their raw value.
std::string encodeEngineering(const Parameter& p, double value, std::string_view read);
// Text: the characters, cut or padded with zero bytes to the width.
std::string encodeText(const Parameter& p, std::string_view text, std::string_view read);
// The value of the parameter's kind (std::bad_variant_access for another one).
std::string encode(const Parameter& p, const Value& value, std::string_view read);

} // namespace tables
