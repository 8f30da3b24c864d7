/*
 * Connects to the vehicle controller and reads, writes and saves parameter tables in it and in the
 * engine controller. Connecting opens the port and then, in profiles without connectLoop, checks
 * for a software id on timed ticks until a step is known or the user quits. Vehicle table
 * operations mostly work through a directory: an entry gives the table number, a second one its
 * length, and only then is the table itself accessed. The operations share the session state,
 * above all replyBuffer, which a later read overwrites. The profile decides timing, messages and
 * how values are written as text. Table operations return at once when ExchangeAllowed is false,
 * and vehicle operations also need a supported step number.
 */
#include "session/dalform.h"

#include "session/configmgr.h"
#include "session/dalcorelibrary.h"
#include "session/int_dll.h"
#include "session/settings.h"
#include "session/utility.h"

#include "clock/clock.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace session {

namespace {

// The limit for engine reads and writes, vehicle writes and saves, and trip resets. For vehicle
// writes and saves an attempt starts again from the directory lookup, so a failed lookup uses one
// up.
constexpr int Attempts = 4;
// With ticks of 100 ms this puts about 1.1 seconds between two reads of the software id.
constexpr int TicksBeforeRead = 10;
constexpr int TickMs = 100;

const ParameterReadPolicy& readPolicy() {
    return sessionState().profile().parameterRead;
}

std::string versionText() {
    const VersionNumber& v = sessionState().Version;
    return std::to_string(v.major) + "." + std::to_string(v.minor) + "." +
           std::to_string(v.revision);
}

// A number as the programs write it: a leading blank when it is not negative.
std::string decimalText(long long value) {
    return (value >= 0 ? " " : "") + std::to_string(value);
}

// The step check of every vehicle controller operation.
bool stepSupported(const std::string& title) {
    SessionState& s = sessionState();
    if (isSupportedStep(s.profile(), s.KDOR_Step_Number))
        return true;
    showMessage("This K-DOR step number is not currently supported.", title,
                s.profile().stepGateButtons);
    return false;
}

// The view points into the text and copies nothing, so the text must outlive it and hold at least
// length bytes. The writers call padWithNul first for that reason.
std::span<const std::uint8_t> bytesOf(const std::string& text, int length) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), static_cast<std::size_t>(length)};
}

// Starts at the highest byte and shifts down to the first: the bytes 34 12 (hex) give 0x1234. The
// caller makes sure that there are n bytes, and more than four would not fit the result.
std::uint32_t littleEndian(const std::vector<std::uint8_t>& bytes, std::size_t n) {
    std::uint32_t v = 0;
    for (std::size_t k = n; k-- > 0;)
        v = (v << 8) | bytes[k];
    return v;
}

// A text of one zero byte, which the vehicle reads return for most failures. It differs from the
// empty text returned when the step number is not supported.
std::string nulText() {
    return std::string(1, '\0');
}

// A directory value read as count entries: up to three requests.
bool readParameterEntries(int index, int entries, int size, std::vector<std::uint8_t>& buffer) {
    for (int request = 1; request <= 3; ++request) {
        // Both reply stores are emptied before every request, so that an answer or refusal left
        // from an earlier one is not taken for the answer to this one.
        dal::clear66status(ToolMid);
        dal::clear86(VecuMid);
        // The index goes through a signed 16-bit value, so a negative one keeps its bit pattern:
        // -1 is sent as 0xFFFF.
        if (dal::ramMonitorTableAccess(
                VecuMid, ToolMid, static_cast<std::uint16_t>(static_cast<std::int16_t>(index)),
                static_cast<std::uint16_t>(entries), static_cast<std::uint16_t>(size)) != 0)
            return false;
        DelayWithEvents(150);
        if (dal::get86(VecuMid) != NoReply)
            return false; // refused
        // The wait grows with the number of bytes: 4 bytes give 1.0 and 40 give 10.0. When it ends
        // without the status 1, the next request is made; a failed buffer read after status 1 ends
        // the whole read.
        if (WaitForStatus66(ToolMid, size * 0.25) == 1)
            return dal::read66Buffer(ToolMid, static_cast<std::uint16_t>(size), buffer.data()) == 0;
    }
    return false;
}

// The controller table number and length of a directory entry; nothing when either cannot be
// read.
struct DirectoryEntry {
    int table;
    long length;
};

