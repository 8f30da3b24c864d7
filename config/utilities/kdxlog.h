#pragma once

#include "kdxconfig.h"
#include "kdxerror.h"

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>

namespace kdx {

// What the logger needs from outside: the time, and message boxes.
struct LogHooks {
    std::function<std::time_t()> now = [] { return std::time(nullptr); };
    // Shows a box (owned: with the active window as owner) and returns the button number.
    std::function<int(const std::string& text, const std::string& caption, std::uint32_t type,
                      bool owned)>
        messageBox;
    // The application's own error box with an OK button.
    std::function<void(const std::string& text)> errorBox;
};

// The log in the folder "log" under the base folder (empty: the current directory). One
// line per event, "MM/DD/YY HH:MM L<level> - <text>" and CR LF, opened and closed per line.
class CKdxLog {
public:
    // Log size above which the clean-up starts a new log.
    static constexpr std::uintmax_t kSizeLimit = 1'000'000;

    CKdxLog(const Settings& settings, LogHooks hooks, std::filesystem::path baseDir = {});

    void updateAppLogLevel();
    void writeLogLine(std::int32_t level, const std::string& text);
    void trace(std::int32_t level, std::int32_t code, const std::string& text);
    void setArchiveOnCleanup(std::int32_t flag) { archiveOnCleanup_ = flag; }
    int kdxMessageBox(const std::string& text, const std::string& caption, std::uint32_t type);
    int cleanUpLog();

    // The log file's path for the current log file name; empty when the name is not a plain
    // file name (separators or "..").
    std::filesystem::path logPath() const;
    // The archive beside the log: the name up to its first "." plus ".old".
    std::filesystem::path archivePath() const;

private:
    void rebuild();

    const Settings& settings_;
    LogHooks hooks_;
    std::filesystem::path baseDir_;
    std::int32_t logOn_;
    std::int32_t level_;
    CKdxError error_;
    bool firstUse_ = true;
    std::int32_t archiveOnCleanup_ = 0;
    std::filesystem::path path_;
};

// True for a plain file name: not empty, no path separators, no "..".
bool isPlainFileName(const std::string& name);

} // namespace kdx
