#pragma once

#include "session/historyrecords.h"
#include "session/profile.h"
#include "session/replybuffer.h"
#include "session/sessiondialogs.h"
#include "session/unittables.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class DynamicLibrary;
}

namespace session {

class DalcoreLibrary;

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

// The program's version as its dialogs show it.
struct VersionNumber {
    int major = 1;
    int minor = 0;
    int revision = 0;
};

// Components installed on the truck, read once by QWL3's main menu from the option table; a
// failed read counts as not installed.
struct InstalledComponentFlags {
    bool AllisonInstalled = false;
    bool Top2Installed = false;
    bool OtherMakeEngine = false;
};

// Where connect progress is shown ("Searching for K-DOR hardware", then empty).
using MessageLine = std::function<void(const std::string&)>;

// The session kernel's module state, its only process-wide mutable state: written
// only by the kernel and read by the screens. Used on the user-interface thread only.
class SessionState {
public:
    explicit SessionState(const Profile& profile);
    // Releases the libraries.
    ~SessionState();
    SessionState(const SessionState&) = delete;
    SessionState& operator=(const SessionState&) = delete;

    const Profile& profile() const { return *profile_; }

    SessionDialogs& dialogs() { return *dialogs_; }
    std::shared_ptr<SessionDialogs> sharedDialogs() const { return dialogs_; }
    void setDialogs(std::shared_ptr<SessionDialogs> dialogs);

    ReplyBuffer replyBuffer;
    SessionSettings settings;
    UnitNamesRecord UnitNames;
    UnitFactorsRecord UnitFactors;

    // Engine identification results.
    std::string EecuSoftwarePart;
    std::int16_t EecuSoftwareType = 0;
    std::string EecuPartField3; // "7QZ" and the third field of the engine controller's id

    // Session lifecycle.
    bool PortOpen = false;   // opened by Open_Port, not yet closed by Close_Port
    bool LinkUp = false;     // Close_Port sends its reset message only while set
    std::string ecu_version; // "KDOR" once a vehicle controller was accepted
    std::int16_t KDOR_Step_Number = 0;
    std::string VecuSoftwareId;      // the id bytes before the end mark 255
    std::string VecuSoftwareVersion; // the id as the screens show it
    bool ConnectPending = false;
    // Why the last connect failed: no adapter chosen, the datalink's reason for a refused open
    // (as it said it), or what the open link gave (no controller answered, or one of another
    // kind). The connect-error dialog shows it.
    std::string ConnectErrorDetail;
    std::int16_t ConnectTicks = 0;
    MessageLine messageLine;  // of the connect under way; empty for none
    std::string SharedFolder; // the shared folder without its trailing '/'
    std::int16_t FaultTableMid = 0;
    bool TripCodesDisabled = false;
    VersionNumber Version;

    InstalledComponentFlags InstalledComponents;

    // Password access and programming histories.
    bool LoggedFaults = false;     // the controller of the last access held stored faults
    std::string LocationEntry;     // the programming location of the last access
    std::int16_t ProgDataType = 0; // the data type of the last history commit
    std::array<std::string, 4> ProgHistorySummary;     // factory, vehicle, customer, fleet data
    std::array<std::string, 2> EecuHistorySummary;     // the engine's factory and customer data
    std::vector<ProgHistoryRecord> EecuHistoryRecords; // the earlier engine's customer group
    Edc7HistoryBank Edc7HistoryRecords;                // the later engine's last bank read

    // The program asked to end (requestQuit): the kernel unwinds and starts no exchange.
    bool QuitRequested = false;
    // Above 0 while the kernel processes window events or shows a dialog: an exchange asked
    // for meanwhile (a second click, a timer) is refused, so one runs at a time.
    int eventDepth = 0;
    // The kernel's waits begun so far (each DelayWithEvents, each wait for a reply, each lone
    // PumpEvents): what processes the windows' events during a wait tells one from the next.
    std::uint64_t WaitsBegun = 0;
    // A close of the program's window (or its Quit) came while the kernel was inside an
    // exchange or a wait: it is held until the running sequence has ended.
    bool CloseHeld = false;
    // The shared folder to use instead of the one beside the program; empty for none.
    std::filesystem::path SharedFolderOverride;

    // The libraries the kernel loaded.
    std::unique_ptr<DalcoreLibrary> dalcore;
    std::unique_ptr<platform::DynamicLibrary> faultDictionary;

private:
    const Profile* profile_;
    std::shared_ptr<SessionDialogs> dialogs_;
};

// The kernel's state; QWL3's profile until a program selects its own.
SessionState& sessionState();

// Shows text on the message line of the connect under way, if there is one.
void showMessageLine(const std::string& text);

// Starts the kernel afresh for a program: every value back to its start, the dialogs
// back to StderrDialogs. Programs call it once at start-up.
void selectProfile(const Profile& profile);

// Installs a program's dialogs in the session while it lives; when it goes, the session lets
// them go, and with them any pointer they show. A program's main makes it after its
// QApplication, so that nothing of the session's windows outlives the application on any way
// out.
class SessionDialogsScope {
public:
    explicit SessionDialogsScope(std::shared_ptr<SessionDialogs> dialogs);
    ~SessionDialogsScope();
    SessionDialogsScope(const SessionDialogsScope&) = delete;
    SessionDialogsScope& operator=(const SessionDialogsScope&) = delete;
};

// Shorthand for sessionState().dialogs().message with the program's name for an empty title.
MsgAnswer showMessage(const std::string& text, const std::string& title = {},
                      MsgButtons buttons = MsgButtons::Ok, MsgIcon icon = MsgIcon::None);

// Counts the kernel as processing window events while it lives (see eventDepth).
class EventScope {
public:
    EventScope();
    ~EventScope();
    EventScope(const EventScope&) = delete;
    EventScope& operator=(const EventScope&) = delete;
};

// A dialog of the kernel's that waits for the technician is open while it lives: the kernel
// counted as processing window events, the normal pointer over the program.
class TechnicianDialog {
public:
    TechnicianDialog();
    ~TechnicianDialog();
    TechnicianDialog(const TechnicianDialog&) = delete;
    TechnicianDialog& operator=(const TechnicianDialog&) = delete;

private:
    EventScope scope_;
    std::shared_ptr<SessionDialogs> dialogs_;
};

} // namespace session
