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

// Where the proprietary PID stands in a message: the same walk over the parameters as the
// parser's. Nothing when the message has none.
std::optional<std::size_t> proprietaryAt(std::span<const std::uint8_t> m) {
    std::size_t p = 1;
    while (p < m.size()) {
        const std::uint8_t pid = m[p];
        if (pid == j1587::pid::proprietary)
            return p;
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
    return std::nullopt;
}

std::span<const std::uint8_t> traceable(std::span<const std::uint8_t> m) {
    const auto p = proprietaryAt(m);
    if (!p)
        return m;
    const std::size_t id = *p + 2;
    return id < m.size() && isPasswordExchange(m[id]) ? m.first(id + 1) : m;
}

std::span<const std::uint8_t> TraceFilter::traceable(std::span<const std::uint8_t> m) {
    constexpr std::uint8_t directory = 255;
    constexpr std::uint16_t driverIdEntry = 246;
    const auto shown = tracelog::traceable(m);
    const auto p = proprietaryAt(m);
    if (shown.size() < m.size() || !p || *p + 4 > m.size())
        return shown;
    namespace id_ = j1587::message_id;
    const std::uint8_t id = m[*p + 2];
    const std::size_t count = m[*p + 3];
    const auto data = m.subspan(*p + 4); // after the count byte
    if (id == id_::tableAccess && !data.empty() && data[0] == 'R') {
        // [95, 6, 'R', table, offset or entry (2), length or count (2)]
        if (data.size() >= 4 && data[1] == directory)
            read_ = (data[2] | data[3] << 8) == driverIdEntry ? Read::driverIdEntry : Read::other;
        else if (data.size() >= 2)
            read_ = !driverIdTable_ || data[1] == *driverIdTable_ ? Read::secret : Read::other;
        return m;
    }
    if (id == id_::tableAccess && !data.empty() && data[0] == 'w') {
        // The first message: 'w', table, offset (2), length (2), data; the count covers them
        // all. A continuation: 'w', position (2), data; the count covers the data only.
        if (data.size() == count && data.size() >= 6) {
            secretWrite_ = !driverIdTable_ || data[1] == *driverIdTable_;
            return secretWrite_ ? m.first(*p + 4 + 6) : m;
        }
        return secretWrite_ ? m.first(std::min(m.size(), *p + 4 + 3)) : m;
    }
    if (id == id_::blockRead || id == id_::codedRead) {
        if (read_ == Read::driverIdEntry && !data.empty()) {
            driverIdTable_ = data[0];
            read_ = Read::other;
        }
        return read_ == Read::secret ? m.first(*p + 3) : m;
    }
    if (id == id_::bigBlockRead)
        read_ = Read::other;
    return m;
}

std::string framingLine(const platform::j1708::FramingCounts& c) {
    return "Serial framing: " + std::to_string(c.runs) + " runs, " + std::to_string(c.messages) +
           " messages, " + std::to_string(c.guessedCuts) + " cut on a guess, " +
           std::to_string(c.guessedWhole) + " kept whole on a guess, " + std::to_string(c.dropped) +
           " dropped" + lineEnd;
}

void writeSocketLog(std::string_view text) {
    append(socketLogName, dateText(now()) + std::string(text));
}

void logReceivedBytes(TraceFilter& filter, std::span<const std::uint8_t> message, int flag) {
    const auto shown = filter.traceable(message);
    if (flag != 0)
        return;
    append(receivedLogName, byteLine("Received   ", shown));
}

void logReceivedBytesTimed(TraceFilter& filter, std::span<const std::uint8_t> message, int flag) {
    const auto shown = filter.traceable(message);
    if (flag == 0)
        return;
    append(receivedTimedLogName, byteLine("Received   ", shown) + timeLine(now()));
}

void logTransmittedBytes(TraceFilter& filter, std::span<const std::uint8_t> message) {
    append(transmittedLogName,
           byteLine("Transmit   ", filter.traceable(message)) + timeLine(now()));
}

} // namespace dalcore::tracelog
