/*
 * Joins the generated fault records, names and words with the two small tables defined here into a
 * single Dictionary, which callers reach by reference through builtIn().
 */
#include "dictionary.h"
#include "generated.h"

namespace fdict {
namespace {

// The trailer brake controllers share the brake controller's fault records.
constexpr MidRemap MidRemapTable[] = {
    {137, 136},
    {138, 136},
    {139, 136},
};

constexpr const char* ActionTextTable[] = {
    "",
    "MUST BE SERVICED NOW",
    "Ravoror As Soon As Possible",
    "Ravoror at Completion of Trip",
    "Ravoror Required - ENGINE IN LIMP MODE",
    "Ravoror at Next Maintenance Check",
    "ENGINE MAY SHUT DOWN",
    "Data Valid but Above Normal.  SLOW DOWN",
    "Ravoror Required - Engine Power May Be Reduced",
};

} // namespace

const Dictionary& builtIn() {
    // Built on the first call, which C++ makes thread-safe, and shared by later callers.
    static const Dictionary dictionary{
        generated::faultRecords(), MidRemapTable,   generated::midNames(),
        generated::words(),        ActionTextTable,
    };
    return dictionary;
}

} // namespace fdict
