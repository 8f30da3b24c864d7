/*
 * Files incoming proprietary messages into the per-MID stores and runs the state of a pending
 * read. startRead arms a read with status 0, parseProprietaryMessage routes data from the asked
 * controller to appendReadData or decodeRunLength, and takeReadBuffer hands out the result once
 * status is 1. Status -1 means idle and -2 means more data came than was expected. Most other
 * replies are kept in the sender's store, where the request code and callers look for them.
 */
#include "replies.h"

#include "diagtests.h"

#include <algorithm>
#include <new>

namespace dalcore {

namespace {

// A reply 66 or 111 is taken by a pending read of the addressed store, and only from the
// controller that the read asked.
bool readTakes(const ReadState& read, std::uint8_t sender) {
    return read.status == 0 && read.bufferHeld && sender == read.source;
}

// Needs at least 8 bytes, which the caller checks. Values are little-endian: 34 12 01 gives the
// address 0x011234.
void storeChecksumReply(ReplyState& r, std::span<const std::uint8_t> d) {
    r.startAddress = d[0] | d[1] << 8 | d[2] << 16;
    r.endAddress = d[3] | d[4] << 8 | d[5] << 16;
    r.checksum = d[6] | d[7] << 8;
}

} // namespace

void parseProprietaryMessage(MidStoreTable::Entries& table, MidStore& sender,
                             std::span<const std::uint8_t> m) {
    // The fixed bytes m[0] to m[4] must exist before the MID and the count are read.
    if (m.size() < 5)
        return;
    MidStore* addressed = table.find(m[2]);
    if (!addressed)
        return;
    const std::size_t n = m[4];
    // A count of 8 needs at least 13 bytes. Bytes beyond the count are ignored.
    if (5 + n > m.size())
        return;
    const auto data = m.subspan(5, n);
    ReplyState& r = sender.replies;

    switch (m[3]) {
    case message_id::blockRead:
        if (readTakes(addressed->read, m[0]))
            appendReadData(addressed->read, data);
        break;
    case message_id::codedRead:
        if (readTakes(addressed->read, m[0]))
            decodeRunLength(addressed->read, data);
        break;
    case message_id::get4:
        if (n == r.get4Data.size()) {
            std::copy(data.begin(), data.end(), r.get4Data.begin());
            r.get4Flag = 1;
        }
        break;
    case message_id::get14:
        if (n == r.get14Data.size()) {
            std::copy(data.begin(), data.end(), r.get14Data.begin());
            r.get14Flag = 1;
        }
        break;
    case message_id::diagnosticTest:
        storeTestReply(sender, data);
        break;
    case message_id::writeAck:
        // Holds 0 to 255 once an acknowledgement came; the write code puts -1 here to mean none
        // yet. continueTableWrite takes 255 as leave to go on.
        if (n >= 1)
            r.oWord = data[0];
        break;
    case message_id::answer:
        if (n >= 1)
            r.vWord = data[0];
        break;
    case message_id::resetCommand:
        r.reply83.assign(data.begin(), data.end());
        break;
    case message_id::checksum:
        if (n >= 8)
            storeChecksumReply(r, data);
        break;
    case message_id::passwordReply:
        r.reply96.emplace(data.begin(), data.end());
        break;
    case message_id::toolData:
        // Kept in the addressed store, unlike the other replies, which go to the sender's.
        addressed->replies.reply100.assign(data.begin(), data.end());
        break;
    case message_id::crc:
        if (n == r.crcData.size()) {
            std::copy(data.begin(), data.end(), r.crcData.begin());
            // calculateCRC sets this to 0 in the same controller's store before it asks, so 1
            // tells that a reply has come since.
            r.crcStatus = 1;
        }
        break;
    default:
        break;
    }
}

void appendReadData(ReadState& read, std::span<const std::uint8_t> data) {
    // Cannot wrap, because received never passes expected.
    const std::size_t room = read.expected - read.received;
    // With 20 expected, 15 received and 8 arriving, 5 are copied and the read ends as overflowed;
    // readTakes then refuses further replies.
    if (data.size() > room) {
        std::copy_n(data.begin(), room, read.buffer.begin() + read.received);
        read.status = -2;
        return;
    }
    std::copy(data.begin(), data.end(), read.buffer.begin() + read.received);
    read.received = static_cast<std::uint16_t>(read.received + data.size());
    if (read.received == read.expected)
        read.status = 1;
}

// Plain bytes stand for themselves, FF FF is one FF, and FF n v is n times v: FF 03 41 gives 41 41
// 41. No state is carried between calls, so an escape must be whole within one reply.
void decodeRunLength(ReadState& read, std::span<const std::uint8_t> data) {
    constexpr std::uint8_t escape = 0xFF;
    // Stores one decoded byte; false (and the read overflowed) when it does not fit.
    auto put = [&read](std::uint8_t value) {
        if (read.received >= read.expected) {
            read.status = -2;
            return false;
        }
        read.buffer[read.received++] = value;
        return true;
    };
    std::size_t i = 0;
    while (i < data.size()) {
        if (data[i] != escape) {
            if (!put(data[i]))
                return;
            ++i;
        } else if (i + 1 >= data.size()) {
            return; // an escape cut short by the count ends the reply
        } else if (data[i + 1] == escape) {
            if (!put(escape))
                return;
            i += 2;
        } else {
            if (i + 2 >= data.size())
                return;
            for (std::uint8_t k = data[i + 1]; k > 0; --k) {
                if (!put(data[i + 2]))
                    return;
            }
            i += 3;
        }
        // Tested after each item rather than at the end, so a further byte after completion turns
        // status 1 into -2.
        if (read.received == read.expected)
            read.status = 1;
    }
}

bool startRead(ReadState& read, std::uint16_t size, std::uint8_t source) {
    read.release();
    read.status = -1;
    try {
        read.buffer.assign(size, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    read.bufferHeld = true;
    read.received = 0;
    read.expected = size;
    read.source = source;
    // Set last, when buffer, counts and source are in place, since status 0 is what lets replies
    // in.
    read.status = 0;
    return true;
}

std::int32_t takeReadBuffer(ReadState& read, std::uint16_t max, std::uint8_t* out) {
    if (read.status != 1 || !read.bufferHeld)
        return -1;
    // A complete read has received all expected bytes. If max is smaller, the rest is lost,
    // because the read ends here.
    std::copy_n(read.buffer.begin(), std::min(max, read.expected), out);
    read.status = -1;
    read.release();
    return 0;
}

std::int16_t copyBounded(std::span<const std::uint8_t> bytes, std::int32_t max, std::uint8_t* out) {
    // The sign is tested before the cast, as a negative max would become a huge size.
    const std::size_t n =
        max > 0 ? std::min<std::size_t>(static_cast<std::size_t>(max), bytes.size()) : 0;
    std::copy_n(bytes.begin(), n, out);
    return static_cast<std::int16_t>(n);
}

} // namespace dalcore
