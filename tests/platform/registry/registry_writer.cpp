// registry_writer <store file> <key> <name prefix> <count>
// Creates the key, then sets the values "<prefix><i>" = i for i from 0 to count - 1, one
// write at a time.
#include "registry/registry.h"

#include <cstdio>
#include <exception>
#include <string>

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: registry_writer file key prefix count\n");
        return 2;
    }
    try {
        platform::Registry reg(argv[1]);
        const std::string key = argv[2];
        const std::string prefix = argv[3];
        const int count = std::stoi(argv[4]);
        if (!reg.createKey(key))
            return 3;
        for (int i = 0; i < count; ++i) {
            if (!reg.setDword(key, prefix + std::to_string(i), static_cast<std::uint32_t>(i)))
                return 4;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
