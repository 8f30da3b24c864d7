// The benchmarks' build of the fixtures' watch: no watchdog, nothing armed.
#include "fixture_watch.h"

namespace testsupport {

struct FixtureWatch::State {};

FixtureWatch::FixtureWatch() = default;

FixtureWatch::~FixtureWatch() = default;

void FixtureWatch::arm() {}

void FixtureWatch::disarm() {}

void FixtureWatch::beat() {}

} // namespace testsupport
