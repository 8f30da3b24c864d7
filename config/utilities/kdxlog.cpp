/*
 * Appends time-stamped lines to a log file and starts a new log when the old one gets too old or
 * too large. Every line goes through writeLogLine, which filters by level, refreshes the path and
 * level from the shared Settings, and opens and closes the file around the write. trace and
 * kdxMessageBox only build a text for it. cleanUpLog measures the log, moves its content to the
 * archive, and then reports through writeLogLine, which creates the new file.
 */
#include "kdxlog.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <system_error>

namespace kdx {

namespace {

constexpr std::uint32_t kMbOk = 0;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File openFile(const std::filesystem::path& path, const char* mode) {
    // An empty path stands for a rejected log file name, so such a name ends as a failed open.
    if (path.empty()) {
        return nullptr;
    }
    return File(std::fopen(path.c_str(), mode));
}

std::string timeStamp(std::time_t now) {
    std::tm local{};
    localtime_r(&now, &local);
    std::array<char, 32> buffer{};
    std::size_t n = std::strftime(buffer.data(), buffer.size(), "%m/%d/%y %H:%M ", &local);
    return std::string(buffer.data(), n);
}

// strtol over a slice of the first line: digits up to the first non-digit.
int numberAt(const std::string& head, std::size_t pos, std::size_t len) {
    return static_cast<int>(std::strtol(head.substr(pos, len).c_str(), nullptr, 10));
}

// Whole days from the log's first date (at 12:01:01 local time) to now.
long daysSinceFirstLine(const std::string& head, std::time_t now) {
    // The head is 10 characters, so these offsets are in range. For "03/15/24 0" the year slice is
    // "24 0", which strtol reads as 24.
    int month = numberAt(head, 0, 2);
    int day = numberAt(head, 3, 2);
    int yy = numberAt(head, 6, 4);
    std::tm date{};
    // Two-digit years up to 98 belong to the 2000s: 24 gives 2024 and 99 gives 1999. tm_year
    // counts from 1900, hence the subtraction.
    date.tm_year = (yy <= 98 ? 2000 + yy : 1900 + yy) - 1900;
    date.tm_mon = month - 1;
    date.tm_mday = day;
    date.tm_hour = 12;
    date.tm_min = 1;
    date.tm_sec = 1;
    // A negative value lets mktime work out whether daylight saving applied on that date.
    date.tm_isdst = -1;
    std::time_t then = std::mktime(&date);
    return static_cast<long>(std::difftime(now, then) / 86400.0);
}

} // namespace

bool isPlainFileName(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find("..") == std::string::npos;
}

// The log keeps a reference to the settings, so they must outlive it. logOn_ is copied here once,
// and later changes to settings.logOn don't reach this object.
CKdxLog::CKdxLog(const Settings& settings, LogHooks hooks, std::filesystem::path baseDir)
    : settings_(settings), hooks_(std::move(hooks)), baseDir_(std::move(baseDir)),
      logOn_(settings.logOn), level_(settings.logLevel) {
    rebuild();
}

std::filesystem::path CKdxLog::logPath() const {
    const std::string& name = settings_.logFileName.get();
    if (!isPlainFileName(name)) {
        return {};
    }
    return baseDir_ / "log" / name;
}

std::filesystem::path CKdxLog::archivePath() const {
    const std::string& name = settings_.logFileName.get();
    if (!isPlainFileName(name)) {
        return {};
    }
    // Only the part before the first dot is kept: "kdxlog.log" and "kdxlog.a.log" both map to
    // "kdxlog.old". A name without a dot is kept whole.
    return baseDir_ / "log" / (name.substr(0, name.find('.')) + ".old");
}

void CKdxLog::rebuild() {
    path_ = logPath();
    level_ = settings_.logLevel;
}

void CKdxLog::updateAppLogLevel() {
    level_ = settings_.logLevel;
}

void CKdxLog::writeLogLine(std::int32_t level, const std::string& text) {
    // The folder is checked on the first call only. If it can't be created, logging stays off for
    // the life of the object.
    if (firstUse_) {
        firstUse_ = false;
        if (logOn_ == 0) {
            return;
        }
        std::error_code ec;
        std::filesystem::path folder = baseDir_ / "log";
        if (!std::filesystem::is_directory(folder, ec) &&
            !std::filesystem::create_directory(folder, ec)) {
            logOn_ = 0;
        }
    }
    // With level_ at 3, a level 2 line is dropped and a level 3 line is written. The test uses the
    // level from the last refresh, so updateAppLogLevel makes a changed setting count at once.
    if (logOn_ == 0 || level < level_) {
        return;
    }
    rebuild();
    // Append mode: a line never lands anywhere but at the end of the log.
    File file = openFile(path_, "ab");
    if (!file) {
        return;
    }
    std::string line =
        timeStamp(hooks_.now()) + "L" + std::to_string(level_) + " - " + text + "\r\n";
    bool ok = std::fwrite(line.data(), 1, line.size(), file.get()) == line.size();
    // release() hands the file over so that the smart pointer doesn't close it a second time. The
    // result of fclose matters because buffered data may fail to reach the disk only then.
    ok = std::fclose(file.release()) == 0 && ok;
    if (!ok && hooks_.errorBox) {
        hooks_.errorBox("Error in log write/close");
    }
}

void CKdxLog::trace(std::int32_t level, std::int32_t code, const std::string& text) {
    writeLogLine(level, text + " " + error_.text(code));
}

int CKdxLog::kdxMessageBox(const std::string& text, const std::string& caption,
                           std::uint32_t type) {
    int button = hooks_.messageBox ? hooks_.messageBox(text, caption, type, true) : 0;
    // The line is written after the box returns, so its time is that of the answer. Without a
    // hook, button 0 is logged.
    writeLogLine(3, text + ": User pressed " + std::to_string(static_cast<unsigned>(button)));
    return button;
}

int CKdxLog::cleanUpLog() {
    rebuild();
    std::string head;
    std::uintmax_t size = 0;
    {
        // This mode creates a missing log, which then counts as empty and returns 0 below. The
        // inner block closes the file before it is moved or removed.
        File file = openFile(path_, "a+b");
        if (!file) {
            return -1;
        }
        std::array<char, 10> first{};
        std::rewind(file.get());
        // A log shorter than 10 bytes leaves head empty, so its age is not checked.
        if (std::fread(first.data(), 1, first.size(), file.get()) == first.size()) {
            head.assign(first.data(), first.size());
        }
        std::fseek(file.get(), 0, SEEK_END);
        long end = std::ftell(file.get());
        size = end > 0 ? static_cast<std::uintmax_t>(end) : 0;
    }
    bool tooOld = !head.empty() && daysSinceFirstLine(head, hooks_.now()) >= 7;
    if (!tooOld && size <= kSizeLimit) {
        return 0;
    }
    std::filesystem::path archive = archivePath();
    // A set flag appends the log to the existing archive; otherwise the log replaces the archive
    // by a rename.
    if (archiveOnCleanup_ != 0) {
        File old = openFile(archive, "ab");
        if (!old) {
            if (hooks_.messageBox) {
                hooks_.messageBox("Unable to create/open old log file", "", kMbOk, false);
            }
            return 0;
        }
        File log = openFile(path_, "rb");
        if (!log) {
            return -1;
        }
        std::array<char, 4000> block{};
        std::size_t n = 0;
        while ((n = std::fread(block.data(), 1, block.size(), log.get())) > 0) {
            std::fwrite(block.data(), 1, n, old.get());
        }
        // Closes the log before it is removed or emptied.
        log.reset();
        std::error_code ec;
        if (!std::filesystem::remove(path_, ec)) {
            // The lines are in the archive now: empty the log so they are not copied twice.
            openFile(path_, "wb");
        }
    } else {
        std::error_code ec;
        if (!std::filesystem::remove(archive, ec)) {
            writeLogLine(3, "ATTENTION: Could not delete old logfile! ");
        }
        std::filesystem::rename(path_, archive, ec);
        if (ec) {
            writeLogLine(3, "ATTENTION: Could not rename logfile! ");
        }
    }
    writeLogLine(3, std::string("Creating new log file. ") +
                        (tooOld ? "Previous log file more than 7 days old"
                                : "Previous file more than 1,000,000 bytes"));
    writeLogLine(3, "Moved previous log to <logfile>.old");
    return 0;
}

} // namespace kdx
