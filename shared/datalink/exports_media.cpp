/*
 * Gives the program volume's serial number as a media id.
 */
#include "dalcore.h"

#include "volume/volume.h"

extern "C" {

std::int32_t getMediaID(std::uint8_t* out, std::int32_t) {
    const std::uint32_t serial = platform::programVolumeSerialNumber();
    if (serial == 0)
        return 0;
    // Low byte first into out[4] to out[7]; out[0] to out[3] stay untouched.
    for (int i = 0; i < 4; ++i)
        out[4 + i] = static_cast<std::uint8_t>(serial >> (8 * i));
    return 1;
}

} // extern "C"
