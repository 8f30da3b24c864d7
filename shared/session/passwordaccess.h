#pragma once

// Password access to a controller's protected data: the check for stored faults, Dalform's
// password dialog (accessdialogs.h), an optional password change, the two access messages
// (PID 254 id 87) with their replies, up to three tries with a reset between them, and the
// programming history record on approval. QWL3's and TVX3's variants, by the program's profile.
//
// Passwords go from the dialog to the message in PasswordText objects, which wipe them when
// they go; the kernel never logs or stores them.

#include "session/accessdialogs.h"

#include "datalink/dalcore.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace session {

// Data types of the access message.
inline constexpr int VehicleData = 1;
inline constexpr int CustomerData = 2;
inline constexpr int FleetData = 3;
inline constexpr int UnprotectedData = 4;

// The longest wait for each of the two replies; no reply in time is a refusal.
inline constexpr int PasswordReplyWaitMs = 5000;
// The lowest verdict that approves.
inline constexpr std::int16_t FirstApproval = 129;

// True when the controller approved access to the data type. False at once when the port is
// closed or another exchange runs; false when the controller holds stored faults (QWL3; the
// fault table dialog is offered first), when the technician cancels, after three refusals,
// and when the controller does not answer (with the message "Communications lost with
// vehicle. Check connection before choosing ok.").
[[nodiscard]] bool KDOR_Password_Access(int mid, int dataType);

// The password label (Password_Label) and the change frame's label (New_Password_Label,
// empty for data type 4).
std::string PasswordLabel(int mid, int dataType);
std::string NewPasswordLabel(int mid, int dataType);

// The programming tool id of a volume serial number: its upper-case hexadecimal digits
// without leading zeros, the last four, "-", the first four (1234ABCD gives ABCD-1234).
std::string ToolIdText(std::uint32_t serial);
// Location_Entry: the tool id when the datalink library reports the volume, else ProgLocation.
std::string ProgrammingLocation();

// EnteredPassword and NewPassword as sent: upper case, right-aligned in 10 characters.
PasswordText PasswordField(std::string_view typed);
// The access message with the password's 10 bytes.
KMessage PasswordAccessMessage(std::uint8_t mid, int dataType, const PasswordText& field);

} // namespace session
