// Every parameter screen the program registers, opened as its menu opens it and saved with
// nothing touched, against awkward trucks: every table and RAM-monitor entry of the simulated
// truck, RAM and EEPROM, is byte-identical afterwards except the bytes a screen writes as a
// fixed value; a second opening and save then writes exactly what the first left. The screens
// come from the program's registry, so a screen registered later is walked as well.
#include "screen_fixture.h"
#include "table_images.h"

#include "fleetid/fleetmnu.h"

#include "profile.h"

#include <QPushButton>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace screentest;
using State = qwl3::ParameterScreenFrame::State;

// Stored values no display round trip keeps, put into every vehicle controller table but the
// identity, the option table, the clock and the histories.
enum class Awkward {
    None,
    OddLow,      // odd low bit in every non-zero word: not a multiple of any display factor
    Saturated,   // every byte 0xFF: words above every bound, unknown codes, spare bits and
                 // reserved bytes set, the last character of every text
    StateNoMask, // every word 0x00FF: state bits without their mask bits, high bytes clear
    LineEnds,    // bare LF and lone CR between letters in every byte run (texts)
};

// One stored double word put into a vehicle controller table (RAM and EEPROM) before the
// screen opens: a single field that no display round trip keeps.
struct StoredDword {
    int entry = 0; // table-255 directory entry; 0: none
    int offset = 0;
    std::uint32_t value = 0;
};

// A truck as a screen meets it: the default truck at a software step, in a unit system, with
// stored values that no display round trip keeps.
struct TruckCase {
    const char* name;
    int step;
    const char* units;
    Awkward awkward = Awkward::None;
    const char* profile = "default.json";
    StoredDword stored = {};
};

// The maintenance intervals: one 18-byte record per item from offset 2; the distance (0.01
// km), engine-hours and time (seconds) double words at 0, 6 and 12 of a record.
constexpr int IntervalEntry = 248;
constexpr int intervalAt(int record, int field) {
    return 2 + 18 * record + field;
}

// The steps of the screens' gates (45 is not a step the program supports: 43 and 49 stand for
// it), each in English units; the default step in metric units; the awkward values at the
// default and the last step; the cruise driver incentive in metric units.
constexpr TruckCase Trucks[] = {
    {"Step41English", 41, "English"},
    {"Step41Metric", 41, "Metric"},
    {"Step12English", 12, "English"},
    {"Step16English", 16, "English"},
    {"Step28English", 28, "English"},
    {"Step36English", 36, "English"},
    {"Step43English", 43, "English"},
    {"Step49English", 49, "English"},
    {"Step64English", 64, "English"},
    {"Step69Metric", 69, "Metric"},
    {"Step79English", 79, "English"},
    {"Awkward41Metric", 41, "Metric", Awkward::OddLow},
    {"Awkward79English", 79, "English", Awkward::OddLow},
    {"Saturated41English", 41, "English", Awkward::Saturated},
    {"Saturated79Metric", 79, "Metric", Awkward::Saturated},
    {"StateNoMask79English", 79, "English", Awkward::StateNoMask},
    {"LineEnds79English", 79, "English", Awkward::LineEnds},
    {"Incentive69Metric", 69, "Metric", Awkward::None, "cruise_incentive.json"},
    {"EngineType5English", 41, "English", Awkward::None, "engine_customer_type5.json"},
    {"EngineType100Metric", 41, "Metric", Awkward::None, "engine_customer_type100.json"},
    {"UnitPumpType5English", 41, "English", Awkward::None, "unitpump_type5.json"},
    {"UnitPumpType103Metric", 41, "Metric", Awkward::None, "unitpump_type103.json"},
    // Single maintenance intervals the monitor's boxes cannot show exactly: 250.5 engine hours
    // (power steering), 150000 miles (241402 km) in a five-character box (oil change), 12
    // months in a one-character box (clutch lube).
    {"HalfHourInterval41English",
     41,
     "English",
     Awkward::None,
     "default.json",
     {IntervalEntry, intervalAt(7, 6), 901800}},
    {"LongDistanceInterval41Metric",
     41,
     "Metric",
     Awkward::None,
     "default.json",
     {IntervalEntry, intervalAt(1, 0), 24140160}},
    {"TwelveMonthInterval41English",
     41,
     "English",
     Awkward::None,
     "default.json",
     {IntervalEntry, intervalAt(0, 12), 12 * 30 * 86400}},
};

