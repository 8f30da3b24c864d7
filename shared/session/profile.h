#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace session {

enum class Program { Qwl3, Tvx3 };

// How the reply buffer behaves: Fixed keeps 1000 characters and gives blanks past the data
// of the last read; Variable holds exactly the bytes of the last read.
enum class ReplyBufferMode { Fixed, Variable };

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
};

const Profile& qwl3Profile();
const Profile& tvx3Profile();

bool isSupportedStep(const Profile& profile, int step);

} // namespace session
