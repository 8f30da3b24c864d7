#pragma once

// Truck profiles: JSON files that describe a truck's controllers.
//
//   {
//     "description": "...",
//     "broadcastIntervalMs": 1000,          live values every second; 0 for none
//     "controllers": [
//       {
//         "mid": 142,
//         "softwareId": "7QZ341B",           PID 234: a text, or an array of byte values
//         "softwareIdEndMark": true,         a byte 255 after the software id
//         "componentId": "...",              PID 243
//         "vin": "...",                      PID 237
//         "unitNumber": 7,                   PID 233
//         "clock": "2024-06-01T12:30:10Z",   PIDs 251/252, UTC; "now" for the PC's clock
//                                            (every instant of a profile may also be "now"
//                                            with offsets, "now-845d+9m": d, h, m, s)
//         "clockRuns": true,                 default true
//         "parameters": {"84": 0, "190": 6000},     one- and two-byte PIDs, raw values
//         "totals": {"247": 123456},         PIDs 235, 236, 244-250, raw counts
//         "broadcast": [84, 190, 245],       PIDs sent unasked (totals too)
//         "broadcastPeriodsMs": {"110": 1000},  a broadcast PID sent only this often
//         "faults": [{"pid": 84, "fmi": 2, "active": false, "count": 3},
//                    {"sid": 251, "fmi": 4}]  "expansion": true adds 256 to the number
//         (tables, directory, passwords and tests: see pid254_profile.h)
//       }
//     ]
//   }

#include "truck.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace sim {

// A profile that cannot be read or does not describe a truck; the message says where.
class ProfileError : public std::runtime_error {
public:
    using runtime_error::runtime_error;
};

// Replaces the truck's controllers and broadcast interval with those of the profile. Its
// instants given from "now" count from `now` (UTC seconds), by default the PC's clock; the
// controllers' clocks run on from there.
void loadProfile(Truck& truck, std::string_view json);
void loadProfile(Truck& truck, std::string_view json, std::int64_t now);
void loadProfileFile(Truck& truck, const std::filesystem::path& file);

// The profile shipped as profiles/default.json, built into the library: the truck the programs
// run against by default, on which every screen of both programs reaches its working state.
std::string_view defaultProfile();

// profiles/base.json, built into the library: the truck the test fixtures start from and set
// up further (SimAdapter::reset). It stays as the tests know it while the default truck grows.
std::string_view baseProfile();

// The environment variable that names a profile file for the hosted adapter to start with
// instead of the default one (the run scripts set it).
inline constexpr const char* ProfileVariable = "KDOR_SIM_PROFILE";

} // namespace sim