// The trucks each screen gets beyond the default ones (the default step in both unit systems,
// the odd and the saturated trucks): the steps its own gates cross, and the awkward trucks
// that reach what it alone shows (state and mask bits, texts, the incentive words). A screen
// not named here gets the default ones only.
const std::map<std::string, std::vector<std::string>, std::less<>> ScreenSteps{
    {"CDatGenF", {"Step12English", "Step69Metric", "Step79English"}},
    {"Shutdown", {"Step12English", "Step16English"}},
    {"Vocation", {"Step28English", "Step69Metric"}},
    {"FanOver", {"Step12English"}},
    {"Cruise", {"Step64English", "Step69Metric", "StateNoMask79English", "Incentive69Metric"}},
    {"Throttle", {"Step28English", "StateNoMask79English"}},
    {"PTOStd", {"Step16English", "Step28English", "StateNoMask79English"}},
    {"PTOCust1", {"Step28English", "StateNoMask79English"}},
    {"PTOCust2", {"Step28English", "StateNoMask79English"}},
    {"MMonitor",
     {"Step36English", "Step43English", "Step49English", "HalfHourInterval41English",
      "LongDistanceInterval41Metric", "TwelveMonthInterval41English"}},
    {"CdLabels", {"Step36English", "LineEnds79English"}},
    {"FltDisp",
     {"Step64English", "Step69Metric", "Step79English", "StateNoMask79English",
      "LineEnds79English"}},
    {"FltEvent", {"Step64English", "Step69Metric", "StateNoMask79English"}},
    {"FltTrig", {"Step64English", "Step69Metric"}},
    {"FltTheft", {"Step28English", "Step43English"}},
    {"FltProg", {"Step28English", "Step43English", "LineEnds79English"}},
    {"EditOwnerStg", {"Step43English", "Step79English", "LineEnds79English"}},
    {"ProgVCP",
     {"Step16English", "Step28English", "Step64English", "Step69Metric", "LineEnds79English"}},
    {"CDEECU", {"EngineType5English", "EngineType100Metric"}},
    {"UPCal", {"UnitPumpType5English", "UnitPumpType103Metric"}},
};

// Screen and truck cases the walk knows to fail until the fix named is merged: the save
// rewrites a value the technician did not change. Each entry: screen, truck, finding.
struct AwaitingFix {
    const char* screen;
    const char* truck; // a truck's name or the start of one; null: every truck
    const char* finding;
};
// clang-format off
const std::vector<AwaitingFix> kAwaitingFix{
};
// clang-format on

// A bit of a vehicle controller byte as the truck held it before the save.
struct HeldBit {
    int entry; // directory entry
    int offset;
    std::uint8_t bit;
    bool set; // the row holds while the bit is set (true) or clear (false)
};

// The bytes a screen's save writes as a fixed value, whatever the truck held: screen, table
// (directory entry), offset, the bytes written, why.
struct FixedBytes {
    const char* screen;
    std::uint8_t mid;
    int entry; // the engine controller's own table number for MID 128
    int offset;
    Bytes value;
    const char* why;
    int whenWordAbove = -1;            // written only over a word read above this; -1: always
    const char* truck = nullptr;       // only on this truck; null: on every truck
    std::uint8_t mask = 0xFF;          // the bits of each byte that are fixed
    int belowStep = 0;                 // only below this software step; 0: at every step
    std::optional<HeldBit> when{};     // only while the truck held this bit so; none: always
    std::optional<HeldBit> alsoWhen{}; // and this one; none: `when` alone
};

