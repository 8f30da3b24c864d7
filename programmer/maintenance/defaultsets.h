#pragma once

// The recommended interval sets of the defaults dialogs as data: which value boxes of the
// grid a set writes and with which texts, the engine type that needs the short haul choice,
// and the message that confirms a set. Only value boxes (distance, engine hours, interval)
// are written; alarm boxes never.

#include "tables/units.h"

#include <optional>
#include <string>
#include <vector>

namespace qwl3::maintenance {

enum class DefaultSet { LineHaul1, LineHaul2, ShortHaul, ShortHaulType1, ShortHaulType2 };

// The engine software type whose oil items differ.
inline constexpr int OilEngineType = 9;

// One column's values: miles (nullopt: the box is emptied), engine hours, interval in the
// column's own time unit.
struct DefaultValues {
    std::optional<int> miles;
    int hours = 0;
    int interval = 0;
    bool operator==(const DefaultValues&) const = default;
};

// A set's values for a screen column (0..14) on an engine type; nullopt when the set leaves
// the column as it is (the oil columns of Short Haul on the oil engine type, chosen in the
// short haul dialog).
std::optional<DefaultValues> defaultValues(DefaultSet set, int column, int engineType);

struct BoxText {
    int box = 0; // 1..90
    std::string text;
    bool operator==(const BoxText&) const = default;
};

// The boxes a set writes, in column order, distance first, then engine hours, then interval.
// With Predictive Oil Change the oil columns are left out. A distance is the miles times the
// unit system's distance factor, rounded half away from zero; 0 stays "0".
std::vector<BoxText> defaultTexts(DefaultSet set, int engineType, bool predictiveOilChange,
                                  const tables::Units& units);

// Short Haul asks the short haul dialog for its oil items.
bool choosesShortHaulType(DefaultSet set, int engineType, bool predictiveOilChange);

// The confirmation after a set was written; nullopt: none (Short Haul on the oil engine type
// without the short haul dialog).
std::optional<std::string> defaultsMessage(DefaultSet set, int engineType);

} // namespace qwl3::maintenance
