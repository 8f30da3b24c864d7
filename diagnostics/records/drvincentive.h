#pragma once

// The driver incentive dialog's values: where each is read and how its raw word is shown.

#include "session/unittables.h"

#include "tables/parameter.h"

#include <array>
#include <optional>
#include <string>

namespace tvx3::records {

enum class IncentiveKind { Speed, Economy };

struct IncentiveValue {
    const char* label;              // objectName
    const char* prefix;             // the caption before the value
    const tables::Parameter& field; // its table's directory entry and offset; read as 2 bytes
    IncentiveKind kind;
};

inline constexpr int IncentiveValueCount = 7;
extern const std::array<IncentiveValue, IncentiveValueCount> IncentiveValues;

// The caption of a value from its raw word (speeds in km/h x 256, economies in hundredths of
// mpg), in the unit system of the tables; nothing read: "N/A".
std::string incentiveCaption(const IncentiveValue& value, std::optional<unsigned> word,
                             const session::UnitNamesRecord& names,
                             const session::UnitFactorsRecord& factors);

} // namespace tvx3::records
