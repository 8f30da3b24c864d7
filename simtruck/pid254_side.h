#pragma once

// The PID 254 side of a simulated controller: its table-255 directory, its tables as RAM and
// EEPROM images, the table, RAM-monitor and save exchanges, link on/off and reset, the
// password exchange per data type, the trip and maintenance resets, the switch data for the
// tool's second MID, and diagnostic tests. Tests set it up and read back what it holds, and
// make it misbehave request by request.
//
// Exchanges (requests from the tool, replies to the requesting MID):
//   95 'R' table, offset, length    66 replies of at most 15 data bytes, or 86 refusing
//   95 'R' 255, entry, count        the values of count directory entries, as above
//   95 'w' table, offset, length, k bytes; then 'w' position, bytes (count: the bytes only)
//                                   79 per message: 255 accepted, else refused
//   94 table                        EEPROM image := RAM image; 86 255, or 86 refusing
//   73 255 / 0                      link on / off, no reply
//   92 1                            reset: link off, pending exchanges and accesses end
//   87 type, 10 password bytes      first 96 [type], then on the second message 86 with the
//                                   verdict (a changed password when the second differs and
//                                   the first was right; faultTableNotClear while stored
//                                   codes remain, when set up so)
//   83 command, reference           83 [command, 1]; the trip reset (2, 20) first takes the
//                                   snapshots set up for it; the fault reporter clear (1, 5)
//                                   zeroes the four records of the table of entry 726 (RAM
//                                   and EEPROM) and the entries of the faults they captured
//                                   (620 + 27r, 621 + 27r, 622 + 27r)
//   83 3, index (two bytes)         maintenance item reset: 83 [status, index]; accepted, the
//                                   item's due point (entries N..N+2 and its record of the
//                                   table of entry 266) becomes the counters of entries 4, 8
//                                   and 10 plus its interval record (table of entry 248), and
//                                   its alert bit (bit r of entry 26) is cleared
//   68 test, 1 [, parameter]        start: 68 status [test, 4, 0, 0]
//   68 test, 2                      poll: status 1 while running, the script's end status
//                                   (3 unless set) when its polls ran out, 2 when not running;
//                                   nothing once the script's answers are used up
//   68 test, 0                      stop: status 4 (2 when not running)
//   68 test, 3 [, item]             68 data [test, 5, the test's data]; with records set,
//                                   item 1-n answers record n, item 0 the records in turn
//                                   from the start (the last once they are used up); a
//                                   missing record answers nothing

#include "controller.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace sim {

// Four-byte values as the controllers store them, low byte first: the one at b[at..at+3],
// and the bytes of one.
std::uint32_t dword(const Bytes& b, std::size_t at);
Bytes dwordBytes(std::uint32_t value);

// The requests a fault can be set for.
enum class Request { tableRead, ramMonitorRead, tableWrite, tableSave, access, resetCommand, test };

// Misbehaviour of one kind of request.
struct ReplyFault {
    enum class Kind { silence, refusal, partial, late, wrongSender };
    Kind kind = Kind::silence;
    std::uint8_t value = 1;             // refusal: the answer byte; wrongSender: the sender MID
    std::size_t keep = 0;               // partial: the data bytes a read still answers
    std::chrono::milliseconds delay{0}; // late: replies go with the first broadcast after this
    int after = 0;                      // requests of the kind answered normally first
    int times = -1;                     // requests it then applies to; -1 every one
};

// Verdicts of the password exchange.
constexpr std::uint8_t passwordIncorrect = 125;
constexpr std::uint8_t faultTableNotClear = 126;
// The refusal of a table access, RAM-monitor read or save, and of a write message.
constexpr std::uint8_t addressInvalid = 1;
constexpr std::uint8_t accepted = 255;

class ProprietarySide {
public:
    ProprietarySide() = default;
    ProprietarySide(const ProprietarySide&) = delete;
    ProprietarySide& operator=(const ProprietarySide&) = delete;

    // Gives the controller this side: its requests and broadcasts go through it.
    static void install(Controller& controller, std::shared_ptr<ProprietarySide> side);

