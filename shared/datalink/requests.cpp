/*
 * Builds proprietary requests and tracks the reads and writes they start. A read is set up in the
 * store of ownMid before its message is queued, and the reply parser fills it later. Table and
 * block writes copy the caller's data into the store, queue the first chunk at once and leave the
 * rest to the continue functions, which append messages to a list for the transmit pass. A table
 * write waits for the target's acknowledgement before each further chunk, while a block write
 * sends one chunk a pass.
 */
#include "requests.h"

#include "j1587_parser.h"
#include "replies.h"

#include <algorithm>
#include <array>
#include <new>

namespace dalcore {

namespace {

constexpr std::uint8_t readAccess = 'R';
constexpr std::uint8_t writeAccess = 'w';
constexpr std::uint8_t directoryTable = 255;
// The chunk sizes keep a split write to 15 bytes after the count: 6 + 9, then 3 + 12 for a table,
// and 4 + 11, then 2 + 13 for a block. A block of up to 12 bytes goes in one message of at most 4
// + 12.
constexpr std::uint16_t firstWriteChunk = 9;
constexpr std::uint16_t tableWriteChunk = 12;
constexpr std::uint8_t firstBlockChunk = 11;
constexpr std::uint8_t singleBlockWrite = 12;
constexpr std::uint16_t blockWriteChunk = 13;
constexpr std::int16_t maxAccessData = 146;
constexpr std::uint32_t blockReadLimit = 0xFFFF;
constexpr std::uint32_t bigBlockReadLimit = 0x1000000;
// Bounds the end address, one past the last byte: 16 bytes at 0xFFF0 end at 0x10000 and are
// allowed.
constexpr std::uint32_t blockWriteLimit = 0x10000;

std::uint8_t low(std::uint32_t v) {
    return static_cast<std::uint8_t>(v & 0xFF);
}
std::uint8_t high(std::uint32_t v) {
    return static_cast<std::uint8_t>((v >> 8) & 0xFF);
}
std::uint8_t third(std::uint32_t v) {
    return static_cast<std::uint8_t>((v >> 16) & 0xFF);
}

// Starts a read in the store of ownMid and queues its request: 0, or the given refusals.
struct ReadRefusals {
    // The fields are the results for each outcome, since table reads and block reads report the
    // same events with different numbers.
    std::int16_t noStore;
    std::int16_t pending;
    std::int16_t noMemory;
    std::int16_t queued;
};

std::int16_t startReadRequest(LibraryState& state, std::uint8_t destMid, std::uint8_t ownMid,
                              std::uint16_t size, const KMessage& request,
                              const ReadRefusals& results) {
    return state.stores.withStore(ownMid, results.noStore, [&](MidStore& own) {
        // Only a read still waiting for data blocks a new one. A complete read that was not
        // fetched, or one that overflowed, is discarded by startRead.
        if (own.read.status == 0)
            return results.pending;
        if (!startRead(own.read, size, destMid))
            return results.noMemory;
        // Queued only after the read is armed, so that a quick reply already finds it pending.
        state.sendKMessage(request);
        return results.queued;
    });
}

void releaseTableWrite(TableWriteState& w) {
    w.busy = 0;
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    std::vector<std::uint8_t>().swap(w.data);
}

void releaseBlockWrite(BlockWriteState& w) {
    w.busy = 0;
    std::vector<std::uint8_t>().swap(w.data);
}

std::int16_t writeTable(LibraryState& state, std::uint8_t destMid, std::uint8_t ownMid,
                        std::uint8_t table, std::uint16_t offset, std::uint16_t length,
                        const std::uint8_t* data) {
    // The whole step runs in one locked call because it touches two stores, the tool's own and the
    // target's.
    return state.stores.locked([&](MidStoreTable::Entries& entries) -> std::int16_t {
        MidStore* own = entries.find(ownMid);
        if (!own)
            return -1;
        TableWriteState& w = own->tableWrite;
        // A new table write replaces an unfinished one, whose remaining chunks are never sent.
        releaseTableWrite(w);
        try {
            w.data.assign(data, data + length);
        } catch (const std::bad_alloc&) {
            return -2;
        }
        w.sent = 0;
        w.total = length;
        w.target = destMid;
        w.passCounter = tableWritePasses;
        // Clears an older acknowledgement before the first chunk goes out, so that it cannot
        // release the second. A target without a store still gets the first chunk, but
        // continueTableWrite finds no acceptance for it.
        if (MidStore* target = entries.find(destMid))
            target->replies.oWord = -1;

        const std::uint16_t k = std::min(length, firstWriteChunk);
        std::vector<std::uint8_t> bytes{writeAccess,  table,       low(offset),
                                        high(offset), low(length), high(length)};
        // The chunk is copied into the message before releaseTableWrite below may empty w.data. A
        // length of 30 is sent as 9, 12 and 9 bytes.
        bytes.insert(bytes.end(), w.data.begin(), w.data.begin() + k);
        w.sent = k;
        if (w.sent < w.total)
            w.busy = 1;
        else
            releaseTableWrite(w);
        state.sendKMessage(makeProprietaryMessage(ownMid, destMid, message_id::tableAccess, bytes));
        return 0;
    });
}

} // namespace

KMessage makeProprietaryMessage(std::uint8_t ownMid, std::uint8_t destMid, std::uint8_t id,
                                std::span<const std::uint8_t> data,
                                std::optional<std::uint8_t> count) {
    // The count is one byte, so data must stay within 255 bytes; the longest request here is an
    // access request with 1 + 146.
    std::vector<std::uint8_t> bytes{ownMid, j1587::pid::proprietary, destMid, id,
                                    count.value_or(static_cast<std::uint8_t>(data.size()))};
    bytes.insert(bytes.end(), data.begin(), data.end());
    return makeRecord(bytes);
}

std::int16_t tableAccess(LibraryState& state, std::uint8_t destMid, std::uint8_t ownMid,
                         std::uint8_t read, std::uint8_t table, std::uint16_t offset,
                         std::uint16_t length, const std::uint8_t* data) {
    // Any value other than 1 is a write. The data pointer is used only then.
    if (read != 1)
        return writeTable(state, destMid, ownMid, table, offset, length, data);
    const std::array request{readAccess,   table,       low(offset),
                             high(offset), low(length), high(length)};
    return startReadRequest(
        state, destMid, ownMid, length,
        makeProprietaryMessage(ownMid, destMid, message_id::tableAccess, request), {-1, -1, -2, 0});
}

std::int16_t ramMonitorTableAccess(LibraryState& state, std::uint8_t destMid, std::uint8_t ownMid,
                                   std::uint16_t index, std::uint16_t count, std::uint16_t bytes) {
    const std::array request{readAccess,  directoryTable, low(index),
                             high(index), low(count),     high(count)};
    return startReadRequest(
        state, destMid, ownMid, bytes,
        makeProprietaryMessage(ownMid, destMid, message_id::tableAccess, request), {-1, -1, -2, 0});
}

std::int16_t tableSave(LibraryState& state, std::uint8_t destMid, std::uint8_t ownMid,
                       std::uint8_t value) {
    if (!state.stores.checkMID(ownMid))
        return -1;
    return state.sendKMessage(
        makeProprietaryMessage(ownMid, destMid, message_id::tableSave, std::array{value}));
}

std::int16_t accessRequest(LibraryState& state, std::uint8_t destMid, std::uint8_t ownMid,
                           std::uint8_t first, std::int16_t n, const std::uint8_t* data) {
    // Checked before the pointer arithmetic on data below, and ahead of the store, so a bad n
    // gives -2 even when ownMid has no store.
    if (n < 0 || n > maxAccessData)
        return -2;
    if (!state.stores.checkMID(ownMid))
        return -1;
    std::vector<std::uint8_t> bytes{first};
    bytes.insert(bytes.end(), data, data + n);
    return state.sendKMessage(makeProprietaryMessage(ownMid, destMid, message_id::access, bytes));
}

std::int16_t blockRAMRead(LibraryState& state, std::uint8_t destMid, std::uint8_t ownMid,
                          std::uint32_t address, std::uint32_t count) {
    // Tested ahead of the range, so a missing store gives -1 whatever the address.
    // startReadRequest looks the store up again for itself.
    if (!state.stores.checkMID(ownMid))
        return -1;
    // Summed in 64 bits so that a large address plus count cannot wrap to a small end. The request
    // carries start and end, not a count: 0x10 bytes at 0x1234 are sent as 34 12 44 12.
    const std::uint64_t end = std::uint64_t{address} + count;
    if (address > blockReadLimit || end > blockReadLimit)
        return -2;
    const std::array request{low(address), high(address), low(end), high(end)};
    return startReadRequest(state, destMid, ownMid, static_cast<std::uint16_t>(count),
                            makeProprietaryMessage(ownMid, destMid, message_id::blockRead, request),
                            {-1, -4, -3, message_id::blockRead});
}

std::int16_t bigBlockRAMRead(LibraryState& state, std::uint8_t destMid, std::uint8_t ownMid,
                             std::uint32_t address, std::uint32_t count) {
    if (!state.stores.checkMID(ownMid))
        return -1;
    const std::uint64_t end = std::uint64_t{address} + count;
    // The read state counts at most 65535 bytes.
    if (address > bigBlockReadLimit || end > bigBlockReadLimit || count > 0xFFFF)
        return -2;
    const auto e = static_cast<std::uint32_t>(end);
    const std::array request{low(address), high(address), third(address),
                             low(e),       high(e),       third(e)};
    return startReadRequest(
        state, destMid, ownMid, static_cast<std::uint16_t>(count),
        makeProprietaryMessage(ownMid, destMid, message_id::bigBlockRead, request),
        {-1, -4, -3, message_id::bigBlockRead});
}

std::int16_t blockRAMWrite(LibraryState& state, std::uint8_t destMid, std::uint8_t ownMid,
                           std::uint16_t address, std::uint8_t length, const std::uint8_t* data) {
    if (std::uint32_t{address} + length > blockWriteLimit)
        return -2;
    return state.stores.withStore(ownMid, std::int16_t{-1}, [&](MidStore& own) -> std::int16_t {
        BlockWriteState& w = own.blockWrite;
        // Unlike a table write, a busy block write is not replaced; the new one is refused.
        if (w.busy)
            return -1;
        try {
            w.data.assign(data, data + length);
        } catch (const std::bad_alloc&) {
            return -1;
        }
        w.total = length;
        w.destination = destMid;
        w.start = address;
        // continueBlockWrite goes on only while this is still -1, so it must be reset before the
        // write becomes busy.
        own.replies.oWord = -1;

        // 12 bytes go in one message, while 13 are split into 11 and 2.
        const std::uint8_t k = length <= singleBlockWrite ? length : firstBlockChunk;
        std::vector<std::uint8_t> bytes{low(address), high(address), length, 0};
        bytes.insert(bytes.end(), w.data.begin(), w.data.begin() + k);
        // Four header bytes plus the chunk: 15 for the first part of a split write, whose third
        // byte still gives the full length.
        const auto count = static_cast<std::uint8_t>(length <= singleBlockWrite ? length + 4 : 15);
        w.sent = k;
        if (length <= singleBlockWrite)
            releaseBlockWrite(w);
        else
            w.busy = 1;
        state.sendKMessage(
            makeProprietaryMessage(ownMid, destMid, message_id::blockWrite, bytes, count));
        return message_id::blockWrite;
    });
}

std::int16_t calculateCRC(LibraryState& state, std::uint8_t destMid, std::uint8_t ownMid,
                          std::uint8_t a, std::uint8_t b) {
    return state.stores.locked([&](MidStoreTable::Entries& entries) -> std::int16_t {
        if (!entries.find(ownMid))
            return 0;
        // Cleared before the request is queued, so that a 1 seen afterwards belongs to a later
        // reply.
        if (MidStore* dest = entries.find(destMid))
            dest->replies.crcStatus = 0;
        // A zero b is left out of the message, making the count 1 instead of 2.
        const KMessage request =
            b == 0 ? makeProprietaryMessage(ownMid, destMid, message_id::crc, std::array{a})
                   : makeProprietaryMessage(ownMid, destMid, message_id::crc, std::array{a, b});
        return state.sendKMessage(request);
    });
}

void continueTableWrite(MidStoreTable::Entries& table, MidStore& own, std::uint8_t ownMid,
                        std::vector<KMessage>& out) {
    TableWriteState& w = own.tableWrite;
    if (w.busy != 1)
        return;
    MidStore* target = table.find(w.target);
    if (!target || target->replies.oWord != 255) {
        // Neither refusal nor silence holds a write for longer than its passes.
        if (--w.passCounter <= 0)
            releaseTableWrite(w);
        return;
    }
    // Uses up the acceptance, so the next chunk has to wait for one of its own.
    target->replies.oWord = -1;
    w.passCounter = tableWritePasses;
    const std::uint16_t k = std::min<std::uint16_t>(tableWriteChunk, w.total - w.sent);
    // The position counts from the start of the written data, not from the table offset, which
    // only the first message carries.
    std::vector<std::uint8_t> bytes{writeAccess, low(w.sent), high(w.sent)};
    bytes.insert(bytes.end(), w.data.begin() + w.sent, w.data.begin() + w.sent + k);
    // The count covers the table bytes alone and not the three in front: 12 for a full chunk of 15
    // bytes.
    out.push_back(makeProprietaryMessage(ownMid, w.target, message_id::tableAccess, bytes,
                                         static_cast<std::uint8_t>(k)));
    w.sent = static_cast<std::uint16_t>(w.sent + k);
    if (w.sent >= w.total)
        releaseTableWrite(w);
}

void continueBlockWrite(MidStore& own, std::uint8_t ownMid, std::vector<KMessage>& out) {
    BlockWriteState& w = own.blockWrite;
    if (w.busy != 1)
        return;
    // Any acknowledgement value stored in the own store since the start ends the write, and the
    // unsent data is dropped.
    if (own.replies.oWord != -1 || w.sent >= w.total) {
        releaseBlockWrite(w);
        return;
    }
    const std::uint16_t k = std::min<std::uint16_t>(blockWriteChunk, w.total - w.sent);
    // Each chunk names its absolute address: a write started at 0x2000 continues at 0x200B after
    // the first 11 bytes.
    const auto at = static_cast<std::uint16_t>(w.start + w.sent);
    std::vector<std::uint8_t> bytes{low(at), high(at)};
    bytes.insert(bytes.end(), w.data.begin() + w.sent, w.data.begin() + w.sent + k);
    out.push_back(makeProprietaryMessage(ownMid, w.destination, message_id::blockWrite, bytes));
    w.sent = static_cast<std::uint16_t>(w.sent + k);
    if (w.sent >= w.total)
        releaseBlockWrite(w);
}

// busy is 1 only while unsent data remains, because both writes are released as soon as their last
// chunk is built.
bool writesPending(const MidStore& store) {
    return store.tableWrite.busy == 1 || store.blockWrite.busy == 1;
}

} // namespace dalcore
