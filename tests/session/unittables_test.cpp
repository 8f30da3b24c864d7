/*
 * Selects a unit system, lets the session rebuild its unit names and factors, and compares the
 * result with expected values. Index 0 is English, 1 metric and 2 imperial. The table-driven tests
 * start a new session for every row, so nothing carries over from one system to the next, while
 * the later ones switch systems within a single session. The factors are checked twice: against
 * fixed numbers, and then against each other through worked conversions, so a wrong number copied
 * into both code and table can still be caught.
 */
#include "recording_dialogs.h"

#include "session/sessionstate.h"
#include "session/settings.h"

#include <gtest/gtest.h>

#include <string>

using namespace session;
using sessiontest::freshSession;

namespace {

// The literal is split because a hex escape takes in every hex digit that follows it: F and C are
// hex digits, so written in one piece the last byte would run on as \xBAF, which does not fit a
// char.
const std::string DegF = "\xC2\xBA"
                         "F";
const std::string DegC = "\xC2\xBA"
                         "C";

// The order matters: the first call sets the unit flags in the settings, and the second derives
// the names and factors from them. Without the second, the tables would still describe the
// previous system.
void useUnits(int index) {
    SetUnitFlags(index);
    SetGlobalVars();
}

} // namespace

TEST(UnitTables, NamesOfEachSystem) {
    struct Case {
        int index;
        const char *distance, *distanceLong, *speed, *volume, *volumeLong, *economy;
        std::string temperature;
        const char *revs, *torque;
    } cases[] = {
        {0, "miles", "miles", "mph", "gal.", "gallons", "mpg", DegF, "revs/mile", "lb-ft"},
        {1, "kms.", "kilometers", "kph", "ltr.", "liters", "kpl", DegC, "revs/km", "Newton-m"},
        {2, "miles", "miles", "mph", "imp. gal.", "imperial gallons", "imp. mpg", DegC, "revs/mile",
         "lb-ft"},
    };
    // The index is streamed into every check, because EXPECT_* carries on after a failure and the
    // message would not otherwise tell which row it came from.
    for (const auto& c : cases) {
        freshSession(qwl3Profile());
        useUnits(c.index);
        const UnitNamesRecord& n = sessionState().UnitNames;
        EXPECT_EQ(n.Distance, c.distance) << c.index;
        EXPECT_EQ(n.DistanceLong, c.distanceLong) << c.index;
        EXPECT_EQ(n.Speed, c.speed) << c.index;
        EXPECT_EQ(n.Volume, c.volume) << c.index;
        EXPECT_EQ(n.VolumeLong, c.volumeLong) << c.index;
        EXPECT_EQ(n.Economy, c.economy) << c.index;
        EXPECT_EQ(n.Temperature, c.temperature) << c.index;
        EXPECT_EQ(n.RevsPerDistance, c.revs) << c.index;
        EXPECT_EQ(n.Torque, c.torque) << c.index;
    }
}

// Economy and VolumeDivisor have no column here; the conversion test below covers them.
TEST(UnitTables, FactorsOfEachSystem) {
    struct Case {
        int index;
        float distance, fromKm, distanceCount, volume, volumeCount, tempScale, tempOffset, torque,
            speedDiv, rateDiv;
    } cases[] = {
        {0, 1, 0.62137f, 0.0062137f, 1, 0.002642f, 1, 0, 1, 412, 412},
        {1, 1.60934f, 1, 0.01f, 3.785f, 0.01f, 1.8f, 32, 1.35582f, 256, 256},
        {2, 1, 0.62137f, 0.0062137f, 0.83267f, 0.0021999141f, 1.8f, 32, 1, 412, 412},
    };
    for (const auto& c : cases) {
        freshSession(qwl3Profile());
        useUnits(c.index);
        const UnitFactorsRecord& f = sessionState().UnitFactors;
        EXPECT_FLOAT_EQ(f.Distance, c.distance) << c.index;
        EXPECT_FLOAT_EQ(f.DistanceFromKm, c.fromKm) << c.index;
        EXPECT_FLOAT_EQ(f.DistanceCount, c.distanceCount) << c.index;
        EXPECT_FLOAT_EQ(f.Volume, c.volume) << c.index;
        EXPECT_FLOAT_EQ(f.VolumeCount, c.volumeCount) << c.index;
        EXPECT_FLOAT_EQ(f.TempScale, c.tempScale) << c.index;
        EXPECT_FLOAT_EQ(f.TempOffset, c.tempOffset) << c.index;
        EXPECT_FLOAT_EQ(f.Torque, c.torque) << c.index;
        EXPECT_FLOAT_EQ(f.SpeedDivisor, c.speedDiv) << c.index;
        EXPECT_FLOAT_EQ(f.RateDivisor, c.rateDiv) << c.index;
    }
}

