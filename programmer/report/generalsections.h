#pragma once

// The general and vocational features sections' printers.

#include "outputtarget.h"
#include "sectionsource.h"

#include <cstdint>
#include <string_view>

namespace qwl3::report {

// Derives the Super 10 Top 2 flag first (false at step 16 and below, else from OptionData byte
// 15; kept as it was when that byte cannot be read) and prints with it.
void DisplayCDGen(ReportOutputTarget& ReportContent, SectionSource& source, bool& Top2Installed);
// The same with the program-wide flag.
void DisplayCDGen(ReportOutputTarget& ReportContent, SectionSource& source);

void DisplayCDVocation(ReportOutputTarget& ReportContent, SectionSource& source);

// The switch function of an input assignment nibble.
std::string_view switchSettingText(std::uint8_t nibble);

} // namespace qwl3::report
