// A stand-in for dalcore.so whose controller answers come from a script (a fuzz input): each
// table or RAM-monitor read is answered in full, refused, left unanswered or overflowed, with
// the script's bytes as the data; writes, saves, resets and software ids take the script's
// next bytes too. It keeps the library's contract: a read is delivered only when exactly the
// bytes asked for arrived, and read66Buffer copies no more than were asked. Once the script
// runs out, nothing answers.

#include "fuzz_dalcore.h"

#include "datalink/dalcore.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

struct Script {
    std::vector<std::uint8_t> bytes;
    std::size_t next = 0;

    bool empty() const { return next >= bytes.size(); }
    std::uint8_t take() { return empty() ? 0 : bytes[next++]; }
};

struct LinkState {
    Script script;
    std::int16_t status66 = -1;
    std::vector<std::uint8_t> read66;
    std::int16_t word79 = -1;
    std::int16_t word86 = -1;
    std::vector<std::uint8_t> softwareId;
    std::vector<std::uint8_t> reply83;
    bool reply83Held = false;
};

LinkState& link() {
    static LinkState state;
    return state;
}

// One read request of `length` bytes: its answer as the script says.
void answerRead(std::uint16_t length) {
    LinkState& l = link();
    l.read66.clear();
    if (l.script.empty()) {
        l.status66 = 0; // asked, never answered
        return;
    }
    switch (l.script.take() % 6) {
    case 0:
    case 1:
    case 2:
        for (std::uint16_t i = 0; i < length; ++i)
            l.read66.push_back(l.script.take());
        l.status66 = 1;
        break;
    case 3:
        l.word86 = l.script.take(); // refused
        l.status66 = 0;
        break;
    case 4:
        l.status66 = 0;
        break;
    default:
        l.status66 = -2; // more bytes came than were asked
        break;
    }
}

std::int16_t scriptWord() {
    LinkState& l = link();
    return l.script.empty() ? std::int16_t{-1} : std::int16_t{l.script.take()};
}

} // namespace

extern "C" {

FUZZ_DALCORE_EXPORT void fuzzDalcoreScript(const std::uint8_t* data, std::size_t size) {
    link() = LinkState{};
    link().script.bytes.assign(data, data + size);
}

FUZZ_DALCORE_EXPORT std::size_t fuzzDalcoreScriptUsed() {
    return link().script.next;
}

std::int16_t openPort(std::int16_t port) {
    return port;
}

std::int16_t openRP1210(const char*, const char*, std::int16_t, std::int16_t, std::int16_t) {
    return 0;
}

std::int16_t closePort(std::int16_t value) {
    return value;
}

void initMID(std::uint32_t) {}

std::int32_t flushNewMessages() {
    return 0;
}

std::int16_t sendKMessage(const KMessage* message) {
    // A reset command (PID 254 id 83) is answered with the script's next two bytes.
    if (message && message->length >= 4 && message->bytes[1] == 254 && message->bytes[3] == 83) {
        LinkState& l = link();
        l.reply83Held = !l.script.empty();
        l.reply83.clear();
        if (l.reply83Held) {
            const std::uint8_t n = l.script.take() % 4;
            for (std::uint8_t i = 0; i < n; ++i)
                l.reply83.push_back(l.script.take());
        }
    }
    return 0;
}

std::int16_t requestData(std::uint32_t, std::uint32_t, std::uint32_t pid) {
    if (pid == 234) {
        LinkState& l = link();
        l.softwareId.clear();
        const std::uint8_t n = l.script.take() % 52;
        for (std::uint8_t i = 0; i < n; ++i)
            l.softwareId.push_back(l.script.take());
    }
    return 0;
}

std::int16_t getSoftwareIDLen(std::uint32_t) {
    return static_cast<std::int16_t>(link().softwareId.size());
}

std::int16_t getSoftwareID(std::uint32_t, std::int16_t max, std::uint8_t* out) {
    const auto& id = link().softwareId;
    const std::size_t n =
        std::min<std::size_t>(id.size(), static_cast<std::size_t>(std::max<std::int16_t>(max, 0)));
    std::copy_n(id.begin(), n, out);
    return static_cast<std::int16_t>(n);
}

void clearSoftwareID(std::uint32_t) {
    link().softwareId.clear();
}

std::int16_t get66status(std::uint32_t) {
    return link().status66;
}

std::int32_t read66Buffer(std::uint32_t, std::uint16_t max, std::uint8_t* out) {
    LinkState& l = link();
    if (l.status66 != 1)
        return -1;
    std::copy_n(l.read66.begin(), std::min<std::size_t>(max, l.read66.size()), out);
    l.status66 = -1;
    return 0;
}

void clear66status(std::uint32_t) {
    link().status66 = -1;
}

std::int16_t get79(std::uint32_t) {
    return link().word79;
}

void clear79(std::uint32_t) {
    link().word79 = -1;
}

std::int16_t get86(std::uint32_t) {
    return link().word86;
}

void clear86(std::uint32_t) {
    link().word86 = -1;
}

std::int32_t read83Buffer(std::uint32_t, std::uint16_t max, std::uint8_t* out) {
    const LinkState& l = link();
    if (!l.reply83Held)
        return -1;
    std::copy_n(l.reply83.begin(), std::min<std::size_t>(max, l.reply83.size()), out);
    return static_cast<std::int32_t>(l.reply83.size());
}

void clear83Buffer(std::uint32_t) {
    link().reply83Held = false;
}

std::int16_t tableAccess(std::uint32_t, std::uint32_t, std::uint32_t read, std::uint32_t,
                         std::uint16_t, std::uint16_t length, const std::uint8_t*) {
    if (read)
        answerRead(length);
    else
        link().word79 = scriptWord();
    return 0;
}

std::int16_t tableSave(std::uint32_t, std::uint32_t, std::uint32_t) {
    link().word86 = scriptWord();
    return 0;
}

std::int16_t ramMonitorTableAccess(std::uint32_t, std::uint32_t, std::uint16_t, std::uint16_t,
                                   std::uint16_t bytes, std::int16_t) {
    answerRead(bytes);
    return 0;
}

} // extern "C"
