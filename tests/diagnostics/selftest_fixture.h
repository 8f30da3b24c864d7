#pragma once

// The self-test screen against the simulated truck: the truck set up for the tests, the
// screen opened from the main menu, and what the tool sent.
#include "tvx3_fixture.h"

#include <QLabel>

#include <algorithm>
#include <vector>

namespace tvx3test {

constexpr std::uint8_t DiagControlTable = 65;
constexpr std::uint8_t FleetTable = 14;
constexpr std::uint8_t VehicleDataTable = 11;

class SpecialDiagsTest : public Tvx3Truck {
protected:
    void SetUp() override;

    // Vehicle speed, engine speed, pedal and parking brake in the vehicle controller's RAM
    // monitor.
    void setConditions(int speed, int engine, int pedal, int parkBrake);

    void openScreen();

    // Test messages the tool sent (message 68), from the MID on.
    std::vector<Bytes> testMessages();
    // The test messages other than the library's status polls.
    std::vector<Bytes> commands();
    bool stopSent(std::uint8_t mid, std::uint8_t test);

    int indicator(const char* name);
    QString caption(const char* name);
    QString messages();

    // Prepares the cylinder cutout test with cylinder n checked by the mouse.
    void prepareCutout(int cylinder);
    void startCutout(int cylinder);
};

} // namespace tvx3test
