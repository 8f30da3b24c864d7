#include "session/profile.h"

#include <algorithm>

namespace session {

const Profile& qwl3Profile() {
    static const Profile profile{
        Program::Qwl3,
        "Ombrell",
        ReplyBufferMode::Fixed,
        {12, 16, 20, 22, 28, 30, 36, 41, 43, 49, 52, 64, 69, 76, 79},
        std::string(10, ' '),
        true,
        true,
        'v',
        {172},
        false,
        true,
        true,
        true,
        false,
        false,
        MsgButtons::OkCancel,
        TableTiming{100, 10, 1, 200, 0, 2, 2, 10},
    };
    return profile;
}

const Profile& tvx3Profile() {
    static const Profile profile{
        Program::Tvx3,
        "Sendral",
        ReplyBufferMode::Variable,
        {12, 16, 20, 22, 28, 30, 36, 41, 45, 49, 64, 69, 76, 79},
        "Brellin   ",
        false,
        false,
        'V',
        {172, 171},
        true,
        false,
        false,
        false,
        true,
        true,
        MsgButtons::Ok,
        TableTiming{150, 100, 3, 400, 250, 18, 9, 20},
    };
    return profile;
}

bool isSupportedStep(const Profile& profile, int step) {
    return std::find(profile.supportedSteps.begin(), profile.supportedSteps.end(), step) !=
           profile.supportedSteps.end();
}

} // namespace session
