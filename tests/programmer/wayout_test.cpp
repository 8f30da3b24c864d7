// QWL3's main window closed at each wait of every screen that changes the truck for its own
// work, on the default truck. The close is held until the running sequence has ended; the
// screen then leaves with exchanges allowed, so its restores run, and only then the port
// closes. At the simulated truck: RAM and EEPROM as before the screen opened, or with the
// screen's own save whole; nothing written after the close that the sequence did not need.
// And a fleet data byte that the truck refuses to take back is told in a box.
#include "screen_fixture.h"
#include "table_images.h"
#include "whole_program.h"

#include "cdatvecu.h"
#include "engine/cdeecu.h"
#include "engine/upcal.h"
#include "engineidentification.h"
#include "features/shutdown.h"
#include "maintenance/mmonitor.h"
#include "report/report.h"

#include "session/sessionstate.h"
#include "session/utility.h"

#include "profile.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace screentest;

constexpr std::uint8_t Vecu = 142;
constexpr std::uint8_t Eecu = 128;
constexpr std::uint8_t FleetTable = 14; // directory entry 244 of the default truck
constexpr std::size_t TripCodesByte = 40;
constexpr std::uint8_t HistoryTable = 9; // the vehicle controller's programming history

// Every table of both controllers, RAM and EEPROM, by (controller, table).
using Images = testsupport::TableImages;

// A table write: (controller, table, offset, first byte).
using Write = testsupport::TableWrite;

class WayOutTruck : public ScreenTruck {
protected:
    void SetUp() override {
        ScreenTruck::SetUp();
        sim::loadProfile(truck(), sim::defaultProfile());
        truck().setBroadcastInterval(0ms);
        // The trip codes on, so that the screens that identify the engine switch them off.
        Bytes fleet = side(Vecu)->ramImage(FleetTable).value();
        fleet.at(TripCodesByte) = 1;
        side(Vecu)->addTable(FleetTable, fleet, 244);
    }

    // The program's main window with every screen registered, connected; the report's view
    // dialog answered with its Cancel.
    void startProgram() {
        connectedShell();
        answerAsTheOwner();
        showProgram(registerWholeProgram);
        auto* selRep = new QTimer(program.get());
        QObject::connect(selRep, &QTimer::timeout, selRep, [] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dialog && dialog->objectName() == "SelRep")
                if (auto* cancel = dialog->findChild<QPushButton*>("Command3"))
                    cancel->click();
        });
        selRep->start(20);
        truck().clearReceived();
    }

    Images images() {
        Images out;
        for (const std::uint8_t mid : {Vecu, Eecu})
            testsupport::addTableImages(out, mid, *side(mid));
        return out;
    }

    // Where the images differ, as "controller/table RAM" or "controller/table EEPROM".
    static std::vector<std::string> changes(const Images& before, const Images& after) {
        std::vector<std::string> out;
        const auto compare = [&out](const auto& was, const auto& is, const char* kind) {
            for (const auto& [key, bytes] : is) {
                const auto old = was.find(key);
                if (old == was.end() || old->second != bytes)
                    out.push_back(std::to_string(key.first) + "/" + std::to_string(key.second) +
                                  " " + kind);
            }
        };
        compare(before.ram, after.ram, "RAM");
        compare(before.eeprom, after.eeprom, "EEPROM");
        return out;
    }

    // Table writes among the messages from `from` on.
    std::vector<Write> writes(std::size_t from = 0) {
        return testsupport::tableWrites(truck().received(), from);
    }
    bool wrote(std::uint8_t mid, std::uint8_t table) {
        for (const Write& w : writes())
            if (std::get<0>(w) == mid && std::get<1>(w) == table)
                return true;
        return false;
    }
    bool wroteTo(std::uint8_t mid) {
        for (const Write& w : writes())
            if (std::get<0>(w) == mid)
                return true;
        return false;
    }
    std::uint8_t fleetRam() { return side(Vecu)->ramImage(FleetTable).value().at(TripCodesByte); }

    // Closes the main window from inside the screen's waits, once `when` holds: from the
    // kernel's waits, and from the window events of the screen's own waits.
    void closeWhen(const std::function<bool()>& when) {
        auto* poll = new QTimer(program.get());
        const auto closeNow = [this, poll, when] {
            if (closedInWait || !when() || !(session::InsideWait() || screenWaits()))
                return;
            poll->stop();
            closedInWait = true;
            closedAt = truck().received().size();
            if (!pressCancel) {
                program->close();
                return;
            }
            for (auto* frame : program->findChildren<qwl3::ParameterScreenFrame*>())
                QTest::mouseClick(frame->cmdCancel(), Qt::LeftButton);
        };
        QObject::connect(poll, &QTimer::timeout, program.get(), closeNow);
        script->onPump = closeNow;
        poll->start(1);
    }
    // Closes the main window at the next wait after `when` holds (armed by the case).
    std::function<void()> arm;
    // The open screen is loading or saving, or identifies the engine.
    bool screenWaits() const {
        for (auto* frame : program->findChildren<qwl3::ParameterScreenFrame*>())
            if (frame->closeMustWait())
                return true;
        for (auto* id : program->findChildren<qwl3::EngineIdentification*>())
            if (id->running())
                return true;
        return false;
    }

    bool closedInWait = false;
    // The way out is the screen's Cancel, not a close of the main window.
    bool pressCancel = false;
    std::size_t closedAt = 0;
};

