#pragma once

// The stand-in datalink library of the fuzz targets (fuzz_dalcore.cpp): the session kernel
// loads it as it loads dalcore.so, and a target hands it each input as the controllers'
// answers through these exports.

#include <cstddef>
#include <cstdint>

#define FUZZ_DALCORE_EXPORT __attribute__((visibility("default")))

extern "C" {
// Starts afresh with the answers in data.
using FuzzDalcoreScript = void (*)(const std::uint8_t* data, std::size_t size);
// The script's bytes taken so far.
using FuzzDalcoreScriptUsed = std::size_t (*)();
}
