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
    void SetUp() override {
        Tvx3Truck::SetUp();
        // The engine controller's software id, its engine speed following the cutout test.
        controller(128)->setData(234, bytesOf("X317*326*7QZ5200"));
        controller(128)->setParameter(190, 2400); // 600 rpm
        controller(128)->setBroadcast({190});
        side(128)->setTestLive(1, 190, 2000, 2400); // 500 rpm with a cylinder cut
        // DiagControlData with the service brake failure parameter at 188-189.
        Bytes diagControl(190, 0);
        diagControl[188] = 0x5A;
        diagControl[189] = 0x01;
        side(142)->addTable(DiagControlTable, diagControl, 232);
        // Trip codes on in the fleet data table.
        Bytes fleet = side(142)->ramImage(FleetTable).value();
        fleet[40] = 1;
        side(142)->addTable(FleetTable, fleet, 244);
        setConditions(0, 0, 0, 1);
    }

    // Vehicle speed, engine speed, pedal and parking brake in the vehicle controller's RAM
    // monitor.
    void setConditions(int speed, int engine, int pedal, int parkBrake) {
        auto word = [](int v) {
            return Bytes{static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>(v >> 8)};
        };
        side(142)->setEntry(103, word(speed));
        side(142)->setEntry(111, word(engine));
        side(142)->setEntry(104, word(pedal));
        side(142)->setEntry(203, Bytes{static_cast<std::uint8_t>(parkBrake)});
    }

    void openScreen() {
        started();
        truck().setBroadcastInterval(50ms);
        click("SpecialDiagnostic");
        ASSERT_NE(screen("SpecialDiags"), nullptr);
        ASSERT_TRUE(waitFor([&] { return control("cbBack")->isEnabled(); }));
    }

    // Test messages the tool sent (message 68), from the MID on.
    std::vector<Bytes> testMessages() {
        std::vector<Bytes> out;
        for (const Bytes& m : truck().received())
            if (m.size() >= 7 && m[0] == 172 && m[1] == 254 && m[3] == 68)
                out.push_back(m);
        return out;
    }
    // The test messages other than the library's status polls.
    std::vector<Bytes> commands() {
        auto all = testMessages();
        std::erase_if(all, [](const Bytes& m) { return m[6] == 2; });
        return all;
    }
    bool stopSent(std::uint8_t mid, std::uint8_t test) {
        const auto c = commands();
        return std::find(c.begin(), c.end(), Bytes{172, 254, mid, 68, 2, test, 0}) != c.end();
    }

    int indicator(const char* name) { return control<QLabel>(name)->property("indicator").toInt(); }
    QString caption(const char* name) { return control(name)->text(); }
    QString messages() { return text("Text1"); }

    // Prepares the cylinder cutout test with cylinder n checked by the mouse.
    void prepareCutout(int cylinder) {
        click("cbCylinderTest");
        ASSERT_EQ(caption("cbCylinderTest"), "Start Test");
        const std::string box = "SSCheck1(" + std::to_string(cylinder - 1) + ")";
        click(box.c_str());
    }
    void startCutout(int cylinder) {
        prepareCutout(cylinder);
        truck().clearReceived();
        click("cbCylinderTest");
        ASSERT_EQ(caption("cbCylinderTest"), "Stop Test");
    }
};

} // namespace tvx3test
