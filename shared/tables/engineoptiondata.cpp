#include "tables/engineoptiondata.h"

namespace tables::EngineOptionData {

AmbientOption ambientOptionOf(int engineSoftwareType) {
    if (ambientOption(engineSoftwareType))
        return AmbientOption::Read;
    return engineSoftwareType >= 100 ? AmbientOption::OfferedWithoutRead
                                     : AmbientOption::NotOffered;
}

const Parameter* ambientOption(int engineSoftwareType) {
    switch (engineSoftwareType) {
    case 5:
        return &AmbientOptionType5;
    case 7:
        return &AmbientOptionType7;
    case 8:
    case 9:
        return &AmbientOptionType8And9;
    default:
        return nullptr;
    }
}

} // namespace tables::EngineOptionData