std::optional<int> directoryValue(int index, int valueType) {
    const auto value = RamMonitorNumber(index, valueType);
    if (!value)
        return std::nullopt;
    return static_cast<int>(*value);
}

// Value type 3 reads one byte, the table number, and type 4 reads two bytes, the length. A failed
// read of either gives nothing, so callers can tell it from a real table 0.
std::optional<DirectoryEntry> lookUp(int index, int lengthEntry) {
    const auto table = directoryValue(index, 3);
    if (!table)
        return std::nullopt;
    const auto length = directoryValue(lengthEntry, 4);
    if (!length)
        return std::nullopt;
    return DirectoryEntry{*table, *length};
}

// The end of the write may touch the end of the table but not pass it: in a table of 20 bytes,
// offset 16 with length 4 fits and with length 5 does not.
bool fitsTable(const DirectoryEntry& entry, int offset, int length) {
    if (entry.length >= static_cast<long>(offset) + length)
        return true;
    showMessage("Attempt to write beyond end of table " + std::to_string(entry.table) + ".",
                "Error", MsgButtons::Ok, MsgIcon::Critical);
    return false;
}

// Only ever lengthens the caller's text. A longer one stays as it is, and bytesOf then takes just
// its first length bytes.
void padWithNul(std::string& data, int length) {
    if (data.size() < static_cast<std::size_t>(length))
        data.resize(static_cast<std::size_t>(length), '\0');
}

// The identification tick of QWL3's connect: every 100 ms, with a software id read on the
// 11th.
void connectTick(SessionState& s) {
    bool readMade = false;
    if (++s.ConnectTicks > TicksBeforeRead) {
        s.ConnectTicks = 0;
        ReadVecuSoftwareId();
        readMade = true;
    }
    // The id is checked on every tick, but the failure path further down is taken only on a tick
    // that made a read.
    s.VecuSoftwareVersion = s.VecuSoftwareId;
    if (const auto step = SoftwareIdStep(s.VecuSoftwareId)) {
        s.KDOR_Step_Number = static_cast<std::int16_t>(*step);
        const bool supported = isSupportedStep(s.profile(), *step);
        if (!supported) {
            s.KDOR_Step_Number = -1;
            showMessage(s.profile().programName + "  " + s.profile().versionLetter + versionText() +
                            " does not support the software version of this vehicle.\r\n"
                            "Please contact customer service for the latest Kelvor service "
                            "software.",
                        "NOTICE");
        }
        showMessageLine("");
        // Set for an unsupported step too, so this text alone does not mean a usable connection.
        // For that reason connect_kdor also checks PortOpen and QuitRequested.
        s.ecu_version = "KDOR";
        s.ConnectPending = false;
        SetHourglass(false);
        // The reset messages need the open port, so they go out before it is closed.
        if (!supported) {
            Reset_KDOR();
            Close_Port();
            RequestQuit();
        }
        return;
    }
    if (!readMade)
        return;
    s.ecu_version = "UNDEFINED";
    SetHourglass(false);
    NoVehicleControllerFound();
    // The port stays closed while the dialog is shown and is opened again only after Retry or
    // Preferences, so the new attempt starts with a fresh open.
    Close_Port();
    if (!ShowConnectError()) {
        s.ConnectPending = false;
        return;
    }
    Open_Port();
    // Counting from 0 again gives the reopened port ten full ticks before the next read.
    s.ConnectTicks = 0;
    SetHourglass(true);
}

void identifyOnTicks(SessionState& s) {
    // Ends when connectTick has settled the result, when the user gives up or when a quit is
    // requested. Otherwise the user can retry without limit.
    while (s.ConnectPending && !s.QuitRequested) {
        if (!s.PortOpen) {
            // The open was refused: straight to the connect-error dialog.
            s.ecu_version = "UNDEFINED";
            SetHourglass(false);
            if (!ShowConnectError())
                break;
            Open_Port();
            s.ConnectTicks = 0;
            SetHourglass(true);
            continue;
        }
        DelayWithEvents(TickMs);
        connectTick(s);
    }
}

} // namespace

