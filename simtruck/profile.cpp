/*
 * Turns a JSON profile into the controllers of a truck. The text is parsed, each entry of
 * "controllers" is built into its own Controller, and the finished list is handed to the truck in
 * one step at the end. The helpers carry a path such as "controllers[0].faults[1].pid" down with
 * the value, so a refusal names the place in the profile. Refused values and errors of the JSON
 * library both leave as ProfileError. A single "now" in seconds is passed through the whole load
 * as the base of relative instants.
 */
#include "profile.h"

#include "clock/clock.h"
#include "pid254_profile.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>

namespace sim {

namespace {

using nlohmann::json;

// A text taken byte for byte, or an array of byte values.
Bytes bytesOf(const json& value, const std::string& where) {
    // The text form keeps the string's UTF-8 bytes, so a non-ASCII character becomes several
    // bytes. A byte such as 255 cannot occur in valid UTF-8 and needs the array form.
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        return Bytes(text.begin(), text.end());
    }
    if (!value.is_array())
        profileFail(where, "expected a text or an array of byte values");
    Bytes bytes;
    for (std::size_t i = 0; i < value.size(); ++i)
        bytes.push_back(static_cast<std::uint8_t>(
            profileNumber(value[i], where + "[" + std::to_string(i) + "]", 255)));
    return bytes;
}

} // namespace

// Must not return: callers go straight on to use the value they have just checked, for instance by
// dereferencing an optional.
void profileFail(const std::string& where, const std::string& what) {
    throw ProfileError(where + ": " + what);
}

// Negative numbers, fractions and numbers in quotes are refused, because the parser stores only
// non-negative integers as unsigned. The limit is compared in 64 bits before narrowing; otherwise
// 4294967296 would become 0 and pass.
unsigned profileNumber(const json& value, const std::string& where, unsigned max) {
    if (!value.is_number_unsigned() || value.get<std::uint64_t>() > max)
        profileFail(where, "expected a whole number from 0 to " + std::to_string(max));
    return value.get<unsigned>();
}

namespace {

// "now" and its offsets: "now-845d", "now-664d+9m" (days, hours, minutes, seconds).
std::optional<std::int64_t> relativeInstant(std::string_view text, std::int64_t now) {
    // Nullopt means "not a relative instant", whether the prefix is missing or an offset is
    // malformed; the caller decides what to do then. Plain "now" skips the loop and gives now
    // itself.
    if (text.substr(0, 3) != "now")
        return std::nullopt;
    text.remove_prefix(3);
    std::int64_t instant = now;
    while (!text.empty()) {
        // Each pass consumes one sign, number and unit, and adds it to the sum. "now-664d+9m"
        // gives now - 57369600 + 540, that is now - 57369060.
        const int sign = text.front() == '-' ? -1 : text.front() == '+' ? 1 : 0;
        text.remove_prefix(1);
        std::int64_t amount = 0;
        std::size_t digits = 0;
        // At most six digits are taken, which keeps amount * seconds far inside 64 bits. A seventh
        // digit is then read as the unit and refused.
        while (digits < text.size() && digits < 6 && text[digits] >= '0' && text[digits] <= '9')
            amount = amount * 10 + (text[digits++] - '0');
        // digits == text.size() means the number ends the text without a unit; this must be tested
        // before text[digits] is read.
        if (sign == 0 || digits == 0 || digits == text.size())
            return std::nullopt;
        const char unit = text[digits];
        const std::int64_t seconds = unit == 'd'   ? 86400
                                     : unit == 'h' ? 3600
                                     : unit == 'm' ? 60
                                     : unit == 's' ? 1
                                                   : 0;
        if (seconds == 0)
            return std::nullopt;
        instant += sign * amount * seconds;
        text.remove_prefix(digits + 1);
    }
    return instant;
}

} // namespace

std::int64_t profileInstant(const json& value, const std::string& where, std::int64_t now) {
    constexpr const char* expected =
        "expected \"YYYY-MM-DDThh:mm:ssZ\", \"now\" or \"now\" with offsets (\"now-30d+2h\")";
    if (!value.is_string())
        profileFail(where, expected);
    const auto& text = value.get_ref<const std::string&>();
    std::optional<std::int64_t> instant = relativeInstant(text, now);
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char z = 0;
    // The seventh conversion takes the character after the seconds, so a time without its "Z"
    // yields six and is refused. A malformed "now" text also ends up here and fails at the year.
    if (!instant &&
        std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &z) == 7 &&
        z == 'Z' && y >= 1985 && y <= 2239)
        instant = utcSeconds(y, mo, d, h, mi, s);
    if (!instant)
        profileFail(where, expected);
    return *instant;
}

