#include "maintenance/labelrules.h"

#include "codec/cp1252.h"

namespace qwl3::maintenance {

namespace {

bool printableByte(unsigned char b) {
    if (b < 0x20 || b == 0x7F)
        return false;
    // The five bytes Windows-1252 leaves undefined.
    return b != 0x81 && b != 0x8D && b != 0x8F && b != 0x90 && b != 0x9D;
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

} // namespace

bool labelCharacter(char32_t c) {
    for (unsigned b = 0x20; b <= 0xFF; ++b) {
        if (printableByte(static_cast<unsigned char>(b)) &&
            platform::cp1252ToCodePoint(static_cast<unsigned char>(b)) == c)
            return true;
    }
    return false;
}

std::string labelBoxText(std::string_view utf8) {
    // Characters outside Windows-1252 become a zero byte and are dropped with the controls.
    const std::string bytes = platform::utf8ToCp1252(utf8, '\0');
    std::string kept;
    for (const char c : bytes) {
        if (kept.size() == LabelLength)
            break;
        if (printableByte(static_cast<unsigned char>(c)))
            kept += c;
    }
    return platform::cp1252ToUtf8(kept);
}

std::string shownLabel(std::string_view read, std::string_view defaultName) {
    if (read.empty() || read.front() == '\0')
        return std::string(defaultName);
    return platform::cp1252ToUtf8(read.substr(0, read.find('\0')));
}

std::string labelBytes(std::string_view box, std::string_view shownAtLoad, std::string_view read,
                       std::string_view defaultName) {
    if (box == shownAtLoad && !read.empty() && read.front() != '\0')
        return std::string(read);
    const std::string_view text = trimmed(box);
    if (text.empty() || text == trimmed(defaultName))
        return std::string(1, '\0');
    std::string bytes = platform::utf8ToCp1252(box).substr(0, LabelLength);
    bytes.resize(LabelLength, '\0');
    return bytes;
}

} // namespace qwl3::maintenance
