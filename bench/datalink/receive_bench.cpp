// The receive path: records parsed into the controller stores per second, from a mix like
// a truck's bus: broadcast parameters, PID 192 sections and PID 194 code tables.
#include "j1587_parser.h"
#include "library_state.h"
#include "memory_transport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace dalcore;
using Bytes = std::vector<std::uint8_t>;

KMessage recordOf(const Bytes& bytes) {
    KMessage r{};
    r.length = static_cast<std::uint16_t>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), r.bytes);
    return r;
}

std::vector<KMessage> recordedMix() {
    const std::vector<Bytes> mix = {
        // engine controller broadcasts
        {128, 84, 100, 190, 0x40, 0x1F, 92, 35, 91, 12},
        {128, 110, 90, 100, 60, 102, 30, 105, 40, 175, 0x20, 0x1C},
        {128, 247, 4, 0x10, 0x27, 0, 0, 249, 4, 0x40, 0x42, 0x0F, 0, 250, 4, 1, 2, 3, 4},
        // vehicle controller: clock, date, page escape, totals
        {142, 251, 3, 40, 30, 12, 252, 3, 8, 5, 38},
        {142, 255, 84, 60, 96, 50, 130, 1, 2},
        {142, 244, 4, 1, 0, 0, 0, 245, 4, 2, 0, 0, 0, 246, 4, 3, 0, 0, 0},
        // a software id in three PID 192 sections
        {142, 192, 6, 234, 0x20, 8, 'A', 'B', 'C'},
        {142, 192, 5, 234, 0x01, 'D', 'E', 'F'},
        {142, 192, 4, 234, 0x02, 'G', 'H'},
        // code tables
        {128, 194, 7, 84, 0x25, 91, 0xA4, 2, 10, 0x61},
        {136, 194, 6, 251, 0xB2, 1, 12, 0x02, 7},
        {142, 194, 4, 84, 0x23, 100, 0x33},
        // component and software ids whole
        {128, 243, 10, 'K', 'D', 'O', 'R', '*', '1', '2', '3', '4', '5'},
        {130, 234, 6, '1', '2', '3', '4', '5', '*'},
        // a request from another tool (no store)
        {100, 0, 247},
    };
    std::vector<KMessage> records;
    for (const auto& m : mix)
        records.push_back(recordOf(m));
    return records;
}

void BM_StoreReceivedMessage(benchmark::State& state) {
    const auto mix = recordedMix();
    MidStoreTable table;
    std::size_t i = 0;
    for (auto _ : state) {
        storeReceivedMessage(table, mix[i]);
        i = (i + 1) % mix.size();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_StoreReceivedMessage);

// Parsed into the stores and entered in the 1000-slot ring, as the receive thread does.
void BM_AdvanceReceiveRing(benchmark::State& state) {
    const auto mix = recordedMix();
    LibraryState library;
    std::size_t i = 0;
    for (auto _ : state) {
        library.advanceReceiveRing(mix[i]);
        i = (i + 1) % mix.size();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_AdvanceReceiveRing);

// End to end: messages handed to the in-memory bus, taken by the receive thread and parsed.
void BM_ReceiveThread(benchmark::State& state) {
    const auto mix = recordedMix();
    constexpr std::uint16_t batch = 900;
    LibraryState library;
    auto transport = std::make_unique<MemoryTransport>();
    MemoryTransport& bus = *transport;
    library.openLink(std::move(transport), transportSerial);
    for (auto _ : state) {
        library.flushNewMessages();
        for (std::uint16_t i = 0; i < batch; ++i)
            bus.inject(mix[i % mix.size()]);
        while (library.receiveRing.held() < batch)
            std::this_thread::yield();
    }
    library.closeLink();
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * batch);
}
BENCHMARK(BM_ReceiveThread)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
