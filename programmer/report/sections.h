#pragma once

// The ten report sections: their dialog controls, captions, titles and title columns, and the
// rules that enable, show and select them for a truck.

#include <array>
#include <string_view>
#include <vector>

namespace qwl3::report {

struct SectionInfo {
    int number;                    // 1 to 10, the print order
    std::string_view option;       // SelRep's option button
    std::string_view check;        // SelPrn's check box
    std::string_view caption;      // in SelRep
    std::string_view printCaption; // in SelPrn
    std::string_view title;        // the section's title line
    int titleColumn;
    bool built; // a section whose printers exist; others stay disabled
};

inline constexpr int SectionCount = 10;
inline constexpr int VehicleDataSection = 1;
inline constexpr int GeneralVocationSection = 2;
inline constexpr int CruiseSection = 3;
inline constexpr int ThrottleSection = 4;
inline constexpr int PtoSection = 5;
inline constexpr int ShutdownSection = 6;
inline constexpr int CabFanSection = 7;
inline constexpr int FleetDataSection = 8;
inline constexpr int EngineSection = 9;
inline constexpr int DriverIncentiveSection = 10;

extern const std::array<SectionInfo, SectionCount> Sections;

const SectionInfo& section(int number);

// What the availability rules look at.
struct TruckFacts {
    int step = 0;       // KDOR_Step_Number
    int engineType = 0; // EecuSoftwareType; 0 or less when not identified in this visit
    bool otherMake = false;
};

struct Availability {
    bool enabled = true;
    bool visible = true;
    bool operator==(const Availability&) const = default;
};

// The section's availability by the rules alone (whether it is built aside).
Availability availability(int number, const TruckFacts& facts);
// The boxes "Select All" ticks by the rules alone, in the order it ticks them.
std::vector<int> selectAllSections(const TruckFacts& facts);

// The facts of the session now.
TruckFacts currentTruckFacts();

// Step 69 or later and a non-zero AND of OptionData byte 84 and FleetData byte 206, both read
// now; a byte that cannot be read counts as not enabled.
bool DriverIncentiveEnabled();

} // namespace qwl3::report
