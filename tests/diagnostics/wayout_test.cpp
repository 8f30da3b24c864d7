// TVX3's main window closed at each wait of every screen that changes the truck for its own
// work. The close is held until the running sequence has ended; the screen then unloads with
// exchanges allowed, so its restores run, and only then the port closes. At the simulated
// truck: RAM and EEPROM as before the screen opened, or with the screen's own save whole; both
// controllers linked off; nothing written after the close that the sequence did not need.
#include "table_images.h"
#include "test_clock.h"
#include "tvx3_fixture.h"

#include "session/sessionstate.h"
#include "session/utility.h"

#include "profile.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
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
constexpr std::uint8_t FaultReportTable = 30; // entry 726: two bytes, then four 40-byte records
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
    // The message that marks the wait, when the sequence has only a short wait left after it:
    // the truck answers nothing from it on until the close, so that the test, however late it
    // sees the mark, still closes inside that wait.
    std::function<bool(const Bytes&)> holdFrom = {};
};

// The default truck, without broadcasts, and what the cases set up and look at.
class WayOutTruck : public Tvx3Truck {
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

    // The images now, with the bytes a sequence itself leaves changed.
    Images imagesWith(const std::vector<Changed>& changed) {
        Images out = images();
        for (const Changed& b : changed) {
            out.ram.at({Vecu, b.table}).at(b.offset) = b.ram;
            out.eeprom.at({Vecu, b.table}).at(b.offset) = b.eeprom;
        }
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
    // A message to a controller with this proprietary id and first data byte.
    static std::function<bool(const Bytes&)> proprietary(std::uint8_t mid, std::uint8_t id,
                                                         std::uint8_t first) {
        return [=](const Bytes& m) {
            return m.size() >= 6 && m[0] == 172 && m[1] == 254 && m[2] == mid && m[3] == id &&
                   m[5] == first;
        };
    }
    int sent(std::uint8_t mid, std::uint8_t id, std::uint8_t first) {
        const auto all = truck().received();
        return static_cast<int>(std::count_if(all.begin(), all.end(), proprietary(mid, id, first)));
    }
    int reads() { return sent(Vecu, 95, 'R') + sent(Eecu, 95, 'R'); }

    // Closes the main window from inside the kernel's next wait once `when` holds. The
    // truck's answers held back (holdRepliesFrom) go once it has.
    void closeWhen(const std::function<bool()>& when) {
        auto* poll = new QTimer(window.get());
        QObject::connect(poll, &QTimer::timeout, window.get(), [this, poll, when] {
            if (!when() || !session::InsideWait())
                return;
            poll->stop();
            closedInWait = true;
            closedAt = truck().received().size();
            window->close();
            truck().releaseReplies();
        });
        poll->start(1);
    }

    bool closedInWait = false;
    std::size_t closedAt = 0;

private:
    const testsupport::TestClock answered_{testsupport::AnsweringTruckClock};
};

class WayOut : public WayOutTruck, public ::testing::WithParamInterface<WayOutCase> {};

TEST_P(WayOut, TheTruckIsLeftAsFound) {
    const WayOutCase& c = GetParam();
    if (c.prepare)
        c.prepare(*this);
    started();
    if (c.chosen)
        c.chosen();
    Images expected = imagesWith(c.changed);
    for (std::size_t i = 0; i < c.clicks.size(); ++i) {
        const char* name = c.clicks[i];
        ASSERT_TRUE(waitFor([&] {
            auto* b = control<QAbstractButton>(name);
            return b && b->isEnabled();
        })) << name;
        if (i + 1 == c.clicks.size()) {
            if (c.holdFrom)
                truck().holdRepliesFrom(c.holdFrom);
            closeWhen([&] { return c.when(*this); });
        }
        click(name);
    }
    ASSERT_TRUE(waitFor([&] { return !window->isVisible(); }, 120s))
        << "closed in a wait: " << closedInWait;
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
     },
     false,
     WayOut::proprietary(Vecu, 73, 255)},
};

