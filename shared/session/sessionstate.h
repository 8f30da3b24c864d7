#pragma once

#include "session/profile.h"
#include "session/replybuffer.h"
#include "session/sessiondialogs.h"
#include "session/unittables.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace session {

// UTC minus local time, in days: the zone's standard bias and the daylight correction
// (-1/24 while daylight saving time is in force).
struct TimeZoneOffsetDays {
    double bias = 0;
    double daylight = 0;
};

// The settings read from the store at every connect.
struct SessionSettings {
    std::int16_t PortNumber = 0;
    std::int32_t ConnectionType = 0; // 1: serial driver, other: adapter
    std::string VendorDll;
    std::int16_t DeviceId = 0;
    bool Rp1210Echo = false;
    bool MetricUnits = false;
    bool ImperialUnits = false;
    std::int16_t UnitsIndex = 0; // 0 English, 1 Metric, 2 Imperial English
    std::string ProgLocation;
    std::int32_t UtcOffset = 0; // seconds, UTC minus local time
    TimeZoneOffsetDays TimeZoneOffset;
    bool UseRP1210A = false;
    std::array<std::int16_t, 60> DefaultSelections{};
};

// The session kernel's module state, its only process-wide mutable state: written
// only by the kernel and read by the screens. Used on the user-interface thread only.
class SessionState {
public:
    explicit SessionState(const Profile& profile);

    const Profile& profile() const { return *profile_; }

    SessionDialogs& dialogs() { return *dialogs_; }
    void setDialogs(std::shared_ptr<SessionDialogs> dialogs);

    ReplyBuffer replyBuffer;
    SessionSettings settings;
    UnitNamesRecord UnitNames;
    UnitFactorsRecord UnitFactors;

    // Engine identification results.
    std::string EecuSoftwarePart;
    std::int16_t EecuSoftwareType = 0;

private:
    const Profile* profile_;
    std::shared_ptr<SessionDialogs> dialogs_;
};

// The kernel's state; QWL3's profile until a program selects its own.
SessionState& sessionState();

// Starts the kernel afresh for a program: every value back to its start, the dialogs
// back to StderrDialogs. Programs call it once at start-up.
void selectProfile(const Profile& profile);

// Shorthand for sessionState().dialogs().message with the program's name for an empty title.
MsgAnswer showMessage(const std::string& text, const std::string& title = {},
                      MsgButtons buttons = MsgButtons::Ok, MsgIcon icon = MsgIcon::None);

} // namespace session
