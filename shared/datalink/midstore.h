#pragma once

#include "dalcore.h"
#include "rings.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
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
    MessageRing<midRingSlots> messages;
    std::array<MultiSectionAssembly, 256> assemblies;

    std::uint32_t total(std::uint8_t pid) const { return totals[pid - firstTotalPid]; }
    static constexpr std::uint8_t firstTotalPid = 244;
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