INSTANTIATE_TEST_SUITE_P(EveryScreen, WayOut, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<WayOutCase>& info) {
                             std::string name;
                             for (const char ch : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

// A way out pressed at each wait of a screen or dialog that changes the truck: the screen takes
// no click while it waits, so the sequence runs to its end; the screen's unload then runs its
// restores as ordinary exchanges. At the simulated truck: RAM and EEPROM as before the screen
// opened (or with the screen's own work whole), only the restores written after the press, both
// controllers linked off once the main window has closed.
class PressedAtAWait;

struct PressCase {
    const char* name;
    std::function<void(PressedAtAWait&)> prepare;
    // The buttons clicked from the main menu on; the last one starts the sequence.
    std::vector<const char*> clicks;
    // The wait to press in: true once the truck has received what marks it.
    std::function<bool(PressedAtAWait&)> when;
    // The way out pressed there: a button of the open screen, or of the dialog shown.
    const char* press;
    std::vector<Changed> changed;
    // The writes after the press: the sequence's own last ones and the restores.
    std::vector<Write> afterPress;
    // What the technician does in the dialog the last click opens (nothing: no dialog).
    std::function<void(PressedAtAWait&, QDialog*)> inDialog = {};
    // Checks of the sequence's own end.
    std::function<void(PressedAtAWait&)> check = {};
    std::function<void()> chosen = {};
};

class PressedAtAWait : public WayOutTruck {
public:
    // RAM-monitor entries read from the vehicle controller from message `from` on.
    std::vector<int> entriesRead(std::size_t from = 0) {
        std::vector<int> out;
        const auto& all = truck().received();
        for (std::size_t i = from; i < all.size(); ++i) {
            const Bytes& m = all[i];
            if (m.size() >= 9 && m[0] == 172 && m[1] == 254 && m[2] == Vecu && m[3] == 95 &&
                m[5] == 'R' && m[6] == 255)
                out.push_back(m[7] | m[8] << 8);
        }
        return out;
    }
    // The last entry read since the dialog's OK (or since the start).
    int lastEntryRead() {
        const std::vector<int> read = entriesRead(okAt);
        return read.empty() ? -1 : read.back();
    }
    std::vector<Bytes> idleMessages() {
        std::vector<Bytes> out;
        for (const Bytes& m : truck().received())
            if (m.size() == 4 && m[0] == 172 && m[1] == 188)
                out.push_back(m);
        return out;
    }
    bool clearSent() {
        for (const Bytes& m : truck().received())
            if (m.size() >= 6 && m[0] == 172 && m[1] == 195)
                return true;
        return false;
    }
    void historyMode() {
        side(Vecu)->setEntry(728, Bytes{0x81});
        setByte(UnprotectedTable, 234, FaultModeByte, 0x81);
    }

    // Presses the way out from inside the next wait once `when` holds.
    void pressWhen(const std::function<bool()>& when, const char* name) {
        auto* poll = new QTimer(window.get());
        QObject::connect(poll, &QTimer::timeout, window.get(), [this, poll, when, name] {
            if (!when() || !session::InsideWait())
                return;
            QWidget* area = QApplication::activeModalWidget();
            if (!area)
                area = window->currentScreen();
            auto* button = area ? area->findChild<QAbstractButton*>(name) : nullptr;
            if (!button || !button->isVisible())
                return;
            poll->stop();
            pressedAt = truck().received().size();
            pressed = true;
            QTest::mouseClick(button, Qt::LeftButton);
        });
        poll->start(1);
    }
    // Acts in the dialog once it is shown, once.
    void inDialog(const std::function<void(QDialog*)>& act) {
        auto* poll = new QTimer(window.get());
        QObject::connect(poll, &QTimer::timeout, window.get(), [poll, act] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            poll->stop();
            act(dialog);
        });
        poll->start(5);
    }

    // Holds the truck's answer to the table access that opens the wait to press in until the
    // press, once: on a loaded machine the answer could otherwise end the wait before the poll
    // above had run in it. `when` runs on the truck's thread, on what the truck received.
    void holdAnswerUntilPressed(const std::function<bool()>& when) {
        auto held = std::make_shared<std::atomic<bool>>(false);
        for (const std::uint8_t mid : {Vecu, Eecu}) {
            controller(mid)->setProprietaryHandler(
                TableAccessId, [this, held, when, side = side(mid)](
                                   sim::Controller& c, const sim::ProprietaryMessage& m,
                                   sim::Controller::Replies& out) {
                    if (!pressed && when() && !held->exchange(true)) {
                        const auto limit = std::chrono::steady_clock::now() + 30s;
                        while (!pressed && std::chrono::steady_clock::now() < limit)
                            std::this_thread::sleep_for(1ms);
                    }
                    side->handle(c, m, out);
                    for (const auto& [pid, value] : side->liveValues())
                        c.setParameter(pid, value);
                });
        }
    }

    static constexpr std::uint8_t TableAccessId = 95;
    static constexpr std::size_t FaultModeByte = 4;
    std::atomic<bool> pressed = false;
    std::size_t pressedAt = 0;
    std::atomic<std::size_t> okAt = 0;
    std::vector<int> dialogResults;
};

class PressedAtEachWait : public PressedAtAWait, public ::testing::WithParamInterface<PressCase> {};

// The fault table's clear of the vehicle controller, from the main menu.
const std::vector<const char*> FaultTableClear = {"FaultCodes", "FaultTable", "ClearFaultCodes"};
// The clear's own change, done before any of its waits: the reporter's records are gone.
void reporterCleared(Images& expected) {
    for (auto* image : {&expected.ram, &expected.eeprom}) {
        Bytes& table = image->at({Vecu, FaultReportTable});
        std::fill(table.begin() + 2, table.end(), std::uint8_t{0});
    }
}

TEST_P(PressedAtEachWait, TheTruckIsLeftAsFound) {
    const PressCase& c = GetParam();
    if (c.prepare)
        c.prepare(*this);
    started();
    if (c.chosen)
        c.chosen();
    Images expected = imagesWith(c.changed);
    if (c.clicks == FaultTableClear)
        reporterCleared(expected);
    for (std::size_t i = 0; i < c.clicks.size(); ++i) {
        const char* name = c.clicks[i];
        ASSERT_TRUE(waitFor([&] {
            auto* b = control<QAbstractButton>(name);
            return b && b->isEnabled();
        })) << name;
        if (i + 1 == c.clicks.size()) {
            holdAnswerUntilPressed([&] { return c.when(*this); });
            pressWhen([&] { return c.when(*this); }, c.press);
            if (c.inDialog)
                inDialog([&](QDialog* d) { c.inDialog(*this, d); });
        }
        click(name);
    }
    ASSERT_TRUE(waitFor([&] {
        return pressed && !session::InsideWait() && !QApplication::activeModalWidget() &&
               window->currentScreen() && !window->currentScreen()->waiting();
    }));
    if (c.check)
        c.check(*this);
    window->close();
    ASSERT_TRUE(waitFor([&] { return !window->isVisible(); }, 120s));
    EXPECT_FALSE(session::sessionState().PortOpen);
    const Images after = images();
    EXPECT_EQ(after.ram, expected.ram);
    EXPECT_EQ(after.eeprom, expected.eeprom);
    EXPECT_EQ(writes(pressedAt), c.afterPress);
    EXPECT_FALSE(side(Vecu)->linkOn());
    EXPECT_FALSE(side(Eecu)->linkOn());
}

// The fault table's clear of the vehicle controller: the trip codes on, the question answered.
const auto ClearWithTripCodesOn = [](PressedAtAWait& t) {
    t.tripCodesOn();
    t.answer(MsgBoxResult::Ok);
};
const auto ClearInHistoryMode = [](PressedAtAWait& t) {
    ClearWithTripCodesOn(t);
    t.historyMode();
};
const std::vector<Write> TripCodesBackOn = {{FleetTable, TripCodesByte, 1}};
// Bit 7 of the fault report mode byte cleared by the clear, in RAM only.
const Changed ModeByteCleared = {UnprotectedTable, PressedAtAWait::FaultModeByte, 0x01, 0x81};

// The idle speed dialog opened from the live monitor: 600 rpm, then OK.
const std::vector<const char*> IdleSpeedChange = {"MonitorParams", "NextB", "ChangeIdle"};
const auto IdleSpeedOk = [](PressedAtAWait& t, QDialog* d) {
    QObject::connect(d, &QDialog::finished, [&t](int r) { t.dialogResults.push_back(r); });
    d->findChild<QLineEdit*>("IdleValue")->setText("600");
    t.okAt = t.truck().received().size();
    d->findChild<QPushButton*>("OK")->click();
};
const auto IdleSpeedSent = [](PressedAtAWait& t) {
    EXPECT_EQ(t.dialogResults, std::vector<int>{QDialog::Accepted});
    // The second message may still be on its way to the truck when the dialog has ended.
    t.waitFor([&t] { return t.idleMessages().size() >= 2; }, 5s);
    EXPECT_EQ(t.idleMessages(), (std::vector<Bytes>(2, Bytes{172, 188, 0x60, 0x09})));
};
const auto OnlyPtoRoadSpeed = [] {
    for (auto& row : tvx3::programData().ParamCatalogue)
        row.Selected = row.caption == "PTO 1 Road Speed Limit" ? 1 : 0;
};
const auto AfterOkRead = [](int entry) {
    return [entry](PressedAtAWait& t) { return t.okAt > 0 && t.lastEntryRead() == entry; };
};

const PressCase PressCases[] = {
    {"fault table Back during its load",
     [](PressedAtAWait& t) { t.tripCodesOn(); },
     {"FaultCodes", "FaultTable"},
     [](PressedAtAWait& t) { return t.wrote(FleetTable); },
     "Back",
     {},
     TripCodesBackOn},
    {"fault table clear Back during the fault report mode read",
     ClearWithTripCodesOn,
     FaultTableClear,
     [](PressedAtAWait& t) { return t.clearSent() && t.lastEntryRead() == 728; },
     "Back",
     {},
     TripCodesBackOn},
    {"fault table clear Back during the fault reporter reset",
     ClearWithTripCodesOn,
     FaultTableClear,
     [](PressedAtAWait& t) { return !t.side(Vecu)->resetCommands().empty(); },
     "Back",
     {},
     TripCodesBackOn},
    {"fault table clear in history mode Back during the fault report mode read",
     ClearInHistoryMode,
     FaultTableClear,
     [](PressedAtAWait& t) { return t.clearSent() && t.lastEntryRead() == 728; },
     "Back",
     {ModeByteCleared},
     {{UnprotectedTable, PressedAtAWait::FaultModeByte, 0x01}, TripCodesBackOn[0]}},
    {"fault table clear in history mode Back during the unprotected table number read",
     ClearInHistoryMode,
     FaultTableClear,
     [](PressedAtAWait& t) { return t.clearSent() && t.lastEntryRead() == 234; },
     "Back",
     {ModeByteCleared},
     {{UnprotectedTable, PressedAtAWait::FaultModeByte, 0x01}, TripCodesBackOn[0]}},
    {"fault table clear in history mode Back during the mode byte write",
     ClearInHistoryMode,
     FaultTableClear,
     [](PressedAtAWait& t) { return t.wrote(UnprotectedTable); },
     "Back",
     {ModeByteCleared},
     TripCodesBackOn},
    {"idle speed Cancel during the engine speed read",
     {},
     IdleSpeedChange,
     AfterOkRead(111),
     "Cancel",
     {},
     {},
     IdleSpeedOk,
     IdleSpeedSent,
     OnlyPtoRoadSpeed},
    {"idle speed Cancel during the park brake read",
     {},
     IdleSpeedChange,
     AfterOkRead(203),
     "Cancel",
     {},
     {},
     IdleSpeedOk,
     IdleSpeedSent,
     OnlyPtoRoadSpeed},
    {"idle speed Cancel during the pedal read",
     {},
     IdleSpeedChange,
     AfterOkRead(104),
     "Cancel",
     {},
     {},
     IdleSpeedOk,
     IdleSpeedSent,
     OnlyPtoRoadSpeed},
    {"idle speed Cancel between its two messages",
     {},
     IdleSpeedChange,
     [](PressedAtAWait& t) { return t.idleMessages().size() == 1; },
     "Cancel",
     {},
     {},
     IdleSpeedOk,
     IdleSpeedSent,
     OnlyPtoRoadSpeed},
};

INSTANTIATE_TEST_SUITE_P(EveryWait, PressedAtEachWait, ::testing::ValuesIn(PressCases),
                         [](const ::testing::TestParamInfo<PressCase>& info) {
                             std::string name;
                             for (const char ch : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

} // namespace