// The driveshaft PTO 2 option: general feature byte (customer data 238:2) bit 0x04.
constexpr HeldBit DriveshaftPto2On{238, 2, 0x04, true};
constexpr HeldBit DriveshaftPto2Off{238, 2, 0x04, false};
// The hand throttle's option word (feature control data 240:14): custom mode (0x8000) and the
// options that exclude holding the minimum speed (autoset 0x0010, single speed control 0x0004,
// jump to minimum speed 0x0100).
constexpr HeldBit HandThrottleCustom{240, 15, 0x80, true};
constexpr HeldBit HandThrottleAutoset{240, 14, 0x10, true};
constexpr HeldBit HandThrottleSingleSpeed{240, 14, 0x04, true};
constexpr HeldBit HandThrottleJumpToMinimum{240, 15, 0x01, true};
// clang-format off
const std::vector<FixedBytes> FixedValues{
    {"ProgVCP", 142, 236, 23, {0x20}, "the block's filler bytes are written as blanks"},
    {"ProgVCP", 142, 236, 27, {0x20}, "the block's filler bytes are written as blanks"},
    {"ProgVCP", 142, 236, 35, {0x20}, "the block's filler bytes are written as blanks"},
    {"CDEECU", 128, 3, 22, {0x01}, "the earlier engine family's saved flag: 1 in every image",
     -1, "EngineType5English"},
    {"Shutdown", 142, 238, 6, {0x00},
     "the idle shutdown word starts from 0: the cooldown bit, offered from step 20, is 0",
     -1, nullptr, 0x80, 20},
    {"CDatGenF", 142, 238, 3, {0x00},
     "the general feature word is written whole: its high byte (general features 2) is 0"},
    {"FanOver", 142, 238, 30, {0x00},
     "the PTO byte is rebuilt from the four PTO boxes: the bits of no PTO (0x10-0x80) are 0",
     -1, nullptr, 0xF0},
    {"Shutdown", 142, 238, 7, {0x00},
     "the idle shutdown word is built from 0: bits above the ambient air temperature option "
     "(0x0200-0x8000), which the screen does not show, are 0",
     -1, nullptr, 0xFE},
    {"Vocation", 142, 242, 82, {0x30, 0x20},
     "driveshaft PTO 2 option clear: a PTO 1 max road speed at dropout above 20 mph is 8240",
     8240, nullptr, 0xFF, 0, DriveshaftPto2Off},
    {"Vocation", 142, 242, 84, {0x30, 0x20},
     "driveshaft PTO 2 option clear: a PTO 2 max road speed at dropout above 20 mph is 8240",
     8240, nullptr, 0xFF, 0, DriveshaftPto2Off},
    {"Vocation", 142, 242, 86, {0x30, 0x20},
     "driveshaft PTO 2 option clear: a PTO 3 max road speed at dropout above 20 mph is 8240",
     8240, nullptr, 0xFF, 0, DriveshaftPto2Off},
    {"Vocation", 142, 242, 88, {0x30, 0x20},
     "driveshaft PTO 2 option clear: a PTO 4 max road speed at dropout above 20 mph is 8240",
     8240, nullptr, 0xFF, 0, DriveshaftPto2Off},
    {"Vocation", 142, 240, 22, {0x26, 0x00},
     "driveshaft PTO 2 option set: PTO 2's engagement mask is written as the driveshaft pattern",
     -1, nullptr, 0xFF, 0, DriveshaftPto2On},
    {"Vocation", 142, 240, 38, {0x24, 0x00},
     "driveshaft PTO 2 option set: PTO 2's engagement state is written as the driveshaft pattern",
     -1, nullptr, 0xFF, 0, DriveshaftPto2On},
    {"Vocation", 142, 240, 54, {0x2E, 0x00},
     "driveshaft PTO 2 option set: PTO 2's dropout mask is written as the driveshaft pattern",
     -1, nullptr, 0xFF, 0, DriveshaftPto2On},
    {"Vocation", 142, 240, 70, {0x0A, 0x00},
     "driveshaft PTO 2 option set: PTO 2's dropout state is written as the driveshaft pattern",
     -1, nullptr, 0xFF, 0, DriveshaftPto2On},
    {"Throttle", 142, 240, 14, {0x40},
     "custom mode decides every bit of the option word: 0x0040 set, 0x0008, 0x0020 and 0x0080 "
     "clear", -1, nullptr, 0xE8, 0, HandThrottleCustom},
    {"Throttle", 142, 240, 15, {0x00},
     "custom mode decides every bit of the option word: 0x0200 to 0x4000 clear",
     -1, nullptr, 0x7E, 0, HandThrottleCustom},
    {"Throttle", 142, 240, 14, {0x00},
     "custom mode: the hold minimum off bit (0x0002) is clear while autoset is on",
     -1, nullptr, 0x02, 0, HandThrottleCustom, HandThrottleAutoset},
    {"Throttle", 142, 240, 14, {0x00},
     "custom mode: the hold minimum off bit (0x0002) is clear while single speed control is on",
     -1, nullptr, 0x02, 0, HandThrottleCustom, HandThrottleSingleSpeed},
    {"Throttle", 142, 240, 14, {0x00},
     "custom mode: the hold minimum off bit (0x0002) is clear while jump to minimum speed is on",
     -1, nullptr, 0x02, 0, HandThrottleCustom, HandThrottleJumpToMinimum},
    {"Throttle", 142, 240, 30, {0x00},
     "custom mode clears the PTO bits (0x0010-0x0080) of the engagement mask",
     -1, nullptr, 0xF0, 0, HandThrottleCustom},
    {"Throttle", 142, 240, 46, {0x00},
     "custom mode clears the PTO bits (0x0010-0x0080) of the engagement state",
     -1, nullptr, 0xF0, 0, HandThrottleCustom},
};
// clang-format on

