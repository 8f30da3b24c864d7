#pragma once

// What the fleet display's files share: the boxes' conversions and keys, and the helpers that
// turn table bytes into what the controls show. Used by fltdisp*.cpp only.

#include "fleet/fltdisprules.h"
#include "parameterscreenframe.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

class QComboBox;
class QObject;

namespace qwl3::fltdispparts {

// A box with a conversion, with the field it edits.
struct BoxRule {
    const char* name;
    fleet::Box box;
};
std::span<const BoxRule> boxRules();

// The keys a box takes, and its conversion; nothing for a control without one.
std::optional<fleet::BoxKeys> keysOf(const QObject* o);
std::optional<fleet::Box> boxRuleOf(const QObject* o);

inline QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// A little-endian word, the value held to what 16 bits take.
std::string word(std::int64_t value);
int wordOf(const std::string& b, std::size_t at = 0);

TableField tableField(int table, int offset, int length);

// A byte with bit n set or cleared.
inline std::uint8_t withBit(std::uint8_t byte, int n, bool on) {
    return static_cast<std::uint8_t>(on ? byte | (1u << n) : byte & ~(1u << n));
}

// Sets a list to a stored code's entry; a code without one gets an "Unknown (n)" entry at the
// end, so that the value is shown and, left alone, written back as read.
void selectCode(QComboBox* combo, int index, int count, int code);

} // namespace qwl3::fltdispparts
