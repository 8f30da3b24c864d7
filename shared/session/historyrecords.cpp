/*
 * Turns the controllers' history bytes into records and back, picks the record to show or to
 * overwrite, and words a record for display. Two layouts run side by side: 16-byte records with
 * the time low byte first, and 22-byte records with their numbers high byte first and their times
 * held as doubles. The choices work on decoded times, so the treatment of blank records during
 * decoding decides which slot is chosen. No state is kept between calls.
 */
#include "session/historyrecords.h"

#include "session/datetime.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace session {

namespace {

constexpr int GroupHead = 2;
constexpr std::int64_t DaySeconds = 86400;

// Going through an unsigned byte keeps a character such as 0xF0 at 240; a negative char would
// spread its sign over the higher bytes. The index is not checked here, so callers test the length
// first.
std::uint8_t byteAt(std::string_view bytes, std::size_t i) {
    return static_cast<std::uint8_t>(bytes[i]);
}

std::uint32_t bigEndian(std::string_view bytes, std::size_t at, int count) {
    std::uint32_t v = 0;
    for (int i = 0; i < count; ++i)
        v = v << 8 | byteAt(bytes, at + static_cast<std::size_t>(i));
    return v;
}

void appendBigEndian(std::string& out, std::uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i)
        out += static_cast<char>(value >> (8 * i) & 0xFF);
}

std::string fixedLocation(std::string_view location) {
    std::string out(location.substr(0, HistoryLocationLength));
    out.resize(HistoryLocationLength, ' ');
    return out;
}

std::string withoutTrailingBlanks(std::string text) {
    // For a text of blanks alone the search gives npos, and npos + 1 wraps to 0, so the whole text
    // is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// A number of seconds kept as a floating-point value, as an unsigned 32-bit number.
std::uint32_t toDword(double value) {
    // Written as a negation so that NaN, for which value > 0 is false, becomes 0 along with the
    // negative numbers.
    if (!(value > 0))
        return 0;
    // Larger values stop at the top of the range; narrowed without this test they would lose their
    // high bits and could turn into a small, old-looking time.
    if (value >= 4294967295.0)
        return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(std::llround(value));
}

std::string localDateTimeText(double seconds) {
    return GeneralDateText(SecondsToDate(seconds));
}

} // namespace