// Screens whose Save/Exit is refused while nothing is entered: the screen says why (a box of
// this title), writes nothing and stays open; the walk then leaves it through Cancel.
struct RefusedSave {
    const char* screen;
    const char* title; // the box that refuses the save
    const char* why;
};
const std::vector<RefusedSave> RefusedWhileNothingEntered{
    {"UPCal", "Invalid Pump Calibration Code",
     "a calibration is programmed from a code the technician types; an empty code is refused"},
};

struct WalkCase {
    std::string screen;
    TruckCase truck;
};

// The program's screens, as its main registers them.
std::vector<std::string> registeredScreens() {
    qwl3::ScreenRegistry registry;
    registerProgramScreens(registry);
    return registry.commands();
}

std::vector<WalkCase> walkCases() {
    std::vector<WalkCase> out;
    for (const std::string& screen : registeredScreens()) {
        std::vector<std::string> names{"Step41English",      "Step41Metric",
                                       "Awkward41Metric",    "Awkward79English",
                                       "Saturated41English", "Saturated79Metric"};
        // The engine customer data screen needs an engine controller it supports.
        if (screen == "CDEECU")
            names.clear();
        if (const auto it = ScreenSteps.find(screen); it != ScreenSteps.end())
            names.insert(names.end(), it->second.begin(), it->second.end());
        for (const TruckCase& t : Trucks) {
            if (std::find(names.begin(), names.end(), t.name) != names.end())
                out.push_back({screen, t});
        }
    }
    return out;
}

// Every table image and directory entry of the engine and vehicle controllers.
struct TruckImage : testsupport::TableImages {
    std::map<std::pair<int, int>, Bytes> entries; // (mid, RAM-monitor entry)
};

// The vehicle controller's programming histories: a save records one there, as it must.
constexpr std::pair<int, int> HistoryTables[] = {{142, 9}, {128, 0}};

std::string differences(const TruckImage& expected, const TruckImage& actual) {
    std::ostringstream out;
    const auto compare = [&out](const char* what, const auto& a, const auto& b) {
        for (const auto& [key, bytes] : b) {
            if (std::find(std::begin(HistoryTables), std::end(HistoryTables), key) !=
                    std::end(HistoryTables) &&
                std::string_view(what) != "entry")
                continue;
            const auto it = a.find(key);
            if (it == a.end()) {
                out << what << " " << key.first << ":" << key.second << " appeared\n";
                continue;
            }
            for (std::size_t i = 0; i < std::max(bytes.size(), it->second.size()); ++i) {
                const int was = i < it->second.size() ? it->second[i] : -1;
                const int now = i < bytes.size() ? bytes[i] : -1;
                if (was != now)
                    out << what << " MID " << key.first << " table " << key.second << " offset "
                        << i << ": " << was << " -> " << now << "\n";
            }
        }
    };
    compare("RAM", expected.ram, actual.ram);
    compare("EEPROM", expected.eeprom, actual.eeprom);
    compare("entry", expected.entries, actual.entries);
    return out.str();
}

class UnchangedSave : public ScreenTruck, public testing::WithParamInterface<WalkCase> {
protected:
    void SetUp() override {
        ScreenTruck::SetUp();
        const TruckCase& t = GetParam().truck;
        sim::loadProfileFile(truck(), std::filesystem::path(KDOR_SIM_PROFILES_DIR) / t.profile);
        controller(142)->setFaults({});
        controller(128)->setFaults({});
        setVecuId("7QZ3" + std::to_string(t.step) + "A01");
        platform::Registry store;
        store.setString(kerneltest::CommonStoreKey, "Units", t.units);
        // The protected data types take the typed password; unprotected data (type 4) keeps
        // the blank password the truck holds, which its access sends without asking.
        for (std::uint8_t type = 1; type <= 3; ++type) {
            side(142)->setPassword(type, Password);
            if (auto engine = side(128))
                engine->setPassword(type, Password);
        }
        if (t.awkward != Awkward::None)
            makeAwkward(t.awkward);
        if (t.stored.entry)
            putStored(t.stored);
    }

