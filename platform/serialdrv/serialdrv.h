#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace platform {

// The serial datalink driver: five device controls over a Linux tty, so that the datalink
// library drives a J1708 line on COM1-COM4 exactly as it drives the driver it replaces.
class SerialDriver {
public:
    // Device control codes.
    static constexpr std::uint32_t kSelectPort = 256;  // in: "com1".."com4" with its NUL
    static constexpr std::uint32_t kWriteFrame = 257;  // in: count, priority, bytes, checksum
    static constexpr std::uint32_t kReadFrame = 258;   // out: one received frame (blocking)
    static constexpr std::uint32_t kReleasePort = 259; // closes the selected port
    static constexpr std::uint32_t kSetMode = 261;     // in: the 4-byte mode word

    // Receive frame: L, ~L, 32-bit tick count, 4 unused bytes, then the message.
    static constexpr std::size_t kFrameHeaderSize = 10;
    // Bytes on the line for one message, checksum included.
    static constexpr std::size_t kMinLineBytes = 2;
    static constexpr std::size_t kMaxLineBytes = 150;
    // The longest read output: header plus 149 message bytes.
    static constexpr std::size_t kMaxFrameSize = kFrameHeaderSize + kMaxLineBytes - 1;

    // A run of received bytes ends when the line stays quiet this long: one byte time and the
    // 10 bit times that separate J1708 messages, about 2.08 ms at 9600 baud. Messages that the
    // tty hands over closer together than that are cut apart by their content (framing.h).
    static constexpr std::chrono::milliseconds kFrameIdle{2};

    // Stands for opening the driver; fails only when the process is out of descriptors.
    static std::unique_ptr<SerialDriver> open(std::string* error,
                                              std::chrono::milliseconds frameIdle = kFrameIdle);

    // Releases the port. Every control and cancel() call must have returned by then.
    ~SerialDriver();
    SerialDriver(const SerialDriver&) = delete;
    SerialDriver& operator=(const SerialDriver&) = delete;

    // Nonzero on success. `returned` (may be null) receives the output size.
    int deviceControl(std::uint32_t code, const void* in, std::size_t inSize, void* out,
                      std::size_t outSize, std::size_t* returned);

    // Makes a blocked read, and every later read or write, fail at once. Callable from any
    // thread; used to stop a receive thread without forced termination.
    void cancel();

    // The last mode word set with control 261 (0 before any).
    std::uint32_t modeWord() const;

private:
    struct Port;

    SerialDriver(int cancelFd, std::chrono::milliseconds frameIdle);

    bool selectPort(const void* in, std::size_t inSize);
    bool writeFrame(const void* in, std::size_t inSize);
    bool readFrame(void* out, std::size_t outSize, std::size_t* returned);
    bool releasePort();
    std::shared_ptr<Port> currentPort() const;

    const int cancelFd_;
    const std::chrono::milliseconds frameIdle_;

    mutable std::mutex portMutex_;
    std::shared_ptr<Port> port_;
    std::uint32_t modeWord_ = 0;

    std::mutex readMutex_;
    std::mutex writeMutex_;
};

// The tty path that COMn (1-4) stands for: the string value "COMn" under the layer's key in
// the settings store, else /dev/ttyS<n-1>. Empty when n is out of range or the store is
// damaged.
std::optional<std::filesystem::path> serialPortPath(int comPort);

// The store key that maps COM ports to tty paths.
inline constexpr const char* kSerialPortsKey = "Software\\Kelvor Zoruda, Inc\\Serial Ports";

} // namespace platform
