#pragma once

// The shutdown and cab fan sections: the shutdown sensors, idle shutdown with its exceptions,
// the ambient air temperature option and the timers from CustomerData (238) and OptionData
// (224), and the cab fan override options. The ambient option's engine byte is read only where
// its line is printed.

#include "enginesection.h"
#include "outputtarget.h"
#include "vehiclesections.h"

#include <string>

namespace qwl3::report {

// A stored number (single precision) in the regional form, up to 7 significant digits, no
// trailing zeros ("1.5", "1.666667", "72").
std::string regionalSingle(double value, const QLocale& locale = QLocale());
// The warmup temperature (degrees Celsius + 40) in the technician's unit, a whole number.
float warmupTemperature(unsigned stored);

void DisplayCDShutdown(ReportOutputTarget& target, UnreadValues& unread, EngineReads& engine);
void DisplayCabFan(ReportOutputTarget& target, UnreadValues& unread);

} // namespace qwl3::report
