#pragma once

// A fuzz target's check of a text a screen or report shows for a number: no "nan" or "inf" as
// a word of its own (an out-of-range conversion is the sanitizer's finding). Stops the run with
// the text.

#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace fuzzsupport {

inline void checkShownNumber(std::string_view text) {
    auto letter = [&](std::size_t i) {
        return i < text.size() && std::isalpha(static_cast<unsigned char>(text[i]));
    };
    bool made = false;
    for (const std::string_view word : {"nan", "inf"}) {
        for (std::size_t at = text.find(word); at != std::string_view::npos && !made;
             at = text.find(word, at + 1))
            made = !(at > 0 && letter(at - 1)) && !letter(at + word.size());
    }
    if (made) {
        std::fprintf(stderr, "shown: %.*s\n", static_cast<int>(text.size()), text.data());
        std::abort();
    }
}

} // namespace fuzzsupport
