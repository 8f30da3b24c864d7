/*
 * Keeps the single ProgramData, built on first use; a reset assigns over it, so references stay
 * valid.
 */
#include "diagnostics/shell/programdata.h"

namespace tvx3 {

namespace {
ProgramData& instance() {
    static ProgramData data;
    return data;
}
} // namespace

ProgramData& programData() {
    return instance();
}

void resetProgramData() {
    instance() = ProgramData{};
}

} // namespace tvx3
