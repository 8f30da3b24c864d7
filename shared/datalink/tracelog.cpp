#include "tracelog.h"

#include "j1587/j1587.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dalcore::tracelog {

namespace {

namespace fs = std::filesystem;

constexpr const char* lineEnd = "\r\n";
bool isPasswordExchange(std::uint8_t id) {
    namespace id_ = j1587::message_id;
    return id == id_::access || id == id_::answer || id == id_::passwordReply;
}

fs::path stateHome() {
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/')
        return state;
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : "/") / ".local" / "state";
}

// Creates the folder and its missing parents, each with mode 0700.
bool makeFolder(const fs::path& dir) {
    fs::path partial;
    for (const auto& part : dir) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

void append(const char* name, const std::string& text) {
    const fs::path dir = folder();
    if (!makeFolder(dir))
        return;
    const fs::path file = dir / name;
    const int fd =
        ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

platform::DateTime now() {
    return platform::localNow();
}

} // namespace

fs::path folder() {
    return stateHome() / "kdor";
}

std::string dateText(const platform::DateTime& t) {
    static constexpr const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const char* day = t.dayOfWeek >= 0 && t.dayOfWeek < 7 ? days[t.dayOfWeek] : "???";
    const char* month = t.month >= 1 && t.month <= 12 ? months[t.month - 1] : "???";
    char text[64];
    std::snprintf(text, sizeof text, "%.3s %.3s%3d %.2d:%.2d:%.2d %d", day, month, t.day, t.hour,
                  t.minute, t.second, t.year);
    return std::string(text) + lineEnd;
}

std::string timeLine(const platform::DateTime& t) {
    const std::string date = dateText(t);
    char millis[16];
    std::snprintf(millis, sizeof millis, ".%hu ", static_cast<unsigned short>(t.millisecond));
    return date.substr(0, 19) + millis + date.substr(std::min<std::size_t>(20, date.size()));
}

std::string byteLine(std::string_view label, std::span<const std::uint8_t> bytes) {
    std::string line(label);
    for (const std::uint8_t b : bytes) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%02X  ", b);
        line += hex;
    }
    return line + lineEnd;
}

std::span<const std::uint8_t> traceable(std::span<const std::uint8_t> m) {
    // The same walk over the parameters as the parser's, to the proprietary PID.
    std::size_t p = 1;
    while (p < m.size()) {
        const std::uint8_t pid = m[p];
        if (pid == j1587::pid::proprietary) {
            const std::size_t id = p + 2;
            return id < m.size() && isPasswordExchange(m[id]) ? m.first(id + 1) : m;
        }
        if (pid == j1587::pid::pageEscape)
            p += 1;
        else if (pid < 128)
            p += 2;
        else if (pid < 192)
            p += 3;
        else if (p + 1 < m.size())
            p += 2 + std::size_t{m[p + 1]};
        else
            break;
    }
    return m;
}

void writeSocketLog(std::string_view text) {
    append(socketLogName, dateText(now()) + std::string(text));
}

void logReceivedBytes(std::span<const std::uint8_t> message, int flag) {
    if (flag != 0)
        return;
    append(receivedLogName, byteLine("Received   ", traceable(message)));
}

void logReceivedBytesTimed(std::span<const std::uint8_t> message, int flag) {
    if (flag == 0)
        return;
    append(receivedTimedLogName, byteLine("Received   ", traceable(message)) + timeLine(now()));
}

void logTransmittedBytes(std::span<const std::uint8_t> message) {
    append(transmittedLogName, byteLine("Transmit   ", traceable(message)) + timeLine(now()));
}

} // namespace dalcore::tracelog
