#pragma once

#include <cstdint>
#include <filesystem>

namespace platform {

// A 32-bit id of the file system that holds `p`, the same on every run on the same machine
// (the stand-in for a volume serial number). Taken from the file system id that statvfs
// reports, folded to 32 bits, or when that is zero from a hash of the device number.
// 0 when `p` cannot be examined.
std::uint32_t volumeSerialNumber(const std::filesystem::path& p);

// The id of the file system that holds the running program.
std::uint32_t programVolumeSerialNumber();

} // namespace platform
