#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Names that a settings store's index once put all in one slot (or a few neighbouring ones):
// its hash was FNV-1a over the lower-case name, seeded only with the record number of the
// name's key (or parent key), folded as h ^ h >> 29, the slot its low bits. Each insertion
// then probed past every name before it, so that a read took time in the square of the
// number of names.
namespace collidingnames {

inline std::uint64_t fnvStep(std::uint64_t h, char c) {
    return (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
}

// The slots of the index that holds `count` names: a power of two at least 16, filled to at
// most 70%.
inline std::size_t slotsFor(std::size_t count) {
    std::size_t slots = 16;
    while ((count + 1) * 10 > slots * 7)
        slots *= 2;
    return slots;
}

// `count` distinct lower-case names that all had a slot below `window` in an index of `slots`
// (a power of two) under the key or parent key of record number `record`, and so in every
// smaller index too: one run of occupied slots, from which every insertion had to step out.
inline std::vector<std::string> make(std::size_t count, std::size_t slots, std::uint64_t record = 1,
                                     std::uint64_t window = 1) {
    static const std::string_view chars = "abcdefghijklmnopqrstuvwxyz0123456789";
    const std::uint64_t mask = slots - 1;
    std::vector<std::string> names;
    names.reserve(count);
    for (std::uint64_t outer = 0; names.size() < count; ++outer) {
        // "f" and the outer count in base 36, then every three-character tail.
        std::string name = "f";
        for (std::uint64_t n = outer; n > 0; n /= chars.size())
            name += chars[n % chars.size()];
        std::uint64_t h = 1469598103934665603ull ^ (record * 0x9E3779B97F4A7C15ull);
        for (const char c : name)
            h = fnvStep(h, c);
        name.resize(name.size() + 3);
        for (const char c1 : chars) {
            const std::uint64_t h1 = fnvStep(h, c1);
            for (const char c2 : chars) {
                const std::uint64_t h2 = fnvStep(h1, c2);
                for (const char c3 : chars) {
                    const std::uint64_t h3 = fnvStep(h2, c3);
                    if (((h3 ^ (h3 >> 29)) & mask) >= window || names.size() == count)
                        continue;
                    name[name.size() - 3] = c1;
                    name[name.size() - 2] = c2;
                    name[name.size() - 1] = c3;
                    names.push_back(name);
                }
            }
        }
    }
    return names;
}

} // namespace collidingnames