    void putStored(const StoredDword& stored) {
        const auto table = tableOf(142, stored.entry);
        ASSERT_TRUE(table) << "no table for entry " << stored.entry;
        const auto number = static_cast<std::uint8_t>(*table);
        auto image = side(142)->ramImage(number);
        ASSERT_TRUE(image);
        Bytes b = *image;
        for (std::size_t i = 0; i < 4; ++i)
            b.at(static_cast<std::size_t>(stored.offset) + i) =
                static_cast<std::uint8_t>(stored.value >> (8 * i));
        side(142)->setRamImage(number, b);
        side(142)->addTable(number, b);
    }

    void TearDown() override {
        platform::Registry store;
        store.setString(kerneltest::CommonStoreKey, "Units", "English");
        ScreenTruck::TearDown();
    }

    // Stored values the screens cannot show exactly, in every vehicle controller table but the
    // kept ones.
    void makeAwkward(Awkward kind) {
        for (int n = 0; n < 256; ++n) {
            const auto number = static_cast<std::uint8_t>(n);
            auto image = side(142)->ramImage(number);
            if (!image || kept(n))
                continue;
            Bytes b = *image;
            for (std::size_t i = 0; i < b.size(); ++i)
                b[i] = awkwardByte(kind, b, i);
            side(142)->setRamImage(number, b);
            side(142)->addTable(number, b);
        }
    }

    static std::uint8_t awkwardByte(Awkward kind, const Bytes& b, std::size_t i) {
        switch (kind) {
        case Awkward::OddLow: {
            const bool low = i % 2 == 0 && i + 1 < b.size();
            return low && (b[i] != 0 || b[i + 1] != 0) ? static_cast<std::uint8_t>(b[i] | 0x01)
                                                       : b[i];
        }
        case Awkward::Saturated:
            return 0xFF;
        case Awkward::StateNoMask:
            return i % 2 == 0 ? 0xFF : 0x00;
        case Awkward::LineEnds: {
            constexpr std::uint8_t run[] = {'A', '\n', 'B', '\r', 'C', '\r', '\n'};
            return run[i % std::size(run)];
        }
        case Awkward::None:
            break;
        }
        return b[i];
    }

    // Tables the awkward truck leaves alone: the identity, the programming histories, the
    // option table (which enables the menus' buttons) and the clock.
    static bool kept(int table) {
        return table == IdentityTableNumber || table == 9 || table == 15 || table == 55;
    }

    TruckImage image() {
        TruckImage out;
        for (const std::uint8_t mid : {std::uint8_t{128}, std::uint8_t{142}}) {
            auto s = side(mid);
            if (!s)
                continue;
            testsupport::addTableImages(out, mid, *s);
            for (int index = 0; index < 1024; ++index) {
                if (auto e = s->entry(static_cast<std::uint16_t>(index)))
                    out.entries[{mid, index}] = *e;
            }
        }
        return out;
    }

    // The table number of a directory entry, through the directory the truck holds.
    std::optional<int> tableOf(std::uint8_t mid, int entry) {
        auto s = side(mid);
        if (!s)
            return std::nullopt;
        const auto value = s->entry(static_cast<std::uint16_t>(entry));
        if (!value || value->empty())
            return std::nullopt;
        return (*value)[0];
    }

    // Whether an image of the vehicle controller holds the bit as the row asks.
    static bool holds(const std::map<std::pair<int, int>, Bytes>& images, int table,
                      const HeldBit& held) {
        const auto it = images.find({142, table});
        if (it == images.end() || static_cast<std::size_t>(held.offset) >= it->second.size())
            return false;
        return ((it->second[static_cast<std::size_t>(held.offset)] & held.bit) != 0) == held.set;
    }

