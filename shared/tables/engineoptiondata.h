#pragma once

// EngineOptionData (engine controller table 5) of the earlier engine controller: the byte that
// tells whether the engine offers the ambient air temperature option of idle shutdown (1
// offered). Its offset depends on the engine software type. No screen writes it.

#include "tables/parameter.h"

namespace tables::EngineOptionData {

inline constexpr int TableNumber = 5;

inline constexpr Parameter AmbientOptionType5{.name = "AmbientOptionType5",
                                              .entry = TableNumber,
                                              .source = Source::EngineTable,
                                              .offset = 616};
inline constexpr Parameter AmbientOptionType7{.name = "AmbientOptionType7",
                                              .entry = TableNumber,
                                              .source = Source::EngineTable,
                                              .offset = 196};
inline constexpr Parameter AmbientOptionType8And9{.name = "AmbientOptionType8And9",
                                                  .entry = TableNumber,
                                                  .source = Source::EngineTable,
                                                  .offset = 355};

// What an engine software type says of the ambient option.
enum class AmbientOption {
    Read,               // the byte of ambientOption(type) tells
    OfferedWithoutRead, // the later engine family (types 100 and above)
    NotOffered,
};
AmbientOption ambientOptionOf(int engineSoftwareType);
// The option byte of an engine software type whose option is read; null for the others.
const Parameter* ambientOption(int engineSoftwareType);

// The boost pressure and ambient air temperature sensor option bytes (1 installed) of the
// earlier engine parts; the first row whose part the engine's software part holds decides.
struct SensorOptionBytes {
    const char* part;
    int boostPressure;
    int ambientAirTemperature;
};
inline constexpr SensorOptionBytes SensorOptionsByPart[] = {
    {"7QZ317", 617, 616}, {"7QZ319", 2327, 2326}, {"7QZ326", 197, 196},
    {"7QZ327", 356, 355}, {"7QZ363", 356, 355},   {"7QZ375", 357, 356},
};
// The humidity sensor (1 installed) of part 7QZ375.
inline constexpr int HumiditySensor = 355;
// Not 0: the transmission gear position comes over J1939.
inline constexpr int TransGearPositionOnJ1939 = 994;
// Not 0: an Ultrashift transmission is configured in the engine controller.
inline constexpr int UltrashiftConfigured = 20387;

inline constexpr const Parameter* Parameters[] = {&AmbientOptionType5, &AmbientOptionType7,
                                                  &AmbientOptionType8And9};

} // namespace tables::EngineOptionData
