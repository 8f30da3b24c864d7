#pragma once

// Where the drive-control, PTO, general and vocational sections take their values from: the
// vehicle controller through the kernel, read live value by value, or bytes that tests hand
// in. A read that fails gives no value; the running section is noted as holding "N/A".

#include "vehiclesections.h"

#include "drivectl/featuretables.h"
#include "tables/featurecontroldata.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace qwl3::report {

// The unit settings the sections print with.
struct SectionUnits {
    float distance = 1; // display speed per mph: 1, or 1.60934 for kph
    std::string speed = "mph";
    std::string economy = "mpg";
};

// `length` bytes from `offset` of the table a directory entry names; nothing when the read
// failed.
using TableRead = std::function<std::optional<std::string>(int entry, int offset, int length)>;

class SectionSource {
public:
    SectionSource(TableRead read, int step, SectionUnits units, UnreadValues& unread);
    // Get_From_Table, KDOR_Step_Number and the unit settings of the session.
    static SectionSource live(UnreadValues& unread);

    // Exactly `length` bytes, or nothing (and the section noted).
    std::optional<std::string> bytes(int entry, int offset, int length);
    std::optional<std::uint16_t> word(int entry, int offset); // little-endian
    std::optional<std::uint8_t> byte(int entry, int offset);

    int step() const { return step_; }
    const SectionUnits& units() const { return units_; }

private:
    TableRead read_;
    int step_;
    SectionUnits units_;
    UnreadValues& unread_;
};

// A little-endian word at `at` of a byte string.
std::uint16_t wordOf(const std::string& bytes, std::size_t at = 0);

// A feature's option word and six requirement words as read, in table order (the order of
// drivectl::ControlWordRows); a word that was not read is empty.
struct ReadControlWords {
    std::array<std::optional<std::uint16_t>, 7> words;

    std::optional<std::uint16_t> option() const { return words[0]; }
    // The mask and state words of a group, when both were read.
    std::optional<drivectl::RequirementWords> group(drivectl::Group g) const;
};

// The seven words of a feature, each read with its own two-byte read from table 240.
ReadControlWords readControlWords(SectionSource& source, drivectl::Feature feature);

} // namespace qwl3::report