// An open port counts as connected and skips the identification, so the new message line is then
// not used. Otherwise the old identification is wiped first, so that nothing from an earlier
// controller can pass for an answer from this one.
bool connect_kdor(MessageLine messageLine) {
    SessionState& s = sessionState();
    if (!ExchangeAllowed())
        return false;
    bool connected = s.PortOpen;
    if (!connected) {
        s.messageLine = std::move(messageLine);
        s.ecu_version.clear();
        s.KDOR_Step_Number = 0;
        s.VecuSoftwareId.clear(); // read afresh at every connect
        s.ConnectPending = true;
        Open_Port();
        // With connectLoop set no ticks run here, and the result depends on what the session state
        // holds once Open_Port has returned.
        if (!s.profile().connectLoop)
            identifyOnTicks(s);
        s.ConnectPending = false;
        // The caller's message line is held only for the length of the connect and dropped here,
        // so it is not called after the caller's objects may have gone.
        s.messageLine = nullptr;
        connected = s.ecu_version == "KDOR" && s.PortOpen && !s.QuitRequested;
    }
    // Runs for a port that was already open as well, so a repeated connect sends the link messages
    // again.
    if (s.profile().linkOnAtConnect && !s.QuitRequested) {
        SendLinkOn(EecuMid);
        SendLinkOn(VecuMid);
    }
    return connected;
}

// Sends the link-off messages, where the profile asks for them, before the resets. Both branches
// then wait 500 ms, but only profiles with linkOffOnReset go on handling events meanwhile.
void Reset_KDOR() {
    if (sessionState().profile().linkOffOnReset) {
        SendLinkOff(EecuMid);
        SendLinkOff(VecuMid);
    }
    SendResetMessage(VecuMid);
    SendResetMessage(EecuMid);
    if (sessionState().profile().linkOffOnReset)
        DelayWithEvents(500);
    else
        platform::sleepMs(500);
}

// True means that the caller should open the port and try again. False means that a quit is under
// way: either it was requested before, and no dialog is shown, or the user chose it here.
bool ShowConnectError() {
    SessionState& s = sessionState();
    if (s.QuitRequested)
        return false;
    // Handed to the dialog, which can run it while it is open. The settings are read again in such
    // profiles even when the configuration program could not be started.
    const auto preferences = [&s] {
        RunConfigurationManager();
        if (s.profile().rereadsSettingsOnPreferences)
            ReadSettings();
    };
    ConnectErrorChoice choice;
    {
        // The scope covers only the dialog and has ended before the port is closed and the quit
        // requested below.
        EventScope scope;
        choice = s.dialogs().connectError(preferences);
    }
    switch (choice) {
    case ConnectErrorChoice::Retry:
    case ConnectErrorChoice::Preferences:
        return true;
    case ConnectErrorChoice::Quit:
        break;
    }
    Close_Port();
    RequestQuit();
    return false;
}

// Gives the size in bytes of a value. The count matters only for type 8, where it is the length
// itself: type 4 with a count of 10 still gives 2, while type 8 gives 10.
int ValueTypeSize(int valueType, int count) {
    switch (valueType) {
    case 4:
    case 6:
        return 2;
    case 5:
    case 7:
        return 4;
    case 8:
        return count;
    default:
        return 1;
    }
}

