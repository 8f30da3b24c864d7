#pragma once

// The PTO section's printers: PTO 1 and 2, PTO 3 and 4 (each when its input is assigned), and
// the two standard-mode lines of one PTO. Every value is read when its line is printed.

#include "outputtarget.h"
#include "sectionsource.h"

namespace qwl3::report {

void DisplayPTO12(ReportOutputTarget& ReportContent, SectionSource& source);
void DisplayPTO34(ReportOutputTarget& ReportContent, SectionSource& source);

// "Single speed control:" and "Park brake check for PTO:", as the PTO screen decodes its
// option and engagement and dropout words.
void DisplayPTOStandard(const ReadControlWords& words, ReportOutputTarget& ReportContent);

// The hold minimum speed flag of a PTO option word, as the custom PTO screen decodes it.
bool ptoHoldsMinimum(std::uint16_t option);

} // namespace qwl3::report
