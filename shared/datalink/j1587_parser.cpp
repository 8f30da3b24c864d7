/*
 * Turns received J1587 records into stored values for their sender, and builds and hands out
 * records for callers. A received record enters through storeReceivedMessage, which works inside
 * the table's locked call, and is walked parameter by parameter. Sections of a long parameter are
 * collected in the sender's store across messages; the last one completes a rebuilt message, which
 * goes through the same parser once more.
 */
#include "j1587_parser.h"

#include "diagnostic_list.h"
#include "replies.h"

#include "j1587/j1587.h"

#include <algorithm>
#include <new>

namespace dalcore {

namespace {

// Needs at least four bytes; 10 27 00 00 (hex) gives 10000.
std::uint32_t littleEndian32(std::span<const std::uint8_t> d) {
    return static_cast<std::uint32_t>(d[0]) | static_cast<std::uint32_t>(d[1]) << 8 |
           static_cast<std::uint32_t>(d[2]) << 16 | static_cast<std::uint32_t>(d[3]) << 24;
}

// A parameter of PIDs 192-253 with its data (already bounded by the message).
void storeVariableParameter(MidStoreTable::Entries& table, MidStore& store, std::uint8_t pid,
                            std::uint8_t leading, std::span<const std::uint8_t> data,
                            bool reassembled) {
    const std::size_t n = data.size();
    switch (pid) {
    case j1587::pid::multiSection:
        // Sections are taken from received messages alone, which limits the recursion through
        // parseJ1587Message to one level.
        if (!reassembled)
            assembleMultiSection(table, store, leading, data);
        break;
    case j1587::pid::diagnosticCodes:
        storeDiagnosticTable(store, data);
        break;
    case 196:
        store.pid196Data.assign(data.begin(), data.end());
        break;
    case j1587::pid::unitNumber:
        if (n == 1)
            store.unitNumber = data[0];
        break;
    case j1587::pid::softwareId:
        store.softwareId.assign(data.begin(), data.end());
        break;
    case j1587::pid::totalIdleHours:
        if (n == 4)
            store.totalIdleHours = littleEndian32(data);
        break;
    case j1587::pid::totalIdleFuel:
        if (n == 4)
            store.totalIdleFuel = littleEndian32(data);
        break;
    case j1587::pid::vin:
        store.vin.assign(data.begin(), data.end());
        break;
    case j1587::pid::position:
        if (n >= 8) {
            store.latitude = static_cast<std::int32_t>(littleEndian32(data.first(4)));
            store.longitude = static_cast<std::int32_t>(littleEndian32(data.subspan(4, 4)));
        }
        break;
    case j1587::pid::componentId:
        store.componentId.assign(data.begin(), data.end());
        break;
    case 244:
    case 245:
    case 246:
    case 247:
    case 248:
    case 249:
    case 250:
        if (n == 4)
            store.totals[pid - MidStore::firstTotalPid] = littleEndian32(data);
        break;
    case j1587::pid::clock:
        if (n == 3)
            std::copy_n(data.begin(), 3, store.clock.begin());
        break;
    case j1587::pid::date:
        if (n == 3)
            std::copy_n(data.begin(), 3, store.date.begin());
        break;
    default:
        break;
    }
}

} // namespace

void storeReceivedMessage(MidStoreTable& table, const KMessage& record) {
    const std::size_t length = std::min<std::size_t>(record.length, sizeof record.bytes);
    if (length == 0 || record.bytes[0] < 128)
        return;
    table.locked([&](MidStoreTable::Entries& entries) {
        try {
            MidStore& store = entries.obtain(record.bytes[0]);
            store.messages.push(record);
            parseJ1587Message(entries, store, {record.bytes, length});
        } catch (const std::bad_alloc&) {
            // No memory for the store or for a text: the rest of this message is lost.
        }
    });
}

// p stands on a PID at each pass and moves on by that parameter's full size. The bytes 128, 84, 60
// store 60 under PID 84 on page 0 and end with p at 3.
void parseJ1587Message(MidStoreTable::Entries& table, MidStore& store,
                       std::span<const std::uint8_t> m, bool reassembled) {
    const std::size_t len = m.size();
    std::size_t p = 1;
    std::size_t page = 0;
    bool escaped = false;
    while (p < len) {
        const std::uint8_t pid = m[p];
        // Both special PIDs are tested before the ranges, as they would otherwise be taken for
        // parameters with a count byte. One escape selects page 1, a second page 2, and the page
        // holds for the rest of the message.
        if (pid == j1587::pid::pageEscape) {
            page = page == 1 ? 2 : 1;
            escaped = true;
            ++p;
        } else if (pid == j1587::pid::proprietary) {
            // The slice starts one byte before the PID, which is the sender MID when the PID opens
            // the message.
            if (!reassembled)
                parseProprietaryMessage(table, store, m.subspan(p - 1));
            return;
        } else if (pid < 128) {
            if (p + 1 >= len)
                return;
            // PID 0 is a request: its byte names a PID and is no value, so it is stepped over.
            if (pid != 0)
                store.pages[page].bytes[pid] = m[p + 1];
            p += 2;
        } else if (pid < 192) {
            if (p + 2 >= len)
                return;
            // Low byte first: 20 03 (hex) for PID 190 puts 800 into words[62].
            store.pages[page].words[pid - 128] =
                static_cast<std::uint16_t>(m[p + 1] | m[p + 2] << 8);
            p += 3;
        } else {
            if (p + 1 >= len)
                return;
            const std::size_t n = m[p + 1];
            if (p + 2 + n > len)
                return;
            // After an escape the PID belongs to another page, so its data is passed over rather
            // than stored under the page 0 meaning.
            if (!escaped)
                storeVariableParameter(table, store, pid, m[p - 1], m.subspan(p + 2, n),
                                       reassembled);
            p += n + 2;
        }
    }
}

// The buffer is laid out as a message of its own: leading byte, carried PID, count, data. A total
// of 20 makes it 23 bytes long; a first section with 14 data bytes moves the write position from 3
// to 17 and leaves room for 6.
void assembleMultiSection(MidStoreTable::Entries& table, MidStore& store, std::uint8_t leading,
                          std::span<const std::uint8_t> data) {
    if (data.size() < 3)
        return;
    const std::uint8_t carried = data[0];
    const std::uint8_t section = data[1] & 0x0F;
    MultiSectionAssembly& a = store.assemblies[carried];

    std::span<const std::uint8_t> payload;
    if (!a.inProgress) {
        // The total comes only with section 0, so a sequence joined midway is ignored.
        if (section != 0)
            return;
        const std::uint8_t total = data[2];
        try {
            a.buffer.assign(total + 3u, 0);
        } catch (const std::bad_alloc&) {
            a.reset();
            return;
        }
        a.buffer[0] = leading;
        a.buffer[1] = carried;
        a.buffer[2] = total;
        a.expected = static_cast<std::uint16_t>(total + 3);
        a.writePosition = 3;
        a.lastSection = data[1] >> 4;
        a.inProgress = true;
        payload = data.subspan(3);
    } else {
        // A gap or a repeated section drops what was collected, since the sections are joined
        // purely in order of arrival.
        if (section != a.lastReceived + 1) {
            a.reset();
            return;
        }
        payload = data.subspan(2);
    }

    const std::size_t room = a.expected - a.writePosition;
    const std::size_t take = std::min(room, payload.size());
    std::copy_n(payload.begin(), take, a.buffer.begin() + a.writePosition);
    a.writePosition = static_cast<std::uint16_t>(a.writePosition + take);
    a.lastReceived = section;

    if (section == a.lastSection) {
        const std::vector<std::uint8_t> message = std::move(a.buffer);
        // The assembly is freed before the parse, so it is ready for a new sequence even if
        // storing a value throws.
        a.reset();
        parseJ1587Message(table, store, message, true);
    }
}

KMessage makeRecord(std::span<const std::uint8_t> bytes) {
    KMessage record{};
    const std::size_t n = std::min(bytes.size(), sizeof record.bytes);
    std::copy_n(bytes.begin(), n, record.bytes);
    record.length = static_cast<std::uint16_t>(n);
    record.priority = 8;
    return record;
}

// Own MID 172 asking MID 128 for PID 300 gives 172, 128, the escape, 44, 128. Asked of every
// controller, the second byte is 0 and the last is absent.
KMessage makeParameterRequest(std::uint8_t destMid, std::uint8_t ownMid, std::uint16_t pid) {
    std::uint8_t bytes[5];
    std::size_t n = 0;
    bytes[n++] = ownMid;
    bytes[n++] = destMid == 0 ? 0 : 128;
    if (pid < 256) {
        bytes[n++] = static_cast<std::uint8_t>(pid);
    } else if (pid < 512) {
        bytes[n++] = j1587::pid::pageEscape;
        bytes[n++] = static_cast<std::uint8_t>(pid - 256);
    } else {
        bytes[n++] = j1587::pid::pageEscape;
        bytes[n++] = j1587::pid::pageEscape;
        bytes[n++] = static_cast<std::uint8_t>((pid - 512) & 0xFF);
    }
    KMessage record = makeRecord({bytes, n});
    if (destMid != 0)
        record.bytes[record.length++] = destMid;
    return record;
}

// PID 446 is number 190 on page 1, so it reads words[62] there.
std::int32_t storedParameter(const MidStore& store, std::uint32_t pid) {
    if (pid >= 768)
        return -1;
    const ParameterPage& page = store.pages[pid / 256];
    const std::uint32_t number = pid % 256;
    if (number < 128)
        return page.bytes[number];
    if (number < 192)
        return page.words[number - 128];
    return -1;
}

std::int16_t takeStoredRecord(MidStore& store, KMessage* out) {
    KMessage record;
    if (!store.messages.pop(record))
        return -1;
    if (record.length >= 150)
        return -2;
    *out = record;
    return static_cast<std::int16_t>(record.length);
}

} // namespace dalcore
