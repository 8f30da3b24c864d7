/*
 * Turns the PID 254 keys of one controller's JSON entry into a ProprietarySide and installs it on
 * that controller. Each section is read in turn through small helpers, which either return a
 * range-checked value or throw ProfileError with the path of the offending element, such as
 * controllers[0].tables[0].image. The side is filled while this code alone holds it and goes to
 * the controller as the last step, so a mistake halfway through leaves the controller without a
 * half-filled side.
 */
#include "pid254_profile.h"

#include "pid254_side.h"
#include "profile.h"

#include <nlohmann/json.hpp>

#include <sstream>

namespace sim {

namespace {

using nlohmann::json;

[[noreturn]] void fail(const std::string& where, const std::string& what) {
    throw ProfileError(where + ": " + what);
}

// Negative numbers, fractions and strings are refused, since the JSON library marks just
// non-negative integers as unsigned. The comparison is made in 64 bits before narrowing, so
// 4294967296 cannot wrap to 0 and pass.
unsigned number(const json& value, const std::string& where, unsigned max) {
    if (!value.is_number_unsigned() || value.get<std::uint64_t>() > max)
        fail(where, "expected a whole number from 0 to " + std::to_string(max));
    return value.get<unsigned>();
}

// JSON object keys are text even when they stand for numbers, so they are parsed here instead of
// in number().
unsigned key(const std::string& text, const std::string& where, unsigned max) {
    std::size_t used = 0;
    unsigned long value = 0;
    try {
        value = std::stoul(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    // stoul stops at the first character it cannot use: "12x" gives 12 with used at 2 against a
    // size of 3, and is refused. "x" throws, which leaves used at 0 against a size of 1.
    if (used != text.size() || value > max)
        fail(where, "\"" + text + "\" is not a number from 0 to " + std::to_string(max));
    return static_cast<unsigned>(value);
}

// Hexadecimal bytes separated by blanks, or an array of byte values.
Bytes bytesOf(const json& value, const std::string& where) {
    Bytes bytes;
    if (value.is_string()) {
        std::istringstream in(value.get<std::string>());
        std::string item;
        while (in >> item) {
            std::size_t used = 0;
            // Starts outside the byte range, so an item that stoul rejects cannot pass the check
            // below.
            unsigned long b = 256;
            try {
                b = std::stoul(item, &used, 16);
            } catch (const std::exception&) {
                used = 0;
            }
            // Blanks are required between bytes: "0102" is one item, 0x102 or 258, and is refused.
            if (used != item.size() || b > 255)
                fail(where, "\"" + item + "\" is not a hexadecimal byte");
            bytes.push_back(static_cast<std::uint8_t>(b));
        }
        return bytes;
    }
    if (!value.is_array())
        fail(where, "expected hexadecimal bytes or an array of byte values");
    for (std::size_t i = 0; i < value.size(); ++i)
        bytes.push_back(static_cast<std::uint8_t>(
            number(value[i], where + "[" + std::to_string(i) + "]", 255)));
    return bytes;
}

void addTable(ProprietarySide& side, const json& t, const std::string& where) {
    if (!t.is_object() || !t.contains("number"))
        fail(where, "a table needs its \"number\"");
    // 255 is excluded because a read of table 255 addresses the directory entries instead of a
    // table.
    const auto table = static_cast<std::uint8_t>(number(t["number"], where + ".number", 254));
    Bytes image = t.contains("image") ? bytesOf(t["image"], where + ".image") : Bytes{};
    if (t.contains("size")) {
        const unsigned size = number(t["size"], where + ".size", 0xFFFF);
        // Checked before the resize, which would otherwise cut a long image silently. A short one
        // is filled up: "0a FF" with size 4 becomes 0A FF 00 00. Without a size the table is as
        // long as its image.
        if (image.size() > size)
            fail(where + ".image", "longer than the table");
        image.resize(size, 0);
    }
    std::optional<std::uint16_t> entry;
    // The limit is one below the 16-bit maximum because the following entry number holds the
    // table's length.
    if (t.contains("entry"))
        entry = static_cast<std::uint16_t>(number(t["entry"], where + ".entry", 0xFFFE));
    side.addTable(table, std::move(image), entry);
}

} // namespace

void applyProprietaryProfile(Controller& controller, const json& c, const std::string& where) {
    // This list must name every section read below: a key missing here would be ignored when it is
    // the only one present.
    const char* keys[] = {"tables", "ramMonitor", "passwords",
                          "tests",  "switchData", "refusesWithStoredFaults"};
    if (std::none_of(std::begin(keys), std::end(keys),
                     [&](const char* k) { return c.contains(k); }))
        return;
    auto side = std::make_shared<ProprietarySide>();

    // A missing section becomes an empty container, so its loop simply does not run. The other
    // sections do the same.
    const json tables = c.value("tables", json::array());
    if (!tables.is_array())
        fail(where + ".tables", "expected an array");
    for (std::size_t i = 0; i < tables.size(); ++i)
        addTable(*side, tables[i], where + ".tables[" + std::to_string(i) + "]");

    const json entries = c.value("ramMonitor", json::object());
    for (const auto& [index, value] : entries.items()) {
        const std::string at = where + ".ramMonitor." + index;
        side->setEntry(static_cast<std::uint16_t>(key(index, at, 0xFFFF)), bytesOf(value, at));
    }
    const json passwords = c.value("passwords", json::object());
    for (const auto& [type, value] : passwords.items()) {
        const std::string at = where + ".passwords." + type;
        const unsigned t = key(type, at, 4);
        // key() accepts ranges that start at 0, so type 0 has to be excluded separately.
        if (t == 0 || !value.is_string() || value.get<std::string>().size() > 10)
            fail(at, "a data type 1-4 with a text of at most 10 characters");
        side->setPassword(static_cast<std::uint8_t>(t), value.get<std::string>());
    }
    const json tests = c.value("tests", json::object());
    for (const auto& [test, value] : tests.items()) {
        const std::string at = where + ".tests." + test;
        const auto n = static_cast<std::uint8_t>(key(test, at, 255));
        if (!value.is_object())
            fail(at, "expected an object");
        // Both settings are optional, and an absent one leaves the side's own default in place.
        if (value.contains("polls"))
            side->setTestLength(n, static_cast<int>(number(value["polls"], at + ".polls", 100000)));
        if (value.contains("data"))
            side->setTestData(n, bytesOf(value["data"], at + ".data"));
    }
    if (c.contains("switchData"))
        side->setSwitchData(bytesOf(c["switchData"], where + ".switchData"));
    if (c.contains("refusesWithStoredFaults")) {
        const json& value = c["refusesWithStoredFaults"];
        if (!value.is_boolean())
            fail(where + ".refusesWithStoredFaults", "expected true or false");
        side->setRefusesWithStoredFaults(value.get<bool>());
    }

    ProprietarySide::install(controller, std::move(side));
}

} // namespace sim
