#pragma once

// Puts a simulated truck on a pseudo-terminal, as if its J1708 bus were wired to a serial
// port: the tool opens the slave side as its tty. The line runs at the bus's speed both ways:
// bytes from the tool are cut into messages at bus idle and reach the truck only once they
// would have crossed a 9600 bit/s line (10 bits a byte); the truck's messages go out with
// their checksums at that pace, with the J1708 bus idle between them.

#include "truck.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace sim {

class PtyHost {
public:
    // Quiet time on the line that ends a message (10 bit times are about 1.04 ms).
    static constexpr std::chrono::milliseconds frameIdle{2};
    // One byte on the line: 10 bits at 9600 bit/s.
    static constexpr std::chrono::microseconds byteTime{1042};
    // The bus idle before each message: 12 bit times.
    static constexpr std::chrono::microseconds messageGap{1250};

    // Throws std::system_error when no pseudo-terminal can be had.
    explicit PtyHost(std::shared_ptr<Truck> truck);
    // Stops both threads and closes the line.
    ~PtyHost();
    PtyHost(const PtyHost&) = delete;
    PtyHost& operator=(const PtyHost&) = delete;

    // The tty path the tool opens.
    const std::string& slavePath() const { return slavePath_; }

    // Pulls the cable: both threads stop and the line closes, so the tool's tty hangs up. From
    // any thread; a second call waits until the first has done so.
    void hangUp();

private:
    void readLoop();
    void writeLoop();
    void stop();

    std::shared_ptr<Truck> truck_;
    int master_ = -1;
    int slave_ = -1; // held open so the line stays up whether or not the tool has it open
    int stopEvent_ = -1;
    std::string slavePath_;
    std::atomic<bool> running_{true};
    std::mutex stopMutex_; // one stop at a time
    std::thread reader_;
    std::thread writer_;
};

} // namespace sim
