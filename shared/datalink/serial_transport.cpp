/*
 * Carries link messages over the platform's serial driver, using its control calls. open selects
 * the port and sets the mode before a transport exists; recv then blocks in the driver, decodes
 * the frame and counts it, while send passes frames on unchanged. shutdown raises a flag and
 * cancels the blocked read, so that the failures which follow are taken as expected.
 */
#include "serial_transport.h"

#include "clock/clock.h"
#include "serialdrv/serialdrv.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

namespace dalcore {

namespace {

constexpr std::size_t frameHeader = 10;
// Room for the longest accepted frame: a length byte of 157 makes 159 bytes.
constexpr std::size_t readBufferSize = 160;

// The driver's failed writes go to the debugger output; stderr stands for it here.
void debugOutput(const char* text) {
    std::fputs(text, stderr);
}

} // namespace

std::optional<KMessage> decodeSerialFrame(std::span<const std::uint8_t> frame) {
    if (frame.size() < frameHeader)
        return std::nullopt;
    const std::uint8_t length = frame[0];
    // The cast matters: ~ works on int, and without it the comparison could never match. A length
    // of 20 needs 22 bytes and yields a 12-byte message.
    if (frame[1] != static_cast<std::uint8_t>(~length) || length <= 8 || length >= 158 ||
        frame.size() < std::size_t{length} + 2)
        return std::nullopt;
    const std::uint32_t ticks =
        (static_cast<std::uint32_t>(frame[2]) | static_cast<std::uint32_t>(frame[3]) << 8 |
         static_cast<std::uint32_t>(frame[4]) << 16 | static_cast<std::uint32_t>(frame[5]) << 24) &
        0x7FFFFFFFu;
    KMessage record{};
    record.length = static_cast<std::uint16_t>(length - 8);
    // Multiplied in 64 bits, since 31-bit ticks times 841 overflow 32. For example, 2000000 ticks
    // give 1682 ms.
    record.time = static_cast<std::uint32_t>(std::uint64_t{ticks} * 841 / 1000000);
    std::copy_n(frame.begin() + frameHeader, record.length, record.bytes);
    return record;
}

std::unique_ptr<SerialTransport> SerialTransport::open(int port, LinkStatistics& stats,
                                                       std::string* error) {
    if (port < 1 || port > 4) {
        if (error != nullptr)
            *error = "cannot open port " + std::to_string(port) +
                     ": the serial driver has COM1-COM4 only";
        return nullptr;
    }
    auto driver = platform::SerialDriver::open(error);
    if (!driver)
        return nullptr;
    const std::string name = "com" + std::to_string(port);
    const std::uint32_t mode = openMode;
    // The size includes the terminating null of the name.
    if (!driver->deviceControl(platform::SerialDriver::kSelectPort, name.c_str(), name.size() + 1,
                               nullptr, 0, nullptr)) {
        if (error != nullptr)
            *error = driver->portError();
        return nullptr;
    }
    if (!driver->deviceControl(platform::SerialDriver::kSetMode, &mode, sizeof mode, nullptr, 0,
                               nullptr))
        return nullptr;
    // Built only after the port is selected, so the destructor's release always has a port to
    // release. Earlier returns just destroy the driver object.
    return std::unique_ptr<SerialTransport>(new SerialTransport(std::move(driver), stats));
}

// stats is kept by reference and must outlive the transport.
SerialTransport::SerialTransport(std::unique_ptr<platform::SerialDriver> driver,
                                 LinkStatistics& stats)
    : driver_(std::move(driver)), stats_(stats) {}

SerialTransport::~SerialTransport() {
    driver_->deviceControl(platform::SerialDriver::kReleasePort, nullptr, 0, nullptr, 0, nullptr);
}

bool SerialTransport::send(std::span<const std::uint8_t> frame) {
    if (driver_->deviceControl(platform::SerialDriver::kWriteFrame, frame.data(), frame.size(),
                               nullptr, 0, nullptr))
        return true;
    // After shutdown a failed write is expected and stays silent.
    if (!shutDown_)
        debugOutput("Why are we here?\n");
    return false;
}

std::optional<KMessage> SerialTransport::recv(std::chrono::milliseconds) {
    std::array<std::uint8_t, readBufferSize> buffer{};
    std::size_t returned = 0;
    if (!driver_->deviceControl(platform::SerialDriver::kReadFrame, nullptr, 0, buffer.data(),
                                buffer.size(), &returned)) {
        // A read ended by shutdown must not change the mode. Otherwise the mode word is set and
        // the caller gets no record, the same result as for a malformed frame.
        if (!shutDown_)
            setMode(failedReadMode);
        return std::nullopt;
    }
    auto record = decodeSerialFrame({buffer.data(), std::min(returned, buffer.size())});
    // Only frames that decode are counted, with the message length and not the frame length.
    if (record)
        stats_.count(record->length, platform::tickCount());
    return record;
}

void SerialTransport::shutdown() {
    // Set before the cancel, so that recv already sees the flag when its read fails.
    shutDown_ = true;
    driver_->cancel();
}

std::uint32_t SerialTransport::modeWord() const {
    return driver_->modeWord();
}

platform::j1708::FramingCounts SerialTransport::framingCounts() const {
    return driver_->framingCounts();
}

void SerialTransport::setMode(std::uint32_t mode) {
    driver_->deviceControl(platform::SerialDriver::kSetMode, &mode, sizeof mode, nullptr, 0,
                           nullptr);
}

} // namespace dalcore
