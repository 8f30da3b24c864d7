#include "optiontables.h"

#include "session/dalform.h"

namespace qwl3 {

int EngineOptionData::AmbientOptionOffset(int engineSoftwareType) {
    switch (engineSoftwareType) {
    case 5:
        return 616;
    case 7:
        return 196;
    case 8:
    case 9:
        return 355;
    default:
        return engineSoftwareType >= 100 ? OfferedWithoutRead : NotOffered;
    }
}

namespace {

// One option byte; a failed read counts as 0.
bool optionSet(int offset) {
    const session::TableText t = session::Get_From_Table(OptionData::Index, offset, 1);
    return t.ok && !t.text.empty() && t.text[0] != '\0';
}

} // namespace

InstalledComponents ReadInstalledComponents(int step) {
    InstalledComponents c;
    if (step >= 13) {
        c.flags.AllisonInstalled = optionSet(OptionData::Allison);
        if (c.flags.AllisonInstalled)
            c.transmissionLine = "Allison Transmission Installed";
    }
    if (step >= 76) {
        if (optionSet(OptionData::Liberant))
            c.transmissionLine = "Liberant Transmission Installed";
        if (optionSet(OptionData::UltraShift))
            c.transmissionLine = "UltraShift Transmission Installed";
    }
    c.engineLine = "Kelvor Engine Installed";
    if (step >= 17) {
        c.flags.Top2Installed = optionSet(OptionData::Top2);
        if (c.flags.Top2Installed)
            c.transmissionLine = "Super 10 Top 2 Tranmission Installed";
        c.flags.OtherMakeEngine = optionSet(OptionData::EngineMake);
        if (c.flags.OtherMakeEngine)
            c.engineLine = "Cummins Engine Installed";
    }
    return c;
}

} // namespace qwl3
