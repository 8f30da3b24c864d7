/*
 * Builds the byte images of the simulated controllers' history tables and decodes records out of
 * them again. The image functions turn given records into bytes with encode, use filler bytes for
 * the free slots and write both through place; the group and bank functions go the other way
 * through records and the decoders. Vehicle offsets come from historyGroupOffset in both
 * directions, so writer and reader agree at the same step. No state is kept between calls, and a
 * range that does not fit the image throws std::out_of_range.
 */
#include "history_tables.h"

#include "pid254_side.h"

#include <algorithm>
#include <stdexcept>

namespace sim {

namespace {

constexpr std::size_t locationSize = 12;
constexpr std::uint16_t historyEntry = 222;
constexpr int groups = 4;

// Cuts a text longer than 12 bytes and pads a shorter one with blanks, so the numbers that follow
// start at byte 12 whatever the text's length.
Bytes locationBytes(const std::string& location) {
    Bytes out(locationSize, ' ');
    std::copy_n(location.begin(), std::min(location.size(), locationSize), out.begin());
    return out;
}

// Pushes the top byte first: 0x1234 in 2 bytes is shifted by 8, then by 0, and appends 12 34. Bits
// above the given width are lost.
void putBE(Bytes& out, std::uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Does no bounds check of its own; decodeEdc7Record calls need first.
std::uint32_t takeBE(std::span<const std::uint8_t> b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | b[at + static_cast<std::size_t>(i)];
    return v;
}

void need(std::span<const std::uint8_t> bytes, std::size_t size) {
    if (bytes.size() < size)
        throw std::out_of_range("history record cut short");
}

// Writes as many bytes as the record has, so a fill given to the image functions must be exactly
// one record long to leave the neighbouring slots alone.
void place(Bytes& image, std::size_t at, const Bytes& record) {
    if (at + record.size() > image.size())
        throw std::out_of_range("history record beyond the table");
    std::copy(record.begin(), record.end(), image.begin() + static_cast<std::ptrdiff_t>(at));
}

// Checks the whole range once, so decode gets exactly size bytes for each of the n records. Filler
// slots are decoded like the others: the result has n records however few were given.
template <class Record, class Decode>
std::vector<Record> records(const Bytes& image, std::size_t at, std::size_t n, std::size_t size,
                            Decode decode) {
    if (at + n * size > image.size())
        throw std::out_of_range("history group beyond the table");
    std::vector<Record> out;
    for (std::size_t i = 0; i < n; ++i)
        out.push_back(decode(std::span(image).subspan(at + i * size, size)));
    return out;
}

} // namespace

Bytes encode(const HistoryRecord& record) {
    Bytes out = locationBytes(record.location);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(record.time >> (8 * i)));
    return out;
}

Bytes encode(const Edc7Record& record) {
    Bytes out = locationBytes(record.location);
    putBE(out, record.time, 4);
    putBE(out, record.hours, 4);
    putBE(out, record.mask, 2);
    return out;
}

Bytes emptyHistoryRecord() {
    return encode(HistoryRecord{"", emptyHistoryTime});
}

// Decoded, this gives a location of twelve "0" characters and emptyHistoryTime.
Bytes neverWrittenHistoryRecord() {
    return Bytes(historyRecordSize, '0');
}

// Its time bytes decode to 0x20202020, not to emptyHistoryTime.
Bytes neverWrittenEngineHistoryRecord() {
    return Bytes(historyRecordSize, ' ');
}

Bytes blankEdc7Record() {
    return Bytes(edc7RecordSize, 0xFF);
}

HistoryRecord decodeHistoryRecord(std::span<const std::uint8_t> bytes) {
    need(bytes, historyRecordSize);
    HistoryRecord r;
    r.location.assign(bytes.begin(), bytes.begin() + locationSize);
    // The first three bytes still fit in an int after their shifts; the fourth is widened to
    // unsigned first, since 0x80 or more shifted by 24 would run into the sign bit.
    r.time = static_cast<std::uint32_t>(bytes[12] | bytes[13] << 8 | bytes[14] << 16) |
             static_cast<std::uint32_t>(bytes[15]) << 24;
    return r;
}

Edc7Record decodeEdc7Record(std::span<const std::uint8_t> bytes) {
    need(bytes, edc7RecordSize);
    Edc7Record r;
    r.location.assign(bytes.begin(), bytes.begin() + locationSize);
    r.time = takeBE(bytes, 12, 4);
    r.hours = takeBE(bytes, 16, 4);
    r.mask = static_cast<std::uint16_t>(takeBE(bytes, 20, 2));
    return r;
}

int historyGroupSize(int step) {
    switch (step) {
    case 43:
    case 52:
        return 3;
    case 69:
    case 76:
    case 79:
        return 5;
    default:
        return 10;
    }
}

// At step 43, group 2 starts at 2 + 2 x 3 x 16 = 98. The group number is not limited here, which
// historyTableSize relies on.
std::size_t historyGroupOffset(int step, int group) {
    return 2 + static_cast<std::size_t>(group * historyGroupSize(step)) * historyRecordSize;
}

// The offset of the group after the last one is the size: 194 at step 43, 642 with ten records per
// group.
std::size_t historyTableSize(int step) {
    return historyGroupOffset(step, groups);
}

Bytes vehicleHistoryImage(int step, const std::map<int, std::vector<HistoryRecord>>& given,
                          const Bytes& fill) {
    Bytes image(historyTableSize(step), 0);
    const std::size_t n = static_cast<std::size_t>(historyGroupSize(step));
    // Group numbers outside 0-3 and records beyond the group size are left out without an error; a
    // caller that wants them refused checks first, as historyGroups does.
    for (int g = 0; g < groups; ++g) {
        const auto it = given.find(g);
        for (std::size_t i = 0; i < n; ++i) {
            const bool set = it != given.end() && i < it->second.size();
            place(image, historyGroupOffset(step, g) + i * historyRecordSize,
                  set ? encode(it->second[i]) : fill);
        }
    }
    return image;
}

std::vector<HistoryRecord> vehicleHistoryGroup(const Bytes& image, int step, int group) {
    return records<HistoryRecord>(image, historyGroupOffset(step, group),
                                  static_cast<std::size_t>(historyGroupSize(step)),
                                  historyRecordSize, decodeHistoryRecord);
}

void addVehicleHistory(ProprietarySide& side, int step, Bytes image, std::uint8_t table) {
    // Only grows: a short image gets zeros up to the size for this step, a longer one keeps its
    // extra bytes.
    image.resize(std::max(image.size(), historyTableSize(step)), 0);
    side.addTable(table, std::move(image), historyEntry);
}

Bytes earlierEngineHistoryImage(const std::map<int, std::vector<HistoryRecord>>& given,
                                const Bytes& fill) {
    // No head here: the groups take 4 x 10 x 16 = 640 bytes, the whole table.
    Bytes image(engineHistoryTableSize, 0);
    for (int g = 0; g < groups; ++g) {
        const auto it = given.find(g);
        for (std::size_t i = 0; i < earlierGroupRecords; ++i) {
            const bool set = it != given.end() && i < it->second.size();
            place(image,
                  static_cast<std::size_t>(g) * earlierGroupRecords * historyRecordSize +
                      i * historyRecordSize,
                  set ? encode(it->second[i]) : fill);
        }
    }
    return image;
}

std::vector<HistoryRecord> earlierEngineHistoryGroup(const Bytes& image, int group) {
    return records<HistoryRecord>(
        image, static_cast<std::size_t>(group) * earlierGroupRecords * historyRecordSize,
        earlierGroupRecords, historyRecordSize, decodeHistoryRecord);
}

Bytes edc7EngineHistoryImage(const std::vector<Edc7Record>& factory,
                             const std::vector<Edc7Record>& customer) {
    // Each bank takes 8 x 22 = 176 bytes, so they cover 1-176 and 177-352; byte 0 and those from
    // 353 on stay zero.
    Bytes image(engineHistoryTableSize, 0);
    for (const auto& [offset, bank] :
         {std::pair{edc7FactoryBank, &factory}, std::pair{edc7CustomerBank, &customer}}) {
        for (std::size_t i = 0; i < edc7BankRecords; ++i)
            place(image, offset + i * edc7RecordSize,
                  i < bank->size() ? encode((*bank)[i]) : blankEdc7Record());
    }
    return image;
}

std::vector<Edc7Record> edc7EngineHistoryBank(const Bytes& image, std::size_t offset) {
    return records<Edc7Record>(image, offset, edc7BankRecords, edc7RecordSize, decodeEdc7Record);
}

} // namespace sim
