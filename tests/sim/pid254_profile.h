#pragma once

// The PID 254 side of a controller in a truck profile. Keys of a controller's entry:
//
//   "tables": [                          controller tables, RAM and EEPROM alike
//     {"number": 11, "entry": 236,       directory entry 236 names table 11, 237 its length
//      "size": 64,                       bytes, zero unless the image says otherwise
//      "image": "01 02 0A"}              hexadecimal bytes from offset 0 (or byte values)
//   ],
//   "ramMonitor": {"731": [1], "261": [16, 0]},  directory entries, least significant first
//   "passwords": {"1": "SIMV1", "2": "SIMC2"},   per data type (1-4)
//   "tests": {"3": {"polls": 5, "data": [1, 2]}}, diagnostic tests: polls until it ends by
//                                        itself (0: until stopped), the data it answers
//   "switchData": [32, 2, 0]             message 100 to MID 171 with every broadcast
//   "refusesWithStoredFaults": true      password accesses refused while codes are stored
//
// A controller with none of them has no PID 254 side.

#include "controller.h"

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace sim {

// Gives the controller its side when its profile entry c has one (ProfileError on mistakes).
void applyProprietaryProfile(Controller& controller, const nlohmann::json& c,
                             const std::string& where);

} // namespace sim
