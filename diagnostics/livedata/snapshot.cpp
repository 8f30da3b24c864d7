#include "diagnostics/livedata/snapshot.h"

#include <cctype>
#include <cstdio>
#include <fstream>

namespace livedata {
namespace {

constexpr const char* StateLines[] = {
    " Cruise Control Mode ------------------> ", " Speed Control Mode -------------------> ",
    " Speed Control Switch -----------------> ", " Decel Mode ---------------------------> ",
    " Accel Mode ---------------------------> ", " PTO1 ---------------------------------> ",
    " PTO2 ---------------------------------> ", " Clutch -------------------------------> "};

void appendLine(std::string& out, const std::string& text) {
    out += text;
    out += "\r\n";
}

// Text already in the single-byte code page: its length is its width.
std::string rowLine(const SnapshotRow& row) {
    const std::string description = toWindows1252(row.description);
    const std::string value = toWindows1252(row.value);
    std::string text = " " + description + " ";
    if (description.size() < 37)
        text.append(37 - description.size(), '-');
    text += "> " + value;
    if (value.size() < 11)
        text.append(11 - value.size(), ' ');
    return text + toWindows1252(row.unit);
}

} // namespace

std::string toWindows1252(const std::string& utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c == 0)
            continue;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if ((c & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
            const unsigned code =
                ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
            out += code >= 0xA0 && code <= 0xFF ? static_cast<char>(code) : '?';
            ++i;
        } else {
            out += '?';
            while (i + 1 < utf8.size() && (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80)
                ++i;
        }
    }
    return out;
}

std::string snapshotFileName(const std::string& chassisSerialNumber) {
    std::string kept;
    for (char c : chassisSerialNumber.substr(0, 6)) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == ' ' || c == '-' || c == '_')
            kept += c;
    }
    return "KD" + kept + ".PRM";
}

std::string snapshotText(const SnapshotPage& page) {
    std::string out;
    char date[64];
    std::snprintf(date, sizeof date, "  DATE = %02d-%02d-%04d  TIME = %02d:%02d:%02d",
                  page.now.tm_mon + 1, page.now.tm_mday, page.now.tm_year + 1900, page.now.tm_hour,
                  page.now.tm_min, page.now.tm_sec);
    appendLine(out, "");
    appendLine(out, "  VIN # = " + toWindows1252(page.vin));
    appendLine(out, date);
    appendLine(out, "");
    appendLine(out, " PARAMETERS MONITORED:                   READING:");
    appendLine(out, "");
    for (const SnapshotRow& row : page.advancedRows)
        appendLine(out, rowLine(row));
    for (const SnapshotRow& row : page.rows)
        appendLine(out, rowLine(row));
    appendLine(out, "");
    for (const std::string& text : page.advancedTexts)
        appendLine(out, toWindows1252(text));
    for (std::size_t i = 0; i < page.states.size(); ++i)
        appendLine(out, StateLines[i] + toWindows1252(page.states[i]));
    appendLine(out, "");
    appendLine(out, std::string("                 FAULT STATUS: ") +
                        (page.faultCount > 0 ? "FAULT NOTED" : "No Faults Noted"));
    appendLine(out, "");
    appendLine(out, "\f");
    appendLine(out, "");
    return out;
}

std::string snapshotLines(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 16 + 2);
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.remove_suffix(1);
        out += line;
        out += "\r\n";
    }
    return out;
}

SnapshotLines readSnapshotLines(const std::filesystem::path& file) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(file, error);
    if (std::filesystem::is_directory(status))
        return {std::nullopt, SnapshotUnreadable};
    // A plain file's size refuses it before any read.
    if (std::filesystem::is_regular_file(status)) {
        const std::uintmax_t size = std::filesystem::file_size(file, error);
        if (!error && size > SnapshotFileLimit)
            return {std::nullopt, SnapshotTooLarge};
    }
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return {std::nullopt, SnapshotNotFound};
    // Read in pieces up to the limit, never by the size the file claims: a device or a pipe
    // reports none.
    std::string bytes;
    std::array<char, 65536> piece;
    while (in) {
        in.read(piece.data(), piece.size());
        const auto got = static_cast<std::size_t>(in.gcount());
        if (bytes.size() + got > SnapshotFileLimit)
            return {std::nullopt, SnapshotTooLarge};
        bytes.append(piece.data(), got);
    }
    if (in.bad() || !in.eof())
        return {std::nullopt, SnapshotUnreadable};
    return {snapshotLines(bytes), {}};
}

std::filesystem::path snapshotFolder() {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::current_path(error);
    return error ? std::filesystem::path() : folder;
}

std::string appendSnapshot(const std::filesystem::path& folder,
                           const std::string& chassisSerialNumber, const SnapshotPage& page) {
    const std::filesystem::path file = folder / snapshotFileName(chassisSerialNumber);
    std::ofstream out(file, std::ios::binary | std::ios::app);
    if (!out)
        return "Cannot open " + file.filename().string() + " for the snapshot";
    const std::string text = snapshotText(page);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    if (!out)
        return "Cannot write the snapshot to " + file.filename().string();
    return {};
}

} // namespace livedata
