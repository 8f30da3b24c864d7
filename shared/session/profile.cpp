/*
 * Holds the settings in which two programs built on the same session code differ, one constant
 * Profile for each, and a test of whether a step is in a profile's list. Shared code reads the
 * active profile instead of asking which program is running: password access, for example, takes
 * its fault check, pauses and fleet data steps from here. A difference in behaviour is thus
 * changed by a value in one profile, without touching the other program.
 */
#include "session/profile.h"

#include "session/utility.h"

#include <algorithm>

namespace session {

// The profile is built on the first call and lives until the program ends, so callers may keep the
// reference. The designated initialisers must stay in the order in which the structs declare their
// members. In password access these values check for faults even with unprotected data, end the
// access if faults remain, and turn steps 43 and 52 into fleet data requests. Both steps are also
// in supportedSteps, so an approval there is written to the programming history.
const Profile& qwl3Profile() {
    static const Profile profile{
        .programName = "Ombrell",
        .replyBuffer = ReplyBufferMode::Fixed,
        .supportedSteps = {12, 16, 20, 22, 28, 30, 36, 41, 43, 49, 52, 64, 69, 76, 79},
        .progLocation = std::string(10, ' '),
        .rp1210Echo = true,
        .setsAcceleration = true,
        .versionLetter = 'v',
        .ownMids = {ToolMid},
        .connectLoop = false,
        .unsupportedStepEnds = true,
        .linkOnAtConnect = true,
        .linkOffOnReset = true,
        .unloadOnClose = false,
        .readsEngineIdAtConnect = false,
        .rereadsSettingsOnPreferences = false,
        .missingLibraryNamesFolder = false,
        .vecuIdRead = VecuIdRead::IdOnly,
        .noticeOkIsDefault = true,
        .stepGateButtons = MsgButtons::OkCancel,
        .timing =
            TableTiming{
                .vecuReadPauseMs = 100,
                .eecuReadPauseMs = 10,
                .readRequests = 1,
                .readMinMs = 200,
                .status66ExtraMs = 0,
                .eecuPieceWaitS = 2,
                .eecuTailWaitS = 2,
                .saveWaitS = 10,
                .ramMonitorRequests = 1,
                .ramMonitorPauseMs = 100,
                .tableReadCalls = 1,
                .tableReadCallGapMs = 0,
            },
        .parameterRead =
            ParameterReadPolicy{
                .requestsEntries = false,
                .replyBufferHoldsText = false,
                .signedWords = false,
                .warnsOnFailure = false,
                .zeroLengthNamesEntry = false,
                .maxTableRead = MaxTableRead,
            },
        .passwordAccess =
            PasswordAccessPolicy{
                .checksUnprotectedData = true,
                .faultWaitWithEvents = false,
                .faultOutcome = FaultCheckOutcome::OfferTableAndRefuse,
                .changeNeedsSupportedStep = true,
                .pauseBeforeDialog = true,
                .linkOnBeforeVerdict = false,
                .fleetDataSteps = {43, 52},
            },
    };
    return profile;
}

// Built once on first use, like the profile above. Here password access skips the fault check for
// unprotected data and otherwise shows the faults and goes on. A password change is offered in any
// step, but its table is saved only in a supported one. The empty fleetDataSteps leaves the
// caller's data type as it is. progLocation is padded to ten characters, the same width as the
// blank one above.
const Profile& tvx3Profile() {
    static const Profile profile{
        .programName = "Sendral",
        .replyBuffer = ReplyBufferMode::Variable,
        .supportedSteps = {12, 16, 20, 22, 28, 30, 36, 41, 45, 49, 64, 69, 76, 79},
        .progLocation = "Brellin   ",
        .rp1210Echo = false,
        .setsAcceleration = false,
        .versionLetter = 'V',
        .ownMids = {ToolMid, SecondToolMid},
        .connectLoop = true,
        .unsupportedStepEnds = false,
        .linkOnAtConnect = false,
        .linkOffOnReset = false,
        .unloadOnClose = true,
        .readsEngineIdAtConnect = true,
        .rereadsSettingsOnPreferences = true,
        .missingLibraryNamesFolder = true,
        .vecuIdRead = VecuIdRead::WithStep,
        .noticeOkIsDefault = false,
        .stepGateButtons = MsgButtons::Ok,
        .timing =
            TableTiming{
                .vecuReadPauseMs = 150,
                .eecuReadPauseMs = 100,
                .readRequests = 3,
                .readMinMs = 400,
                .status66ExtraMs = 250,
                .eecuPieceWaitS = 18,
                .eecuTailWaitS = 9,
                .saveWaitS = 20,
                .ramMonitorRequests = 3,
                .ramMonitorPauseMs = 150,
                .tableReadCalls = 2,
                .tableReadCallGapMs = 150,
            },
        .parameterRead =
            ParameterReadPolicy{
                .requestsEntries = true,
                .replyBufferHoldsText = true,
                .signedWords = true,
                .warnsOnFailure = true,
                .zeroLengthNamesEntry = true,
                .maxTableRead = MaxTableRead + 1,
            },
        .passwordAccess =
            PasswordAccessPolicy{
                .checksUnprotectedData = false,
                .faultWaitWithEvents = true,
                .faultOutcome = FaultCheckOutcome::ShowAndGoOn,
                .changeNeedsSupportedStep = false,
                .pauseBeforeDialog = false,
                .linkOnBeforeVerdict = true,
                .fleetDataSteps = {},
            },
    };
    return profile;
}

// A linear search, so the lists need no order. Step 43 is found in the first profile but not in
// the second, and step 45 the other way round; an empty list supports no step.
bool isSupportedStep(const Profile& profile, int step) {
    return std::find(profile.supportedSteps.begin(), profile.supportedSteps.end(), step) !=
           profile.supportedSteps.end();
}

} // namespace session
