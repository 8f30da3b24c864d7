#pragma once

// The cruise control and electronic hand throttle sections' printers. Both read their option
// and requirement words first, then each value right before its line.

#include "outputtarget.h"
#include "sectionsource.h"

namespace qwl3::report {

void DisplayCDCruise(ReportOutputTarget& ReportContent, SectionSource& source);
void DisplayCDThrottle(ReportOutputTarget& ReportContent, SectionSource& source);

} // namespace qwl3::report