// Reads one directory value and returns it as text, with a flag for success. Invalid sizes and
// failed reads give the one-zero-byte text, and an unsupported step gives an empty one, so callers
// should test the flag and not the text.
TableText Get_Parameter_From_Table255(int index, int count, int valueType) {
    SessionState& s = sessionState();
    const ParameterReadPolicy& policy = readPolicy();
    if (!ExchangeAllowed())
        return {nulText(), false};
    const int size = ValueTypeSize(valueType, count);
    if (size <= 0 || size > MaxRamMonitorRead || count <= 0)
        return {nulText(), false};
    if (!stepSupported("RAM Monitor read error"))
        return {};
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(size), 0);
    const bool ok = policy.requestsEntries ? readParameterEntries(index, count, size, buffer)
                                           : ReadRamMonitor(index, size, buffer) == 0;
    SetHourglass(false);
    // Done before the result is checked, so a failed read does not leave the previous reply in the
    // buffer.
    if (policy.replyBufferHoldsText)
        s.replyBuffer.clear();
    else
        s.replyBuffer.assign(nulText());
    if (!ok) {
        if (policy.warnsOnFailure)
            showMessage("Could not read RAM Monitor (index " + decimalText(index) + ").",
                        "Warning");
        return {nulText(), false};
    }
    if (policy.replyBufferHoldsText) {
        std::string text;
        // Type 8 keeps the bytes as characters; other types append each byte's decimal digits
        // without a separator. The value 300, stored as the bytes 44 and 1, leaves "441" in the
        // reply buffer, while the returned text is " 300".
        for (const std::uint8_t b : buffer)
            text += valueType == 8 ? std::string(1, static_cast<char>(b)) : std::to_string(b);
        s.replyBuffer.assign(text + nulText());
    }
    // The size decides the form and not the value type, so a type 8 read of 1, 2 or 4 bytes also
    // comes back as a number.
    switch (size) {
    case 1:
        return {decimalText(buffer[0]), true};
    case 2: {
        const auto word = static_cast<std::uint16_t>(littleEndian(buffer, 2));
        // The bytes FE FF give "-2" in profiles with signed words and " 65534" in the others.
        return {decimalText(policy.signedWords ? static_cast<std::int16_t>(word) : word), true};
    }
    case 4:
        return {decimalText(littleEndian(buffer, 4)), true};
    default:
        return {policy.replyBufferHoldsText ? s.replyBuffer.text() : std::string(), true};
    }
}

// Turns the text of Get_Parameter_From_Table255 back into a number. The leading blank must go
// first because from_chars does not skip it, and the whole rest must be digits with an optional
// minus, so partly numeric text gives nothing and not a wrong number.
std::optional<std::int64_t> RamMonitorNumber(int index, int valueType) {
    const TableText read = Get_Parameter_From_Table255(index, 1, valueType);
    if (!read)
        return std::nullopt;
    std::string_view text = read.text;
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// Makes a single request without a retry and leaves the raw bytes in replyBuffer, with no
// conversion to text. The buffer is cleared early, so after a failure it does not hold an older
// reply. Here size is the total number of bytes, whatever the number of entries.
bool Get_From_Table255(int index, int entries, int size) {
    SessionState& s = sessionState();
    if (!ExchangeAllowed())
        return false;
    dal::clear66status(ToolMid);
    dal::clear86(VecuMid);
    s.replyBuffer.clear();
    if (!stepSupported("RAM Monitor read error"))
        return false;
    if (size <= 0 || size > MaxRamMonitorRead || entries <= 0 || entries > 0xFFFF)
        return false;
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(size), 0);
    bool ok = dal::ramMonitorTableAccess(VecuMid, ToolMid, static_cast<std::uint16_t>(index),
                                         static_cast<std::uint16_t>(entries),
                                         static_cast<std::uint16_t>(size)) == 0;
    if (ok) {
        platform::sleepMs(10);
        // The order matters: a refusal is looked for first, then the data must have arrived, and
        // only then is the buffer read. The first test that fails skips the rest.
        ok = dal::get86(VecuMid) == NoReply && WaitForStatus66(ToolMid, 2) == 1 &&
             dal::read66Buffer(ToolMid, static_cast<std::uint16_t>(size), buffer.data()) == 0;
    }
    SetHourglass(false);
    if (ok)
        s.replyBuffer.assign(std::string(buffer.begin(), buffer.end()));
    return ok;
}

// Reads in two steps: one byte from the directory gives the table number, then length bytes are
// read from that table. The bytes are returned unconverted and also left in replyBuffer. A length
// above the profile's limit fails without a message, while a length of 0 or less shows one.
TableText Get_From_Table(int index, int offset, int length) {
    SessionState& s = sessionState();
    const ParameterReadPolicy& policy = readPolicy();
    if (!ExchangeAllowed())
        return {nulText(), false};
    s.replyBuffer.clear();
    if (length <= 0) {
        showMessage("Attempt to get 0 bytes from table " +
                        decimalText(policy.zeroLengthNamesEntry ? index : 255) + " was made.",
                    "Table read error", s.profile().stepGateButtons);
        return {};
    }
    if (!stepSupported("Error"))
        return {};
    if (length > policy.maxTableRead)
        return {nulText(), false};

    std::vector<std::uint8_t> table(1, 0);
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(length), 0);
    const TableTiming& t = s.profile().timing;
    // Each read is called up to tableReadCalls times, with the gap after every call.
    auto called = [&](auto read) {
        bool done = false;
        for (int call = 1; call <= t.tableReadCalls && !done; ++call) {
            done = read() == 0;
            if (t.tableReadCallGapMs > 0)
                platform::sleepMs(static_cast<std::uint32_t>(t.tableReadCallGapMs));
        }
        return done;
    };
    // The second read runs only after the first has succeeded, so the initial 0 in table is not
    // used as a table number. Each of the two has its own count of calls.
    const bool ok = called([&] { return ReadRamMonitor(index, 1, table); }) &&
                    called([&] { return ReadVecuTable(table[0], offset, length, buffer); });
    SetHourglass(false);
    if (!ok) {
        if (policy.warnsOnFailure)
            showMessage("Could not read RAM Monitor (index " + decimalText(index) + ").",
                        "Warning");
        return {nulText(), false};
    }
    const std::string bytes(buffer.begin(), buffer.end());
    s.replyBuffer.assign(bytes);
    return {bytes, true};
}