class WayOut;

struct WayOutCase {
    const char* name;
    const char* button; // of the main menu
    // Once the screen has opened: what starts the wait, arming the close (nothing: the
    // opening).
    std::function<void(WayOut&)> start;
    // The wait to close in: true once the truck has received what marks it.
    std::function<bool(WayOut&)> when;
    // The screen's own save is held whole: each engine table it changed saved to EEPROM, and
    // its history record; otherwise nothing changed.
    bool saves;
    // The writes the sequence still needs after the close (with a save: its last ones).
    std::vector<Write> afterClose;
    // The screen's password access wrote its programming history record, in RAM only (the
    // save that would commit it did not come).
    bool accessRecord = false;
    // The controller whose tables the screen's save changes.
    std::uint8_t savedTo = Eecu;
    // The way out is the screen's Cancel; the main window is closed once the screen has left.
    bool cancel = false;
};

class WayOut : public WayOutTruck, public ::testing::WithParamInterface<WayOutCase> {
public:
    using WayOutTruck::writes;
    using WayOutTruck::wrote;
    using WayOutTruck::wroteTo;

    // The engine customer data screen, loaded, with its high idle changed and saved.
    void saveEngineCustomerData() {
        auto* screen = program->findChild<qwl3::engine::CDEECU*>();
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(waitLoaded(screen));
        ASSERT_EQ(screen->state(), qwl3::ParameterScreenFrame::State::Editing);
        auto* box = screen->findChild<QLineEdit*>("Text1");
        ASSERT_NE(box, nullptr);
        box->setText(QString::number(box->text().toInt() == 2200 ? 2100 : 2200));
        answer(MsgBoxResult::Yes);
        arm();
        screen->cmdSaveExit()->click();
    }

    // The screen reads its fields, the engine identified (the fleet data byte written 0).
    bool loadingAfterIdentification() {
        if (!wrote(Vecu, FleetTable))
            return false;
        for (auto* id : program->findChildren<qwl3::EngineIdentification*>())
            if (id->running())
                return false;
        for (auto* frame : program->findChildren<qwl3::ParameterScreenFrame*>())
            if (frame->state() == qwl3::ParameterScreenFrame::State::Loading)
                return true;
        return false;
    }

    // A screen of the vehicle controller menu opened, the close armed.
    void openFromVehicleMenu(const char* name, bool armClose = true) {
        qwl3::CDatVECU* menu = program->mainMenu()->vehicleMenu();
        ASSERT_NE(menu, nullptr);
        QPushButton* button = menu->button(name);
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(button->isEnabled()) << name;
        if (armClose)
            arm();
        button->click();
    }

    // The screen of the vehicle controller, loaded, changed by `edit` and saved, the close
    // armed; the save's start marked.
    template <class S> void saveVehicleScreen(const std::function<void(S*)>& edit) {
        auto* screen = program->findChild<S*>();
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(waitLoaded(screen));
        ASSERT_EQ(screen->state(), qwl3::ParameterScreenFrame::State::Editing);
        if (edit)
            edit(screen);
        answer(MsgBoxResult::Yes);
        saveAt = truck().received().size();
        savesAtSave = side(Vecu)->saves().size();
        arm();
        screen->cmdSaveExit()->click();
    }
    // Table saves asked since the save's start.
    std::size_t savesSinceSave() {
        return saveAt == SIZE_MAX ? 0 : side(Vecu)->saves().size() - savesAtSave;
    }
    // Table writes since the save's start.
    std::size_t writesSinceSave() { return saveAt == SIZE_MAX ? 0 : writes(saveAt).size(); }
    bool wroteSinceSave(std::uint8_t table) {
        if (saveAt == SIZE_MAX)
            return false;
        for (const Write& w : writes(saveAt))
            if (std::get<1>(w) == table)
                return true;
        return false;
    }
    std::size_t saveAt = SIZE_MAX;
    std::size_t savesAtSave = 0;

