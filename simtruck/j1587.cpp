#include "j1587.h"

#include <algorithm>
#include <numeric>

namespace sim {

std::uint8_t checksum(std::span<const std::uint8_t> message) {
    const unsigned sum = std::accumulate(message.begin(), message.end(), 0u);
    return static_cast<std::uint8_t>(0x100u - (sum & 0xFFu));
}

Bytes withChecksum(std::span<const std::uint8_t> message) {
    Bytes line(message.begin(), message.end());
    line.push_back(checksum(message));
    return line;
}

bool checksumValid(std::span<const std::uint8_t> line) {
    return (std::accumulate(line.begin(), line.end(), 0u) & 0xFFu) == 0;
}

namespace {

// Bytes of the parameter at p, its PID included; the rest of the line when its count runs
// past the end.
std::size_t parameterLength(std::span<const std::uint8_t> line, std::size_t p) {
    const std::uint8_t pid = line[p];
    std::size_t n = 0;
    if (pid == pageEscape)
        n = 1;
    else if (pid < 128)
        n = 2;
    else if (pid < multiSectionPid)
        n = 3;
    else if (pid < proprietaryPid)
        n = p + 1 < line.size() ? 2 + std::size_t{line[p + 1]} : line.size() - p;
    else // [254, addressed MID, id, count, data]
        n = p + 3 < line.size() ? 4 + std::size_t{line[p + 3]} : line.size() - p;
    return std::min(n, line.size() - p);
}

// Splits the line from start on into messages whose checksum stands at a parameter
// boundary; false when the rest does not split. dead marks the positions already known not
// to split, which keeps the search short.
bool splitFrom(std::span<const std::uint8_t> line, std::size_t start, std::vector<Bytes>& out,
               std::vector<bool>& dead) {
    if (start == line.size())
        return true;
    if (dead[start])
        return false;
    unsigned sum = line[start];
    std::size_t p = start + 1;
    while (p < line.size()) {
        if (p - start >= 2 && ((sum + line[p]) & 0xFFu) == 0) {
            out.emplace_back(line.begin() + static_cast<std::ptrdiff_t>(start),
                             line.begin() + static_cast<std::ptrdiff_t>(p));
            if (splitFrom(line, p + 1, out, dead))
                return true;
            out.pop_back();
        }
        const std::size_t n = parameterLength(line, p);
        for (std::size_t i = p; i < p + n; ++i)
            sum += line[i];
        p += n;
    }
    dead[start] = true;
    return false;
}

} // namespace

std::vector<Bytes> splitLineBytes(std::span<const std::uint8_t> line) {
    std::vector<Bytes> messages;
    std::vector<bool> dead(line.size(), false);
    if (splitFrom(line, 0, messages, dead))
        return messages;
    messages.clear();
    if (line.size() >= 2 && checksumValid(line))
        messages.emplace_back(line.begin(), line.end() - 1);
    return messages;
}

std::vector<Bytes> variableParameter(std::uint8_t mid, std::uint8_t pid,
                                     std::span<const std::uint8_t> data, bool reorder) {
    std::vector<Bytes> messages;
    if (3 + data.size() <= maxMessageBytes) {
        Bytes m{mid, pid, static_cast<std::uint8_t>(data.size())};
        m.insert(m.end(), data.begin(), data.end());
        messages.push_back(std::move(m));
        return messages;
    }
    // Section 0: [mid, 192, n, pid, section byte, total, data]; later sections leave out the
    // total. The section byte holds the section number low and the last section high.
    constexpr std::size_t firstRoom = maxMessageBytes - 6;
    constexpr std::size_t laterRoom = maxMessageBytes - 5;
    const std::size_t total = std::min<std::size_t>(data.size(), 255);
    const std::size_t sections =
        total <= firstRoom ? 1 : 1 + (total - firstRoom + laterRoom - 1) / laterRoom;
    const auto last = static_cast<std::uint8_t>(std::min<std::size_t>(sections - 1, 15));
    std::size_t at = 0;
    for (std::uint8_t s = 0; s <= last && at < total; ++s) {
        const std::size_t room = s == 0 ? firstRoom : laterRoom;
        const std::size_t take = std::min(room, total - at);
        Bytes m{mid, multiSectionPid, 0, pid, static_cast<std::uint8_t>(s | last << 4)};
        if (s == 0)
            m.push_back(static_cast<std::uint8_t>(total));
        m.insert(m.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                 data.begin() + static_cast<std::ptrdiff_t>(at + take));
        m[2] = static_cast<std::uint8_t>(m.size() - 3);
        messages.push_back(std::move(m));
        at += take;
    }
    if (reorder && messages.size() > 2)
        std::swap(messages[1], messages[2]);
    else if (reorder && messages.size() == 2)
        std::swap(messages[0], messages[1]);
    return messages;
}

Bytes pidBytes(std::uint16_t pid) {
    Bytes bytes(pid / 256, pageEscape);
    bytes.push_back(static_cast<std::uint8_t>(pid & 0xFF));
    return bytes;
}

bool isBytePid(std::uint16_t pid) {
    const unsigned local = pid % 256;
    return pid < 768 && local >= 1 && local <= 127;
}

bool isWordPid(std::uint16_t pid) {
    const unsigned local = pid % 256;
    return pid < 768 && local >= 128 && local <= 191;
}

} // namespace sim