    // Set-up.
    // A table with both images set to image; with entry, directory entry entry names its
    // number (one byte) and entry + 1 its length (two bytes, least significant first).
    void addTable(std::uint8_t number, Bytes image, std::optional<std::uint16_t> entry = {});
    void setRamImage(std::uint8_t number, Bytes image);
    // A directory entry's value as its bytes, least significant first.
    void setEntry(std::uint16_t index, Bytes value);
    // The password of a data type (1-4), kept as sent: upper case, right-aligned in 10.
    void setPassword(std::uint8_t type, std::string_view password);
    // What a test's data request answers, and after how many polls it ends by itself (0:
    // runs until stopped).
    void setTestData(std::uint8_t test, Bytes data);
    void setTestLength(std::uint8_t test, int polls);
    // Result records a test's data requests answer in place of its data (nullopt: no reply).
    void setTestRecords(std::uint8_t test, std::vector<std::optional<Bytes>> records);
    // How a test goes: the start answers status 0, each poll 1 until `polls` polls (0: until
    // stopped), the last of them `end` (3 finished, 2 or 16-50 a refusal). With answers of 0
    // or more, only that many status replies come after a start (the start's included), then
    // the controller stays silent on the test, its stop included.
    struct TestScript {
        int polls = 0;
        std::uint8_t end = 3;
        int answers = -1;
    };
    void setTestScript(std::uint8_t test, TestScript script);
    // A parameter that follows a test: `running` while the test runs, `idle` otherwise.
    void setTestLive(std::uint8_t test, std::uint16_t pid, std::uint32_t running,
                     std::uint32_t idle);
    // The engine given a new idle speed: a parameter that returns to `from` after its test
    // returns to `to` instead.
    void moveTestIdle(std::uint16_t pid, std::uint32_t from, std::uint32_t to);
    // The values of the parameters that follow the tests, as they stand.
    std::vector<std::pair<std::uint16_t, std::uint32_t>> liveValues() const;
    // Switch data sent to MID 171 (message 100) with every broadcast; empty for none.
    void setSwitchData(Bytes data);
    // A calibration request byte the controller answers by itself: a write of 1 there reads
    // back 1 (ready) from the readyAfterWrites-th such write on and 0 before it; once ready,
    // the byte reads 0 (done) from the clearedAfterPolls-th read after the first read-back
    // on. -1 for never.
    struct RequestByte {
        std::uint8_t table = 0;
        std::uint16_t offset = 0;
        int readyAfterWrites = 1;
        int clearedAfterPolls = 1;
    };
    void setRequestByte(RequestByte script);
    // Writes of 1 the request byte got, and its reads since it became ready.
    int requestByteWrites() const;
    void setFault(Request request, ReplyFault fault);
    // What the trip reset (83 with 2, 20) does when it is answered: each copy sets four bytes
    // of a table (RAM and EEPROM) from a directory entry's value, from another table's bytes,
    // or to 0.
    struct SnapshotCopy {
        enum class From { Entry, Table, Zero } from = From::Zero;
        std::uint16_t source = 0;     // Entry: the directory entry; Table: the offset
        std::uint8_t sourceTable = 0; // Table
        std::uint8_t table = 0;       // where the snapshot goes
        std::uint16_t offset = 0;
    };
    void setTripReset(std::vector<SnapshotCopy> copies);
    // How the maintenance item reset answers: accepted; refused (status 0) echoing the index
    // asked for, or `echo` when set; or not at all. A fault set for reset commands also
    // applies (a refusal answers status 0).
    struct MaintReset {
        enum class Mode { accept, nak, silence } mode = Mode::accept;
        std::optional<std::uint16_t> echo;
    };
    void setMaintReset(MaintReset reset);
    // A fault for the reads of one table from one offset only; its `after` and `times` count
    // those reads. It goes before a fault set for all table reads.
    void setReadFault(std::uint8_t table, std::uint16_t offset, ReplyFault fault);
    void clearFaults();
    // While on, the controller refuses every password access with faultTableNotClear as long
    // as it holds stored diagnostic codes (active or not). Off unless set.
    void setRefusesWithStoredFaults(bool on);

    // What the controller holds.
    std::optional<Bytes> ramImage(std::uint8_t number) const;
    std::optional<Bytes> eepromImage(std::uint8_t number) const;
    std::optional<Bytes> entry(std::uint16_t index) const;
    Bytes password(std::uint8_t type) const;

    // What it was asked.
    struct Access {
        std::uint8_t type;
        bool approved;
        bool changed;
        bool operator==(const Access&) const = default;
    };
    struct TestState {
        bool running = false;
        int starts = 0;
        int polls = 0;
        int stops = 0;
        int answered = 0;                // status replies since the last start
        int dataRequests = 0;            // data requests since the last start
        std::vector<std::uint8_t> items; // the item of every data request, in order
        std::uint8_t parameter = 0;
    };
    std::vector<Access> accesses() const;
    std::vector<std::uint8_t> saves() const; // table numbers asked to be saved, in order
    // Requests of a kind since its fault was last set or the faults cleared.
    int requestCount(Request request) const;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> resetCommands() const; // message 83
    std::vector<std::uint16_t> maintResets() const; // the item indexes of the item resets
    bool linkOn() const;
    int resets() const;
    TestState test(std::uint8_t number) const;

