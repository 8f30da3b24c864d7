/*
 * Builds a ProprietarySide from a controller's JSON profile and installs it on that controller.
 * applyProprietaryProfile goes through the known keys in a fixed order and hands the larger
 * sections to helpers, which check the values, turn them into bytes, records or counters and add
 * the resulting tables to the side. The where string grows with each level, so profileFail can
 * name the exact spot of a bad value, such as ".tests.5.live.pid". The code after a failed check
 * counts on profileFail not returning. The current time is handed down as now to the places that
 * read an instant.
 */
#include "pid254_profile.h"

#include "history_tables.h"
#include "pid254_side.h"
#include "profile.h"
#include "trip_tables.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <sstream>
#include <vector>

namespace sim {

namespace {

using nlohmann::json;

// Reads an object key as a decimal number, since JSON keys are text even where they name a number.
// stoul stops at the first character it cannot use, so comparing used with the length refuses
// "12x", where it stops after two of three characters. The value is compared with max before it is
// narrowed.
unsigned key(const std::string& text, const std::string& where, unsigned max) {
    std::size_t used = 0;
    unsigned long value = 0;
    try {
        value = std::stoul(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != text.size() || value > max)
        profileFail(where, "\"" + text + "\" is not a number from 0 to " + std::to_string(max));
    return static_cast<unsigned>(value);
}

// Hexadecimal bytes separated by blanks, or an array of byte values.
Bytes hexBytesOf(const json& value, const std::string& where) {
    Bytes bytes;
    if (value.is_string()) {
        std::istringstream in(value.get<std::string>());
        std::string item;
        // Each item is one byte: "0A FF" gives 10 and 255, while "0AFF" reads as 2815 and is
        // refused. A string without items gives no bytes.
        while (in >> item) {
            std::size_t used = 0;
            unsigned long b = 256;
            try {
                b = std::stoul(item, &used, 16);
            } catch (const std::exception&) {
                // Items read with >> are never empty, so a used count of 0 fails the length test
                // below.
                used = 0;
            }
            if (used != item.size() || b > 255)
                profileFail(where, "\"" + item + "\" is not a hexadecimal byte");
            bytes.push_back(static_cast<std::uint8_t>(b));
        }
        return bytes;
    }
    if (!value.is_array())
        profileFail(where, "expected hexadecimal bytes or an array of byte values");
    // The index goes into the path, so a bad third value is reported at where[2].
    for (std::size_t i = 0; i < value.size(); ++i)
        bytes.push_back(static_cast<std::uint8_t>(
            profileNumber(value[i], where + "[" + std::to_string(i) + "]", 255)));
    return bytes;
}

// Four bytes of UTC seconds, least significant first.
Bytes instantBytes(const json& value, const std::string& where, std::int64_t now) {
    const std::int64_t t = profileInstant(value, where, now);
    // Tested while still 64 bits wide: after the cast, a negative time or one past 0xFFFFFFFF
    // would pass for a valid one.
    if (t < 0 || t > 0xFFFFFFFF)
        profileFail(where, "beyond four bytes");
    return dwordBytes(static_cast<std::uint32_t>(t));
}

void addTable(ProprietarySide& side, const json& t, const std::string& where, std::int64_t now) {
    if (!t.is_object() || !t.contains("number"))
        profileFail(where, "a table needs its \"number\"");
    const auto table =
        static_cast<std::uint8_t>(profileNumber(t["number"], where + ".number", 254));
    Bytes image = t.contains("image") ? hexBytesOf(t["image"], where + ".image") : Bytes{};
    // The size pads with zeros and never cuts: a 3-byte image with size 16 gets 13 zero bytes.
    // Without a size the table is as long as its image, and empty when both are missing.
    if (t.contains("size")) {
        const unsigned size = profileNumber(t["size"], where + ".size", 0xFFFF);
        if (image.size() > size)
            profileFail(where + ".image", "longer than the table");
        image.resize(size, 0);
    }
    const json instants = t.value("instants", json::object());
    // Runs after the resize so that a time may lie in the padded part, and overwrites the image
    // bytes it meets. All four bytes must fit: in a table of 16 bytes the last offset accepted is
    // 12.
    for (const auto& [offset, instant] : instants.items()) {
        const std::string at = where + ".instants." + offset;
        const std::size_t from = key(offset, at, 0xFFFF);
        if (from + 4 > image.size())
            profileFail(at, "beyond the table");
        const Bytes bytes = instantBytes(instant, at, now);
        std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(from));
    }
    // Stays empty without an "entry" key, so the side can tell a table without a directory entry
    // from one under entry 0.
    std::optional<std::uint16_t> entry;
    if (t.contains("entry"))
        entry = static_cast<std::uint16_t>(profileNumber(t["entry"], where + ".entry", 0xFFFE));
    side.addTable(table, std::move(image), entry);
}

// Has the limits of instantBytes but returns the number, because the two record layouts store it
// in opposite byte orders and their encode functions take care of that.
std::uint32_t historyTime(const json& value, const std::string& where, std::int64_t now) {
    const std::int64_t t = profileInstant(value, where, now);
    if (t < 0 || t > 0xFFFFFFFF)
        profileFail(where, "beyond the four bytes of a history record");
    return static_cast<std::uint32_t>(t);
}

// The limit counts bytes, and JSON text is UTF-8, so a letter outside ASCII uses up two or more of
// the twelve. Refusing longer texts here keeps locationBytes from cutting them unnoticed.
std::string historyLocation(const json& r, const std::string& where) {
    if (!r.is_object() || !r.contains("location") || !r["location"].is_string() ||
        r["location"].get<std::string>().size() > 12)
        profileFail(where, "a record needs a \"location\" of at most 12 characters");
    return r["location"].get<std::string>();
}

// Groups of 16-byte records: an array of arrays of at most perGroup records each.
std::map<int, std::vector<HistoryRecord>> historyGroups(const json& groups, std::size_t perGroup,
                                                        const std::string& where,
                                                        std::int64_t now) {
    if (!groups.is_array() || groups.size() > 4)
        profileFail(where, "expected at most four groups");
    std::map<int, std::vector<HistoryRecord>> out;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const std::string at = where + "[" + std::to_string(g) + "]";
        if (!groups[g].is_array() || groups[g].size() > perGroup)
            profileFail(at, "expected at most " + std::to_string(perGroup) + " records");
        // An empty group adds no entry to the map, and the image functions treat a missing group
        // like one without records: all its slots get the fill. A profile can therefore pass over
        // group 0 with [] and still give records for group 1.
        for (std::size_t i = 0; i < groups[g].size(); ++i) {
            const std::string r = at + "[" + std::to_string(i) + "]";
            // The braces fix the order from left to right: historyLocation has made sure the
            // record is an object before value is called on it, which throws on other types. A
            // missing time goes to profileInstant as null.
            out[static_cast<int>(g)].push_back(
                {historyLocation(groups[g][i], r),
                 historyTime(groups[g][i].value("time", json()), r + ".time", now)});
        }
    }
    return out;
}

// Reads either bank of the later family. Hours and mask are 0 when a record leaves them out,
// whereas a slot with no record at all gets 0xFF bytes from edc7EngineHistoryImage.
std::vector<Edc7Record> edc7Bank(const json& bank, const std::string& where, std::int64_t now) {
    if (!bank.is_array() || bank.size() > edc7BankRecords)
        profileFail(where, "expected at most " + std::to_string(edc7BankRecords) + " records");
    std::vector<Edc7Record> out;
    for (std::size_t i = 0; i < bank.size(); ++i) {
        const std::string r = where + "[" + std::to_string(i) + "]";
        const json& record = bank[i];
        // The order matters as in historyGroups: historyLocation checks that the record is an
        // object before the value calls use it.
        out.push_back({historyLocation(record, r),
                       historyTime(record.value("time", json()), r + ".time", now),
                       profileNumber(record.value("hours", json(0u)), r + ".hours", 0xFFFFFFFFu),
                       static_cast<std::uint16_t>(
                           profileNumber(record.value("mask", json(0u)), r + ".mask", 0xFFFF))});
    }
    return out;
}

void addHistory(ProprietarySide& side, const json& h, const std::string& where, std::int64_t now) {
    if (!h.is_object() || !h.contains("step"))
        profileFail(where, "a history needs the \"step\" that decides its layout");
    const int step = static_cast<int>(profileNumber(h["step"], where + ".step", 255));
    const auto table =
        static_cast<std::uint8_t>(profileNumber(h.value("table", json(9u)), where + ".table", 254));
    // Needs the step first, as it sets the limit: at step 43 a fourth record in a group is
    // refused, at step 69 a sixth. Past this check, vehicleHistoryImage has no surplus records to
    // drop.
    const auto groups =
        historyGroups(h.value("groups", json::array()),
                      static_cast<std::size_t>(historyGroupSize(step)), where + ".groups", now);
    // Free slots hold the character "0" in all 16 bytes here, not the emptyHistoryRecord that
    // vehicleHistoryImage takes by default.
    addVehicleHistory(side, step, vehicleHistoryImage(step, groups, neverWrittenHistoryRecord()),
                      table);
}

void addEngineHistory(ProprietarySide& side, const json& h, const std::string& where,
                      std::int64_t now) {
    // value throws on anything but an object, so other types are given an empty family and end in
    // the message of the last branch.
    const std::string family = h.is_object() ? h.value("family", "") : "";
    if (family == "earlier") {
        // The limit is ten records per group with no software step involved, and free slots are
        // blanks instead of "0" characters.
        side.addTable(
            0, earlierEngineHistoryImage(historyGroups(h.value("groups", json::array()),
                                                       earlierGroupRecords, where + ".groups", now),
                                         neverWrittenEngineHistoryRecord()));
    } else if (family == "later") {
        side.addTable(0,
                      edc7EngineHistoryImage(
                          edc7Bank(h.value("factory", json::array()), where + ".factory", now),
                          edc7Bank(h.value("customer", json::array()), where + ".customer", now)));
    } else {
        profileFail(where, "a \"family\" of \"earlier\" or \"later\"");
    }
}

// Counters by RAM-monitor entry: {"2": 3600000, ...}.
std::map<std::uint16_t, std::uint32_t> counterValues(const json& values, const std::string& where) {
    if (!values.is_object())
        profileFail(where, "expected an object of counters by RAM-monitor entry");
    std::map<std::uint16_t, std::uint32_t> out;
    // Two spellings of one entry, such as "2" and "02", give the same number, and the value
    // visited last stays.
    for (const auto& [entry, value] : values.items()) {
        const std::string at = where + "." + entry;
        out[static_cast<std::uint16_t>(key(entry, at, 0xFFFF))] =
            static_cast<std::uint32_t>(profileNumber(value, at, 0xFFFFFFFFu));
    }
    return out;
}

// Only the step is required. The counter objects may be missing and are then empty, and the tables
// take the numbers 85 and 86 unless the profile names others.
void addTrips(ProprietarySide& side, const json& t, const std::string& where) {
    if (!t.is_object() || !t.contains("step"))
        profileFail(where, "trip counters need the \"step\" that decides the snapshot layout");
    TripCounters c;
    c.step = static_cast<int>(profileNumber(t["step"], where + ".step", 255));
    c.life = counterValues(t.value("life", json::object()), where + ".life");
    c.snapshots = counterValues(t.value("snapshots", json::object()), where + ".snapshots");
    // The name serves both as the key and as the end of the error path, so the two cannot drift
    // apart. A counter the profile leaves out is 0.
    const auto value = [&](const char* name) {
        return static_cast<std::uint32_t>(
            profileNumber(t.value(name, json(0u)), where + "." + name, 0xFFFFFFFFu));
    };
    c.severeOverspeeds = value("severeOverspeeds");
    c.severeOverspeedMax = value("severeOverspeedMax");
    c.fanClutchCycles = value("fanClutchCycles");
    c.severeOverspeedsSnapshot = value("severeOverspeedsSnapshot");
    c.severeOverspeedMaxSnapshot = value("severeOverspeedMaxSnapshot");
    c.fanClutchCyclesSnapshot = value("fanClutchCyclesSnapshot");
    addTripCounters(side, c,
                    static_cast<std::uint8_t>(profileNumber(t.value("totalsTable", json(85u)),
                                                            where + ".totalsTable", 254)),
                    static_cast<std::uint8_t>(
                        profileNumber(t.value("tripTable", json(86u)), where + ".tripTable", 254)));
}

} // namespace

