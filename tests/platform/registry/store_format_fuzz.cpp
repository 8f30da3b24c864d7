// Any text either fails to parse with ParseError or parses into a store whose written form
// reads back to the same store.
#include "registry/store_format.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace platform::regstore;
    Store root;
    try {
        root = parse(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const ParseError&) {
        return 0;
    }
    const std::string once = serialize(root);
    const std::string twice = serialize(parse(once));
    if (once != twice)
        std::abort();
    return 0;
}
