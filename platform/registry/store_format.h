#pragma once

#include "registry/registry.h"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The in-memory key tree of the settings store and its text form.
//
// The file is line based and plain ASCII:
//
//   # comment
//   [Software\Kelvor Zoruda, Inc\Common]
//   "Port Number" = dword 1
//   "Vendor DLL" = string "C:\Windows\adapter.dll"
//   "" = binary hex:01ff
//
// A key line holds the key's full path in brackets; the value lines below it belong to it.
// Missing parent keys are implied. A value line is a quoted name, "=", a type (string,
// binary, dword, or a decimal type number) and the data in one of three forms: a quoted text
// (the bytes followed by one NUL), hex: and two hex digits per byte, or a decimal number (four
// bytes, little-endian). In names and quoted texts, control bytes, bytes from 0x7f, '%' and
// '"' are written as %XX. Blank lines and lines starting with '#' are ignored.
namespace platform::regstore {

struct Value {
    std::string name;
    RegValue value;
};

struct Key {
    std::string name;
    std::vector<Value> values;
    std::vector<Key> children;
};

struct ParseError : std::runtime_error {
    ParseError(std::size_t lineNumber, const std::string& what)
        : std::runtime_error(what), line(lineNumber) {}
    std::size_t line;
};

bool sameName(std::string_view a, std::string_view b);

// The non-empty parts of a backslash-separated key path.
std::vector<std::string_view> splitPath(std::string_view path);

// The key at `path` below `root`, or nullptr.
const Key* findKey(const Key& root, const std::vector<std::string_view>& path);
Key* findKey(Key& root, const std::vector<std::string_view>& path);
// The key at `path`, created with its missing parents.
Key& makeKey(Key& root, const std::vector<std::string_view>& path);

const Value* findValue(const Key& key, std::string_view name);

// Throws ParseError (with the 1-based line) for text that is not a valid store.
Key parse(std::string_view text);
std::string serialize(const Key& root);

} // namespace platform::regstore