// Leaves the controller alone when the profile has none of the keys below. Otherwise the side is
// filled completely before it is installed, so a refused value does not leave the controller with
// a half-filled one.
void applyProprietaryProfile(Controller& controller, const json& c, const std::string& where,
                             std::int64_t now) {
    // Has to name each key read further down: a profile whose only key were missing from this list
    // would be passed over without a message.
    const char* keys[] = {"tables",    "ramMonitor",    "passwords",
                          "tests",     "switchData",    "refusesWithStoredFaults",
                          "history",   "engineHistory", "trips",
                          "maintReset"};
    // Presence counts, not content: an empty "tables" array is enough to get a side. contains is
    // false on anything but an object, so such a value ends here too and the value calls below can
    // rely on an object.
    if (std::none_of(std::begin(keys), std::end(keys),
                     [&](const char* k) { return c.contains(k); }))
        return;
    auto side = std::make_shared<ProprietarySide>();

    const json tables = c.value("tables", json::array());
    if (!tables.is_array())
        profileFail(where + ".tables", "expected an array");
    for (std::size_t i = 0; i < tables.size(); ++i)
        addTable(*side, tables[i], where + ".tables[" + std::to_string(i) + "]", now);

    if (c.contains("history"))
        addHistory(*side, c["history"], where + ".history", now);
    if (c.contains("engineHistory"))
        addEngineHistory(*side, c["engineHistory"], where + ".engineHistory", now);
    if (c.contains("trips"))
        addTrips(*side, c["trips"], where + ".trips");

    const json entries = c.value("ramMonitor", json::object());
    for (const auto& [index, value] : entries.items()) {
        const std::string at = where + ".ramMonitor." + index;
        // An object with "instant" becomes four bytes of time, least significant first. Everything
        // else goes to hexBytesOf, which refuses an object without "instant" because it is neither
        // a string nor an array.
        side->setEntry(static_cast<std::uint16_t>(key(index, at, 0xFFFF)),
                       value.is_object() && value.contains("instant")
                           ? instantBytes(value["instant"], at + ".instant", now)
                           : hexBytesOf(value, at));
    }
    const json passwords = c.value("passwords", json::object());
    for (const auto& [type, value] : passwords.items()) {
        const std::string at = where + ".passwords." + type;
        // key only has an upper limit, so type 0 is refused separately below.
        const unsigned t = key(type, at, 4);
        if (t == 0 || !value.is_string() || value.get<std::string>().size() > 10)
            profileFail(at, "a data type 1-4 with a text of at most 10 characters");
        side->setPassword(static_cast<std::uint8_t>(t), value.get<std::string>());
    }
    const json tests = c.value("tests", json::object());
    for (const auto& [test, value] : tests.items()) {
        const std::string at = where + ".tests." + test;
        const auto n = static_cast<std::uint8_t>(key(test, at, 255));
        if (!value.is_object())
            profileFail(at, "expected an object");
        // Members the profile leaves out keep the values a new TestScript has. The script is set
        // even for an empty object, so "5": {} still gives test 5 one.
        ProprietarySide::TestScript script;
        if (value.contains("polls"))
            script.polls = static_cast<int>(profileNumber(value["polls"], at + ".polls", 100000));
        if (value.contains("end"))
            script.end = static_cast<std::uint8_t>(profileNumber(value["end"], at + ".end", 255));
        if (value.contains("answers"))
            script.answers =
                static_cast<int>(profileNumber(value["answers"], at + ".answers", 100000));
        side->setTestScript(n, script);
        // The three members belong together: if one is missing the profile is refused, with no
        // default put in its place.
        if (value.contains("live")) {
            const json& live = value["live"];
            const std::string liveAt = at + ".live";
            if (!live.is_object() || !live.contains("pid") || !live.contains("running") ||
                !live.contains("idle"))
                profileFail(liveAt, "expected {\"pid\", \"running\", \"idle\"}");
            side->setTestLive(
                n, static_cast<std::uint16_t>(profileNumber(live["pid"], liveAt + ".pid", 703)),
                static_cast<std::uint32_t>(
                    profileNumber(live["running"], liveAt + ".running", 0xFFFF)),
                static_cast<std::uint32_t>(profileNumber(live["idle"], liveAt + ".idle", 0xFFFF)));
        }
        if (value.contains("data"))
            side->setTestData(n, hexBytesOf(value["data"], at + ".data"));
        if (value.contains("records")) {
            const json& records = value["records"];
            if (!records.is_array())
                profileFail(at + ".records", "expected a list of records (byte lists or null)");
            // A null keeps its place as an empty optional, so the records after it keep their
            // index: ["01 02", null, "03"] gives three elements, the second without a value. An
            // empty string is different, a record that is there but has no bytes.
            std::vector<std::optional<Bytes>> list;
            for (std::size_t i = 0; i < records.size(); ++i) {
                if (records[i].is_null())
                    list.emplace_back();
                else
                    list.emplace_back(hexBytesOf(records[i], at + ".records." + std::to_string(i)));
            }
            side->setTestRecords(n, std::move(list));
        }
    }
    if (c.contains("switchData"))
        side->setSwitchData(hexBytesOf(c["switchData"], where + ".switchData"));
    if (c.contains("maintReset")) {
        const json& m = c["maintReset"];
        const std::string at = where + ".maintReset";
        if (!m.is_object())
            profileFail(at, "expected an object");
        ProprietarySide::MaintReset reset;
        // "accept" sets nothing and keeps the mode a new MaintReset has. Comparing with it in the
        // last branch is what turns a misspelt mode into an error.
        const std::string mode = m.value("mode", "accept");
        if (mode == "nak")
            reset.mode = ProprietarySide::MaintReset::Mode::nak;
        else if (mode == "silence")
            reset.mode = ProprietarySide::MaintReset::Mode::silence;
        else if (mode != "accept")
            profileFail(at + ".mode", "expected \"accept\", \"nak\" or \"silence\"");
        if (m.contains("echo"))
            reset.echo = static_cast<std::uint16_t>(profileNumber(m["echo"], at + ".echo", 0xFFFF));
        side->setMaintReset(reset);
    }
    // The type is checked first so that a 1 or "true" is reported with its path. Without the key
    // the side keeps its own setting.
    if (c.contains("refusesWithStoredFaults")) {
        const json& value = c["refusesWithStoredFaults"];
        if (!value.is_boolean())
            profileFail(where + ".refusesWithStoredFaults", "expected true or false");
        side->setRefusesWithStoredFaults(value.get<bool>());
    }

    // Moves the side away, so it must stay the last step: a setter called on side after this would
    // go through an empty pointer.
    ProprietarySide::install(controller, std::move(side));
}

} // namespace sim
