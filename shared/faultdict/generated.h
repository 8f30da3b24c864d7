#pragma once

#include "dictionary.h"

// The tables that the build generates from the dictionary source.
namespace fdict::generated {

std::span<const FaultRecord> faultRecords();
std::span<const MidName> midNames();
std::span<const char* const> words();

} // namespace fdict::generated
