// Bytes from the bus into the controller stores: the input is a run of records, each a
// length byte (which may claim more than the record holds) and then its message bytes.
// The tool's MIDs are registered and a read, a long table write, a block write and some
// tests are under way, so that proprietary (PID 254) replies reach every store field.
#include "diagnostic_list.h"
#include "diagtests.h"
#include "j1587_parser.h"
#include "replies.h"
#include "requests.h"
#include "rings.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

using namespace dalcore;

namespace {

constexpr std::uint8_t tool = 172;

// Keeps a read pending in the tool's store and a table write running from it.
void keepRequestsGoing(MidStoreTable::Entries& entries, std::uint8_t source) {
    MidStore& own = entries.obtain(tool);
    if (own.read.status != 0)
        startRead(own.read, static_cast<std::uint16_t>(source % 40), source);
    if (own.tableWrite.busy == 0) {
        own.tableWrite.data.assign(40, source);
        own.tableWrite.busy = 1;
        own.tableWrite.sent = 9;
        own.tableWrite.total = 40;
        own.tableWrite.target = source;
        own.tableWrite.passCounter = tableWritePasses;
    }
    if (own.blockWrite.busy == 0) {
        own.blockWrite.data.assign(30, source);
        own.blockWrite.busy = 1;
        own.blockWrite.sent = 11;
        own.blockWrite.total = 30;
        own.blockWrite.destination = source;
        own.blockWrite.start = 0x1000;
        own.replies.oWord = -1;
    }
    MidStore& controller = entries.obtain(source);
    for (std::uint8_t test : {std::uint8_t{3}, std::uint8_t{8}, source}) {
        if (controller.tests[test].state == 0) {
            setTestState(controller, test, 1);
            controller.tests[test].requester = tool;
        }
    }
}

// One transmit pass over every store.
void transmitPass(MidStoreTable::Entries& entries, std::vector<KMessage>& out) {
    for (std::size_t mid = 0; mid < entries.slots.size(); ++mid) {
        if (MidStore* s = entries.slots[mid].get()) {
            const auto own = static_cast<std::uint8_t>(mid);
            continueBlockWrite(*s, own, out);
            continueTableWrite(entries, *s, own, out);
            pollDiagnosticTests(*s, own, out);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MidStoreTable table;
    ReceiveRing ring;
    table.initMID(tool);
    table.initMID(171);
    std::vector<KMessage> sent;
    std::size_t i = 0;
    while (i < size) {
        const std::uint8_t claimed = data[i++];
        const std::size_t n = std::min<std::size_t>({claimed, size - i, sizeof(KMessage::bytes)});
        KMessage record{};
        record.length = claimed;
        std::copy_n(data + i, n, record.bytes);
        i += n;
        table.locked([&](MidStoreTable::Entries& entries) {
            keepRequestsGoing(entries, std::max<std::uint8_t>(record.bytes[0], 128));
            return 0;
        });
        storeReceivedMessage(table, record);
        ring.push(record);
        table.locked([&](MidStoreTable::Entries& entries) {
            transmitPass(entries, sent);
            return 0;
        });
    }

    // Read everything back the way the exports do.
    table.locked([](MidStoreTable::Entries& entries) {
        std::uint32_t sink = 0;
        std::vector<std::uint8_t> copy(0x10000);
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
            sink += static_cast<std::uint32_t>(takeReadBuffer(s.read, 0xFFFF, copy.data()));
            for (std::size_t test = 0; test < s.tests.size(); ++test) {
                const auto t = static_cast<std::uint8_t>(test);
                sink += testReplyLength(s, t);
                sink += static_cast<std::uint32_t>(copyTestReply(s, t, 255, copy.data()));
            }
            // The count of polled tests follows every change of a slot.
            std::vector<KMessage> polls;
            pollDiagnosticTests(s, 0, polls);
            if (polls.size() != s.polledTests)
                __builtin_trap();
            const ReplyState& r = s.replies;
            if (r.reply96)
                sink += static_cast<std::uint32_t>(copyBounded(*r.reply96, 0x7FFF, copy.data()));
            sink += static_cast<std::uint32_t>(copyBounded(r.reply83, 0x7FFF, copy.data()));
            sink += static_cast<std::uint32_t>(copyBounded(r.reply100, 0x7FFF, copy.data()));
            sink += static_cast<std::uint32_t>(r.oWord + r.vWord + r.checksum + r.startAddress +
                                               r.endAddress + r.crcStatus);
        }
        return sink;
    });
    KMessage out;
    while (ring.read(out)) {
    }
    return 0;
}