    // The unit pump calibration, loaded, with cylinder 4's code and serial number saved.
    void saveUnitPumpCalibration() {
        auto* screen = program->findChild<qwl3::engine::UPCal*>();
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(waitLoaded(screen));
        ASSERT_EQ(screen->state(), qwl3::ParameterScreenFrame::State::Editing);
        screen->findChild<QComboBox*>("Combo1")->setCurrentIndex(3);
        screen->findChild<QLineEdit*>("Text1")->setText("1A34");
        screen->findChild<QLineEdit*>("txtPumpSN")->setText("NEWSN12345X");
        answer(MsgBoxResult::Ok);
        arm();
        screen->cmdSaveExit()->click();
    }
};

TEST_P(WayOut, TheTruckIsLeftAsFound) {
    const WayOutCase& c = GetParam();
    startProgram();
    const Images before = images();
    QPushButton* button = program->mainMenu()->button(c.button);
    ASSERT_TRUE(button->isEnabled()) << c.button;
    pressCancel = c.cancel;
    arm = [&] { closeWhen([&] { return c.when(*this); }); };
    if (!c.start)
        arm();
    button->click();
    if (c.start)
        c.start(*this);
    if (c.cancel) {
        ASSERT_TRUE(waitUntil(
            [&] {
                return closedInWait && program->findChildren<qwl3::ParameterScreenFrame*>().empty();
            },
            60s));
        program->close();
    }
    ASSERT_TRUE(waitUntil([&] { return !program->isVisible(); }, 60s));
    script->onPump = nullptr;
    EXPECT_TRUE(closedInWait);
    EXPECT_FALSE(session::sessionState().PortOpen);
    const std::vector<std::string> changed = changes(before, images());
    const std::vector<Write> written = writes(closedAt);
    if (c.saves) {
        // The engine's tables saved whole, the vehicle controller's history record added.
        EXPECT_FALSE(changed.empty());
        const std::string saved = std::to_string(c.savedTo) + "/";
        for (const std::string& change : changed)
            EXPECT_TRUE(change.starts_with(saved) || change.starts_with("142/9 RAM")) << change;
        // Whole: each table the save changed is in EEPROM as in RAM.
        const Images after = images();
        for (const auto& [key, bytes] : after.ram) {
            if (key.first == c.savedTo && key.second != HistoryTable &&
                before.ram.at(key) != bytes) {
                EXPECT_EQ(after.eeprom.at(key), bytes) << key.first << "/" << key.second;
            }
        }
        ASSERT_GE(written.size(), c.afterClose.size());
        EXPECT_EQ(
            std::vector<Write>(written.end() - static_cast<std::ptrdiff_t>(c.afterClose.size()),
                               written.end()),
            c.afterClose);
        for (const Write& w : written)
            EXPECT_TRUE(std::get<0>(w) == c.savedTo || std::get<1>(w) == HistoryTable ||
                        std::get<1>(w) == FleetTable)
                << std::get<0>(w) << "/" << std::get<1>(w);
    } else {
        EXPECT_EQ(changed, c.accessRecord ? std::vector<std::string>{"142/9 RAM"}
                                          : std::vector<std::string>{});
        EXPECT_EQ(written, c.afterClose);
    }
}

const auto FleetByteWritten = [](WayOut& t) { return t.wrote(Vecu, FleetTable); };
const std::vector<Write> TripCodesBackOn{{Vecu, FleetTable, TripCodesByte, 1}};

const WayOutCase Cases[] = {
    {"report during the engine identification",
     "CmdViewPrint",
     {},
     FleetByteWritten,
     false,
     TripCodesBackOn},
    {"engine customer data during the engine identification",
     "CmdEngineECU",
     {},
     FleetByteWritten,
     false,
     TripCodesBackOn},
    {"engine customer data between its write and its save", "CmdEngineECU",
     [](WayOut& t) { t.saveEngineCustomerData(); }, [](WayOut& t) { return t.wroteTo(Eecu); }, true,
     TripCodesBackOn},
    {"unit pump calibration between its write and its save", "CmdUnitPump",
     [](WayOut& t) { t.saveUnitPumpCalibration(); }, [](WayOut& t) { return t.wroteTo(Eecu); },
     true, TripCodesBackOn},
    {"unit pump calibration during the engine identification",
     "CmdUnitPump",
     {},
     FleetByteWritten,
     false,
     TripCodesBackOn},
    {"maintenance monitor during the engine identification",
     "CmdMMonitor",
     {},
     FleetByteWritten,
     false,
     TripCodesBackOn,
     true},
    {"shutdown options during the engine identification", "CmdVehicleECU",
     [](WayOut& t) { t.openFromVehicleMenu("cmdShutdown"); }, FleetByteWritten, false,
     TripCodesBackOn, true},
    {"maintenance monitor during its reads after the engine identification",
     "CmdMMonitor",
     {},
     [](WayOut& t) { return t.loadingAfterIdentification(); },
     false,
     TripCodesBackOn,
     true},
    {"shutdown options during its reads after the engine identification", "CmdVehicleECU",
     [](WayOut& t) { t.openFromVehicleMenu("cmdShutdown"); },
     [](WayOut& t) { return t.loadingAfterIdentification(); }, false, TripCodesBackOn, true},
};

