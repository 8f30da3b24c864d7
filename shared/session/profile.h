#pragma once

#include "session/sessiondialogs.h"

#include <cstdint>
#include <string>
#include <vector>

namespace session {

// How the reply buffer behaves: Fixed keeps 1000 characters and gives blanks past the data
// of the last read; Variable holds exactly the bytes of the last read.
enum class ReplyBufferMode { Fixed, Variable };

// Pauses, waits and retries of the table exchanges.
struct TableTiming {
    int vecuReadPauseMs; // after a vehicle table read request, before the refusal test
    int eecuReadPauseMs; // the same for the engine controller
    int readRequests;    // requests of one table read
    int readMinMs;       // lower bound of a table read's time-out (10 ms a byte)
    int status66ExtraMs; // added to every read-status wait
    int eecuPieceWaitS;  // acknowledgement wait of a full engine write piece
    int eecuTailWaitS;   // ... and of the tail piece
    int saveWaitS;       // EEPROM save answer
    // RAM-monitor reads of one directory entry (ReadRamMonitor): with one request, the status
    // is polled for up to 30 ms a byte (2 s to 20 s); with more, each waits 0.25 s a byte and
    // the next follows after the pause.
    int ramMonitorRequests;
    int ramMonitorPauseMs;  // after a request, before the refusal test
    int tableReadCalls;     // Get_From_Table: calls of each of its two reads
    int tableReadCallGapMs; // ... and the sleep after each call; 0 for none
};

// What Get_Parameter_From_Table255 and Get_From_Table do around their reads.
struct ParameterReadPolicy {
    bool requestsEntries;      // up to three requests of count entries, each checked for a
                               // refusal after 150 ms; otherwise one ReadRamMonitor of the size
    bool replyBufferHoldsText; // ReplyBuffer gets the value's bytes as text (digits, or the
                               // characters of type 8) and a NUL, and values of another size
                               // are that text; otherwise ReplyBuffer is a NUL, those values empty
    bool signedWords;          // two-byte values are signed
    bool warnsOnFailure;       // "Could not read RAM Monitor (index N)."
    bool zeroLengthNamesEntry; // the zero-length message names the entry, otherwise table 255
    int maxTableRead;          // the longest Get_From_Table
};

// How ReadVecuSoftwareId reads the vehicle controller's id.
enum class VecuIdRead {
    IdOnly,   // up to three requests until an id comes; the step is left to the caller
    WithStep, // two requests a try; sets the step (255 when unsupported) and reports no id
};

// What password access does after reading the controller's stored fault list.
enum class FaultCheckOutcome {
    ShowAndGoOn,        // the active faults are shown; the access goes on
    OfferTableAndRefuse // the fault table is offered; stored faults left end the access, and
                        // so does a controller without a store
};

// How KDOR_Password_Access runs.
struct PasswordAccessPolicy {
    bool checksUnprotectedData; // the fault check also runs for unprotected data
    bool faultWaitWithEvents;   // the fault list wait keeps the windows alive
    FaultCheckOutcome faultOutcome;
    bool changeNeedsSupportedStep; // the change option only at a supported step
    bool pauseBeforeDialog;        // 100 ms with events before the dialog, the hourglass after
    bool linkOnBeforeVerdict;      // link-on to 128 and 142 again before the second message
    std::vector<std::int16_t> fleetDataSteps; // steps at which access asks for fleet data
};

// What differs between the two programs that share the kernel. A program picks its profile
// once, at start-up, with selectProfile (sessionstate.h).
struct Profile {
    std::string programName; // title of message boxes shown without one
    ReplyBufferMode replyBuffer;
    std::vector<std::int16_t> supportedSteps; // vehicle controller software steps
    std::string progLocation;                 // default programming location, 10 characters
    bool rp1210Echo;                          // echo option of the adapter open
    bool setsAcceleration;                    // SetGlobalVars writes UnitNames.Acceleration

    // Session lifecycle.
    char versionLetter;                // before the version in dialog captions
    std::vector<std::uint8_t> ownMids; // the tool's stores, registered after opening
    bool connectLoop;                  // connect synchronously, reopening until a step is known;
                                       // otherwise identify on ticks after a single open
    bool unsupportedStepEnds;          // otherwise the session carries on as step 12
    bool linkOnAtConnect;              // connect_kdor ends with link-on to 128 and 142
    bool linkOffOnReset;               // Reset_KDOR sends link-off first and keeps windows alive
    bool unloadOnClose;                // closing the port releases the datalink library
    bool readsEngineIdAtConnect;       // with the natural-gas check
    bool rereadsSettingsOnPreferences; // after the configuration program of the connect error
    bool missingLibraryNamesFolder;    // "Cannot find " the shared folder, otherwise the file
    VecuIdRead vecuIdRead;
    bool noticeOkIsDefault; // the notice's OK button is the default button

    // Table access.
    MsgButtons stepGateButtons; // of "This K-DOR step number is not currently supported."
    TableTiming timing;
    ParameterReadPolicy parameterRead;

    // Password access.
    PasswordAccessPolicy passwordAccess;
};

const Profile& qwl3Profile();
const Profile& tvx3Profile();

bool isSupportedStep(const Profile& profile, int step);

} // namespace session
