#pragma once

// The customer label screen's rules without widgets. Texts are UTF-8 as the boxes hold them;
// the controller's label bytes are Windows-1252, one byte per character, 16 at most.

#include <string>
#include <string_view>

namespace qwl3::maintenance {

inline constexpr std::size_t LabelLength = 16;

// Whether a character may stand in a label: a printable Windows-1252 character.
bool labelCharacter(char32_t c);

// A text as a label box takes it (typed, pasted or set): the characters that may stand in a
// label, the first 16 of them.
std::string labelBoxText(std::string_view utf8);

// What the box shows for the 16 bytes read: the text up to the first zero byte, or the
// default name when the first byte is 0.
std::string shownLabel(std::string_view read, std::string_view defaultName);

// The bytes a save writes at the label's offset: the bytes read when the box still holds what
// the load showed for a label; one zero byte (no label) for a box that is blank or holds the
// default name, both trimmed of blanks; otherwise the text as typed, zero-filled to 16 bytes.
std::string labelBytes(std::string_view box, std::string_view shownAtLoad, std::string_view read,
                       std::string_view defaultName);

} // namespace qwl3::maintenance