// Save/Exit of the maintenance monitor (unchanged: its tables written back as read) and of the
// shutdown options (the coolant temperature sensor switched), closed at each of its waits.
const auto SaveMonitor = [](WayOut& t) { t.saveVehicleScreen<qwl3::maintenance::MMonitor>({}); };
const auto SaveShutdown = [](WayOut& t) {
    t.openFromVehicleMenu("cmdShutdown", false);
    t.saveVehicleScreen<qwl3::Shutdown>(
        [](qwl3::Shutdown* s) { s->findChild<QCheckBox*>("Check1")->click(); });
};
// The n-th table write, or the n-th table save, of the screen's save (its last save commits
// the programming history).
const auto NthWrite = [](std::size_t n) {
    return [n](WayOut& t) { return t.writesSinceSave() >= n; };
};
const auto NthSave = [](std::size_t n) {
    return [n](WayOut& t) { return t.savesSinceSave() >= n; };
};

// Each save row, the way out the screen's Cancel.
std::vector<WayOutCase> withCancel(std::initializer_list<WayOutCase> cases) {
    std::vector<WayOutCase> out(cases);
    for (WayOutCase c : cases) {
        c.cancel = true;
        out.push_back(c);
    }
    return out;
}

const std::vector<WayOutCase> SaveCases = withCancel({
    {"maintenance monitor save during its first write", "CmdMMonitor", SaveMonitor, NthWrite(1),
     true, TripCodesBackOn, false, Vecu},
    {"maintenance monitor save during its fleet data restore",
     "CmdMMonitor",
     SaveMonitor,
     [](WayOut& t) { return t.wroteSinceSave(FleetTable); },
     true,
     {},
     false,
     Vecu},
    {"maintenance monitor save during its interval table save", "CmdMMonitor", SaveMonitor,
     NthSave(1), true, TripCodesBackOn, false, Vecu},
    {"maintenance monitor save during its due table save", "CmdMMonitor", SaveMonitor, NthSave(2),
     true, TripCodesBackOn, false, Vecu},
    {"maintenance monitor save during its history commit",
     "CmdMMonitor",
     SaveMonitor,
     NthSave(3),
     true,
     {},
     false,
     Vecu},
    {"shutdown options save during its first write", "CmdVehicleECU", SaveShutdown, NthWrite(1),
     true, TripCodesBackOn, false, Vecu},
    {"shutdown options save during its first table save", "CmdVehicleECU", SaveShutdown, NthSave(1),
     true, TripCodesBackOn, false, Vecu},
    {"shutdown options save during its last write", "CmdVehicleECU", SaveShutdown, NthWrite(7),
     true, TripCodesBackOn, false, Vecu},
    {"shutdown options save during its history commit", "CmdVehicleECU", SaveShutdown, NthSave(8),
     true, TripCodesBackOn, false, Vecu},
});

INSTANTIATE_TEST_SUITE_P(EverySave, WayOut, ::testing::ValuesIn(SaveCases),
                         [](const ::testing::TestParamInfo<WayOutCase>& info) {
                             std::string name;
                             for (const char ch : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name + (info.param.cancel ? "_Cancel" : "_close");
                         });

INSTANTIATE_TEST_SUITE_P(EveryScreen, WayOut, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<WayOutCase>& info) {
                             std::string name;
                             for (const char ch : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

// The fleet data byte refused back when the report is left: the technician is told what is
// left changed on the truck.
TEST_F(WayOutTruck, ARefusedFleetByteRestoreIsShown) {
    startProgram();
    program->mainMenu()->button("CmdViewPrint")->click();
    ASSERT_TRUE(waitUntil([&] {
        auto* screen = program->findChild<qwl3::report::Report*>();
        return screen && screen->ready() && !QApplication::activeModalWidget();
    }));
    ASSERT_EQ(fleetRam(), 0);
    side(Vecu)->setFault(sim::Request::tableWrite, {.kind = sim::ReplyFault::Kind::refusal});
    program->close();
    ASSERT_TRUE(waitUntil([&] { return !program->isVisible(); }));
    const std::vector<std::string> told = script->texts();
    EXPECT_EQ(std::count(told.begin(), told.end(), "Failed to set EnableTripCodes"), 1);
    EXPECT_EQ(script->statusLines.back(), "Failed to set EnableTripCodes");
    EXPECT_EQ(fleetRam(), 0);
    EXPECT_FALSE(session::sessionState().PortOpen);
}

} // namespace
