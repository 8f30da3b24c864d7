#pragma once

// The PID 254 side of a controller in a truck profile. Keys of a controller's entry:
//
//   "tables": [                          controller tables, RAM and EEPROM alike
//     {"number": 11, "entry": 236,       directory entry 236 names table 11, 237 its length
//      "size": 64,                       bytes, zero unless the image says otherwise
//      "image": "01 02 0A",              hexadecimal bytes from offset 0 (or byte values)
//      "instants": {"10": "now+30d"}}    four-byte UTC seconds since 1970 at these offsets,
//                                        least significant first
//   ],
//   "ramMonitor": {"731": [1], "261": [16, 0]},  directory entries, least significant first;
//                 {"10": {"instant": "now"}}     four-byte UTC seconds since 1970
//   "passwords": {"1": "SIMV1", "2": "SIMC2"},   per data type (1-4)
//   "tests": {"3": {"polls": 5, "data": [1, 2]}}, diagnostic tests: polls until it ends by
//                                        itself (0: until stopped), the data it answers;
//                                        "end": the status of its last poll (3 unless set),
//                                        "answers": status replies after a start before it
//                                        falls silent, "live": {"pid": 190, "running": 2000,
//                                        "idle": 2400}, a parameter that follows the test
//   "switchData": [32, 2, 0]             message 100 to MID 171 with every broadcast
//   "refusesWithStoredFaults": true      password accesses refused while codes are stored
//   "history": {"step": 41, "table": 9,  the vehicle controller's programming history under
//               "groups": [[{"location": "PLANT", "time": "2023-09-14T08:12:40Z"}], ...]}
//                                        directory entry 222: records per group (factory,
//                                        vehicle, customer, fleet data) from the first on,
//                                        the others never written ("0" in all 16 bytes);
//                                        the step decides the layout
//   "engineHistory": {"family": "earlier", "groups": [[...], [], [], []]}
//                    {"family": "later", "factory": [...], "customer": [...]}
//                                        engine table 0 (unlisted earlier-family records
//                                        never written: 16 blanks); a later family's record
//                                        also has "hours" and "mask"
//   "trips": {"step": 79, "life": {"2": 3600000}, "snapshots": {"2": 3240000},
//             "fanClutchCycles": 4000, "fanClutchCyclesSnapshot": 3000, ...}
//                                        the life counters as RAM-monitor entries, their
//                                        snapshots (directory entry 280, table 85 unless
//                                        "totalsTable") in the step's layout, the table of
//                                        entry 276 (86 unless "tripTable"), and the trip reset
//   "maintReset": {"mode": "nak", "echo": 5}
//                                        how the maintenance item reset answers: "accept"
//                                        (the default), "nak" (echoing the index asked for,
//                                        or "echo" when given) or "silence"
//
// A controller with none of them has no PID 254 side.

#include "controller.h"

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace sim {

// Throws ProfileError "where: what".
[[noreturn]] void profileFail(const std::string& where, const std::string& what);

// A whole number from 0 to max (ProfileError otherwise).
unsigned profileNumber(const nlohmann::json& value, const std::string& where, unsigned max);

// A profile's instant: "YYYY-MM-DDThh:mm:ssZ" in UTC, or `now` itself and with offsets
// ("now", "now-845d+9m": days, hours, minutes, seconds), as UTC seconds (ProfileError
// otherwise).
std::int64_t profileInstant(const nlohmann::json& value, const std::string& where,
                            std::int64_t now);

// Gives the controller its side when its profile entry c has one (ProfileError on mistakes);
// its instants count from `now`.
void applyProprietaryProfile(Controller& controller, const nlohmann::json& c,
                             const std::string& where, std::int64_t now);

} // namespace sim
