/*
 * Prepares a simulated truck for tests of the self-test screen and gives them shared steps and
 * readings. SetUp puts engine data, tables and conditions on the base truck; openScreen must then
 * run before the cutout steps, which click controls on that screen. What the program sent is read
 * back from the truck's received messages, narrowed by testMessages, commands and stopSent in
 * turn.
 */
#include "selftest_fixture.h"

#include "stop_case.h"

namespace tvx3test {

void SpecialDiagsTest::SetUp() {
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
    // Only this byte changes; the rest of the table goes back as it was read.
    fleet[40] = 1;
    side(142)->addTable(FleetTable, fleet, 244);
    setConditions(0, 0, 0, 1);
}

void SpecialDiagsTest::setConditions(int speed, int engine, int pedal, int parkBrake) {
    // Low byte first: 300 (0x012C) becomes 2C 01.
    auto word = [](int v) {
        return Bytes{static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>(v >> 8)};
    };
    side(142)->setEntry(103, word(speed));
    side(142)->setEntry(111, word(engine));
    side(142)->setEntry(104, word(pedal));
    side(142)->setEntry(203, Bytes{static_cast<std::uint8_t>(parkBrake)});
}

void SpecialDiagsTest::openScreen() {
    started();
    truck().setBroadcastInterval(50ms);
    click("SpecialDiagnostic");
    if (!screen("SpecialDiags"))
        testsupport::stopCase("the self-test screen did not open: the screen " + shownScreen());
    // An enabled cbBack is taken as the sign that loading has finished.
    if (!waitFor([&] { return control("cbBack")->isEnabled(); }))
        testsupport::stopCase("the self-test screen did not load");
}

std::vector<Bytes> SpecialDiagsTest::testMessages() {
    std::vector<Bytes> out;
    for (const Bytes& m : truck().received())
        if (m.size() >= 7 && m[0] == 172 && m[1] == 254 && m[3] == 68)
            out.push_back(m);
    return out;
}

std::vector<Bytes> SpecialDiagsTest::commands() {
    auto all = testMessages();
    std::erase_if(all, [](const Bytes& m) { return m[6] == 2; });
    return all;
}

bool SpecialDiagsTest::stopSent(std::uint8_t mid, std::uint8_t test) {
    const auto c = commands();
    // The whole message must match, so a longer one or a last byte other than 0 does not count.
    return std::find(c.begin(), c.end(), Bytes{172, 254, mid, 68, 2, test, 0}) != c.end();
}

int SpecialDiagsTest::indicator(const char* name) {
    return control<QLabel>(name)->property("indicator").toInt();
}

QString SpecialDiagsTest::caption(const char* name) {
    return control(name)->text();
}

QString SpecialDiagsTest::messages() {
    return text("Text1");
}

void SpecialDiagsTest::prepareCutout(int cylinder) {
    click("cbCylinderTest");
    ASSERT_EQ(caption("cbCylinderTest"), "Start Test");
    // Cylinders count from 1, the check boxes from 0: cylinder 3 is SSCheck1(2).
    const std::string box = "SSCheck1(" + std::to_string(cylinder - 1) + ")";
    click(box.c_str());
}

void SpecialDiagsTest::startCutout(int cylinder) {
    prepareCutout(cylinder);
    // Cleared after the preparation, so later readings hold only what was sent from the start
    // click on.
    truck().clearReceived();
    click("cbCylinderTest");
    ASSERT_EQ(caption("cbCylinderTest"), "Stop Test");
}

} // namespace tvx3test
