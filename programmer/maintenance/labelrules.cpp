/*
 * Turns customer label text between the UTF-8 of the boxes and the Windows-1252 bytes of the
 * controller. Shown text ends at the first zero byte, and a save reuses the bytes read while the
 * box still holds what was shown.
 */
#include "maintenance/labelrules.h"

#include "codec/cp1252.h"

namespace qwl3::maintenance {

namespace {

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

} // namespace

bool labelCharacter(char32_t c) {
    for (unsigned b = 0x20; b <= 0xFF; ++b) {
        if (platform::isPrintableCp1252(static_cast<unsigned char>(b)) &&
            platform::cp1252ToCodePoint(static_cast<unsigned char>(b)) == c)
            return true;
    }
    return false;
}

std::string labelBoxText(std::string_view utf8) {
    return platform::printableCp1252Text(utf8, LabelLength);
}

std::string shownLabel(std::string_view read, std::string_view defaultName) {
    if (read.empty() || read.front() == '\0')
        return std::string(defaultName);
    return platform::cp1252ToUtf8(read.substr(0, read.find('\0')));
}

std::string labelBytes(std::string_view box, std::string_view shownAtLoad, std::string_view read,
                       std::string_view defaultName) {
    // Returning the bytes read keeps whatever follows their first zero byte, which the box never
    // showed.
    if (box == shownAtLoad && !read.empty() && read.front() != '\0')
        return std::string(read);
    const std::string_view text = trimmed(box);
    if (text.empty() || text == trimmed(defaultName))
        return std::string(1, '\0');
    // Conversion comes before the cut, so the 16 counts controller bytes; a UTF-8 character can
    // take several.
    std::string bytes = platform::utf8ToCp1252(box).substr(0, LabelLength);
    bytes.resize(LabelLength, '\0');
    return bytes;
}

} // namespace qwl3::maintenance
