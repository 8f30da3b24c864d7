/*
 * Tries statvfs first and stat second, and gives up with 0 as soon as a call fails.
 */
#include "volume/volume.h"

#include <cstring>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace platform {

namespace {

// Equal halves also cancel to 0, so a nonzero id such as 0x0000000500000005 goes on to the device
// hash as well.
std::uint32_t fold(std::uint64_t v) {
    return static_cast<std::uint32_t>(v) ^ static_cast<std::uint32_t>(v >> 32);
}

// FNV-1a over the device number's bytes.
std::uint32_t hashDevice(dev_t dev) {
    unsigned char bytes[sizeof dev];
    std::memcpy(bytes, &dev, sizeof dev);
    std::uint32_t h = 2166136261u;
    for (unsigned char b : bytes) {
        h ^= b;
        h *= 16777619u;
    }
    return h;
}

} // namespace

std::uint32_t volumeSerialNumber(const std::filesystem::path& p) {
    struct statvfs vfs {};
    if (::statvfs(p.c_str(), &vfs) != 0)
        return 0;
    if (const std::uint32_t id = fold(vfs.f_fsid); id != 0)
        return id;
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0)
        return 0;
    return hashDevice(st.st_dev);
}

std::uint32_t programVolumeSerialNumber() {
    // The link leads to the running executable itself.
    return volumeSerialNumber("/proc/self/exe");
}

} // namespace platform
