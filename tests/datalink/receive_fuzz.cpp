// Bytes from the bus into the controller stores: the input is a run of records, each a
// length byte (which may claim more than the record holds) and then its message bytes.
#include "diagnostic_list.h"
#include "j1587_parser.h"
#include "rings.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

using namespace dalcore;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MidStoreTable table;
    ReceiveRing ring;
    std::size_t i = 0;
    while (i < size) {
        const std::uint8_t claimed = data[i++];
        const std::size_t n = std::min<std::size_t>({claimed, size - i, sizeof(KMessage::bytes)});
        KMessage record{};
        record.length = claimed;
        std::copy_n(data + i, n, record.bytes);
        i += n;
        storeReceivedMessage(table, record);
        ring.push(record);
    }

    // Read everything back the way the exports do.
    table.locked([](MidStoreTable::Entries& entries) {
        std::uint32_t sink = 0;
        for (auto& slot : entries.slots) {
            if (!slot)
                continue;
            MidStore& s = *slot;
            for (std::uint32_t pid = 0; pid < 800; pid += 7)
                sink += static_cast<std::uint32_t>(storedParameter(s, pid));
            DiagnosticCodeEntry items[diagnosticSlots];
            sink += static_cast<std::uint32_t>(copyDiagnosticList(s, items, false, 256));
            sink += static_cast<std::uint32_t>(diagnosticListLength(s, true));
            KMessage out;
            while (takeStoredRecord(s, &out) != -1)
                sink += out.length;
            sink += static_cast<std::uint32_t>(s.softwareId.size() + s.componentId.size() +
                                               s.vin.size() + s.pid196Data.size());
        }
        return sink;
    });
    KMessage out;
    while (ring.read(out)) {
    }
    return 0;
}
