// Feeds arbitrary keys and word-index sequences to the dictionary's exports.

#include "fdict32.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::uint8_t type = data[0];
    // The input as the caller's buffer: a key or a sequence, zero-terminated.
    std::vector<std::uint8_t> in(data + 1, data + size);
    in.resize(in.size() + 8, 0);
    // A sequence of n bytes expands to at most n words of at most 127 characters plus blanks.
    std::vector<std::uint8_t> out(in.size() * 128 + FDICT32_FAULT_TEXTS_MAX);
    AccessDictionary(type, in.data(), out.data());
    GetFaultIndex(in.data());
    std::vector<std::uint8_t> buffer(FDICT32_IN_PLACE_SIZE, 0);
    for (std::size_t i = 0; i < 6 && i < in.size(); ++i)
        buffer[i] = in[i];
    GetFaultMsgFromDictionary(buffer.data());
    std::int32_t fields[9];
    TimeConvert(in.data(), fields);
    return 0;
}