    // `before` with the fixed bytes of the screen put in.
    TruckImage withFixedBytes(TruckImage before) {
        for (const FixedBytes& f : FixedValues) {
            if (GetParam().screen != f.screen ||
                (f.truck && std::string_view(f.truck) != GetParam().truck.name) ||
                (f.belowStep > 0 && GetParam().truck.step >= f.belowStep))
                continue;
            const auto table = f.mid == 128 ? std::optional<int>(f.entry) : tableOf(f.mid, f.entry);
            if (!table)
                continue;
            // Each condition through the table its entry names; a condition whose table the
            // truck lacks never holds.
            const auto held = [this](const std::map<std::pair<int, int>, Bytes>& images,
                                     const std::optional<HeldBit>& bit) {
                if (!bit)
                    return true;
                const auto heldTable = tableOf(142, bit->entry);
                return heldTable && holds(images, *heldTable, *bit);
            };
            for (auto* images : {&before.ram, &before.eeprom}) {
                const auto it = images->find({f.mid, *table});
                if (it == images->end())
                    continue;
                if (!held(*images, f.when) || !held(*images, f.alsoWhen))
                    continue;
                const auto at = static_cast<std::size_t>(f.offset);
                if (f.whenWordAbove >= 0 &&
                    (at + 1 >= it->second.size() ||
                     (it->second[at] | it->second[at + 1] << 8) <= f.whenWordAbove))
                    continue;
                for (std::size_t i = 0; i < f.value.size(); ++i) {
                    const auto at = static_cast<std::size_t>(f.offset) + i;
                    if (at < it->second.size())
                        it->second[at] = static_cast<std::uint8_t>((it->second[at] & ~f.mask) |
                                                                   (f.value[i] & f.mask));
                }
            }
        }
        return before;
    }

    // Opens the screen as its menu does: a button of the main menu, of the vehicle controller
    // menu or of the fleet menu, with the password the kernel asks for. Null when the screen
    // is not a parameter screen or did not reach editing.
    qwl3::ParameterScreenFrame* openAsItsMenuDoes() {
        const std::string& command = GetParam().screen;
        program.reset();
        connectedShell();
        qwl3::MainMenu* main = showProgram(registerProgramScreens);
        script->typing = {typed(Password), typed(Password), typed(Password)};
        const auto click = [this](QPushButton* b) {
            if (!b || !b->isEnabled()) {
                notOffered = b != nullptr; // the menu does not offer it on this truck
                return false;
            }
            b->click();
            return true;
        };
        if (const char* name = buttonOf(qwl3::MainMenu::rows(), command)) {
            if (!click(main->button(name)))
                return nullptr;
        } else if (const char* vehicleButton = buttonOf(qwl3::CDatVECU::rows(), command)) {
            if (!click(main->button("CmdVehicleECU")))
                return nullptr;
            qwl3::CDatVECU* vehicle = main->vehicleMenu();
            if (!vehicle || !click(vehicle->button(vehicleButton)))
                return nullptr;
        } else if (const char* fleetButton = buttonOf(qwl3::FleetMnu::rows(), command)) {
            if (!click(main->button("CmdProgFleet")))
                return nullptr;
            auto* fleet = program->findChild<qwl3::FleetMnu*>();
            if (!fleet || !click(fleet->button(fleetButton)))
                return nullptr;
        } else {
            ADD_FAILURE() << command << ": no menu button opens it";
            return nullptr;
        }
        QPointer<qwl3::ParameterScreenFrame> screen =
            program->findChild<qwl3::ParameterScreenFrame*>();
        if (!screen) {
            notOffered = true; // the menu refused it on this truck (a gate, an engine type)
            return nullptr;
        }
        waitUntil([&screen] {
            return !screen ||
                   (screen->state() != State::Created && screen->state() != State::Loading);
        });
        if (!screen || screen->state() == State::Closed) {
            leftAtOpening = true; // the screen left by itself (nothing to program here)
            return nullptr;
        }
        if (screen->state() != State::Editing)
            return nullptr;
        return screen;
    }

    bool leftAtOpening = false;
    bool notOffered = false;

    static const char* buttonOf(std::span<const screens::HubRow> rows, std::string_view command) {
        for (const screens::HubRow& r : rows) {
            if (r.command && command == r.command)
                return r.name;
        }
        return nullptr;
    }

    // The screen's row of refused saves; null when its Save/Exit goes through untouched.
    const RefusedSave* refusedSave() const {
        const auto it =
            std::find_if(RefusedWhileNothingEntered.begin(), RefusedWhileNothingEntered.end(),
                         [](const RefusedSave& r) { return GetParam().screen == r.screen; });
        return it == RefusedWhileNothingEntered.end() ? nullptr : &*it;
    }

