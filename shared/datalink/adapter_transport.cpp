#include "adapter_transport.h"

#include "clock/clock.h"
#include "rp1210/rp1210.h"

#include <algorithm>
#include <array>

namespace dalcore {

namespace {

constexpr std::size_t stampSize = 4;

bool validClient(short id) {
    return id >= 0 && id <= RP1210_CLIENT_ID_MAX;
}

} // namespace

std::optional<KMessage> decodeAdapterMessage(std::span<const std::uint8_t> buffer, int result,
                                             const AdapterOptions& options) {
    if (result < 0)
        return std::nullopt;
    const std::size_t count = static_cast<std::size_t>(result) & 0xFF;
    const std::size_t header = stampSize + (options.echo ? 1 : 0);
    if (count <= header || count > buffer.size())
        return std::nullopt;
    std::uint32_t stamp = static_cast<std::uint32_t>(buffer[0]) << 24 |
                          static_cast<std::uint32_t>(buffer[1]) << 16 |
                          static_cast<std::uint32_t>(buffer[2]) << 8 | buffer[3];
    if (options.halveTimes)
        stamp /= 2;
    KMessage record{};
    const std::size_t length = std::min(count - header, sizeof record.bytes);
    record.length = static_cast<std::uint16_t>(length);
    record.time = stamp;
    std::copy_n(buffer.begin() + static_cast<std::ptrdiff_t>(header), length, record.bytes);
    return record;
}

AdapterTransport::AdapterTransport(std::unique_ptr<platform::AdapterLibrary> library,
                                   short clientId, AdapterOptions options, LinkStatistics& stats)
    : library_(std::move(library)), clientId_(clientId), options_(options), stats_(stats) {}

AdapterTransport::~AdapterTransport() {
    shutdown();
}

bool AdapterTransport::send(std::span<const std::uint8_t> frame) {
    // count, priority, n message bytes, checksum
    if (!validClient(clientId_) || frame.size() < 3 || std::size_t{frame[0]} + 2 != frame.size())
        return false;
    {
        std::lock_guard lock(mutex_);
        if (shutDown_)
            return false;
    }
    std::array<char, 160> bytes{};
    const std::size_t n = frame.size() - 3;
    std::copy_n(frame.begin() + 1, n + 1, bytes.begin());
    if (options_.rawMode)
        bytes[n + 1] = static_cast<char>(frame[n + 2]);
    library_->sendMessage(clientId_, bytes.data(), static_cast<short>(n + 1), 0, 0);
    return true;
}

std::optional<KMessage> AdapterTransport::recv(std::chrono::milliseconds timeout) {
    if (!validClient(clientId_)) {
        waitForShutdown(timeout);
        return std::nullopt;
    }
    std::array<std::uint8_t, readBufferSize> buffer{};
    const short result =
        library_->readMessage(clientId_, reinterpret_cast<char*>(buffer.data()), readBufferSize, 1);
    auto record = decodeAdapterMessage(buffer, result, options_);
    if (!record) {
        waitForShutdown(failedReadPause);
        return std::nullopt;
    }
    stats_.count(record->length, platform::tickCount());
    return record;
}

void AdapterTransport::shutdown() {
    {
        std::lock_guard lock(mutex_);
        if (shutDown_)
            return;
        shutDown_ = true;
    }
    stopped_.notify_all();
    if (validClient(clientId_))
        library_->clientDisconnect(clientId_);
}

bool AdapterTransport::waitForShutdown(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return stopped_.wait_for(lock, timeout, [this] { return shutDown_; });
}

} // namespace dalcore
