#pragma once

// The programming history display's reads from both controllers and the text they give.

#include <string>

namespace tvx3::records {

struct HistoryLoad {
    std::string text;    // the listing; empty when the first group could not be read
    std::string failure; // the status-line text of the last failed read; empty when none
};

// Reads the sections of the step (the engine's unless it is of another make, in the layout
// of the advanced family or the earlier one) and lists them.
HistoryLoad Load_Historys(int step, bool otherMakeEngine, bool advancedEngine);

} // namespace tvx3::records
