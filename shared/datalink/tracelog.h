#pragma once

// The link trace logs. Each call opens its file for appending, writes its lines and closes
// it again. The files lie in the per-user folder that stands for drive C:
// ($XDG_STATE_HOME/kdor, ~/.local/state/kdor by default), created with mode 0700 when first
// needed; a log that cannot be written is skipped. Lines end in CR LF.

#include "clock/clock.h"
#include "serialdrv/framing.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace dalcore::tracelog {

constexpr const char* socketLogName = "wkernel.log";
constexpr const char* receivedLogName = "ckernel.log";
constexpr const char* receivedTimedLogName = "dalcore.log";
constexpr const char* transmittedLogName = "skernel.log";

std::filesystem::path folder();

// The local time as the 24-character date text with its line end:
// "Sat Jun  1 14:30:05 2024" CR LF.
std::string dateText(const platform::DateTime& t);
// The date text's first 19 characters, a point, the milliseconds, a blank and the year:
// "Sat Jun  1 14:30:05.7 2024" CR LF.
std::string timeLine(const platform::DateTime& t);
// The label, then every byte as two hex digits and two blanks, then the line end.
std::string byteLine(std::string_view label, std::span<const std::uint8_t> bytes);

// The part of a J1708 message (MID first) that a trace may show: all of it, except that the
// data of a password access message (87) and of the controller's answers to it (86, 96) is
// left out, so that only the bytes up to the message id remain.
std::span<const std::uint8_t> traceable(std::span<const std::uint8_t> message);

// What the traces of one link may show, given every message sent and received in order:
// the password rule of traceable(), and no data of the driver ID table. The vehicle
// controller names that table in its directory (entry 246, its length in 247), so the
// filter follows the tool's directory reads to learn the table's number, and then leaves
// out the data of the table's reads (the replies 66 and 111 that answer them) and writes
// (the first message and its continuations). Until the number is known, every table read
// and write is taken to be of the driver ID table.
class TraceFilter {
public:
    std::span<const std::uint8_t> traceable(std::span<const std::uint8_t> message);

private:
    enum class Read { none, driverIdEntry, secret, other };
    std::optional<std::uint8_t> driverIdTable_;
    Read read_ = Read::none;
    bool secretWrite_ = false;
};

// The serial line's framing figures as one line of text for a trace: "Serial framing: 12
// runs, 14 messages, 2 cut on a guess, 1 kept whole on a guess, 0 dropped" and the line end.
std::string framingLine(const platform::j1708::FramingCounts& counts);

// wkernel.log: the date text, then the text.
void writeSocketLog(std::string_view text);
// ckernel.log, only when flag is 0: "Received   " and the bytes.
void logReceivedBytes(TraceFilter& filter, std::span<const std::uint8_t> message, int flag);
// dalcore.log, only when flag is not 0: the same line, then the time line.
void logReceivedBytesTimed(TraceFilter& filter, std::span<const std::uint8_t> message, int flag);
// skernel.log: "Transmit   " and the bytes, then the time line.
void logTransmittedBytes(TraceFilter& filter, std::span<const std::uint8_t> message);

} // namespace dalcore::tracelog
