/*
 * Holds the table of report sections and the rules that decide which of them a truck offers.
 * currentTruckFacts takes a snapshot of the session, and availability and selectAllSections work
 * from that snapshot alone, so they can be run without a vehicle. DriverIncentiveEnabled is
 * different: it goes to the session and reads two table bytes at the moment of the call. The rules
 * in availability and selectAllSections overlap, so a changed condition has to be made in both.
 */
#include "sections.h"

#include "session/dalform.h"
#include "session/sessionstate.h"

#include <optional>

namespace qwl3::report {

namespace {

constexpr int OptionDataEntry = 224;
constexpr int SectionsIncentiveOptionOffset = 84;
constexpr int FleetDataEntry = 244;
constexpr int SectionsIncentiveFleetOffset = 206;
// The selection dialogs compare the step with a literal 69, so a new value here has to be carried
// over there.
constexpr int DriverIncentiveStep = 69;
constexpr int CabFanStep = 16;

std::optional<unsigned char> readByte(int entry, int offset) {
    const session::TableText read = session::Get_From_Table(entry, offset, 1);
    // An answer of another length counts as a failed read, just as an error does.
    if (!read || read.text.size() != 1)
        return std::nullopt;
    return static_cast<unsigned char>(read.text[0]);
}

} // namespace

// clang-format off
const std::array<SectionInfo, SectionCount> Sections{{
    {1, "Option1", "Check1", "Vehicle Data && Settings", "Vehicle Data && Settings",
     "Vehicle Data and Settings:", 25, true},
    {2, "Option4", "Check2", "General && Vocational Settings", "General && Vocational Settings",
     "General and Vocational Features Settings:", 15, true},
    {3, "Option5", "Check3", "Cruise Control Parameters", "Cruise Control Parameters",
     "Cruise Control Parameters:", 25, true},
    {4, "Option6", "Check4", "Electronic Hand Throttle Parameters",
     "Electronic Hand Throttle Parameters", "Electronic Hand Throttle Parameters:", 20, true},
    {5, "Option7", "Check5", "PTO Parameters", "PTO Parameters", "PTO Parameters:", 30, true},
    {6, "Option8", "Check6", "Shutdown Parameters", "Shutdown Parameters", "Shutdown Parameters:",
     30, true},
    {7, "Option9", "Check7", "Cab Fan Controls (7QZ316 and later)", "Cab Fan Controls (7QZ316)",
     "Fan Override Options (Cab Fan Controls):", 20, true},
    {8, "Option10", "Check8", "Fleet Data Settings", "Fleet Data Settings",
     "Fleet Data Settings:", 25, true},
    {9, "Option11", "Check9", "Engine ECU Customer Data", "Engine ECU Customer Data",
     "Engine ECU Customer Data:", 20, true},
    {10, "optDrvIncent", "ChkDrvIncent", "Driver Incentive Information",
     "Driver Incentive Information", "Driver Incentive Information:", 25, true},
}};
// clang-format on

const SectionInfo& section(int number) {
    // Numbers start at 1 and indexes at 0. Number 0 wraps to a huge index, so at() throws for it
    // as it does for 11.
    return Sections.at(static_cast<std::size_t>(number - 1));
}

Availability availability(int number, const TruckFacts& facts) {
    Availability a;
    switch (number) {
    case ShutdownSection:
    case EngineSection:
        a.enabled = facts.engineType > 0;
        break;
    case CabFanSection:
        a.enabled = facts.step >= CabFanStep;
        break;
    case DriverIncentiveSection:
        a.enabled = facts.step >= DriverIncentiveStep;
        // Before step 69 this section is hidden, while the other sections that fail their rule
        // stay visible but disabled.
        a.visible = a.enabled;
        break;
    default:
        break;
    }
    // Only visibility changes here: with another make of engine, section 2 is hidden yet still has
    // enabled set to true.
    if (number != VehicleDataSection && facts.otherMake)
        a.visible = false;
    return a;
}

std::vector<int> selectAllSections(const TruckFacts& facts) {
    std::vector<int> ticked{VehicleDataSection};
    if (facts.otherMake)
        return ticked;
    // The order is the ticking order, not the print order: with all rules met it is 1 to 6, 8, 9,
    // 7, 10. The driver incentive comes last, after the boxes that need no table read.
    ticked.insert(ticked.end(), {2, 3, 4, 5});
    if (facts.engineType > 0)
        ticked.push_back(ShutdownSection);
    ticked.push_back(8);
    if (facts.engineType > 0)
        ticked.push_back(EngineSection);
    if (facts.step >= CabFanStep)
        ticked.push_back(CabFanSection);
    if (facts.step >= DriverIncentiveStep)
        ticked.push_back(DriverIncentiveSection);
    return ticked;
}

TruckFacts currentTruckFacts() {
    const session::SessionState& s = session::sessionState();
    return {s.KDOR_Step_Number, s.EecuSoftwareType, s.InstalledComponents.OtherMakeEngine};
}

bool DriverIncentiveEnabled() {
    // The step is checked first, so an earlier truck causes no reads, and the second byte is read
    // only when the first one arrived.
    if (session::sessionState().KDOR_Step_Number < DriverIncentiveStep)
        return false;
    const auto option = readByte(OptionDataEntry, SectionsIncentiveOptionOffset);
    if (!option)
        return false;
    const auto fleet = readByte(FleetDataEntry, SectionsIncentiveFleetOffset);
    // The two bytes need a set bit in common: 0x06 and 0x02 give enabled, 0x05 and 0x02 do not.
    return fleet && (*option & *fleet) != 0;
}

} // namespace qwl3::report
