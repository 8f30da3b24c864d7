#pragma once

// The configuration program's stand-ins in the tests. A fixture names a marker file
// (KDOR_PREFS_MARKER) and may list choices (KDOR_PREFS_VALUES: "name=text" for a text,
// "name:=number" for a number, separated by ';'); each run of a stand-in writes the choices
// into the Common key of the store and adds a line to the marker. A fixture may also hold the
// stand-ins open (KDOR_PREFS_HOLD names a file): a run then stays open, as the technician's
// program would, while that file exists. KDOR_PREFS_STAY_MS keeps a
// stand-in open that many milliseconds first. Each run also notes the window it was started
// over (KDOR_CALLER_WINDOW). With KDOR_PREFS_FRESH_STORE set, the kernel tests' stand-in first
// prepares a store without a Common key as the configuration program does on its start.

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport {

inline const std::string PrefsCommonKey = "Software\\Kelvor Zoruda, Inc\\Common";
inline constexpr const char* PrefsMarkerVariable = "KDOR_PREFS_MARKER";
inline constexpr const char* PrefsValuesVariable = "KDOR_PREFS_VALUES";
inline constexpr const char* PrefsHoldVariable = "KDOR_PREFS_HOLD";
// The longest a held stand-in stays open: a caller that never lets it go ends its case.
inline constexpr std::chrono::seconds PrefsLongestHold{10};
inline constexpr const char* PrefsStayVariable = "KDOR_PREFS_STAY_MS";
inline constexpr const char* PrefsCallerVariable = "KDOR_CALLER_WINDOW";
inline constexpr const char* PrefsFreshStoreVariable = "KDOR_PREFS_FRESH_STORE";

// Points the stand-ins at a marker, with no choices.
inline void pointPrefsStandIn(const std::filesystem::path& marker) {
    setenv(PrefsMarkerVariable, marker.c_str(), 1);
    unsetenv(PrefsValuesVariable);
}

inline void releasePrefsStandIn() {
    unsetenv(PrefsMarkerVariable);
    unsetenv(PrefsValuesVariable);
    unsetenv(PrefsHoldVariable);
    unsetenv(PrefsStayVariable);
    unsetenv(PrefsFreshStoreVariable);
}

// Keeps the stand-ins open from their next run while it lives (at most PrefsLongestHold each);
// let() lets a run that is open end.
class PrefsStandInHold {
public:
    explicit PrefsStandInHold(std::filesystem::path file) : file_(std::move(file)) {
        std::ofstream(file_) << "hold\n";
        setenv(PrefsHoldVariable, file_.c_str(), 1);
    }
    ~PrefsStandInHold() {
        let();
        unsetenv(PrefsHoldVariable);
    }
    PrefsStandInHold(const PrefsStandInHold&) = delete;
    PrefsStandInHold& operator=(const PrefsStandInHold&) = delete;
    void let() {
        std::error_code ignored;
        std::filesystem::remove(file_, ignored);
    }

private:
    std::filesystem::path file_;
};

// A stand-in's run stays open while the fixture holds it.
inline void stayWhileHeld() {
    const char* hold = std::getenv(PrefsHoldVariable);
    if (!hold)
        return;
    const auto until = std::chrono::steady_clock::now() + PrefsLongestHold;
    while (std::filesystem::exists(hold) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// A stand-in's stay, before it does anything.
inline void stayAsAsked() {
    if (const char* ms = std::getenv(PrefsStayVariable); ms && *ms)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::strtol(ms, nullptr, 10)));
}

// How many times a stand-in ran: the lines of the marker.
inline int prefsStandInRuns(const std::filesystem::path& marker) {
    std::ifstream in(marker);
    int n = 0;
    for (std::string line; std::getline(in, line);)
        ++n;
    return n;
}

// A stand-in's run, once it has prepared the store: the choices, then the mark.
template <class Store> void storePrefsChoices(Store& store, const char* marker) {
    const char* listed = std::getenv(PrefsValuesVariable);
    std::stringstream values(listed ? listed : "");
    std::string item;
    while (std::getline(values, item, ';')) {
        if (const auto n = item.find(":="); n != std::string::npos)
            store.setDword(PrefsCommonKey, item.substr(0, n),
                           static_cast<std::uint32_t>(std::stoul(item.substr(n + 2))));
        else if (const auto t = item.find('='); t != std::string::npos)
            store.setString(PrefsCommonKey, item.substr(0, t), item.substr(t + 1));
    }
    const char* caller = std::getenv(PrefsCallerVariable);
    std::ofstream(marker, std::ios::app) << "ran over " << (caller ? caller : "-") << "\n";
}

// The windows the stand-in's runs were started over, in order ("-" for none).
inline std::vector<std::string> prefsStandInCallers(const std::filesystem::path& marker) {
    std::ifstream in(marker);
    std::vector<std::string> callers;
    for (std::string line; std::getline(in, line);)
        callers.push_back(line.substr(line.rfind(' ') + 1));
    return callers;
}

} // namespace testsupport
