/*
 * Supplies the expected side of a comparison: which bytes and history records an untouched save
 * writes regardless of what the truck held. Each row gives a place, a value and a condition, and
 * its functions are asked with a Held, the picture of the truck before the save. Held finds a byte
 * in two steps, from directory entry to table number and from there to the RAM image; words and
 * double words are put together from such bytes. A byte that cannot be found comes back as
 * nullopt, and each condition decides what that means. Both tables are built on first use and then
 * stay unchanged.
 */
#include "unchanged_save_rows.h"

#include "history_tables.h"

#include <algorithm>
#include <string_view>

namespace walktest {

// The first byte of the entry's value is the table number: an entry holding 05 01 leads to table
// 5. An absent entry and an empty one both give nullopt. The entries map must be set before the
// call.
std::optional<int> Held::tableOf(int entry) const {
    const auto it = entries->find({142, entry});
    if (it == entries->end() || it->second.empty())
        return std::nullopt;
    return it->second[0];
}

// Goes through tableOf, so callers name directory entries and never table numbers. The result is
// nullopt if the entry, the table's image or the offset is missing; in an image of 10 bytes,
// offset 9 is the last that can be read.
std::optional<int> Held::byte(int entry, int offset) const {
    const auto table = tableOf(entry);
    if (!table)
        return std::nullopt;
    const auto it = ram->find({142, *table});
    if (it == ram->end() || offset < 0 || static_cast<std::size_t>(offset) >= it->second.size())
        return std::nullopt;
    return it->second[static_cast<std::size_t>(offset)];
}

namespace {

// Starts at the highest byte and shifts each lower one in: the bytes 30 20 give 0x20, then 0x2030,
// which is 8240. One missing byte makes the whole value nullopt, so a value cut off by the image's
// end is never taken for a smaller number. The width may be at most 4.
std::optional<std::uint32_t> littleEndian(const Held& held, int entry, int offset, int width) {
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) {
        const auto b = held.byte(entry, offset + i);
        if (!b)
            return std::nullopt;
        value = value << 8 | static_cast<std::uint32_t>(*b);
    }
    return value;
}

// The reverse of littleEndian for four bytes: 0x12345678 becomes 78 56 34 12. Each cast keeps the
// low eight bits.
Bytes dwordBytes(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

// Here bit is a mask, not a bit number. A byte that cannot be read counts as clear.
bool bitHeld(const Held& h, int entry, int offset, int bit) {
    const auto b = h.byte(entry, offset);
    return b && (*b & bit) != 0;
}

// The driveshaft PTO 2 option: general feature byte 238:2 bit 0x04.
bool driveshaftPto2(const Held& h) {
    return bitHeld(h, 238, 2, 0x04);
}

// The hand throttle's custom mode: option word 240:14 bit 0x8000.
bool handThrottleCustom(const Held& h) {
    // The word's high byte is the second one, so bit 0x8000 of the word at 14 is bit 0x80 of the
    // byte at 15.
    return bitHeld(h, 240, 15, 0x80);
}

// The maker's own engine: option byte 224:17 is 0 (read from step 17, a failed read counting
// as 0).
bool ownEngine(const Held& h) {
    const auto b = h.byte(224, 17);
    // Below step 17 the byte is not considered, whatever it holds. A missing byte gives true here,
    // the opposite of bitHeld and top2Installed.
    return h.step < 17 || !b || *b == 0;
}

// Super 10 Top 2 installed: option byte 224:15 not 0, read above step 16.
bool top2Installed(const Held& h) {
    const auto b = h.byte(224, 15);
    // A missing byte means not installed, so the rows that depend on this do not apply.
    return h.step > 16 && b && *b != 0;
}

// A PTO max road speed at dropout word above 20 mph (8240) with driveshaft PTO 2 clear.
FixedBytes vocationRoadSpeed(int offset, const char* why) {
    // The value 30 20 is 8240 with its low byte first. The limit itself is outside the condition:
    // a held 8241 is written as 8240, while a held 8240 is simply kept. The offset is captured by
    // value because the row outlives this call.
    return {"Vocation",
            142,
            242,
            offset,
            {0x30, 0x20},
            0xFF,
            "driveshaft PTO 2 option (238:2 bit 0x04) clear and the word read above 8240",
            why,
            [offset](const Held& h) {
                const auto w = h.word(242, offset);
                return !driveshaftPto2(h) && w && *w > 8240;
            }};
}

// Applies when the driveshaft bit is set, whereas vocationRoadSpeed needs it clear, so rows of the
// two kinds never hold for the same truck state.
FixedBytes vocationPattern(int offset, Bytes pattern, const char* why) {
    return {"Vocation",
            142,
            240,
            offset,
            std::move(pattern),
            0xFF,
            "driveshaft PTO 2 option (238:2 bit 0x04) set",
            why,
            driveshaftPto2};
}

// Builds a one-byte row for the option and mask words of entry 240. The mask names the bits the
// row speaks for; the others are left to what the truck held. A caller that passes a further test
// in also should pass its own condition text, since the default mentions only custom mode.
FixedBytes
throttleCustom(int offset, std::uint8_t value, std::uint8_t mask, const char* why,
               std::function<bool(const Held&)> also = {},
               const char* condition = "hand throttle custom mode (240:14 bit 0x8000) set") {
    return {"Throttle",
            142,
            240,
            offset,
            {value},
            mask,
            condition,
            why,
            [also = std::move(also)](const Held& h) {
                // An empty function would throw when called, so it is tested first; without one,
                // custom mode alone decides.
                return handThrottleCustom(h) && (!also || also(h));
            }};
}

// The maintenance due points (table of entry 266, one 12-byte record per slot from offset 2:
// due distance, due engine seconds, due time) that an untouched save turns from 0 into the
// first due point of the slot's interval (table of entry 248, one 18-byte record per slot from
// offset 2: distance at 0, engine seconds at 6, time at 12).
void addDuePoints(std::vector<FixedBytes>& rows) {
    struct Quantity {
        int due;      // within the due record
        int interval; // within the interval record
        bool fromToday;
    };
    // Pairs the offsets in the two records: distance 0 with 0, engine seconds 4 with 6, time 8
    // with 12. Only the time counts from today.
    constexpr Quantity quantities[] = {{0, 0, false}, {4, 6, false}, {8, 12, true}};
    // Fifteen slots with three quantities each give 45 rows.
    for (int slot = 0; slot < 15; ++slot) {
        for (const Quantity& q : quantities) {
            // For the engine seconds of slot 1 the due point is at 2 + 12 + 4 = 18 and the
            // interval at 2 + 18 + 6 = 26. The last due time, in slot 14, is at 2 + 168 + 8 = 178.
            const int due = 2 + 12 * slot + q.due;
            const int interval = 2 + 18 * slot + q.interval;
            // The value and the when function stay empty because computed does the work of both:
            // it gives the bytes, or nullopt when the save leaves the due point alone.
            rows.push_back({"MMonitor",
                            142,
                            266,
                            due,
                            {},
                            0xFF,
                            q.fromToday ? "due time 0 and the time interval not 0"
                                        : "due point 0 and the interval not 0",
                            q.fromToday
                                ? "a due time of 0 becomes the first due point: today at local "
                                  "midnight plus the time interval"
                                : "a due point of 0 becomes the first due point: the interval "
                                  "itself, counted from 0",
                            {},
                            [due, interval, q](const Held& h) -> std::optional<Bytes> {
                                // The offsets and the quantity were captured by value, as the row
                                // is used long after this loop has ended.
                                const auto d = h.dword(266, due);
                                const auto i = h.dword(248, interval);
                                // A due point that is already set is kept, and without an interval
                                // there is nothing to count from. Values that cannot be read are
                                // treated the same way.
                                if (!d || !i || *d != 0 || *i == 0)
                                    return std::nullopt;
                                // A due point beyond the double word's range is stored as its
                                // largest.
                                const std::int64_t first = std::min<std::int64_t>(
                                    *i + (q.fromToday ? h.todayMidnight : 0), 0xFFFFFFFF);
                                // The sum is made in 64 bits and limited before the cast, so it
                                // cannot wrap round to an early due point. With midnight at
                                // 1000000000 and an interval of 86400 the result is 1000086400; an
                                // interval of 0xFFFFFFFF on top of midnight gives 0xFFFFFFFF.
                                return dwordBytes(static_cast<std::uint32_t>(first));
                            }});
        }
    }
}

// Several rows may describe one byte as long as their masks do not overlap. The idle shutdown word
// shows this: byte 6 is split into 0x80 and 0x60, and byte 7 into 0xFE and 0x01, because each part
// has a condition of its own. The word's bit 0x0100 therefore appears as 0x01 of byte 7.
std::vector<FixedBytes> makeFixedValues() {
    // Rows that end after their reason have no condition function and so apply to every save of
    // their screen.
    std::vector<FixedBytes> rows{
        // Vehicle component parameters.
        {"ProgVCP",
         142,
         236,
         23,
         {0x20},
         0xFF,
         "always",
         "the vehicle component block's filler bytes are written as blanks"},
        {"ProgVCP",
         142,
         236,
         27,
         {0x20},
         0xFF,
         "always",
         "the vehicle component block's filler bytes are written as blanks"},
        {"ProgVCP",
         142,
         236,
         35,
         {0x20},
         0xFF,
         "always",
         "the vehicle component block's filler bytes are written as blanks"},
        {"ProgVCP",
         142,
         236,
         50,
         {0x00},
         0xFF,
         "from step 28 on, the maker's own engine (option byte 224:17 is 0) and directory "
         "entry 592 holding 0",
         "the incorrect gear ratio fault option is not offered then: its box is cleared and "
         "written 0 (on another make's engine the group is hidden and the byte kept)",
         [](const Held& h) {
             const auto v = h.entryValue(592);
             // Only the low 16 bits of the entry's value must be 0. If the truck has no entry 592,
             // the row does not apply.
             return h.step >= 28 && ownEngine(h) && v && (*v & 0xFFFF) == 0;
         }},
        // Engine customer data.
        {"CDEECU",
         128,
         3,
         22,
         {0x01},
         0xFF,
         "an engine controller of the earlier family (software types 4 to 10)",
         "the earlier engine family's saved flag: 1 in every image (the programming history "
         "record the save writes is a row of historyWrites)",
         [](const Held& h) { return h.engineType > 0 && h.engineType < 100; }},
        // Shutdown options.
        {"Shutdown",
         142,
         238,
         6,
         {0x00},
         0x80,
         "below step 20",
         "the idle shutdown word is built from 0: the cooldown bit (0x0080), offered from "
         "step 20, is 0",
         [](const Held& h) { return h.step < 20; }},
        {"Shutdown",
         142,
         238,
         6,
         {0x00},
         0x60,
         "below step 16",
         "the idle shutdown word is built from 0: the sleeper mode bits (0x0020, 0x0040), "
         "offered from step 16, are 0",
         [](const Held& h) { return h.step < 16; }},
        {"Shutdown",
         142,
         238,
         7,
         {0x00},
         0xFE,
         "always",
         "the idle shutdown word is built from 0: bits above the ambient air temperature "
         "option (0x0200-0x8000), which the screen does not show, are 0"},
        {"Shutdown",
         142,
         238,
         7,
         {0x00},
         0x01,
         "the ambient air temperature row not shown",
         "the idle shutdown word is built from 0: the ambient air temperature option bit "
         "(0x0100) is set only from its shown check box",
         [](const Held& h) { return !h.shown("chkEnableAmAirTempOp"); }},
        // General features.
        {"CDatGenF",
         142,
         238,
         3,
         {0x00},
         0xFF,
         "always",
         "the general feature word is written whole: its high byte (general features 2) is 0"},
        {"CDatGenF",
         142,
         238,
         2,
         {0x00},
         0x20,
         "Super 10 Top 2 installed (above step 16, option byte 224:15 not 0)",
         "the lower gear road speed limit box is hidden then and its bit (0x20) written clear",
         top2Installed},
        {"CDatGenF",
         142,
         238,
         22,
         {0x00, 0x00},
         0xFF,
         "Super 10 Top 2 installed (above step 16, option byte 224:15 not 0)",
         "the hold electrical power box is hidden then and the hold power word written 0",
         top2Installed},
        {"CDatGenF",
         142,
         238,
         65,
         {0x00},
         0xFF,
         "from step 69 on, no air suspension input (option byte 224:82 is 0)",
         "the air suspension group is disabled then and its enable box unchecked and written 0",
         [](const Held& h) {
             const auto b = h.byte(224, 82);
             // An unreadable byte does not count as 0 here, unlike in ownEngine: the group is
             // taken as disabled only when the truck really held a 0.
             return h.step >= 69 && b && *b == 0;
         }},
        // Cab fan control.
        {"FanOver",
         142,
         238,
         30,
         {0x00},
         0xF0,
         "always",
         "the PTO byte is rebuilt from the four PTO boxes: the bits of no PTO (0x10-0x80) "
         "are 0"},
        // Vocational features.
        vocationRoadSpeed(82, "a PTO 1 max road speed at dropout above 20 mph is written 8240"),
        vocationRoadSpeed(84, "a PTO 2 max road speed at dropout above 20 mph is written 8240"),
        vocationRoadSpeed(86, "a PTO 3 max road speed at dropout above 20 mph is written 8240"),
        vocationRoadSpeed(88, "a PTO 4 max road speed at dropout above 20 mph is written 8240"),
        vocationPattern(22, {0x26, 0x00},
                        "PTO 2's engagement mask is written as the driveshaft pattern"),
        vocationPattern(38, {0x24, 0x00},
                        "PTO 2's engagement state is written as the driveshaft pattern"),
        vocationPattern(54, {0x2E, 0x00},
                        "PTO 2's dropout mask is written as the driveshaft pattern"),
        vocationPattern(70, {0x0A, 0x00},
                        "PTO 2's dropout state is written as the driveshaft pattern"),
        // Hand throttle, custom mode.
        throttleCustom(14, 0x40, 0xE8,
                       "custom mode decides every bit of the option word: 0x0040 set, 0x0008, "
                       "0x0020 and 0x0080 clear"),
        throttleCustom(15, 0x00, 0x7E,
                       "custom mode decides every bit of the option word: 0x0200 to 0x4000 "
                       "clear"),
        throttleCustom(
            14, 0x00, 0x02,
            "the hold minimum off bit (0x0002) is clear while autoset, single speed control or "
            "jump to minimum speed is on",
            [](const Held& h) {
                // One of the three is enough. They are read as the truck held them, and the masks
                // of the two rows above leave these bits out. Jump to minimum speed is 0x0100 in
                // the word, hence 0x01 of byte 15.
                return bitHeld(h, 240, 14, 0x10) || bitHeld(h, 240, 14, 0x04) ||
                       bitHeld(h, 240, 15, 0x01);
            },
            "custom mode with autoset (0x0010), single speed control (0x0004) or jump to "
            "minimum speed (0x0100) set"),
        throttleCustom(30, 0x00, 0xF0,
                       "custom mode clears the PTO bits (0x0010-0x0080) of the engagement mask"),
        throttleCustom(46, 0x00, 0xF0,
                       "custom mode clears the PTO bits (0x0010-0x0080) of the engagement "
                       "state"),
    };
    // The due points follow a regular pattern, so they are calculated and appended instead of
    // being listed.
    addDuePoints(rows);
    return rows;
}

} // namespace

// Two bytes from offset on, so the result is at most 65535.
std::optional<std::uint32_t> Held::word(int entry, int offset) const {
    return littleEndian(*this, entry, offset, 2);
}

std::optional<std::uint32_t> Held::dword(int entry, int offset) const {
    return littleEndian(*this, entry, offset, 4);
}

// Reads the entry's own bytes, not the table they may point to: 05 01 gives 0x0105, or 261, where
// tableOf gives 5. An entry that exists but is empty gives 0 rather than nullopt.
std::optional<std::uint32_t> Held::entryValue(int entry) const {
    const auto it = entries->find({142, entry});
    if (it == entries->end())
        return std::nullopt;
    std::uint32_t value = 0;
    // The index is lowered after the test, so the unsigned count ends cleanly at 0 and an empty
    // entry skips the loop. Of more than four bytes, the lowest four remain.
    for (std::size_t i = it->second.size(); i-- > 0;)
        value = value << 8 | it->second[i];
    return value;
}

// Built once, at the first call; the reference stays valid for the rest of the run, so callers may
// keep pointers to rows.
const std::vector<FixedBytes>& fixedValues() {
    static const std::vector<FixedBytes> rows = makeFixedValues();
    return rows;
}

// A row names the groups written but not the contents of the records. The last member of each
// tells whether the table is also committed to EEPROM: false for the password accesses, true for
// the engine save.
const std::vector<HistoryWrite>& historyWrites() {
    static const std::vector<HistoryWrite> rows{
        {nullptr, 142, 222,
         "each password access of data type 1 to 3 that a controller approved (the type its "
         "message carries: fleet data at steps 43 and 52)",
         "the approved access is recorded in the vehicle controller's group of its data type, "
         "in RAM only: no EEPROM save of entry 222 follows",
         [](const Held& h, const std::vector<int>& accessTypes) {
             std::vector<HistoryGroup> out;
             // Keeps the order and the repeats of the accesses, one record for each: types 1, 1
             // and 4 give the group of type 1 twice and nothing for 4. Where a group lies and how
             // many records it has depends on the truck's step.
             for (const int type : accessTypes) {
                 if (type >= 1 && type <= 3)
                     out.push_back(
                         {sim::historyGroupOffset(h.step, type), sim::historyGroupSize(h.step)});
             }
             return out;
         },
         false},
        {"CDEECU", 128, 0, "an engine controller of the earlier family (software types 4 to 10)",
         "the engine customer data's save records itself in the engine controller's customer "
         "group (offset 320), and the write commits table 0; the later family records only a "
         "save that changed something",
         [](const Held& h, const std::vector<int>&) {
             std::vector<HistoryGroup> out;
             // An engine type of 0 means none is known and gives no group, as does a type of 100
             // or more. The offset 2 * 160 is the 320 named in the reason above.
             if (h.engineType > 0 && h.engineType < 100)
                 out.push_back({2 * 160, static_cast<int>(sim::earlierGroupRecords)});
             return out;
         },
         true},
    };
    return rows;
}

} // namespace walktest
