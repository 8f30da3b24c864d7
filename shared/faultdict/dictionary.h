#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// The fault text dictionary: constant tables and the lookups over them. Everything here is
// read-only, so any thread may call it at any time.
namespace fdict {

// A word-index sequence, including its terminating zero byte. A sequence that starts with
// two zero bytes is a literal text up to the next zero byte; otherwise each byte 2-255 is a
// word index, and the byte 1 followed by n (1-255) is the index 255 + n.
using WordSequence = std::span<const std::uint8_t>;

inline constexpr std::uint8_t SidFlag = 0x80;
inline constexpr std::uint8_t EscapeByte = 1;
inline constexpr std::size_t MaxWordIndex = 510;

struct FaultRecord {
    std::uint8_t mid;
    std::int32_t number; // PID, or SID when flags has SidFlag
    std::uint8_t fmi;
    std::uint8_t flags; // SidFlag | severity category 1-8
    std::uint8_t codeA; // 255 = none
    std::uint8_t codeB; // blink code, high nibble - low nibble; 255 = none
    WordSequence text1;
    WordSequence text2;
};

struct MidRemap {
    std::uint8_t mid;
    std::uint8_t lookedUpAs;
};

struct MidName {
    std::uint8_t mid;
    WordSequence name;
};

// A view of one set of tables; the library's own is builtIn(), tests build their own.
struct Dictionary {
    std::span<const FaultRecord> records;
    std::span<const MidRemap> midRemap;
    std::span<const MidName> midNames;
    std::span<const char* const> words; // indices 0 and 1 unused
    std::span<const char* const> actionTexts;
};

const Dictionary& builtIn();

// Key bytes: 0 MID, 1 number (255: continued in the escape bytes 4 and 5), 2 FMI, 3 flags
// (bit 7: SID). At most bytes 0-5 are read.
inline constexpr std::size_t FaultKeySize = 6;
struct FaultKey {
    std::uint8_t mid;
    std::int32_t number;
    std::uint8_t fmi;
    bool sid;
};
FaultKey decodeKey(const std::uint8_t* key);

// Index of the first record that matches the key (after the MID remap), if any.
std::optional<std::size_t> findRecord(const Dictionary& dict, const std::uint8_t* key);

// Expands a sequence of at most seqSize bytes into out, writing at most cap characters and
// no terminator; returns the number written. The sequence ends at its zero byte, at
// seqSize, at an escape without a following index, or at an index past the word table.
std::size_t expand(const Dictionary& dict, const std::uint8_t* seq, std::size_t seqSize,
                   std::uint8_t* out, std::size_t cap);

inline std::size_t expand(const Dictionary& dict, WordSequence seq, std::uint8_t* out,
                          std::size_t cap) {
    return expand(dict, seq.data(), seq.size(), out, cap);
}

const MidName* findMidName(const Dictionary& dict, std::uint8_t mid);

// Broken-down UTC time of seconds since 1970-01-01 (the full unsigned 32-bit range):
// seconds, minutes, hours, day of month, month 0-11, years since 1900, day of week
// (0 Sunday), day of year (0-365), daylight-saving flag (always 0).
std::array<std::int32_t, 9> brokenDownUtc(std::uint32_t seconds);

} // namespace fdict
