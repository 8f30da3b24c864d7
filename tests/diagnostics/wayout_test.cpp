// TVX3's main window closed at each wait of every screen that changes the truck for its own
// work. The close is held until the running sequence has ended; the screen then unloads with
// exchanges allowed, so its restores run, and only then the port closes. At the simulated
// truck: RAM and EEPROM as before the screen opened, or with the screen's own save whole; both
// controllers linked off; nothing written after the close that the sequence did not need.
#include "table_images.h"
#include "tvx3_fixture.h"

#include "session/sessionstate.h"
#include "session/utility.h"

#include "profile.h"

#include <QTimer>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace tvx3test;
using platform::MsgBoxResult;

constexpr std::uint8_t Vecu = 142;
constexpr std::uint8_t Eecu = 128;

// The default truck's tables the cases change, by table number, with their directory entries.
constexpr std::uint8_t OptionTable = 15;      // entry 224
constexpr std::uint8_t UnprotectedTable = 21; // entry 234
constexpr std::uint8_t FleetTable = 14;       // entry 244
constexpr std::uint8_t PedalTable = 8;
constexpr std::size_t TripCodesByte = 40;
constexpr std::size_t GovernorByte = 2;
constexpr std::size_t CruiseDetectedByte = 3;
constexpr std::size_t SinglePedalByte = 27;

// Every table of both controllers, RAM and EEPROM, by (controller, table).
using Images = testsupport::TableImages;

// A byte that the screen's own work leaves changed, as RAM and EEPROM then hold it.
struct Changed {
    std::uint8_t table;
    std::size_t offset;
    std::uint8_t ram;
    std::uint8_t eeprom;
};

// A table write of the vehicle controller: (table, offset, first byte).
using Write = std::tuple<int, int, int>;

class WayOut;

struct WayOutCase {
    const char* name;
    // The truck and the box answers, before the program starts.
    std::function<void(WayOut&)> prepare;
    // The buttons clicked from the main menu on; each is waited for until enabled.
    std::vector<const char*> clicks;
    // The wait to close in: true once the truck has received what marks it.
    std::function<bool(WayOut&)> when;
    // What the screen's own work leaves on the truck (its save held whole).
    std::vector<Changed> changed;
    // The writes the sequence still needs after the close (its restores).
    std::vector<Write> afterClose;
    // The box that ends the sequence, when it ends with one.
    QString lastBox = {};
    // The program's own choices, once it has started.
    std::function<void()> chosen = {};
    // The screen's own work changes tables the truck keeps alike in RAM and EEPROM (instead
    // of the bytes listed in `changed`).
    bool ownWork = false;
};

class WayOut : public Tvx3Truck, public ::testing::WithParamInterface<WayOutCase> {
public:
    void SetUp() override {
        Tvx3Truck::SetUp();
        sim::loadProfile(truck(), sim::defaultProfile());
        truck().setBroadcastInterval(0ms);
    }

    // One byte of a table, in RAM and EEPROM.
    void setByte(std::uint8_t table, std::uint16_t entry, std::size_t offset, std::uint8_t value) {
        Bytes image = side(Vecu)->ramImage(table).value();
        image.at(offset) = value;
        side(Vecu)->addTable(table, image, entry);
    }
    void answer(MsgBoxResult result) { boxes.answer(result); }
    void tripCodesOn() { setByte(FleetTable, 244, TripCodesByte, 1); }
    void engineStopped() { side(Vecu)->setEntry(111, Bytes{0, 0}); }

    Images images() {
        Images out;
        for (const std::uint8_t mid : {Vecu, Eecu})
            testsupport::addTableImages(out, mid, *side(mid));
        return out;
    }

    // Table writes to the vehicle controller among the messages from `from` on.
    std::vector<Write> writes(std::size_t from = 0) {
        std::vector<Write> out;
        for (const auto& [mid, table, offset, first] :
             testsupport::tableWrites(truck().received(), from))
            if (mid == Vecu)
                out.emplace_back(table, offset, first);
        return out;
    }
    bool wrote(std::uint8_t table) {
        for (const Write& w : writes())
            if (std::get<0>(w) == table)
                return true;
        return false;
    }
    // Messages to a controller with this proprietary id and first data byte.
    int sent(std::uint8_t mid, std::uint8_t id, std::uint8_t first) {
        int n = 0;
        for (const Bytes& m : truck().received())
            if (m.size() >= 6 && m[0] == 172 && m[1] == 254 && m[2] == mid && m[3] == id &&
                m[5] == first)
                ++n;
        return n;
    }
    int reads() { return sent(Vecu, 95, 'R') + sent(Eecu, 95, 'R'); }

    // Closes the main window from inside the kernel's next wait once `when` holds.
    void closeWhen(const std::function<bool()>& when) {
        auto* poll = new QTimer(window.get());
        QObject::connect(poll, &QTimer::timeout, window.get(), [this, poll, when] {
            if (!when() || !session::InsideWait())
                return;
            poll->stop();
            closedInWait = true;
            closedAt = truck().received().size();
            window->close();
        });
        poll->start(1);
    }

    bool closedInWait = false;
    std::size_t closedAt = 0;
};

