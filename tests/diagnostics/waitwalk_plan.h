#pragma once

// What TVX3's wait walk decides apart from the screens: the run's settings, which waits and
// dialog buttons a run walks, and the trucks it makes to open a screen's gates.

#include "table_images.h"
#include "truck.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace waitwalk {

// The run's choice of way outs: the seed rotates them over the waits; the full sweep presses
// each of them at each wait.
struct WalkRun {
    unsigned seed = 0;
    bool full = false;
    std::string only; // one action by name ("opening", "Pause then MainMenuB"); empty: all
    std::string way;  // one way out by name at each wait; empty: as the seed rotates them
};

// The run's settings from KDOR_WAITWALK_SEED, _FULL, _ONLY and _WAY (printed once).
const WalkRun& walkRun();

// The waits a run walks of an action: all of them up to a number, beyond it that number spread
// evenly over them, their places rotated by the seed, so that successive runs cover all. An
// action after a button that starts no exchange gets fewer (it mostly repeats the action
// alone). The full sweep walks every wait (of a screen that polls the truck for as long as it
// is shown, its first ones).
inline constexpr std::size_t WaitsOfAnAction = 8;
inline constexpr std::size_t WaitsAfterAnotherButton = 2;
inline constexpr std::size_t MostWaitsOfAFullSweep = 100;
std::vector<std::size_t> waitsToWalk(std::size_t waits, std::size_t most, const WalkRun& run);

// The buttons of a dialog a run works: all up to a number (a dialog of one button per item has
// many alike), beyond it that number in a row from a place the seed rotates; the full sweep all.
inline constexpr std::size_t ButtonsOfADialog = 2;
std::vector<std::string> someOf(const std::vector<std::string>& buttons, const WalkRun& run);

// A truck the walk makes from the case's own to open a screen's gates: another software step
// of the vehicle controller, or a flag the program reads at its start set.
struct GateTruck {
    std::string name;
    std::function<void(sim::Truck&)> make;
};

// The trucks to try, from what the program supports and reads: the latest step it supports
// with each start-up flag (a one-byte RAM monitor entry read at the start and holding 0) set,
// the latest step alone first; the full sweep also every other step.
std::vector<GateTruck> gateTrucks(const sim::Truck& truck, const std::vector<int>& startupEntries,
                                  const WalkRun& run);

// The truck at the latest step the program supports (unchanged when it is there already).
GateTruck atLatestStep(const sim::Truck& truck);

// A table request the truck received (proprietary message 95): its controller, table, offset
// and length, and whether it writes. Reads of the directory (the RAM monitor) are left out.
struct TableRequest {
    int mid = 0;
    int table = 0;
    std::size_t offset = 0;
    std::size_t length = 0;
    bool write = false;
};
std::vector<TableRequest> tableRequests(const std::vector<sim::Bytes>& sent, std::size_t from = 0);

// A truck made from `base` that opens what the table bytes a screen read hold shut: each byte
// the reads got that holds 0 in `images` (the base truck's tables) set to all ones, RAM and
// EEPROM; of the one-byte reads only, or of every read. None when no such byte was read.
std::optional<GateTruck> readBytesSet(const GateTruck& base, const testsupport::TableImages& images,
                                      const std::vector<TableRequest>& reads, bool oneByteReads);

// The tables (controller, table) requests asked for that `images` lack or hold shorter than
// asked, each with the size that holds every byte asked for.
using LackedTables = std::map<std::pair<int, int>, std::size_t>;
LackedTables lackedTables(const testsupport::TableImages& images,
                          const std::vector<TableRequest>& requests);

// A truck made from `base` that also holds the lacked tables at their size: a table it lacks
// as zeros (addressed by its own number), one it holds shorter with zeros after its bytes.
GateTruck withTables(const GateTruck& base, const LackedTables& tables);

// The one-byte RAM monitor entries (controller, entry) the requests read that hold 0 on the
// truck: flags that can hold a branch of an action shut.
using Flags = std::set<std::pair<int, int>>;
Flags zeroFlagsRead(const sim::Truck& truck, const std::vector<sim::Bytes>& sent,
                    std::size_t from = 0);

// A truck made from `base` with the flags set (1).
GateTruck withFlagsSet(const GateTruck& base, const Flags& flags);

// A push button that the program never enables (or never shows) on any truck, with the reason:
// the walk fails on a button no truck it made opened unless it is listed here.
struct NeverEnabled {
    std::string_view screen; // the registered screen's command
    std::string_view button; // its name; one of a window the screen opens: "window " + name
    std::string_view why;
};
const std::vector<NeverEnabled>& neverEnabled();

// The reason the program never enables the button, or empty when it is not listed.
std::string_view whyNeverEnabled(std::string_view screen, std::string_view button);

} // namespace waitwalk
