#pragma once

// Dalform, the hidden session form: connecting, resetting, the connect-error dialog, and the
// table operations that screens use. Every read tells its caller whether it succeeded, every
// write whether it was written (and saved when asked); the texts the screens take values
// from stay as they always were.

#include "session/sessionstate.h"

#include <cstdint>
#include <optional>
#include <string>

namespace session {

// The text of a read and whether the read succeeded.
struct TableText {
    std::string text;
    bool ok = false;
    explicit operator bool() const { return ok; }
};

// Connects to the vehicle controller when the port is not open: true when a supported
// vehicle controller is connected (in the diagnostics program, also one that carries on as
// step 12). QWL3 opens the link, identifies the controller on 100 ms ticks, offers the
// connect-error dialog until one answers, and ends with the link-on messages to 128 and 142.
// TVX3 runs its connect loop. The software id is read at every connect. False at once while
// the kernel waits (a second click) and once the program has asked to end.
[[nodiscard]] bool connect_kdor(MessageLine messageLine = {});

// Link-off (QWL3) and reset requests to 128 and 142, then 500 ms.
void Reset_KDOR();

// frmConnectError, modal, and its choice: Retry; Preferences (the configuration program, then
// the new settings); Quit (Close_Port, the program is asked to end). True when the caller is
// to try again.
[[nodiscard]] bool ShowConnectError();

// Byte count of a value type of Get_Parameter_From_Table255: 4 and 6 two bytes, 5 and 7 four,
// 8 the given count, any other one byte.
int ValueTypeSize(int valueType, int count);

// The value of a RAM-monitor entry as decimal text with a leading blank when not negative.
// A failed read gives a single NUL character; an unsupported step an empty text.
[[nodiscard]] TableText Get_Parameter_From_Table255(int index, int count, int valueType);
// One RAM-monitor value of that type as a number; nothing when the read fails.
[[nodiscard]] std::optional<std::int64_t> RamMonitorNumber(int index, int valueType);
// RAM-monitor read of size bytes from entries into ReplyBuffer (blank or empty when it fails).
[[nodiscard]] bool Get_From_Table255(int index, int entries, int size);
// length bytes at offset of the table the directory entry names; also the front of
// ReplyBuffer. A failed read gives a single NUL character and a blank ReplyBuffer; a length
// of 0 or less or an unsupported step an empty text.
[[nodiscard]] TableText Get_From_Table(int index, int offset, int length);
// Engine table bytes, up to four attempts: the whole ReplyBuffer, with zero bytes in front
// when every attempt failed.
[[nodiscard]] TableText Get_From_Engine_Table(int table, int offset, int length);

// Writes length bytes of data (padded with NUL characters to length, handed back) at offset
// of the table the directory entry names, up to four attempts, and saves the table to
// EEPROM when asked and the write succeeded. tablelength is the directory entry of the
// table's length (index + 1 when not given). True when written and, when asked, saved.
[[nodiscard]] bool Write_To_Table(int index, int offset, int length, std::string& data,
                                  bool write_to_eeprom = true,
                                  std::optional<int> tablelength = std::nullopt);
// The same without the save; ReplyBuffer holds the padded data. True when written.
[[nodiscard]] bool Write_To_Table_Nosave(int index, int offset, int length, std::string& data);
// Commits the table of the directory entry to EEPROM, up to four attempts. True when saved.
[[nodiscard]] bool Save_Table_To_EEProm(int index);
// Writes an engine table, up to four attempts, then saves it when asked (the attempts are
// counted on). The save's reply (0-255) when written and saved, 0 when written without a
// save, negative when the write or the save failed.
[[nodiscard]] std::int16_t Write_To_Engine_Table(int table, int offset, int length,
                                                 std::string& data, bool write_to_eeprom = true);

// The trip (command 2, reference 20) or fault reporter (1, 5) reset, resent while the
// controller answers with a second byte of 0, four sends at most. True when the controller
// answered with another second byte.
[[nodiscard]] bool Reset_Trip_Info(int command, int reference);
// The same, telling how it ended: Refused after the unconfirmed sends (with the kernel's
// message), NoReply when a send got no answer (without one), NotSent when no exchange could
// be made.
enum class ResetOutcome { Confirmed, Refused, NoReply, NotSent };
[[nodiscard]] ResetOutcome Reset_Trip(int command, int reference);

} // namespace session