int HistoryRecordsPerGroup(int step) {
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

int HistoryGroupOffset(int step, int group) {
    // Group 2 at step 43 starts at 2 + 2 x 3 x 16 = 98; at a step with ten records per group it
    // starts at 322.
    return GroupHead + group * HistoryRecordsPerGroup(step) * 16;
}

std::vector<ProgHistoryRecord> SplitProgHistory(std::string_view bytes) {
    std::vector<ProgHistoryRecord> records;
    // The end of the record is tested, not its start, so a cut-off tail is dropped: 40 bytes give
    // two records and the last 8 are ignored.
    for (std::size_t at = 0; at + ProgHistoryRecordSize <= bytes.size();
         at += ProgHistoryRecordSize) {
        ProgHistoryRecord r;
        r.location = std::string(bytes.substr(at, HistoryLocationLength));
        std::replace(r.location.begin(), r.location.end(), '\0', ' ');
        // Bytes 10 0E 00 00 (hex) give 0x0E10, or 3600. The widening comes before the shift
        // because a plain byte is promoted to a signed int, whose sign bit a shift by 24 could
        // reach.
        r.time = static_cast<std::uint32_t>(byteAt(bytes, at + 12)) |
                 static_cast<std::uint32_t>(byteAt(bytes, at + 13)) << 8 |
                 static_cast<std::uint32_t>(byteAt(bytes, at + 14)) << 16 |
                 static_cast<std::uint32_t>(byteAt(bytes, at + 15)) << 24;
        records.push_back(std::move(r));
    }
    return records;
}

// Without this, the characters "0000" would count as 808464432 seconds and could win as the newest
// record.
std::uint32_t ReaderTime(std::uint32_t stored) {
    return stored == EmptyTimeZeros ? 0 : stored;
}

std::uint32_t WriterTime(std::uint32_t stored) {
    return stored == EmptyTimeDashes ? 0 : ReaderTime(stored);
}

std::size_t NewestProgHistory(const std::vector<ProgHistoryRecord>& records) {
    std::size_t chosen = 0;
    for (std::size_t i = 1; i < records.size(); ++i) {
        // The strict comparison keeps the first of equal times: 5, 9, 9 gives index 1.
        if (ReaderTime(records[i].time) > ReaderTime(records[chosen].time))
            chosen = i;
    }
    return chosen;
}

std::size_t OldestProgHistory(const std::vector<ProgHistoryRecord>& records) {
    std::size_t chosen = 0;
    for (std::size_t i = 1; i < records.size(); ++i) {
        // Empty records count as 0 and so go before dated ones: times 7, "1---", 0 give index 1.
        if (WriterTime(records[i].time) < WriterTime(records[chosen].time))
            chosen = i;
    }
    return chosen;
}

std::string EncodeProgHistoryRecord(std::string_view location, std::uint32_t time) {
    std::string out = fixedLocation(location);
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>(time >> (8 * i) & 0xFF);
    return out;
}

std::string ProgHistorySummaryText(const ProgHistoryRecord& record) {
    return withoutTrailingBlanks(record.location) + " " +
           localDateTimeText(ReaderTime(record.time));
}

bool histRecIsBlank(std::string_view record) {
    // On an empty text the test is never run, so front() is not called on it.
    return std::all_of(record.begin(), record.end(), [&](char c) { return c == record.front(); });
}

Edc7HistoryRecord DecodeEdc7HistoryRecord(std::string_view bytes) {
    Edc7HistoryRecord r;
    if (bytes.size() < Edc7HistoryRecordSize)
        return r;
    // Bytes beyond the record must not take part in the blank test.
    bytes = bytes.substr(0, Edc7HistoryRecordSize);
    // A record of one repeated byte keeps the default values. Otherwise 22 bytes of FF would give
    // the time 4294967295 and sort as the newest.
    if (histRecIsBlank(bytes))
        return r;
    r.location = std::string(bytes.substr(0, HistoryLocationLength));
    r.time = bigEndian(bytes, 12, 4);
    r.hours = bigEndian(bytes, 16, 4);
    r.mask = static_cast<std::int32_t>(bigEndian(bytes, 20, 2));
    return r;
}

Edc7HistoryBank DecodeEdc7HistoryBank(std::string_view bytes) {
    Edc7HistoryBank bank;
    for (std::size_t i = 0; i < bank.size(); ++i) {
        const std::size_t at = i * Edc7HistoryRecordSize;
        // substr throws when its start lies past the end, so slots beyond short input are skipped
        // and keep their blank defaults.
        if (at < bytes.size())
            bank[i] = DecodeEdc7HistoryRecord(bytes.substr(at, Edc7HistoryRecordSize));
    }
    return bank;
}

std::string EncodeEdc7HistoryRecord(const Edc7HistoryRecord& record) {
    std::string out = fixedLocation(record.location);
    appendBigEndian(out, toDword(record.time), 4);
    appendBigEndian(out, toDword(record.hours), 4);
    appendBigEndian(out, static_cast<std::uint32_t>(record.mask) & 0xFFFF, 2);
    return out;
}

void SortEdc7HistoryRecords(Edc7HistoryBank& records) {
    // Each pass stops before the pair of the previous pass's last swap; a pass without a swap,
    // or whose last swap was the first pair, leaves the rest in order.
    std::size_t limit = records.size() - 1;
    while (limit > 0) {
        std::size_t lastSwap = 0;
        for (std::size_t i = 0; i < limit; ++i) {
            // Times 5, 9, 7 followed by zeros become 9, 7, 5 in the first pass; its last swap was
            // at index 1, so the second pass compares one pair and ends the sort.
            if (records[i + 1].time > records[i].time) {
                std::swap(records[i], records[i + 1]);
                lastSwap = i;
            }
        }
        limit = lastSwap;
    }
}

// Blank records decode to time 0, so the first blank slot is taken before a slot with a later
// time.
int NextEdc7HistorySlot(const Edc7HistoryBank& records) {
    std::size_t chosen = 0;
    for (std::size_t i = 1; i < records.size(); ++i) {
        if (records[i].time < records[chosen].time)
            chosen = i;
    }
    return static_cast<int>(chosen);
}

std::string Edc7HistorySummaryText(const Edc7HistoryRecord& record) {
    return withoutTrailingBlanks(fixedLocation(record.location) + " " +
                                 localDateTimeText(record.time));
}

std::string GeneralDateText(double date) {
    if (!std::isfinite(date))
        return {};
    // Whole seconds from day 0, so that 23:59:59.6 becomes the next day's midnight.
    const auto total = static_cast<std::int64_t>(std::llround(date * DaySeconds));
    // Integer division cuts toward zero, so negative totals are rounded down by hand: -1 second
    // gives day -1 and time of day 86399, which is 11:59:59 PM of the day before.
    const std::int64_t day =
        total >= 0 ? total / DaySeconds : -((-total + DaySeconds - 1) / DaySeconds);
    const std::int64_t timeOfDay = total - day * DaySeconds;

    std::string text;
    if (day != 0) {
        using namespace std::chrono;
        // The calendar type counts from 1970-01-01, which is day 25569 here; 45444 becomes 19875
        // and prints as 6/1/2024.
        const year_month_day ymd{sys_days{days{day - 25569}}};
        text = std::to_string(static_cast<unsigned>(ymd.month())) + "/" +
               std::to_string(static_cast<unsigned>(ymd.day())) + "/" +
               std::to_string(static_cast<int>(ymd.year()));
    }
    // Day 0 at midnight has neither a date nor a time to show, so the second test makes it
    // "12:00:00 AM" instead of an empty text.
    if (timeOfDay != 0 || day == 0) {
        const auto hour = timeOfDay / 3600;
        const auto minute = timeOfDay / 60 % 60;
        const auto second = timeOfDay % 60;
        auto twoDigits = [](std::int64_t v) { return (v < 10 ? "0" : "") + std::to_string(v); };
        const std::int64_t hour12 = hour % 12 == 0 ? 12 : hour % 12;
        if (!text.empty())
            text += ' ';
        text += std::to_string(hour12) + ":" + twoDigits(minute) + ":" + twoDigits(second) +
                (hour < 12 ? " AM" : " PM");
    }
    return text;
}

} // namespace session
