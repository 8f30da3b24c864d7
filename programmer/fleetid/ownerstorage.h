#pragma once

// The owner storage text of table 260 as the owner storage screen edits it: its length by
// software step, the bytes written for a text and the text shown for the bytes read. Line ends
// are CR LF in the table and "\n" in the box; the text is Windows-1252, one byte a character.

#include <QString>

#include <optional>
#include <string>

namespace qwl3::fleetid {

// The text's length L: fixed below the step that gives the table's length, else the length
// read (nullopt when it could not be read) less the text's offset. An L of 0 or less leaves
// nothing to edit.
std::optional<int> ownerStorageLength(int step, std::optional<int> tableLength);

// The bytes a text takes in the table (line ends as CR LF), without any trimming.
std::string ownerStorageEncoding(const QString& text);

// The L bytes written for a text: trailing blanks removed (only blanks), cut to L, padded
// with bytes 0 to L.
std::string ownerStorageBytes(const QString& text, int length);
// The same for bytes as they stand (a text as read, its line ends kept).
std::string ownerStorageBytes(std::string bytes, int length);

// The text shown for the bytes read: up to the first byte 0.
QString ownerStorageText(const std::string& bytes);

// What a box may hold after an edit: the characters that have a printable Windows-1252 byte,
// line ends and tabs, as far as they fit in `length` bytes.
QString ownerStorageLimited(const QString& text, int length);

// The text after an edit turned `before` into `after`: what the edit inserted, limited as
// ownerStorageLimited limits it to the bytes the rest of the text leaves free.
QString ownerStorageEdit(const QString& before, const QString& after, int length);

} // namespace qwl3::fleetid