    // Presses Save/Exit on a screen that refuses it while nothing is entered: the refusal is
    // shown, nothing reaches the truck and the screen stays open; then leaves through Cancel.
    void refusedThenCancel(qwl3::ParameterScreenFrame* screen, const RefusedSave& refused) {
        const TruckImage before = image();
        const std::size_t boxes = msgBoxes->shown().size();
        screen->cmdSaveExit_Click();
        const auto& shown = msgBoxes->shown();
        EXPECT_TRUE(std::any_of(
            shown.begin() + static_cast<std::ptrdiff_t>(boxes), shown.end(),
            [&refused](const platform::ShownMsgBox& b) { return b.title == refused.title; }))
            << GetParam().screen << ": Save/Exit was not refused (" << refused.why << ")";
        EXPECT_EQ(screen->state(), State::Editing) << GetParam().screen << " left at Save/Exit";
        const std::string changed = differences(before, image());
        EXPECT_TRUE(changed.empty()) << "the refused Save/Exit wrote:\n" << changed;
        if (screen->state() == State::Editing)
            screen->cmdCancel_Click();
    }

    // Opens the screen and presses Save/Exit (every question answered by its default button,
    // the confirmation Yes), or Save/Exit then Cancel where the screen refuses an untouched
    // save; false when it did not open or did not leave.
    bool openAndSave() {
        qwl3::ParameterScreenFrame* screen = openAsItsMenuDoes();
        if (!screen)
            return false;
        QPointer<QWidget> watch(screen);
        const bool saving = screen->cmdSaveExit()->isEnabled();
        if (const RefusedSave* refused = refusedSave(); saving && refused)
            refusedThenCancel(screen, *refused);
        else if (saving)
            screen->cmdSaveExit_Click();
        else
            screen->cmdCancel_Click();
        if (watch) {
            EXPECT_TRUE(screen->checkControls().empty());
            for (const std::string& fault : screen->checkControls())
                ADD_FAILURE() << fault;
        }
        return waitGone(watch);
    }

    bool awaitingFix() const {
        return std::any_of(
            std::begin(kAwaitingFix), std::end(kAwaitingFix), [](const AwaitingFix& a) {
                return GetParam().screen == a.screen &&
                       (!a.truck || std::string_view(GetParam().truck.name).starts_with(a.truck));
            });
    }

    // Whether the command's screen is built on the parameter screen frame (a menu or a dialog
    // is not).
    bool isParameterScreen() {
        qwl3::ScreenRegistry registry;
        screentest::registerProgramScreens(registry);
        const qwl3::ScreenFactory* factory = registry.find(GetParam().screen);
        if (!factory)
            return false;
        QWidget parent;
        QWidget hub;
        std::unique_ptr<QWidget> screen((*factory)(&parent, &hub));
        return qobject_cast<qwl3::ParameterScreenFrame*>(screen.get()) != nullptr;
    }

    static constexpr const char* Password = "SIMALL";
};

TEST_P(UnchangedSave, WritesBackWhatItRead) {
    if (!isParameterScreen())
        GTEST_SKIP() << GetParam().screen << " is not a parameter screen";
    if (awaitingFix())
        GTEST_SKIP() << "awaiting the fix of a known finding";
    const TruckImage before = image();
    const bool saved = openAndSave();
    if (notOffered)
        GTEST_SKIP() << GetParam().screen << " is not offered by its menu on this truck";
    if (leftAtOpening) {
        const std::string changed = differences(before, image());
        EXPECT_TRUE(changed.empty()) << changed;
        GTEST_SKIP() << GetParam().screen << " left at its opening on this truck";
    }
    ASSERT_TRUE(saved) << GetParam().screen << " did not open and leave";
    const TruckImage first = image();
    const std::string changed = differences(withFixedBytes(before), first);
    EXPECT_TRUE(changed.empty()) << changed;

    freshMsgBoxes();
    ASSERT_TRUE(openAndSave()) << GetParam().screen << " did not open and leave again";
    const std::string again = differences(first, image());
    EXPECT_TRUE(again.empty()) << "the second save changed what the first left:\n" << again;
}

void PrintTo(const WalkCase& c, std::ostream* out) {
    *out << c.screen << " on " << c.truck.name;
}

std::string caseName(const testing::TestParamInfo<WalkCase>& info) {
    return info.param.screen + "_" + info.param.truck.name;
}

INSTANTIATE_TEST_SUITE_P(Registry, UnchangedSave, testing::ValuesIn(walkCases()), caseName);

} // namespace
