#pragma once

// The bytes a screen's untouched save writes as a fixed value whatever the truck held, each
// with the condition under which the screen writes it and why, for the walk that saves every
// screen unchanged (unchanged_save_test.cpp).

#include "pid254_side.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace walktest {

using sim::Bytes;

// What the truck held before the save, as the screen read it, and what the screen showed.
struct Held {
    int step = 0;
    std::string profile; // the truck's profile file
    int engineType = 0;  // the engine controller's software type; 0: none known
    // RAM images by (controller, table) and directory entries by (controller, entry).
    const std::map<std::pair<int, int>, Bytes>* ram = nullptr;
    const std::map<std::pair<int, int>, Bytes>* entries = nullptr;
    // Whether the screen showed a control (by object name) before the save.
    std::function<bool(const char*)> shown;
    // Today at local midnight in controller seconds.
    std::int64_t todayMidnight = 0;

    // The vehicle controller's table of a directory entry; nullopt when the truck has none.
    std::optional<int> tableOf(int entry) const;
    // A byte or little-endian word of the vehicle controller table of a directory entry.
    std::optional<int> byte(int entry, int offset) const;
    std::optional<std::uint32_t> word(int entry, int offset) const;
    std::optional<std::uint32_t> dword(int entry, int offset) const;
    // A vehicle controller directory entry's value, least significant byte first.
    std::optional<std::uint32_t> entryValue(int entry) const;
};

// The bytes a screen's save writes whatever the truck held there, under a condition.
struct FixedBytes {
    const char* screen;
    std::uint8_t mid;
    int entry; // directory entry of the vehicle controller; the table number for MID 128
    int offset;
    Bytes value;                             // the bytes written (mask applied)
    std::uint8_t mask = 0xFF;                // the bits of each byte that are fixed
    const char* condition;                   // when the save writes them
    const char* why;                         // the rule that makes the save write them
    std::function<bool(const Held&)> when{}; // null: always
    // The value computed from what the truck held (overrides `value`); nullopt: not written.
    std::function<std::optional<Bytes>(const Held&)> computed{};
};

// Every screen's fixed writes.
const std::vector<FixedBytes>& fixedValues();

// A group of 16-byte programming history records in a table: the offset of its first record
// and how many it holds.
struct HistoryGroup {
    std::size_t offset;
    int records;
};

// The programming history records a save writes, each of 16 bytes: the location the password
// dialog showed, blank-padded to 12 characters, then the time of the write in controller seconds,
// least significant byte first. Each goes into its group's oldest record as the table holds it
// then: the first record of the smallest time, the time bytes "0000" and "1---" counting as 0.
struct HistoryWrite {
    const char* screen; // null: every screen
    std::uint8_t mid;   // the controller whose history table it is
    int entry;          // its table: a vehicle controller directory entry; the table for MID 128
    const char* condition;
    const char* why;
    // The groups written, one record each, in order, from what the truck held and the data
    // types of the password accesses the controllers approved meanwhile.
    std::function<std::vector<HistoryGroup>(const Held&, const std::vector<int>& accessTypes)>
        groups;
    bool committed; // the write commits the table to EEPROM
};

// Every history record a save writes.
const std::vector<HistoryWrite>& historyWrites();

} // namespace walktest