// Each factor checked against the conversion it stands for, as a screen shows it.
TEST(UnitTables, FactorsGiveTheRightDisplayedValues) {
    struct Case {
        int index;
        // Metric: 10 * 1.60934 / 3.785 = 4.25 km per litre. Imperial: 10 / 0.83267 = 12.01, as the
        // larger gallon carries the car further.
        double economyOf10Mpg; // to 2 decimals
        double oneLitreShown;
        double kmhOf412Counts; // controller speed word 412 = 1.609 km/h
    } cases[] = {
        {0, 10.00, 0.26, 1.0},
        {1, 4.25, 1.00, 1.609},
        {2, 12.01, 0.22, 1.0},
    };
    for (const auto& c : cases) {
        freshSession(qwl3Profile());
        useUnits(c.index);
        const UnitFactorsRecord& f = sessionState().UnitFactors;
        // The tolerance is half of the last displayed decimal.
        EXPECT_NEAR(10 * f.Economy, c.economyOf10Mpg, 0.005) << c.index;
        // One litre is 100 counts of 0.01 l, so English gives 100 * 0.002642 = 0.26 gallons.
        EXPECT_NEAR(100 * f.VolumeCount, c.oneLitreShown, 0.005) << c.index;
        // A stored volume of one display unit in 0.01 l counts, and back.
        EXPECT_NEAR(f.VolumeDivisor * f.VolumeCount, 1.0, 0.001) << c.index;
        // Stored speeds: value / 412 * Distance, and SpeedDivisor gives the same unit.
        EXPECT_NEAR(412.0 / 412 * f.Distance, c.kmhOf412Counts, 0.001) << c.index;
        // Metric gives 412 / 256 = 1.6094, within 0.001 of 1.609; in the other two systems 412 /
        // 412 gives 1 mph.
        EXPECT_NEAR(412.0 / f.SpeedDivisor, c.kmhOf412Counts, 0.001) << c.index;
        // A mile shown in the display unit, from miles and from kilometres.
        EXPECT_NEAR(f.Distance, 1.609344 * f.DistanceFromKm, 0.001) << c.index;
        EXPECT_NEAR(f.DistanceCount, f.DistanceFromKm / 100, 1e-6) << c.index;
        // Volume per US gallon against volume per 0.01 l.
        EXPECT_NEAR(f.Volume, f.VolumeCount * 378.541, 0.01) << c.index;
        // 212 F shown: 212 in English, 100 in the Celsius systems.
        EXPECT_NEAR((212 - f.TempOffset) / f.TempScale, c.index == 0 ? 212 : 100, 1e-4) << c.index;
    }
}

// One session goes through all the switches, so a name left over from the previous system would
// show. Metric comes before both of the others to prove that the name changes back.
TEST(UnitTables, AccelerationNameOfTheProgrammingProgram) {
    freshSession(qwl3Profile());
    useUnits(1);
    EXPECT_EQ(sessionState().UnitNames.Acceleration, "kph/sec");
    useUnits(0);
    EXPECT_EQ(sessionState().UnitNames.Acceleration, "mph/sec");
    useUnits(1);
    EXPECT_EQ(sessionState().UnitNames.Acceleration, "kph/sec");
    useUnits(2);
    EXPECT_EQ(sessionState().UnitNames.Acceleration, "mph/sec");
}

TEST(UnitTables, DiagnosticsProgramHasNoAccelerationName) {
    freshSession(tvx3Profile());
    for (int index : {0, 1, 2}) {
        useUnits(index);
        EXPECT_EQ(sessionState().UnitNames.Acceleration, "") << index;
    }
    // The other names and factors are still filled in for this profile, so the empty name above
    // does not come from tables that were never built.
    useUnits(2);
    EXPECT_EQ(sessionState().UnitNames.Volume, "imp. gal.");
    EXPECT_EQ(sessionState().UnitNames.Temperature, DegC);
    EXPECT_FLOAT_EQ(sessionState().UnitFactors.Volume, 0.83267f);
    EXPECT_FLOAT_EQ(sessionState().UnitFactors.Distance, 1.0f);
}

TEST(UnitTables, MetricWinsWhenBothFlagsAreSet) {
    freshSession(qwl3Profile());
    // The flags are set directly because an index selects just one system. If imperial won, the
    // volume would be "imp. gal." and the divisor about 454.6 instead of 100.
    sessionState().settings.MetricUnits = true;
    sessionState().settings.ImperialUnits = true;
    SetGlobalVars();
    EXPECT_EQ(sessionState().UnitNames.Volume, "ltr.");
    EXPECT_FLOAT_EQ(sessionState().UnitFactors.VolumeDivisor, 100.0f);
}
