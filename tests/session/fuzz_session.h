#pragma once

// The session kernel of a program against the stand-in datalink library of the fuzz targets
// (fuzz_dalcore.cpp), its clock run so fast that a wait for an answer that never comes ends
// at once.

#include "fuzz_dalcore.h"
#include "recording_dialogs.h"

#include "clock/clock.h"
#include "session/dalcorelibrary.h"
#include "session/profile.h"
#include "session/sessionstate.h"
#include "tables/units.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>

#include <sys/prctl.h>

namespace platform {
void setClockRate(const ClockRate& rate);
}

namespace fuzzsession {

class FuzzLink {
public:
    // Starts an input: its first byte picks the program (its lowest bit: QWL3 or TVX3) and
    // one of its steps; the rest are the answers. The software step chosen.
    int start(std::span<const std::uint8_t> input) {
        const std::uint8_t pick = input.empty() ? 0 : input[0];
        if (!input.empty())
            input = input.subspan(1);
        select(pick % 2 == 0 ? session::qwl3Profile() : session::tvx3Profile());
        session::SessionState& s = session::sessionState();
        const auto& steps = profile_->supportedSteps;
        const int step = steps[(pick / 2) % steps.size()];
        s.KDOR_Step_Number = static_cast<std::int16_t>(step);
        s.replyBuffer.clear();
        s.QuitRequested = false;
        dialogs_->shown.clear();
        script_(input.data(), input.size());
        return step;
    }

    const session::Profile& profile() const { return *profile_; }
    sessiontest::RecordingDialogs& dialogs() { return *dialogs_; }

private:
    void select(const session::Profile& profile) {
        if (profile_ == &profile)
            return;
        profile_ = &profile;
        platform::setClockRate({1000000, 0, 0});
        // The kernel's pauses of a few clock nanoseconds end without the default 50 us slack.
        ::prctl(PR_SET_TIMERSLACK, 1UL);
        dialogs_ = sessiontest::freshSession(profile);
        std::string error;
        session::sessionState().dalcore = session::DalcoreLibrary::load(FUZZ_DALCORE_PATH, &error);
        if (!session::sessionState().dalcore) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::abort();
        }
        script_ = reinterpret_cast<FuzzDalcoreScript>(
            session::sessionState().dalcore->symbol("fuzzDalcoreScript"));
        if (!script_)
            std::abort();
    }

    const session::Profile* profile_ = nullptr;
    std::shared_ptr<sessiontest::RecordingDialogs> dialogs_;
    FuzzDalcoreScript script_ = nullptr;
};

// The three unit systems, English, Metric and Imperial, for the decoders' texts.
inline const std::array<tables::Units, 3>& allUnits() {
    static const std::array<tables::Units, 3> units = {
        tables::unitsFor(tables::UnitSystem::English), tables::unitsFor(tables::UnitSystem::Metric),
        tables::unitsFor(tables::UnitSystem::Imperial)};
    return units;
}

} // namespace fuzzsession