namespace {

std::uint16_t pidKey(const std::string& key, const std::string& where) {
    std::size_t used = 0;
    unsigned long pid = 0;
    try {
        pid = std::stoul(key, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    // A key like "84x" converts to 84 but uses two of its three characters, so the length
    // comparison refuses it. "-5" wraps to a huge unsigned value and fails the upper limit.
    if (used != key.size() || pid > 767)
        profileFail(where, "\"" + key + "\" is not a PID number");
    return static_cast<std::uint16_t>(pid);
}

FaultCode faultOf(const json& value, const std::string& where) {
    // The two contains() results are equal when both keys are present or both are missing, so one
    // test refuses both cases.
    if (!value.is_object() || (value.contains("pid") == value.contains("sid")))
        profileFail(where, "a fault needs either \"pid\" or \"sid\"");
    FaultCode f;
    f.sid = value.contains("sid");
    f.number = static_cast<std::uint16_t>(
        profileNumber(value.at(f.sid ? "sid" : "pid"), where + (f.sid ? ".sid" : ".pid"), 255));
    // The number is limited to 255 before the shift, so expanded numbers run from 256 to 511: 12
    // becomes 268.
    if (value.value("expansion", false))
        f.number = static_cast<std::uint16_t>(f.number + 256);
    // The default has to be an unsigned literal: json(0) would be a signed integer, which
    // profileNumber refuses.
    f.fmi =
        static_cast<std::uint8_t>(profileNumber(value.value("fmi", json(0u)), where + ".fmi", 15));
    f.active = value.value("active", true);
    if (value.contains("count"))
        f.count = static_cast<std::uint8_t>(profileNumber(value["count"], where + ".count", 255));
    return f;
}

// Builds one controller from its JSON object, throwing at the first bad value. Optional keys that
// are absent are skipped or take the default given here; only "mid" is required.
std::shared_ptr<Controller> controllerOf(const json& c, const std::string& where,
                                         std::int64_t now) {
    if (!c.is_object() || !c.contains("mid"))
        profileFail(where, "a controller needs its \"mid\"");
    const auto mid = static_cast<std::uint8_t>(profileNumber(c["mid"], where + ".mid", 255));
    if (mid < 128)
        profileFail(where + ".mid", "controller MIDs start at 128");
    auto controller = std::make_shared<Controller>(mid);

    if (c.contains("softwareId")) {
        Bytes id = bytesOf(c["softwareId"], where + ".softwareId");
        // Lets a profile write the identification as readable text and still end it with byte 255,
        // which the text itself cannot hold.
        if (c.value("softwareIdEndMark", false))
            id.push_back(255);
        controller->setData(234, std::move(id));
    }
    if (c.contains("componentId"))
        controller->setData(243, bytesOf(c["componentId"], where + ".componentId"));
    if (c.contains("vin"))
        controller->setData(237, bytesOf(c["vin"], where + ".vin"));
    if (c.contains("unitNumber"))
        controller->setData(233, {static_cast<std::uint8_t>(
                                     profileNumber(c["unitNumber"], where + ".unitNumber", 255))});
    if (c.contains("clock"))
        controller->setClock(profileInstant(c["clock"], where + ".clock", now),
                             c.value("clockRuns", true));
    // The section is copied into a named variable because items() only refers to its object;
    // iterating over the temporary returned by value() would leave a dangling reference. The same
    // holds for the totals and periods below.
    const json parameters = c.value("parameters", json::object());
    for (const auto& [key, value] : parameters.items()) {
        const std::string at = where + ".parameters." + key;
        const std::uint16_t pid = pidKey(key, at);
        if (!isBytePid(pid) && !isWordPid(pid))
            profileFail(at, "only PIDs with one- or two-byte values are parameters");
        // The PID's width sets the limit: 300 is refused for a one-byte PID and accepted for a
        // two-byte one.
        controller->setParameter(pid, profileNumber(value, at, isBytePid(pid) ? 255 : 65535));
    }
    const json totals = c.value("totals", json::object());
    for (const auto& [key, value] : totals.items()) {
        const std::string at = where + ".totals." + key;
        const std::uint16_t pid = pidKey(key, at);
        // This check also makes the narrowing to one byte below lossless, since pidKey lets
        // numbers up to 767 through.
        if (pid != 235 && pid != 236 && (pid < 244 || pid > 250))
            profileFail(at, "totals are PIDs 235, 236 and 244-250");
        controller->setTotal(static_cast<std::uint8_t>(pid), profileNumber(value, at, 0xFFFFFFFFu));
    }
    std::vector<std::uint16_t> broadcast;
    const json pids = c.value("broadcast", json::array());
    for (std::size_t i = 0; i < pids.size(); ++i)
        broadcast.push_back(static_cast<std::uint16_t>(
            profileNumber(pids[i], where + ".broadcast[" + std::to_string(i) + "]", 767)));
    const json periods = c.value("broadcastPeriodsMs", json::object());
    for (const auto& [key, value] : periods.items()) {
        const std::string at = where + ".broadcastPeriodsMs." + key;
        const std::uint16_t pid = pidKey(key, at);
        // The broadcast list has to be complete before the periods are read, and may be moved into
        // the controller only after this loop; an emptied list would make every period fail here.
        if (std::find(broadcast.begin(), broadcast.end(), pid) == broadcast.end())
            profileFail(at, "a period is for a PID of \"broadcast\"");
        controller->setBroadcastPeriod(
            pid, std::chrono::milliseconds(profileNumber(value, at, 3600000)));
    }
    controller->setBroadcast(std::move(broadcast));
    std::vector<FaultCode> faults;
    const json list = c.value("faults", json::array());
    for (std::size_t i = 0; i < list.size(); ++i)
        faults.push_back(faultOf(list[i], where + ".faults[" + std::to_string(i) + "]"));
    controller->setFaults(std::move(faults));
    applyProprietaryProfile(*controller, c, where, now);
    return controller;
}

} // namespace

// Reads the clock once, so relative instants of different controllers in a profile share the same
// base. The overload with an explicit now gives repeatable results.
void loadProfile(Truck& truck, std::string_view text) {
    loadProfile(truck, text, platform::utcNowSeconds());
}

void loadProfile(Truck& truck, std::string_view text, std::int64_t now) {
    json profile;
    try {
        profile = json::parse(text);
    } catch (const json::exception& e) {
        throw ProfileError(std::string("profile: ") + e.what());
    }
    try {
        if (!profile.is_object() || !profile.contains("controllers") ||
            !profile["controllers"].is_array())
            profileFail("profile", "expected an object with a \"controllers\" array");
        std::vector<std::shared_ptr<Controller>> controllers;
        const json& list = profile["controllers"];
        for (std::size_t i = 0; i < list.size(); ++i) {
            auto c = controllerOf(list[i], "controllers[" + std::to_string(i) + "]", now);
            // The later of two equal MIDs is the one reported: with 128, 130, 128 the error names
            // controllers[2].
            for (const auto& other : controllers) {
                if (other->mid() == c->mid())
                    profileFail("controllers[" + std::to_string(i) + "]", "MID given twice");
            }
            controllers.push_back(std::move(c));
        }
        // Checked before the truck is touched. Everything that can refuse the profile has run by
        // the time setControllers is called, so a bad profile leaves the truck's controllers as
        // they were.
        const unsigned interval = profileNumber(profile.value("broadcastIntervalMs", json(1000u)),
                                                "broadcastIntervalMs", 3600000);
        truck.setControllers(std::move(controllers));
        truck.setBroadcastInterval(std::chrono::milliseconds(interval));
    } catch (const json::exception& e) {
        // Reached when a value has a type the library cannot convert, such as a text for "active".
        // These messages lack the path within the profile that profileFail gives.
        throw ProfileError(std::string("profile: ") + e.what());
    }
}

void loadProfileFile(Truck& truck, const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw ProfileError(file.string() + ": cannot be read");
    // An empty file leaves an empty text, which the parser refuses, so it is reported as a
    // ProfileError like other bad content.
    std::ostringstream text;
    text << in.rdbuf();
    try {
        loadProfile(truck, text.str());
    } catch (const ProfileError& e) {
        // Puts the file name in front of the inner message, giving for example "file:
        // controllers[0].mid: controller MIDs start at 128".
        throw ProfileError(file.string() + ": " + e.what());
    }
}

} // namespace sim
