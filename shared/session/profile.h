#pragma once

#include "session/sessiondialogs.h"

#include <cstdint>
#include <string>
#include <vector>

namespace session {

enum class Program { Qwl3, Tvx3 };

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
};

// What differs between the two programs that share the kernel. A program picks its profile
// once, at start-up, with selectProfile (sessionstate.h).
struct Profile {
    Program program;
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

    // Table access.
    MsgButtons stepGateButtons; // of "This K-DOR step number is not currently supported."
    TableTiming timing;
};

const Profile& qwl3Profile();
const Profile& tvx3Profile();

bool isSupportedStep(const Profile& profile, int step);

} // namespace session
