#pragma once

#include <string>
#include <string_view>

namespace platform {

// Controller text is one byte per character in Windows-1252. These convert between those
// bytes and UTF-8 for display and for the text files the programs write.

// Every byte maps to one character; the five bytes that Windows-1252 leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control of the same number, so that
// decoding never loses a byte and encoding gives the same bytes back.
std::string cp1252ToUtf8(std::string_view bytes);

// Characters that Windows-1252 cannot hold, and malformed UTF-8, become `replacement`.
std::string utf8ToCp1252(std::string_view utf8, char replacement = '?');

// The Unicode code point of one Windows-1252 byte.
char32_t cp1252ToCodePoint(unsigned char byte);

// Whether a byte is a printable Windows-1252 character (not a control, not one of the five
// undefined bytes).
bool isPrintableCp1252(unsigned char byte);

// The printable Windows-1252 characters of a UTF-8 text, the first `maxChars` of them, as UTF-8.
std::string printableCp1252Text(std::string_view utf8, std::size_t maxChars);

// A fixed-length controller text as UTF-8 for display: its zero bytes (the unused places of
// the field) show as nothing.
std::string cp1252FieldToUtf8(std::string_view bytes);

} // namespace platform
