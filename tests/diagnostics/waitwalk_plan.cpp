#include "waitwalk_plan.h"

#include "session/profile.h"
#include "session/sessionstate.h"
#include "session/utility.h"

#include "pid254_side.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <set>

namespace waitwalk {

using sim::Bytes;

const WalkRun& walkRun() {
    static const WalkRun run = [] {
        WalkRun r;
        if (const char* seed = std::getenv("KDOR_WAITWALK_SEED"); seed && *seed)
            r.seed = static_cast<unsigned>(std::strtoul(seed, nullptr, 10));
        else
            r.seed = static_cast<unsigned>(std::chrono::duration_cast<std::chrono::hours>(
                                               std::chrono::system_clock::now().time_since_epoch())
                                               .count() /
                                           24);
        const char* full = std::getenv("KDOR_WAITWALK_FULL");
        r.full = full && std::string(full) == "1";
        if (const char* only = std::getenv("KDOR_WAITWALK_ONLY"))
            r.only = only;
        if (const char* way = std::getenv("KDOR_WAITWALK_WAY"))
            r.way = way;
        std::cout << "KDOR_WAITWALK_SEED=" << r.seed << (r.full ? " KDOR_WAITWALK_FULL=1" : "")
                  << std::endl;
        return r;
    }();
    return run;
}

std::vector<std::size_t> waitsToWalk(std::size_t waits, std::size_t most, const WalkRun& run) {
    std::vector<std::size_t> out;
    if (run.full)
        most = MostWaitsOfAFullSweep;
    const std::size_t stride = run.full || waits <= most ? 1 : (waits + most - 1) / most;
    for (std::size_t k = run.seed % stride; k < waits && out.size() < most; k += stride)
        out.push_back(k);
    return out;
}

std::vector<std::string> someOf(const std::vector<std::string>& buttons, const WalkRun& run) {
    if (run.full || buttons.size() <= ButtonsOfADialog)
        return buttons;
    std::vector<std::string> out;
    for (std::size_t i = 0; i < ButtonsOfADialog; ++i)
        out.push_back(buttons[(run.seed + i) % buttons.size()]);
    return out;
}

std::vector<GateTruck> gateTrucks(const sim::Truck& truck, const std::vector<int>& startupEntries,
                                  const WalkRun& run) {
    std::vector<GateTruck> out;
    auto vecu = truck.controller(session::VecuMid);
    const auto id = vecu ? vecu->data(234) : std::nullopt;
    const std::vector<std::int16_t>& steps = session::tvx3Profile().supportedSteps;
    if (!id || id->size() < 6 || steps.empty())
        return out;
    const auto atStep = [base = *id](int step) {
        return [base, step](sim::Truck& t) {
            Bytes at = base;
            at[4] = static_cast<std::uint8_t>('0' + step / 10 % 10);
            at[5] = static_cast<std::uint8_t>('0' + step % 10);
            t.controller(session::VecuMid)->setData(234, at);
        };
    };
    const int latest = steps.back();
    const auto own = session::SoftwareIdStep(std::string(id->begin(), id->end()));
    if (own != latest)
        out.push_back({"step " + std::to_string(latest), atStep(latest)});
    std::set<int> flags;
    auto side = vecu->proprietarySide();
    for (const int entry : startupEntries) {
        const auto held = side ? side->entry(static_cast<std::uint16_t>(entry)) : std::nullopt;
        if (held && *held == Bytes{0})
            flags.insert(entry);
    }
    for (const int entry : flags)
        out.push_back(
            {"step " + std::to_string(latest) + ", entry " + std::to_string(entry) + " set",
             [entry, toLatest = atStep(latest)](sim::Truck& t) {
                 toLatest(t);
                 t.controller(session::VecuMid)
                     ->proprietarySide()
                     ->setEntry(static_cast<std::uint16_t>(entry), Bytes{1});
             }});
    if (run.full)
        for (const int step : steps)
            if (step != latest && own != step)
                out.push_back({"step " + std::to_string(step), atStep(step)});
    return out;
}

} // namespace waitwalk
