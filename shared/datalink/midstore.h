#pragma once

#include "dalcore.h"
#include "rings.h"

#include "j1587/j1587.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace dalcore {

// Last values of the one- and two-byte parameters of one page: PIDs 0-127 as bytes,
// 128-191 as words.
struct ParameterPage {
    std::array<std::uint8_t, 128> bytes{};
    std::array<std::uint16_t, 64> words{};
};

// Reassembly of one parameter carried in PID 192 sections.
struct MultiSectionAssembly {
    bool inProgress = false;
    std::uint8_t lastSection = 0;  // number of the section that completes the parameter
    std::uint8_t lastReceived = 0; // number of the last section taken
    std::uint16_t expected = 0;    // total + 3: the bytes of the reassembled message
    std::uint16_t writePosition = 0;
    std::vector<std::uint8_t> buffer;

    void reset() { *this = MultiSectionAssembly{}; }
};

constexpr std::size_t midRingSlots = 50;
constexpr std::size_t diagnosticSlots = 256;

// The read of the tool's own store: a table, RAM-monitor or block read waiting for replies
// 66 or 111 from the controller asked.
struct ReadState {
    std::int16_t status = -1; // -1 idle, 0 pending, 1 complete, -2 overflow
    bool bufferHeld = false;
    std::vector<std::uint8_t> buffer; // bytes expected long while held
    std::uint16_t received = 0;
    std::uint16_t expected = 0;
    std::uint8_t source = 0; // the controller asked; replies from others are not taken

    void release() {
        std::vector<std::uint8_t>().swap(buffer);
        bufferHeld = false;
    }
};

// Replies to proprietary requests kept in the store that they land in.
struct ReplyState {
    std::int16_t oWord = 0; // reply 79: a table write acknowledged (255 accepted)
    std::int16_t vWord = 0; // reply 86: the controller's answer byte
    std::optional<std::vector<std::uint8_t>> reply96;
    std::vector<std::uint8_t> reply83;  // 'S' reply
    std::vector<std::uint8_t> reply100; // 'd' reply
    std::int16_t crcStatus = 0;         // reply 110
    std::array<std::uint8_t, 3> crcData{};
    std::array<std::uint8_t, 4> get4Data{}; // reply 67
    std::uint8_t get4Flag = 0;
    std::array<std::uint8_t, 14> get14Data{}; // reply 77
    std::uint8_t get14Flag = 0;
    std::int32_t checksum = -1; // reply 91
    std::int32_t startAddress = -1;
    std::int32_t endAddress = -1;
};

// A table write longer than one message, continued chunk by chunk as the target accepts.
struct TableWriteState {
    std::int16_t busy = 0;
    std::vector<std::uint8_t> data;
    std::uint16_t sent = 0;
    std::uint16_t total = 0;
    std::uint8_t target = 0;
    std::int16_t passCounter = 0; // passes left without an acceptance
};

// A block write of controller memory, sent one chunk per transmit pass.
struct BlockWriteState {
    std::int16_t busy = 0;
    std::vector<std::uint8_t> data;
    std::uint16_t sent = 0;
    std::uint16_t total = 0;
    std::uint8_t destination = 0;
    std::uint16_t start = 0;
};

// One diagnostic test of a controller: its state and the last status or data reply.
struct DiagnosticTestSlot {
    std::uint8_t state = 0; // 0 idle, 1 started, 2 running (status 0), 3 running (status 1)
    std::uint8_t requester = 0;
    bool replyHeld = false;
    std::vector<std::uint8_t> reply; // at most 253 bytes
    std::uint16_t statusReplies = 0; // status replies stored so far, wrapping; never cleared
};

constexpr std::size_t testSlots = 256;

// Everything the library keeps about one controller (or one of the tool's own MIDs).
struct MidStore {
    std::array<ParameterPage, 3> pages{};
    std::array<DiagnosticCodeEntry, diagnosticSlots> codes{};
    std::int16_t unitNumber = -1;
    std::vector<std::uint8_t> softwareId;
    std::uint32_t totalIdleHours = 0;
    std::uint32_t totalIdleFuel = 0;
    std::vector<std::uint8_t> vin;
    std::int32_t latitude = 0;
    std::int32_t longitude = 0;
    std::vector<std::uint8_t> componentId;
    // PIDs 244-250: trip distance, vehicle distance, vehicle hours, engine hours, PTO hours,
    // engine revolutions, fuel used.
    std::array<std::uint32_t, 7> totals{};
    std::array<std::uint8_t, 3> clock{};
    std::array<std::uint8_t, 3> date{};
    std::vector<std::uint8_t> pid196Data;
    ReplyState replies;
    TableWriteState tableWrite;
    BlockWriteState blockWrite;
    ReadState read;
    MessageRing<midRingSlots> messages;
    std::array<MultiSectionAssembly, 256> assemblies;
    std::array<DiagnosticTestSlot, testSlots> tests;
    std::uint16_t polledTests = 0; // test slots that the transmit thread polls

    std::uint32_t total(std::uint8_t pid) const { return totals[pid - firstTotalPid]; }
    static constexpr std::uint8_t firstTotalPid = j1587::pid::tripDistance;
};

// The 256 store entries, indexed by MID, behind one lock. Every access to a store, from the
// receive thread and from the exports alike, holds that lock, so a reader never sees a text
// being replaced and a store is never freed under a reader.
class MidStoreTable {
public:
    struct Entries {
        std::array<std::unique_ptr<MidStore>, 256> slots;

        MidStore* find(std::uint8_t mid) { return slots[mid].get(); }
        // The MID's store, created when it has none (std::bad_alloc when that fails).
        MidStore& obtain(std::uint8_t mid);
    };

    // Runs f(Entries&) with the lock held.
    template <class F> decltype(auto) locked(F&& f) {
        std::lock_guard lock(mutex_);
        return f(entries_);
    }

    // Runs f(MidStore&) with the lock held and returns its result; noStore when the MID has
    // no store.
    template <class R, class F> R withStore(std::uint8_t mid, R noStore, F&& f) {
        std::lock_guard lock(mutex_);
        MidStore* store = entries_.find(mid);
        return store ? static_cast<R>(f(*store)) : noStore;
    }

    void initMID(std::uint8_t mid);
    bool checkMID(std::uint8_t mid);
    void destroyMID(std::uint8_t mid);
    // Releases every store.
    void clear();

private:
    std::mutex mutex_;
    Entries entries_;
};

} // namespace dalcore
