#pragma once

// The Utility module: the kernel's waits, one request-and-wait exchange per procedure, the
// session messages and the identification reads. The exchanges return 0 when done and -1
// when not (refused, not answered in time, or not started), and show no message.
//
// Every wait keeps the windows alive through the dialogs' pumpEvents. While it does, the
// kernel starts no second exchange: one asked for meanwhile fails at once. Once the program
// is to end (RequestQuit), waits end at once and the kernel unwinds.

#include "session/sessiondialogs.h"

#include "j1587/j1587.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace session {

class SessionDialogs;

inline constexpr std::uint8_t ToolMid = j1587::mid::tool;
inline constexpr std::uint8_t SecondToolMid = j1587::mid::secondTool;
inline constexpr std::uint8_t EecuMid = j1587::mid::engineController;
inline constexpr std::uint8_t VecuMid = j1587::mid::vehicleController;
inline constexpr std::uint8_t SoftwareIdPid = j1587::pid::softwareId;

// Replies.
inline constexpr std::int16_t WriteAccepted = 255; // reply 79 to a written piece
inline constexpr std::int16_t NoReply = -1;

// The longest requests: table reads, engine table reads, RAM-monitor reads, writes.
inline constexpr int MaxTableRead = 1000;
inline constexpr int MaxEngineTableRead = 701;
inline constexpr int MaxRamMonitorRead = 501;
inline constexpr int MaxTableWrite = 801;

// The kernel's guards.
// False while the kernel processes window events or shows a dialog, and once the program
// has asked to end.
bool ExchangeAllowed();
// The program is to end: the dialogs' requestQuit, and no further exchange.
void RequestQuit();
// True while the kernel is inside an exchange or a wait (it processes window events or shows
// a dialog).
bool InsideWait();
// A close or Quit of the program's window asks whether it must wait: it is held (true) while
// the kernel is inside an exchange or a wait, or while the screen says it waits
// (screenWaits); the running sequence goes on and the window tries the close again once it
// has ended. False when the close may go on now; the hold is then over.
bool HoldClose(bool screenWaits = false);
// A close is held: a sequence stops at its own cancellation point.
bool CloseHeld();
void SetHourglass(bool on);

// Waits.
// Shows the busy pointer while it lives: what each wait does from its first round to its end
// (the windows shown since the wait before painted first), and what a pause that processes no
// window events does around it (WaitEvents::None: no event processed).
class WaitPointer {
public:
    explicit WaitPointer(WaitEvents events);
    ~WaitPointer();
    WaitPointer(const WaitPointer&) = delete;
    WaitPointer& operator=(const WaitPointer&) = delete;

private:
    std::shared_ptr<SessionDialogs> dialogs_;
};
void PumpEvents();
// Processes events and sleeps 1 ms until ms of the tool's clock (clock/clock.h) have passed
// or ms + 1 rounds have been made.
void DelayWithEvents(int ms);
// Processes events and sleeps pauseMs between polls until done() holds, however long that
// takes (a child program's end): one wait, which a quit does not cut short.
void WaitWithEventsUntil(const std::function<bool()>& done, int pauseMs);
// Polls the read status of mid until it is 1: the last status polled.
[[nodiscard]] std::int16_t WaitForStatus66(std::uint8_t mid, double seconds);
// Poll the 79 / 86 reply of mid until it is no longer -1: the reply, or -1.
[[nodiscard]] std::int16_t WaitForReply79(std::uint8_t mid, int seconds);
[[nodiscard]] std::int16_t WaitForReply86(std::uint8_t mid, std::int32_t seconds);

// Table exchanges. The buffer must hold length (count) bytes.
[[nodiscard]] int ReadVecuTable(int table, int offset, int length, std::span<std::uint8_t> buffer);
[[nodiscard]] int ReadEecuTable(int table, int offset, int length, std::span<std::uint8_t> buffer);
// Writes in pieces of 8 bytes, each acknowledged before the next.
[[nodiscard]] int WriteVecuTable(int table, int offset, int length,
                                 std::span<const std::uint8_t> bytes);
[[nodiscard]] int WriteEecuTable(int table, int offset, int length,
                                 std::span<const std::uint8_t> bytes);
// EEPROM save of a table: the controller's reply 86 (0-255), whatever its value, or NoReply
// when none came. Only NoReply is a failed save.
[[nodiscard]] std::int16_t SaveTable(std::uint8_t mid, int table);
// True for an answered save.
constexpr bool Saved(std::int16_t saveReply) {
    return saveReply >= 0;
}
// RAM-monitor reads: directory entries of the vehicle (Vecu) or engine (Eecu) controller.
[[nodiscard]] int ReadRamMonitor(int index, int count, std::span<std::uint8_t> buffer);
[[nodiscard]] int ReadRamMonitorRange(int index, int entries, int count,
                                      std::span<std::uint8_t> buffer);
[[nodiscard]] int ReadEecuRamMonitor(int index, int count, std::span<std::uint8_t> buffer);
[[nodiscard]] int ReadEecuRamMonitorRange(int index, int entries, int count,
                                          std::span<std::uint8_t> buffer);
// The same with one request and a wait of at most waitMs for the data, for a caller that must
// not stand still for long on a silent engine controller.
[[nodiscard]] int ReadEecuRamMonitorRange(int index, int entries, int count,
                                          std::span<std::uint8_t> buffer, int waitMs);

// Session messages: queued, no reply awaited.
void SendLinkOn(std::uint8_t mid);
void SendLinkOff(std::uint8_t mid);
void SendResetMessage(std::uint8_t mid);
// The PID 195 request that clears the controller's diagnostic codes.
void SendClearDiagnostics(std::uint8_t mid);

// Identification.
// The software step of a vehicle controller id: nothing when it does not begin with "7QZ3";
// otherwise the 5th character, with the 6th when that is a digit, as a number (0 when the
// 5th is no digit).
std::optional<int> SoftwareIdStep(std::string_view id);
// Reads the vehicle controller's software id into VecuSoftwareId and VecuSoftwareVersion.
// The result is the step the diagnostics program goes on with: a supported step, 255 for an
// unsupported one, or KDOR_Step_Number unchanged when no vehicle controller id came.
std::int16_t ReadVecuSoftwareId();
// Reads the engine controller's software id into EecuSoftwarePart and EecuPartField3.
void ReadEecuSoftwareId();

// The link-on messages of a sequence: sent to each controller when made, the link-off
// messages when it ends, on every way out (a std::optional member ends it early with reset).
class LinkOn {
public:
    explicit LinkOn(std::initializer_list<std::uint8_t> mids);
    explicit LinkOn(std::span<const std::uint8_t> mids);
    ~LinkOn();
    LinkOn(const LinkOn&) = delete;
    LinkOn& operator=(const LinkOn&) = delete;

private:
    std::vector<std::uint8_t> mids_;
};

} // namespace session
