#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Value types, numbered as Windows numbers them.
enum class RegType : std::uint32_t { String = 1, Binary = 3, Dword = 4 };

// A value's raw bytes as Windows keeps them: a String's data ends with its NUL
// (size = length + 1), a Dword is 4 bytes little-endian.
struct RegValue {
    RegType type;
    std::vector<std::uint8_t> data;

    bool operator==(const RegValue&) const = default;
};

// The store could not be read or written, or its file is damaged. The message names the
// file (and, for a damaged file, the line).
class RegistryError : public std::runtime_error {
public:
    using runtime_error::runtime_error;
};

// The per-user settings store that stands in for HKEY_CURRENT_USER: a tree of keys with
// typed values, kept in one text file.
//
// Keys are paths of names separated by backslashes ("Software\\Kelvor Zoruda, Inc\\Common");
// empty path parts are ignored, and the empty path names no key. A path holds at most 512
// names of at most 255 bytes each, as in the registry: no longer path names a key (readers
// find nothing, createKey gives false). Key and value names match without regard to ASCII
// case and keep the spelling they were created with. The empty value name is the key's
// default value.
//
// Every call sees the file as it is: the process keeps one parsed copy of each store file
// and reads the file again only when it was replaced or changed (its inode, size or
// modification time), so many reads cost one parse. Readers never create or change
// anything; a missing file is an empty store. Writers lock the store against other writers
// (in this and other processes), re-read it, apply their change and replace the file
// atomically (mode 0600, its folder created with mode 0700), removing what writers killed
// half way left behind. A damaged file makes readers and writers alike throw RegistryError,
// and is never rewritten; so does a file of more than kMaxFileSize bytes ("settings file too
// large"; a change that would make the file larger is not written either) and anything but a
// regular file in the store's place (a FIFO or a device is refused without being read).
// Failing file access also throws RegistryError; false from a writer means the change did
// not apply (a missing key or value).
class Registry {
public:
    static constexpr std::uintmax_t kMaxFileSize = 16 * 1024 * 1024;

    // $XDG_CONFIG_HOME/kdor/registry, with ~/.config when XDG_CONFIG_HOME is unset or relative.
    static std::filesystem::path defaultPath();

    explicit Registry(std::filesystem::path file = defaultPath());

    const std::filesystem::path& file() const { return file_; }

    bool keyExists(std::string_view key) const;
    std::optional<RegValue> queryValue(std::string_view key, std::string_view name) const;
    // The value's text up to its first NUL, whatever its type.
    std::optional<std::string> queryString(std::string_view key, std::string_view name) const;
    // Only a value of exactly 4 bytes, whatever its type.
    std::optional<std::uint32_t> queryDword(std::string_view key, std::string_view name) const;
    // Direct children and value names, in stored order and spelling; empty for a missing key.
    // The empty path lists the top-level keys.
    std::vector<std::string> subKeys(std::string_view key) const;
    std::vector<std::string> valueNames(std::string_view key) const;

    // Creates the key and its missing parents; true if it exists afterwards.
    bool createKey(std::string_view key);
    // Sets a value of an existing key; false when the key does not exist.
    bool setValue(std::string_view key, std::string_view name, const RegValue& v);
    bool setString(std::string_view key, std::string_view name, std::string_view text);
    bool setDword(std::string_view key, std::string_view name, std::uint32_t v);
    // False when the key or the value does not exist.
    bool deleteValue(std::string_view key, std::string_view name);
    // The key and everything under it; false when it does not exist.
    bool deleteKey(std::string_view key);

private:
    std::filesystem::path file_;
};

} // namespace platform
