#pragma once

#include "registry/registry.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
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
// '"' are written as %XX. Blank lines and lines starting with '#' are ignored. A line ends at
// LF, CR or CR LF (the written form uses LF).
//
// Key paths are bounded as the registry bounds them: at most kMaxKeyDepth names of at most
// kMaxKeyNameLength bytes each. A key line past either bound makes the text invalid.
namespace platform::regstore {

inline constexpr std::size_t kMaxKeyNameLength = 255;
inline constexpr std::size_t kMaxKeyDepth = 512;

using KeyId = std::uint32_t;
using ValueId = std::uint32_t;
inline constexpr KeyId kRoot = 0;

// The whole key tree in a few flat arrays: one record of fixed size per key and per value,
// every name and data byte in one shared buffer, and one hash index per kind that finds a
// key's child or value by name without regard to ASCII case. The index's hash is keyed with
// random bits drawn once per process, so that no choice of names makes lookups probe more
// than a few slots on average. A parsed store takes a small multiple of its text's size. Keys
// and values keep their stored order.
class Store {
public:
    Store();

    std::optional<KeyId> child(KeyId parent, std::string_view name) const;
    // The child of that name, created (last in order) when missing.
    KeyId obtainChild(KeyId parent, std::string_view name);
    // False when there is no such child. Its subtree is no longer reachable.
    bool removeChild(KeyId parent, std::string_view name);
    std::string_view name(KeyId key) const;
    std::vector<KeyId> children(KeyId key) const;
    bool hasChildren(KeyId key) const { return keys_[key].lastChild != kNone; }
    bool hasValues(KeyId key) const { return keys_[key].lastValue != kNone; }

    std::optional<ValueId> value(KeyId key, std::string_view name) const;
    std::vector<ValueId> values(KeyId key) const;
    std::string_view valueName(ValueId v) const;
    RegValue valueOf(ValueId v) const;
    RegType valueType(ValueId v) const { return static_cast<RegType>(values_[v].type); }
    std::string_view valueData(ValueId v) const;
    // Adds the value, or replaces the data of the value of that name (keeping its spelling);
    // false when it already held exactly this.
    bool setValue(KeyId key, std::string_view name, const RegValue& v);
    // Adds the value unless the key holds one of that name (false then, and nothing changes).
    bool addValue(KeyId key, std::string_view name, RegType type, std::string_view data);
    // False when there is no such value.
    bool removeValue(KeyId key, std::string_view name);

    // Gives back the room the arrays grew into (after a parse).
    void compact();
    // Bytes held, for tests and benchmarks.
    std::size_t memoryBytes() const;
    // How the names lie in the two indexes together, worked out from them on demand, for
    // tests and benchmarks.
    struct IndexLoad {
        std::size_t names = 0;
        std::size_t slots = 0;
        // The slots that a lookup of every name held looks at.
        std::size_t hitProbes = 0;
        // The slots that a lookup of a missing name looks at, summed over every slot it can
        // start at.
        std::size_t missProbes = 0;
    };
    IndexLoad indexLoad() const;

private:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    // Siblings form a ring: a key knows its last child, and the last child's next is the
    // first, so that appending and walking in order both need no more. A record that is in no
    // ring (the root, and keys and values removed) has no next.
    struct KeyRecord {
        std::uint32_t nameAt = 0;
        std::uint32_t parent = kNone;
        std::uint32_t lastChild = kNone;
        std::uint32_t next = kNone;
        std::uint32_t lastValue = kNone;
        std::uint8_t nameSize = 0;
    };
    // A value keeps its name's hash: lookups pass over other names without reading them, and
    // the index grows without hashing them again.
    struct ValueRecord {
        std::uint32_t key = 0;
        std::uint32_t hash = 0;
        std::uint32_t nameAt = 0;
        std::uint32_t nameSize = 0;
        std::uint32_t dataAt = 0;
        std::uint32_t dataSize = 0;
        std::uint32_t type = 0;
        std::uint32_t next = kNone;
    };
    // Open addressing over record numbers + 1 (0 is a free slot, kNone a removed one).
    class Index {
    public:
        template <class Matches>
        std::optional<std::uint32_t> find(std::uint32_t hash, Matches matches) const;
        // Where a lookup of `hash` ends: at the slot of the record that matches, or else at the
        // slot that a new record of that hash takes (the first removed one on the way, or the
        // free one that ends it).
        struct Place {
            std::size_t slot;
            bool found;
        };
        template <class Matches> Place place(std::uint32_t hash, Matches matches) const;
        std::uint32_t at(std::size_t slot) const { return slots_[slot] - 1; }
        // Puts `id` at the place of a lookup that found nothing, with no growth since.
        void put(std::size_t slot, std::uint32_t id) { slots_[slot] = id + 1; }
        // Takes room for every record and holds each one in a ring (so not removed), in the
        // order of the records.
        template <class Records, class HashOf> void rebuild(const Records& records, HashOf hashOf);
        template <class Matches> void erase(std::uint32_t hash, Matches matches);
        template <class HashOf> void addLoad(IndexLoad& load, HashOf hashOf) const;
        std::size_t bytes() const { return slots_.capacity() * sizeof(std::uint32_t); }
        bool needsRoom(std::size_t count) const { return (count + 1) * 10 > slots_.size() * 7; }

    private:
        std::vector<std::uint32_t> slots_ = std::vector<std::uint32_t>(16, 0);
    };

    std::uint32_t keep(std::string_view bytes);
    std::string_view text(std::uint32_t at, std::size_t size) const;
    static std::uint32_t keyHash(KeyId parent, std::string_view name);
    static std::uint32_t valueHash(KeyId key, std::string_view name);
    // Adds the value at `place`, where the lookup of `hash` found none of that name.
    void appendValue(KeyId key, std::string_view name, RegType type, std::string_view data,
                     std::uint32_t hash, Index::Place place);
    // Unlinks `id` from the ring whose last member `last` names, and marks it removed.
    template <class Records>
    static void unlink(Records& records, std::uint32_t& last, std::uint32_t id);

    std::string bytes_; // names and value data
    std::vector<KeyRecord> keys_;
    std::vector<ValueRecord> values_;
    Index keyIndex_;
    Index valueIndex_;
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

// The key at `path`, or nothing.
std::optional<KeyId> findKey(const Store& store, const std::vector<std::string_view>& path);
// The key at `path`, created with its missing parents.
KeyId makeKey(Store& store, const std::vector<std::string_view>& path);

// Throws ParseError (with the 1-based line) for text that is not a valid store. Linear in
// the size of the text.
Store parse(std::string_view text);
// The store's text, and its size without building it.
std::string serialize(const Store& store);
std::size_t serializedSize(const Store& store);

} // namespace platform::regstore
