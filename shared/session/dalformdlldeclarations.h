#pragma once

// Byte, rounding and flag-bit codecs shared by every screen: readers that take values off
// the front of the reply buffer, writers that turn numbers into byte strings for table
// writes, rounding for display and entry, flag bits of 16-bit words, and readers of byte
// arrays. Byte strings hold one character per controller byte.

#include "session/replybuffer.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace session {

// Readers. Each takes its bytes from the front of the buffer, in the order received. A Fixed
// buffer gives blanks (32) past the data of the last read; on a Variable buffer a reader that
// runs empty gives 0 (the bytes it did take are gone). The overloads without a buffer read
// the kernel's ReplyBuffer.
int TakeByte(ReplyBuffer& buffer);
float TakeWordLE(ReplyBuffer& buffer);       // unsigned, first byte low
float TakeWordBE(ReplyBuffer& buffer);       // unsigned, first byte high
float TakeSignedWordLE(ReplyBuffer& buffer); // -32768 to 32767, first byte low
double TakeDwordLE(ReplyBuffer& buffer);     // unsigned 32-bit, first byte least significant
double TakeDwordBE(ReplyBuffer& buffer);     // unsigned 32-bit, first byte most significant

int TakeByte();
float TakeWordLE();
float TakeWordBE();
float TakeSignedWordLE();
double TakeDwordLE();
double TakeDwordBE();

// Writers.
std::string ByteToChar(int value); // the low 8 bits
// A negative value is written as its 16-bit two's complement (-1 gives FF FF).
std::string IntToBytesBE(std::int16_t value);
std::string IntToBytesLE(std::int16_t value);
// 0 to 65535; a negative value is written as 0, a larger one as 65535.
std::string LongToBytesBE(std::int32_t value);
std::string LongToBytesLE(std::int32_t value);
// A whole number; a negative value is written as 0, others modulo 2^32.
std::string DwordToBytesBE(double value);
std::string DwordToBytesLE(double value);

// Rounding. Each goes through a fixed-point step of four decimal places (nearest 0.0001, an
// exact tie to the even digit, then the fraction dropped), which absorbs representation
// error: RoundToDecimals(1.005, 2) is 1.01.
double RoundToInteger(double x);         // halves away from zero
float RoundToIntegerSingle(float x);     // the same in single precision
double TruncateNumber(double x);         // fraction dropped, toward zero
double RoundToDecimals(double x, int n); // n decimals (0-4, clamped), halves away from zero
// x with exactly n decimals (0-15) and a point, whatever the process's locale says.
std::string FixedDecimalsText(double x, int n);
// x with at most `significant` digits (1-17) and a point, as printf's %.*g writes it in the
// "C" locale, whatever the process's locale says.
std::string SignificantDigitsText(double x, int significant);
// The number at the start of text (leading blanks and a '+' skipped), read with a point
// whatever the process's locale says, as strtod reads in the "C" locale; `used` (when given)
// gets the characters read, 0 when no number starts the text (the value is then 0).
double PointNumber(std::string_view text, std::size_t* used = nullptr);

// Flag bits of a 16-bit word. A mask below 256 acts on the low byte; a mask of 256 or more
// acts on the high byte only, with the mask's high byte as the bits (its low byte ignored).
// The setters refuse an odd mask other than 1: false, the word unchanged.
bool SetWordBits(std::uint16_t& word, std::uint16_t mask);
bool ClearWordBits(std::uint16_t& word, std::uint16_t mask);
// True when every bit the mask acts on (as above) is set in the word.
bool TestWordBits(std::uint16_t word, std::uint16_t mask);

// Readers of byte arrays at index i. A read past the end of the array throws
// std::out_of_range.
std::uint32_t ArrayDwordLE(std::span<const std::uint8_t> bytes, std::size_t i);
std::uint32_t ArrayDwordBE(std::span<const std::uint8_t> bytes, std::size_t i);
std::int16_t ArraySignedWordLE(std::span<const std::uint8_t> bytes, std::size_t i);
std::int16_t ArraySignedWordBE(std::span<const std::uint8_t> bytes, std::size_t i);
// The whole array as one unsigned number, first byte most significant; more than eight
// bytes throw std::length_error.
std::uint64_t BytesToNumberBE(std::span<const std::uint8_t> bytes);

std::uint32_t ArrayDwordLE(std::string_view bytes, std::size_t i);
std::uint32_t ArrayDwordBE(std::string_view bytes, std::size_t i);
std::int16_t ArraySignedWordLE(std::string_view bytes, std::size_t i);
std::int16_t ArraySignedWordBE(std::string_view bytes, std::size_t i);
std::uint64_t BytesToNumberBE(std::string_view bytes);

} // namespace session
