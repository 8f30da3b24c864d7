/*
 * Asks a controller for access to one data type, with the technician's password where one is
 * needed. KDOR_Password_Access checks for stored faults once, then runs up to three tries; each
 * try collects the password, sends an access message, waits for a first reply, sends a second
 * message and reads the verdict from its reply. Only a refusal leads to another try. The program's
 * profile decides how the fault check ends, when pauses and link-on messages occur, and whether a
 * password change is offered. Session state carries the step number, the logged-fault flag and the
 * quit request between the parts.
 */
#include "session/passwordaccess.h"

#include "session/dalcoreextras.h"
#include "session/dalcorelibrary.h"
#include "session/dalform.h"
#include "session/datetime.h"
#include "session/historyrecords.h"
#include "session/proghistory.h"
#include "session/sessionstate.h"
#include "session/utility.h"

#include "clock/clock.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <string.h>

namespace session {

namespace {

// The data type byte plus the password's 10 characters.
constexpr std::uint8_t AccessDataCount = 11;
constexpr std::int16_t MessagePriority = 8;
constexpr int Tries = 3;
constexpr int PollMs = 100;
constexpr int FaultListWaitMs = 1000;
constexpr int DialogPauseMs = 100;
constexpr int CustomerEngineTable = 3;

const std::string ProgrammingAccessCaption = "Programming Access";
const std::string PasswordChangeCaption = "Password Change";
const std::string LostCommunications =
    "Communications lost with vehicle. Check connection before choosing ok.";
const std::string PasswordAccessTitle = "Password Access";

const PasswordAccessPolicy& policy() {
    return sessionState().profile().passwordAccess;
}

bool supportedStep() {
    const SessionState& s = sessionState();
    return isSupportedStep(s.profile(), s.KDOR_Step_Number);
}

// Windows-1252 upper case.
char upperCase(char c) {
    const auto b = static_cast<unsigned char>(c);
    // Here the cases lie 0x20 apart, so 0xE9 becomes 0xC9. 0xF7 is the division sign and has no
    // upper case.
    if ((b >= 'a' && b <= 'z') || (b >= 0xE0 && b <= 0xFE && b != 0xF7))
        return static_cast<char>(b - 0x20);
    // These letters lie 0x10 from their capitals (0x9A becomes 0x8A), and the capital of 0xFF is
    // outside its block, at 0x9F.
    switch (b) {
    case 0x9A:
    case 0x9C:
    case 0x9E:
        return static_cast<char>(b - 0x10);
    case 0xFF:
        return static_cast<char>(0x9F);
    default:
        return c;
    }
}

void linkOnBoth() {
    SendLinkOn(EecuMid);
    SendLinkOn(VecuMid);
}

// Polls every 100 ms, without processing events, until reply() is no longer -1 or the time
// is up: the reply, or -1.
template <class F> std::int16_t pollReply(F reply) {
    const WaitPointer pointer(WaitEvents::None);
    const auto timeout = platform::Deadline::forReply(PasswordReplyWaitMs);
    for (;;) {
        // The reply is read before the deadline is tested, so it is read at least once, and one
        // that arrives during the last sleep still counts.
        const std::int16_t value = reply();
        if (value != NoReply)
            return value;
        if (timeout.passed())
            return NoReply;
        platform::sleepMs(PollMs);
    }
}

// Sends the message and waits for the reply that clear() reset and reply() reads.
template <class C, class F> std::int16_t exchange(const KMessage& message, C clear, F reply) {
    // Clearing comes before sending, so that a reply left from an earlier try is not taken for
    // this one's. A failed send returns at once without polling, and the caller sees it as no
    // reply.
    clear();
    if (dal::sendKMessage(message) < 0)
        return NoReply;
    return pollReply(reply);
}

enum class Outcome { Approved, Refused, Cancelled, NoReply };

// The stored fault check before the tries. False when the access is to end.
bool faultCheck(std::uint8_t mid, int dataType) {
    SessionState& s = sessionState();
    // On this path no table is read and LoggedFaults keeps its earlier value.
    if (!policy().checksUnprotectedData && dataType == UnprotectedData) {
        linkOnBoth();
        return true;
    }
    s.FaultTableMid = mid;
    // The list length is read only after the fixed wait of 1000 ms that follows this request; the
    // profile decides whether window events are processed meanwhile.
    dal::readTable(mid, ToolMid);
    if (policy().faultWaitWithEvents) {
        DelayWithEvents(FaultListWaitMs);
    } else {
        const WaitPointer pointer(WaitEvents::None);
        platform::sleepMs(FaultListWaitMs);
    }
    const std::int16_t n = dal::getListLength(mid, 0);
    linkOnBoth();
    // In this mode the faults are only shown: access goes on whatever the length, and a negative
    // one counts as no logged faults.
    if (policy().faultOutcome == FaultCheckOutcome::ShowAndGoOn) {
        s.LoggedFaults = n >= 1;
        if (s.LoggedFaults) {
            if (AccessDialogs* d = accessDialogs()) {
                EventScope scope;
                d->showActiveFaults();
            }
        }
        return true;
    }
    if (n < 0) {
        // No store for the controller: it was never heard, so its codes cannot be known.
        s.LoggedFaults = true;
        showMessage(LostCommunications, PasswordAccessTitle);
        return false;
    }
    s.LoggedFaults = n >= 1;
    // Access goes on only if the fault table dialog returns true, which clears the flag. With no
    // dialogs installed the flag stays set and the access ends.
    if (s.LoggedFaults) {
        if (AccessDialogs* d = accessDialogs()) {
            const TechnicianDialog dialog;
            if (d->faultTable(mid))
                s.LoggedFaults = false;
        }
    }
    return !s.LoggedFaults;
}

// The EEPROM save of the data type's table after an approved password change. The access
// stands whatever the save answers, so the answer is not examined.
void savePasswordTable(std::uint8_t mid, int dataType) {
    if (mid == VecuMid) {
        const int entries[] = {236, 238, 244};
        // Types 1 to 3 index the table from 0, so CustomerData (2) saves entry 238. Unprotected
        // data has no entry and is not saved.
        if (dataType >= VehicleData && dataType <= FleetData)
            static_cast<void>(Save_Table_To_EEProm(entries[dataType - 1]));
    } else if (dataType == CustomerData) {
        static_cast<void>(SaveTable(EecuMid, CustomerEngineTable));
    }
}

// One try: the dialogs, the two messages and the verdict.
Outcome tryOnce(std::uint8_t mid, int dataType) {
    SessionState& s = sessionState();
    const bool supported = supportedStep();

    PasswordPrompt prompt;
    prompt.caption = ProgrammingAccessCaption;
    prompt.label = PasswordLabel(mid, dataType);
    prompt.changeEnabled = !policy().changeNeedsSupportedStep || supported;
    s.LocationEntry = ProgrammingLocation();
    prompt.location = s.LocationEntry;
    prompt.date = GeneralDateText(SecondsToDate(static_cast<double>(platform::utcNowSeconds())));

    PasswordText entered;
    PasswordText changed;
    bool change = false;
    // Unprotected data needs no dialog: a field of spaces is sent as the password, and no change
    // can be asked for.
    if (dataType == UnprotectedData) {
        entered = PasswordText(std::string(PasswordText::Capacity, ' '));
    } else {
        AccessDialogs* d = accessDialogs();
        if (!d)
            return Outcome::Cancelled;
        if (policy().pauseBeforeDialog)
            DelayWithEvents(DialogPauseMs);
        SetHourglass(false);
        std::optional<PasswordAnswer> answer;
        {
            const TechnicianDialog dialog;
            answer = d->passwordDialog(prompt);
        }
        if (!answer)
            return Outcome::Cancelled;
        if (policy().pauseBeforeDialog)
            SetHourglass(true);
        DelayWithEvents(DialogPauseMs);
        entered = PasswordField(answer->password.view());
        // The answer's wish to change is checked against the prompt again, so a dialog that
        // returns it while the change is disabled has no effect.
        if (answer->changePassword && prompt.changeEnabled) {
            std::optional<PasswordText> typed;
            SetHourglass(false);
            {
                const TechnicianDialog dialog;
                typed =
                    d->newPasswordDialog(PasswordChangeCaption, NewPasswordLabel(mid, dataType));
            }
            if (!typed)
                return Outcome::Cancelled;
            changed = PasswordField(typed->view());
            change = true;
        }
    }

    // Window events were processed during the pauses and dialogs, so a quit may have been
    // requested by now; it is checked before anything is sent.
    if (s.QuitRequested)
        return Outcome::Cancelled;
    linkOnBoth();
    KMessage message = PasswordAccessMessage(mid, dataType, entered);
    std::array<std::uint8_t, 10> ignored{};
    // Only the arrival of this reply matters; its bytes are discarded. Without it the second
    // message is not sent and the verdict stays NoReply.
    const std::int16_t first = exchange(
        message, [&] { dal::clear96response(mid); },
        [&] {
            return dal::get96response(mid, static_cast<std::int16_t>(ignored.size()),
                                      ignored.data());
        });
    std::int16_t verdict = NoReply;
    if (first != NoReply) {
        // A new password equal to the entered one is no change: the first message is sent again
        // unaltered, and clearing the flag below also skips the EEPROM save.
        const bool newPassword = change && !(changed == entered);
        if (newPassword)
            message = PasswordAccessMessage(mid, dataType, changed);
        if (policy().linkOnBeforeVerdict)
            linkOnBoth();
        verdict = exchange(
            message, [&] { dal::clear86(mid); }, [&] { return dal::get86(mid); });
        change = newPassword;
    }
    // The message holds the password in clear. explicit_bzero is used because an ordinary clear of
    // memory that is not read again may be optimised away.
    explicit_bzero(message.bytes, sizeof message.bytes);
    if (verdict == NoReply) {
        SetHourglass(false);
        return Outcome::NoReply;
    }

    // The limit is inclusive: 129 approves, 128 refuses.
    const bool approved = verdict >= FirstApproval;
    SetHourglass(true);
    // The new password's table is saved only after an approval, and only in a step the profile
    // supports.
    if (change && approved && supported)
        savePasswordTable(mid, dataType);
    SetHourglass(false);
    return approved ? Outcome::Approved : Outcome::Refused;
}

} // namespace

bool KDOR_Password_Access(int mid, int dataType) {
    SessionState& s = sessionState();
    if (!s.PortOpen || !ExchangeAllowed())
        return false;
    const auto controller = static_cast<std::uint8_t>(mid);
    // The check uses the caller's data type, before any replacement by fleet data in the loop.
    if (!faultCheck(controller, dataType))
        return false;
    for (int attempt = 1; attempt <= Tries; ++attempt) {
        // Some steps take fleet data, whatever the caller asked for.
        const std::vector<std::int16_t>& fleetSteps = policy().fleetDataSteps;
        // The step number is read anew on each try. With 43 in the list and step 43 active, a
        // request for CustomerData is sent, labelled and recorded as FleetData.
        const int type =
            std::find(fleetSteps.begin(), fleetSteps.end(), s.KDOR_Step_Number) != fleetSteps.end()
                ? FleetData
                : dataType;
        switch (tryOnce(controller, type)) {
        case Outcome::Approved:
            // The access was granted: a history record that cannot be written does not undo
            // it (the write reports its own failure).
            if (supportedStep())
                static_cast<void>(Programming_History(type));
            return true;
        case Outcome::Cancelled:
            SetHourglass(false);
            return false;
        // Silence ends the access without using up the other tries. The technician sees the
        // message first, and the reset follows once it is closed.
        case Outcome::NoReply:
            showMessage(LostCommunications, PasswordAccessTitle);
            Reset_KDOR();
            return false;
        // The reset also follows the third refusal, after which the loop ends and the access
        // fails.
        case Outcome::Refused:
            Reset_KDOR();
            break;
        }
        if (s.QuitRequested)
            return false;
    }
    return false;
}

std::string PasswordLabel(int mid, int dataType) {
    static const char* const kinds[] = {"Vehicle", "Customer", "Fleet", "Unprotected"};
    // The range check guards the index below; other types give an empty label. VecuMid with
    // FleetData gives "Fleet Data Password VECU:", and any other controller is labelled EECU.
    if (dataType < VehicleData || dataType > UnprotectedData)
        return {};
    return std::string(kinds[dataType - 1]) + " Data Password " +
           (mid == VecuMid ? "VECU:" : "EECU:");
}

std::string NewPasswordLabel(int mid, int dataType) {
    if (dataType < VehicleData || dataType > FleetData)
        return {};
    return "New " + PasswordLabel(mid, dataType);
}

std::string ToolIdText(std::uint32_t serial) {
    // Eight hexadecimal digits of a 32-bit value and the terminating null.
    char hex[9];
    std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(serial));
    const std::string digits = hex;
    // Below eight digits the two parts overlap: 123456 gives "3456-1234", and 1A gives "1A-1A".
    const std::size_t n = std::min<std::size_t>(4, digits.size());
    return digits.substr(digits.size() - n) + "-" + digits.substr(0, n);
}