// Addresses the engine table directly by its number, with no directory and no step check. When the
// call is turned down at the start, the text is whatever replyBuffer already held; after failed
// reads it is zeros of the requested length. Only the flag tells these from real data.
TableText Get_From_Engine_Table(int table, int offset, int length) {
    SessionState& s = sessionState();
    if (!ExchangeAllowed() || length <= 0 || length > MaxEngineTableRead)
        return {s.replyBuffer.text(), false};
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(length), 0);
    bool ok = false;
    for (int attempt = 1; attempt <= Attempts && !ok; ++attempt)
        ok = ReadEecuTable(table, offset, length, buffer) == 0;
    if (!ok) {
        // Drops whatever a failed attempt may have left, so that partial data does not reach the
        // caller.
        std::fill(buffer.begin(), buffer.end(), 0);
        showMessage("Failed to read from engine table", "Read Error");
    }
    s.replyBuffer.assign(std::string(buffer.begin(), buffer.end()));
    SetHourglass(false);
    return {s.replyBuffer.text(), ok};
}

// Writes to the table that the directory names for index, looking it up again at each attempt. An
// index of 0 or less means table 0, with neither a lookup nor a length check. The caller's data
// may come back longer, padded with zero bytes.
bool Write_To_Table(int index, int offset, int length, std::string& data, bool write_to_eeprom,
                    std::optional<int> tablelength) {
    if (!ExchangeAllowed() || length <= 0 || length > MaxTableWrite || offset < 0)
        return false;
    // Despite its name, tablelength is the index of the directory entry that holds the length, not
    // a length. Without it the entry after index is used: for index 12 the length is read from
    // entry 13.
    const int lengthEntry = tablelength.value_or(index + 1);
    for (int attempt = 1; attempt <= Attempts; ++attempt) {
        if (!stepSupported("Error"))
            return false;
        int table = 0;
        if (index > 0) {
            const auto entry = lookUp(index, lengthEntry);
            if (!entry)
                continue; // never table 0 for a directory that cannot be read
            if (!fitsTable(*entry, offset, length))
                return false;
            table = entry->table;
        }
        padWithNul(data, length);
        if (WriteVecuTable(table, offset, length, bytesOf(data, length)) == 0) {
            // The save makes its own attempts. When it fails, the data is not written again, and
            // false then means written but not saved.
            const bool saved = !write_to_eeprom || Save_Table_To_EEProm(index);
            SetHourglass(false);
            return saved;
        }
    }
    showMessage("Failed to write data", "Programming Error");
    SetHourglass(false);
    return false;
}

// Looks every index up in the directory, also 0, which Write_To_Table sends straight to table 0.
// The write is not followed by a save, so Save_Table_To_EEProm has to be called for that.
bool Write_To_Table_Nosave(int index, int offset, int length, std::string& data) {
    SessionState& s = sessionState();
    if (!ExchangeAllowed() || length <= 0 || length > MaxTableWrite || offset < 0)
        return false;
    padWithNul(data, length);
    // Holds the padded data from before the first attempt, so its presence in the buffer does not
    // show that the write succeeded.
    s.replyBuffer.assign(data);
    for (int attempt = 1; attempt <= Attempts; ++attempt) {
        if (!stepSupported("Error"))
            return false;
        const auto entry = lookUp(index, index + 1);
        if (!entry)
            continue;
        if (!fitsTable(*entry, offset, length))
            return false;
        if (WriteVecuTable(entry->table, offset, length, bytesOf(data, length)) == 0) {
            SetHourglass(false);
            return true;
        }
    }
    showMessage("Failed to save data to RAM", "Programming Error");
    SetHourglass(false);
    return false;
}

