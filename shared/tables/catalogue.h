#pragma once

// The catalogue: every controller table whose parameters are declared here, by its directory
// entry (or engine table number), for the report and for checks over all parameters.

#include "tables/parameter.h"

#include <span>
#include <string_view>

namespace tables {

struct Table {
    std::string_view name; // the table's name in the system: "CustomerData"
    Source source;
    int entry;
    std::span<const Parameter* const> parameters;
};

std::span<const Table> catalogue();
// The table of a directory entry (or engine table number); null when none is declared.
const Table* findTable(Source source, int entry);
// A parameter by its name; null when there is none.
const Parameter* findParameter(std::string_view name);

} // namespace tables
