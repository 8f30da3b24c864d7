/*
 * Keeps a watchdog and an optional armed scope on it, filled by arm() and emptied by disarm().
 */
#include "fixture_watch.h"

#include "loop_watchdog.h"

#include <optional>

namespace testsupport {

struct FixtureWatch::State {
    LoopWatchdog dog;
    // Declared after the watchdog so that it is destroyed first.
    std::optional<LoopWatchdog::Armed> armed;
};

FixtureWatch::FixtureWatch() : state_(std::make_unique<State>()) {}

FixtureWatch::~FixtureWatch() = default;

void FixtureWatch::arm() {
    // A repeated arm() ends the earlier scope first.
    state_->armed.emplace(state_->dog);
}

void FixtureWatch::disarm() {
    state_->armed.reset();
}

void FixtureWatch::beat() {
    state_->dog.beat();
}

LoopWatchdog& FixtureWatch::dog() {
    return state_->dog;
}

} // namespace testsupport
