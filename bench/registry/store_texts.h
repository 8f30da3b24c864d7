#pragma once

// Store texts that the store benchmarks read: many values with short names, names that
// collided under the index's former unkeyed hash, and many keys.

#include "colliding_names.h"

#include <cstddef>
#include <string>

namespace storetexts {

inline const char* const kKey = "Software\\Kelvor Zoruda, Inc\\Many";

// Distinct names of up to three characters, matched without regard to case; never "V1".
inline std::string shortName(int i) {
    static const std::string symbols =
        "0123456789ABCDEFGHIJKLMNOPQRSTUWXYZ !#$&'()*+,-./:;<=>?@[]^_`{|}~";
    std::string name;
    do {
        name += symbols[static_cast<std::size_t>(i) % symbols.size()];
        i /= static_cast<int>(symbols.size());
    } while (i > 0);
    return name;
}

// `count` values in keys of at most 250,000; the first key holds "V1".
inline std::string manyValues(int count, bool compact = false) {
    constexpr int kPerKey = 250000;
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i % kPerKey == 0) {
            text += "[" + std::string(kKey) + (i == 0 ? "" : "\\" + std::to_string(i / kPerKey));
            text += "]\n\"V1\" = dword 1\n";
            continue;
        }
        text += "\"" + shortName(i % kPerKey) + (compact ? "\"=4 0\n" : "\" = dword 0\n");
    }
    return text;
}

// `count` values beside "V1" whose names all fell into the first 64 slots of the index under
// its former unkeyed hash (the key is record 3: its path has three names).
inline std::string collidingValues(int count) {
    const auto n = static_cast<std::size_t>(count);
    std::string text = "[" + std::string(kKey) + "]\n\"V1\" = dword 1\n";
    for (const auto& name : collidingnames::make(n, collidingnames::slotsFor(n + 1), 3, 64))
        text += "\"" + name + "\" = dword 0\n";
    return text;
}

// Keys of one-letter names, 512 deep a line: about two bytes of file a key.
inline std::string manyKeys(int lines) {
    std::string text;
    for (int l = 0; l < lines; ++l) {
        text += '[' + std::to_string(l);
        for (int d = 1; d < 512; ++d) {
            text += '\\';
            text += static_cast<char>('a' + d % 26);
        }
        text += "]\n";
    }
    return text;
}

} // namespace storetexts
