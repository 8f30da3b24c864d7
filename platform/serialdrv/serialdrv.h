#pragma once

#include "serialdrv/framing.h"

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

    // A run of received bytes ends when no read brings anything for this long after the last
    // one: a byte that began just after that read has arrived within one byte time, so the
    // line was then idle for the 10 bit times that separate J1708 messages; 2.08 ms at 9600
    // baud. The driver reads as bytes arrive and asks the tty for its lowest receive latency,
    // but the tty can still hand bytes over late and in chunks (a USB adapter by its latency
    // timer), and a busy core can hold the reading thread back past a short gap: a gap so
    // hidden is left to the content of the run (framing.h); a delay added in the middle of a
    // message looks like an idle line and cuts the message.
    static constexpr std::chrono::microseconds kFrameIdle{2083};

    // Stands for opening the driver; fails only when the process is out of descriptors. The
    // frame idle may be made longer (never shorter) than kFrameIdle.
    static std::unique_ptr<SerialDriver> open(std::string* error,
                                              std::chrono::microseconds frameIdle = kFrameIdle);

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

    // Why the last port selection (control 256) failed: the port, its tty where the settings
    // give one, and the reason (the system's, or the settings'); empty after one that
    // succeeded.
    std::string portError() const;

    // What the framing has done since the driver was opened; callable from any thread.
    j1708::FramingCounts framingCounts() const;

private:
    struct Port;

    SerialDriver(int cancelFd, std::chrono::microseconds frameIdle);

    bool selectPort(const void* in, std::size_t inSize);
    bool writeFrame(const void* in, std::size_t inSize);
    bool readFrame(void* out, std::size_t outSize, std::size_t* returned);
    bool releasePort();
    std::shared_ptr<Port> currentPort() const;
    // Reads the port's run into messages and counts the read: a run ended at an idle or cut
    // for length, or the kept bytes read once the line stayed idle. A run that gave no message
    // counts as dropped unless the framing kept bytes of it (they may yet give one).
    void finishRun(Port& port, j1708::RunEnd end);

    const int cancelFd_;
    const std::chrono::microseconds frameIdle_;

    mutable std::mutex countsMutex_;
    j1708::FramingCounts counts_;

    mutable std::mutex portMutex_;
    std::shared_ptr<Port> port_;
    std::uint32_t modeWord_ = 0;
    std::string portError_;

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