    // The request handler and the broadcast hook of the controller.
    void handle(const Controller& controller, const ProprietaryMessage& m,
                Controller::Replies& replies);
    Controller::Replies broadcast(const Controller& controller);

private:
    using Clock = std::chrono::steady_clock;

    struct Table {
        Bytes ram;
        Bytes eeprom;
    };
    // A table write whose continuation chunks are still to come.
    struct PendingWrite {
        std::uint8_t table = 0;
        std::uint16_t offset = 0;
        std::uint16_t length = 0;
        std::uint16_t received = 0;
    };
    struct PendingAccess {
        std::uint8_t type = 0;
        bool passwordRight = false;
        Bytes password;
    };
    struct TestSetUp {
        Bytes data;
        std::vector<std::optional<Bytes>> records;
        int polls = 0;
        std::uint8_t end = 3;
        int answers = -1;
    };
    struct LiveValue {
        std::uint8_t test = 0;
        std::uint16_t pid = 0;
        std::uint32_t running = 0;
        std::uint32_t idle = 0;
    };
    struct Late {
        Clock::time_point due;
        Bytes message;
    };

    // The fault for this request of the kind, counting it.
    std::optional<ReplyFault> faultFor(Request request);
    // The fault for a read of table from offset, counting it.
    std::optional<ReplyFault> readFaultFor(std::uint8_t table, std::uint16_t offset);
    // Applies fault to the replies of one request and adds them to out.
    void deliver(Controller::Replies replies, const std::optional<ReplyFault>& fault,
                 Controller::Replies& out);

    void tableAccess(const Controller& c, const ProprietaryMessage& m, Controller::Replies& out);
    void readTable(const Controller& c, const ProprietaryMessage& m, Controller::Replies& out);
    void readDirectory(const Controller& c, const ProprietaryMessage& m, Controller::Replies& out);
    void writeTable(const Controller& c, const ProprietaryMessage& m, Controller::Replies& out);
    void saveTable(const Controller& c, const ProprietaryMessage& m, Controller::Replies& out);
    void accessRequest(const Controller& c, const ProprietaryMessage& m, Controller::Replies& out);
    void resetCommand(const Controller& c, const ProprietaryMessage& m, Controller::Replies& out);
    void diagnosticTest(const Controller& c, const ProprietaryMessage& m, Controller::Replies& out);
    // The trip reset's copies; with the lock held.
    void takeTripSnapshots();
    // The fault reporter clear: the records and the faults they captured; with the lock held.
    void clearFaultReporter();
    void maintItemReset(const Controller& c, const ProprietaryMessage& m, Controller::Replies& out);
    // The item's new due point; false for an index that names no item. With the lock held.
    bool moveDuePoint(std::uint16_t index);
    std::uint32_t entryValue(std::uint16_t index) const;
    Table* tableOfEntry(std::uint16_t index);
    // 66 replies with data, addressed to to, at most keep bytes of it.
    Controller::Replies readReplies(const Controller& c, std::uint8_t to, const Bytes& data,
                                    std::optional<ReplyFault> fault) const;

    mutable std::mutex mutex_;
    std::map<std::uint8_t, Table> tables_;
    std::map<std::uint16_t, Bytes> entries_;
    std::map<std::uint8_t, Bytes> passwords_;
    std::map<std::uint8_t, TestSetUp> testSetUps_;
    std::map<std::uint8_t, TestState> tests_;
    std::vector<LiveValue> live_;
    Bytes switchData_;
    struct RequestByteState {
        RequestByte script;
        int writes = 0;
        int readsSinceReady = -1; // -1 while not ready
    };
    std::optional<RequestByteState> requestByte_;
    // The request byte's own answer to a write of it and to a read covering it.
    void requestByteWritten(Table& table, std::uint8_t number, std::uint16_t offset,
                            std::size_t length);
    void requestByteRead(Table& table, std::uint8_t number, std::uint16_t offset,
                         std::size_t length);
    std::map<Request, ReplyFault> faults_;
    std::map<Request, int> requestCounts_;
    struct ReadFault {
        ReplyFault fault;
        int reads = 0;
    };
    std::map<std::pair<std::uint8_t, std::uint16_t>, ReadFault> readFaults_;
    std::optional<PendingWrite> pendingWrite_;
    std::optional<PendingAccess> pendingAccess_;
    std::vector<Access> accesses_;
    std::vector<std::uint8_t> saves_;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> resetCommands_;
    std::vector<SnapshotCopy> tripReset_;
    MaintReset maintReset_;
    std::vector<std::uint16_t> maintResets_;
    std::vector<Late> late_;
    bool linkOn_ = false;
    int resets_ = 0;
    bool refusesWithStoredFaults_ = false;
};

} // namespace sim
