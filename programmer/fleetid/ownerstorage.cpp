/*
 * Converts text between an edit box and a fixed-length field of single bytes, and limits what an
 * edit may add. The editing path counts bytes as the writing path does, a line end as two, so a
 * text kept within the limit is not cut when it is stored.
 */
#include "fleetid/ownerstorage.h"

#include "codec/cp1252.h"

#include <algorithm>

#include "tables/ownerstoragedata.h"

namespace qwl3::fleetid {

namespace OS = tables::OwnerStorageData;

std::optional<int> ownerStorageLength(int step, std::optional<int> tableLength) {
    if (step < OS::LengthFromStep)
        return OS::FixedTextLength;
    if (!tableLength)
        return std::nullopt;
    return *tableLength - OS::TextOffset;
}

namespace {

// The byte of one character, nullopt when Windows-1252 has no printable byte for it.
std::optional<char> printableByte(QChar c) {
    // The replacement byte 0 marks a character the code page lacks; a printable replacement could
    // not be told from real text.
    const std::string bytes = platform::utf8ToCp1252(QString(c).toStdString(), '\0');
    if (bytes.size() != 1 || bytes[0] == '\0')
        return std::nullopt;
    if (!platform::isPrintableCp1252(static_cast<unsigned char>(bytes[0])))
        return std::nullopt;
    return bytes[0];
}

} // namespace

std::string ownerStorageEncoding(const QString& text) {
    std::string out;
    for (const QChar c : text) {
        if (c == '\n')
            out += "\r\n";
        else if (c == '\r')
            continue; // a CR of its own goes with the LF that follows
        else
            out += platform::utf8ToCp1252(QString(c).toStdString());
    }
    return out;
}

std::string ownerStorageBytes(const QString& text, int length) {
    return ownerStorageBytes(ownerStorageEncoding(text), length);
}

std::string ownerStorageBytes(std::string bytes, int length) {
    while (!bytes.empty() && bytes.back() == ' ')
        bytes.pop_back();
    // Trimming precedes the cut, so a blank can still end the field: "ab cd" cut to 3 bytes keeps
    // "ab ".
    bytes.resize(static_cast<std::size_t>(std::max(length, 0)), '\0');
    return bytes;
}

QString ownerStorageText(const std::string& bytes) {
    std::string shown = bytes.substr(0, bytes.find('\0'));
    std::string lines;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] == '\r' && i + 1 < shown.size() && shown[i + 1] == '\n')
            continue;
        lines += shown[i];
    }
    return QString::fromStdString(platform::cp1252ToUtf8(lines));
}

QString ownerStorageLimited(const QString& text, int length) {
    QString out;
    int used = 0;
    for (const QChar c : text) {
        int size = 1;
        if (c == '\n')
            size = 2;
        else if (c != '\t' && !printableByte(c))
            continue;
        // The first character that does not fit ends the text; shorter ones after it are not
        // tried.
        if (used + size > length)
            break;
        used += size;
        out += c;
    }
    return out;
}

// The shared head and tail bound the edit, and the tail stops short of the head so that no
// character counts twice. "abc" turned into "abXYc" with a length of 4 keeps "ab" and "c", 3
// bytes, so only X fits and "abXc" results.
QString ownerStorageEdit(const QString& before, const QString& after, int length) {
    qsizetype prefix = 0;
    while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    const QString head = after.left(prefix);
    const QString tail = after.right(suffix);
    const QString inserted = after.mid(prefix, after.size() - prefix - suffix);
    const auto kept = static_cast<int>(ownerStorageEncoding(head + tail).size());
    return head + ownerStorageLimited(inserted, std::max(0, length - kept)) + tail;
}

} // namespace qwl3::fleetid