std::string ProgrammingLocation() {
    const SessionState& s = sessionState();
    std::array<std::uint8_t, 16> media{};
    if (dal::getMediaID(media.data()) != 0) {
        // Bytes 4 to 7 hold the serial number, lowest byte first: CD AB 34 12 gives 1234ABCD. Each
        // is widened before its shift, so the top byte cannot run into the sign bit of an int.
        const std::uint32_t serial =
            static_cast<std::uint32_t>(media[4]) | static_cast<std::uint32_t>(media[5]) << 8 |
            static_cast<std::uint32_t>(media[6]) << 16 | static_cast<std::uint32_t>(media[7]) << 24;
        return ToolIdText(serial);
    }
    // The location from the settings wins over the profile's, which is used only when the setting
    // is empty.
    return s.settings.ProgLocation.empty() ? s.profile().progLocation : s.settings.ProgLocation;
}

PasswordText PasswordField(std::string_view typed) {
    std::array<char, PasswordText::Capacity> field;
    field.fill(' ');
    // For "ab1", n is 3 and writing starts at index 7, which gives seven spaces and "AB1". An
    // empty text gives spaces only.
    const std::size_t n = std::min(typed.size(), field.size());
    // Right-aligned; a longer text keeps its first 10 characters.
    for (std::size_t i = 0; i < n; ++i)
        field[field.size() - n + i] = upperCase(typed[i]);
    PasswordText out(std::string_view(field.data(), field.size()));
    // Wipes the working copy once the returned object has its own.
    explicit_bzero(field.data(), field.size());
    return out;
}

KMessage PasswordAccessMessage(std::uint8_t mid, int dataType, const PasswordText& field) {
    KMessage m{};
    m.priority = MessagePriority;
    const std::uint8_t head[] = {ToolMid,
                                 j1587::pid::proprietary,
                                 mid,
                                 j1587::message_id::access,
                                 AccessDataCount,
                                 static_cast<std::uint8_t>(dataType)};
    std::copy(std::begin(head), std::end(head), m.bytes);
    // The spaces go in first, so a field shorter than 10 characters still leaves no zero bytes in
    // the password.
    std::fill(m.bytes + 6, m.bytes + 16, ' ');
    std::copy(field.view().begin(), field.view().end(), m.bytes + 6);
    // Six head bytes and ten password bytes.
    m.length = 16;
    return m;
}

} // namespace session