// Needs only the table number from the directory, not the length, because the save names the table
// as a whole. As in Write_To_Table, an index of 0 or less stands for table 0.
bool Save_Table_To_EEProm(int index) {
    if (!ExchangeAllowed())
        return false;
    for (int attempt = 1; attempt <= Attempts; ++attempt) {
        if (!stepSupported("Error"))
            return false;
        int table = 0;
        if (index > 0) {
            const auto number = directoryValue(index, 3);
            if (!number)
                continue;
            table = *number;
        }
        if (Saved(SaveTable(VecuMid, table))) {
            SetHourglass(false);
            return true;
        }
    }
    showMessage("Failed to save table", "Programming Error");
    SetHourglass(false);
    return false;
}

// Returns 0 when the data was written and no save was asked for, the reply of the save when one
// was, and NoReply when nothing could be written. A caller that asked for a save has to test the
// result with Saved.
std::int16_t Write_To_Engine_Table(int table, int offset, int length, std::string& data,
                                   bool write_to_eeprom) {
    if (!ExchangeAllowed() || length <= 0 || length > MaxTableWrite || offset < 0)
        return NoReply;
    padWithNul(data, length);
    // Counts the failures of the write and the save together. After a clean write the save is
    // tried up to four times; after two failed writes only twice, and after three only once.
    int failures = 0;
    while (WriteEecuTable(table, offset, length, bytesOf(data, length)) != 0) {
        if (++failures >= Attempts) {
            showMessage("Failed to write to engine table", "Programming Error");
            SetHourglass(false);
            return NoReply; // nothing is saved after a failed write
        }
    }
    std::int16_t result = 0;
    if (write_to_eeprom) {
        while (!Saved(result = SaveTable(EecuMid, table))) {
            if (++failures > 3) {
                showMessage("Failed to save engine table", "Programming Error");
                break;
            }
        }
    }
    SetHourglass(false);
    return result;
}

// Sends the reset command and sorts the answer into an outcome. Only a refusal is sent again, up
// to four times with 500 ms each, so a controller that keeps refusing takes at least two seconds.
ResetOutcome Reset_Trip(int command, int reference) {
    if (!ExchangeAllowed())
        return ResetOutcome::NotSent;
    for (int send = 1; send <= Attempts; ++send) {
        if (!stepSupported("Error"))
            return ResetOutcome::NotSent;
        // Empties the reply store so that what is read below cannot be the answer to an earlier
        // command.
        dal::clear83Buffer(VecuMid);
        KMessage m{};
        const std::uint8_t bytes[] = {ToolMid,
                                      j1587::pid::proprietary,
                                      VecuMid,
                                      j1587::message_id::resetCommand,
                                      2,
                                      static_cast<std::uint8_t>(command),
                                      static_cast<std::uint8_t>(reference)};
        m.length = sizeof bytes;
        m.priority = 8;
        std::copy(std::begin(bytes), std::end(bytes), m.bytes);
        dal::sendKMessage(m);
        platform::sleepMs(500);
        std::uint8_t reply[2] = {0, 0};
        const bool answered = dal::read83Buffer(VecuMid, 2, reply) >= 0;
        // The second reply byte decides: not 0 confirms, and 0 is a refusal that leads to another
        // send. A missing answer ends the loop at once, and it is then unknown whether the trip
        // was reset.
        if (!answered || reply[1] != 0) {
            SetHourglass(false);
            return answered ? ResetOutcome::Confirmed : ResetOutcome::NoReply;
        }
    }
    showMessage("Failed to reset trip", "Reset Trip");
    SetHourglass(false);
    return ResetOutcome::Refused;
}

// False covers a command that was not sent, not answered or refused; callers that must tell these
// apart use Reset_Trip.
bool Reset_Trip_Info(int command, int reference) {
    return Reset_Trip(command, reference) == ResetOutcome::Confirmed;
}

} // namespace session