TEST_P(WayOut, TheTruckIsLeftAsFound) {
    const WayOutCase& c = GetParam();
    if (c.prepare)
        c.prepare(*this);
    started();
    if (c.chosen)
        c.chosen();
    Images expected = images();
    for (const Changed& b : c.changed) {
        expected.ram.at({Vecu, b.table}).at(b.offset) = b.ram;
        expected.eeprom.at({Vecu, b.table}).at(b.offset) = b.eeprom;
    }
    for (std::size_t i = 0; i < c.clicks.size(); ++i) {
        const char* name = c.clicks[i];
        ASSERT_TRUE(waitFor([&] {
            auto* b = control<QAbstractButton>(name);
            return b && b->isEnabled();
        })) << name;
        if (i + 1 == c.clicks.size())
            closeWhen([&] { return c.when(*this); });
        click(name);
    }
    ASSERT_TRUE(waitFor([&] { return !window->isVisible(); }, 120s));
    EXPECT_TRUE(closedInWait);
    EXPECT_FALSE(session::sessionState().PortOpen);
    const Images after = images();
    if (c.ownWork) {
        bool changed = false;
        for (const auto& [table, ram] : after.ram) {
            if (ram == expected.ram.at(table))
                continue;
            changed = true;
            EXPECT_EQ(after.eeprom.at(table), ram) << table.first << "/" << table.second;
        }
        EXPECT_TRUE(changed);
    } else {
        EXPECT_EQ(after.ram, expected.ram);
        EXPECT_EQ(after.eeprom, expected.eeprom);
    }
    EXPECT_EQ(writes(closedAt), c.afterClose);
    EXPECT_FALSE(side(Vecu)->linkOn());
    EXPECT_FALSE(side(Eecu)->linkOn());
    if (!c.lastBox.isEmpty()) {
        ASSERT_FALSE(boxes.shown().empty());
        EXPECT_EQ(boxes.shown().back().text, c.lastBox);
    }
}

const WayOutCase Cases[] = {
    {"vehicle information during its first read",
     [](WayOut& t) { t.tripCodesOn(); },
     {"Diagnostics", "VehicleInformationDisplay"},
     [](WayOut& t) { return !t.ramMonitorReads().empty(); },
     {},
     {}},
    {"vehicle information between the trip codes switched off and their save",
     [](WayOut& t) { t.tripCodesOn(); },
     {"Diagnostics", "VehicleInformationDisplay"},
     [](WayOut& t) { return t.wrote(FleetTable); },
     {},
     {{FleetTable, TripCodesByte, 1}}},
    {"governor toggle between its write and its save",
     [](WayOut& t) {
         t.tripCodesOn();
         t.engineStopped();
     },
     {"Diagnostics", "VehicleInformationDisplay", "GovernorType"},
     [](WayOut& t) { return t.wrote(UnprotectedTable); },
     {{UnprotectedTable, GovernorByte, 16, 16}},
     {{FleetTable, TripCodesByte, 1}}},
    {"adaptive cruise between its write and its save",
     [](WayOut& t) {
         t.engineStopped();
         t.side(Vecu)->setEntry(588, Bytes{2});
         t.setByte(UnprotectedTable, 234, CruiseDetectedByte, 1);
         t.answer(MsgBoxResult::Yes);
     },
     {"Diagnostics", "cmdAdaptCruiseCtlSts"},
     [](WayOut& t) { return t.wrote(UnprotectedTable); },
     {{UnprotectedTable, CruiseDetectedByte, 0, 0}},
     {},
     "Normal Cruise now enabled until Adaptive Cruise is repaired or re-enabled.\r\nPlease "
     "notify driver that Adaptive Cruise has been disabled and Normal Cruise is enabled."},
    {"pedal calibration while it polls",
     [](WayOut& t) {
         t.controller(Vecu)->setData(234, bytesOf("7QZ379A01"));
         t.side(Vecu)->setEntry(797, Bytes{1});
         t.setByte(OptionTable, 224, 96, 0);
         t.side(Vecu)->addTable(PedalTable, Bytes(32, 0));
         t.side(Vecu)->setRequestByte({PedalTable, SinglePedalByte, 1, 3});
         t.answer(MsgBoxResult::Yes);
     },
     {"Diagnostics", "cmdCalPedal"},
     [](WayOut& t) { return t.wrote(PedalTable); },
     {{PedalTable, SinglePedalByte, 0, 1}},
     {},
     "Throttle Pedal Calibration Successful.  Please remember to recycle the power."},
    {"vehicle data log during its load",
     {},
     {"Diagnostics", "VehicleDataLogDisplay"},
     [](WayOut& t) { return t.reads() > 0; },
     {},
     {}},
    {"maintenance log during its load",
     {},
     {"Diagnostics", "maintenance"},
     [](WayOut& t) { return t.reads() > 0; },
     {},
     {}},
    {"programming history during its load",
     {},
     {"Diagnostics", "Command1"},
     [](WayOut& t) { return t.reads() > 0; },
     {},
     {}},
    {"trip reset during its reset request",
     [](WayOut& t) { t.answer(MsgBoxResult::Yes); },
     {"Diagnostics", "VehicleDataLogDisplay", "cmdReset"},
     [](WayOut& t) { return !t.side(Vecu)->resetCommands().empty(); },
     {},
     {},
     {},
     {},
     true},
    {"live monitor during its activation reads",
     {},
     {"MonitorParams", "NextB"},
     [](WayOut& t) { return t.sent(Vecu, 73, 255) > 0; },
     {},
     {},
     {},
     [] {
         for (auto& row : tvx3::programData().ParamCatalogue)
             row.Selected = row.caption == "PTO 1 Road Speed Limit" ? 1 : 0;
     }},
};

INSTANTIATE_TEST_SUITE_P(EveryScreen, WayOut, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<WayOutCase>& info) {
                             std::string name;
                             for (const char ch : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

} // namespace
