#pragma once

#include "registry/registry.h"

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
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
//
// Key paths are bounded as the registry bounds them: at most kMaxKeyDepth names of at most
// kMaxKeyNameLength bytes each. A key line past either bound makes the text invalid.
namespace platform::regstore {

inline constexpr std::size_t kMaxKeyNameLength = 255;
inline constexpr std::size_t kMaxKeyDepth = 512;

struct Value {
    std::string name;
    RegValue value;
};

// One key: its values and subkeys in stored order, found by name without regard to ASCII
// case in constant time.
class Key {
public:
    explicit Key(std::string name = {}) : name_(std::move(name)) {}
    // Frees the subtree without recursion.
    ~Key();
    Key(const Key&) = default;
    Key& operator=(const Key&) = default;
    Key(Key&&) noexcept = default;
    Key& operator=(Key&&) noexcept = default;

    const std::string& name() const { return name_; }
    const std::vector<Value>& values() const { return values_; }
    const std::vector<Key>& children() const { return children_; }

    const Key* child(std::string_view name) const;
    Key* child(std::string_view name);
    // The child of that name, created (last in order) when missing.
    Key& obtainChild(std::string_view name);
    // False when there is no such child.
    bool removeChild(std::string_view name);

    const Value* value(std::string_view name) const;
    // Adds the value, or replaces the data of the value of that name (keeping its spelling);
    // false when it already held exactly this.
    bool setValue(std::string_view name, const RegValue& v);
    // False when there is no such value.
    bool removeValue(std::string_view name);

private:
    std::string name_;
    std::vector<Value> values_;
    std::vector<Key> children_;
    // Folded name to position.
    std::unordered_map<std::string, std::size_t> valueIndex_;
    std::unordered_map<std::string, std::size_t> childIndex_;
};

struct ParseError : std::runtime_error {
    ParseError(std::size_t lineNumber, const std::string& what)
        : std::runtime_error(what), line(lineNumber) {}
    std::size_t line;
};

bool sameName(std::string_view a, std::string_view b);

// The non-empty parts of a backslash-separated key path, or nothing when the path is deeper
// than kMaxKeyDepth or one of its names longer than kMaxKeyNameLength (no such key can exist).
std::optional<std::vector<std::string_view>> splitPath(std::string_view path);

// The key at `path` below `root`, or nullptr.
const Key* findKey(const Key& root, const std::vector<std::string_view>& path);
Key* findKey(Key& root, const std::vector<std::string_view>& path);
// The key at `path`, created with its missing parents.
Key& makeKey(Key& root, const std::vector<std::string_view>& path);

// Throws ParseError (with the 1-based line) for text that is not a valid store. Linear in
// the size of the text.
Key parse(std::string_view text);
std::string serialize(const Key& root);

} // namespace platform::regstore
