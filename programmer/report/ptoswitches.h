#pragma once

// The engagement, dropout and temporary dropout requirement blocks of one PTO in the PTO
// section: all eight inputs besides the PTO's own switch, two a line, decoded as the editors
// decode them. The four PTOs' printers differ only in the other PTOs they name, one title and
// their spacing (the table in the source file).

#include "outputtarget.h"
#include "sectionsource.h"

namespace qwl3::report {

// PTO `pto` (1 to 4) from its words as read; a block whose mask or state word was not read
// prints "N/A" for each input.
void DisplayPTOSwitches(int pto, const ReadControlWords& words, ReportOutputTarget& ReportContent);

} // namespace qwl3::report
