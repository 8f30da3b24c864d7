#pragma once

// Helpers shared by the self-test screen's source files.

#include "diagnostics/livedata/selftestscreen.h"

#include "session/dalcoreextras.h"
#include "session/dalcorelibrary.h"
#include "session/utility.h"

#include <QString>

#include <span>

namespace tvx3::livedata::selftestui {

namespace sp = ::livedata::selftest;

inline const std::string CrLf = "\r\n";
inline constexpr int GaugeMaximum = 2500;
// What a cylinder box says while a measuring test's button is enabled.
inline const std::string SingleCylinderNote =
    CrLf + "Changing to a single cylinder test will reinitialize the test data buffers." + CrLf +
    CrLf;

inline bool contains(const QString& text, const char* part) {
    return text.contains(QLatin1String(part), Qt::CaseInsensitive);
}

inline QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

template <class F> F* dalExport(const char* name) {
    return session::dalcoreExport<F>(name);
}

inline std::int32_t readPid(std::uint8_t mid, std::uint32_t pid) {
    auto* f = dalExport<decltype(::readPID)>("readPID");
    return f ? f(mid, pid) : -1;
}

inline sp::RamMonitorReader vehicleRamMonitor() {
    return [](int index, int count, std::span<std::uint8_t> out) {
        return session::ReadRamMonitor(index, count, out);
    };
}

} // namespace tvx3::livedata::selftestui

namespace tvx3::livedata {

// The screen's wait for a controller, its controls shown disabled meanwhile.
class SpecialDiags::Busy {
public:
    explicit Busy(SpecialDiags& screen)
        : screen_(screen), outermost_(!screen.waiting()), wait_(screen) {
        if (outermost_)
            screen_.setEnabled(false);
    }
    ~Busy() {
        if (outermost_)
            screen_.setEnabled(true);
    }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    SpecialDiags& screen_;
    bool outermost_;
    Wait wait_;
};

} // namespace tvx3::livedata
