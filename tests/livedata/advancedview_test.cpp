// The parameter monitor's advanced engine view, the idle speed change and the switch status
// display end to end: the TVX3 main window against the simulated truck through the real
// datalink library, on the real clock.
#include "diagnostics/livedata/commands.h"
#include "diagnostics/livedata/idlespeed.h"
#include "diagnostics/livedata/parammonitor.h"
#include "diagnostics/livedata/switchstatusform.h"
#include "diagnostics/shell/mainmenu.h"

#include "diagnostics/livedata/advancedengine.h"

#include "forms/captionfit.h"

#include "hub_check.h"
#include "loop_watchdog.h"
#include "profile.h"
#include "tvx3_fixture.h"

#include "session/utility.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tvx3::ParamMonitor;
using tvx3::livedata::IdleSpeed;
using tvx3::livedata::SwitchStatusForm;

const QString LinkWarning = "Error in KDOR communications, please check the link to the vehicle.";

// The lines of a text whose lines all end in CR LF; false when one does not.
bool crlfLines(const std::string& text, std::vector<std::string>& lines) {
    std::size_t from = 0;
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', from)) {
        if (at == 0 || text[at - 1] != '\r')
            return false;
        lines.push_back(text.substr(from, at - 1 - from));
        from = at + 1;
    }
    return from == text.size();
}

// Works in a folder for its lifetime.
class InFolder {
public:
    explicit InFolder(const fs::path& folder) : previous_(fs::current_path()) {
        fs::current_path(folder);
    }
    ~InFolder() { fs::current_path(previous_); }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    fs::path previous_;
};

class LiveTruck : public tvx3test::Tvx3Truck {
protected:
    void load(const char* profile) {
        sim::loadProfileFile(truck(), fs::path(KDOR_SIM_PROFILES_DIR) / profile);
        for (const std::uint8_t mid : {142, 128})
            controller(mid)->setFaults({});
    }
    void SetUp() override {
        Tvx3Truck::SetUp();
        load("advanced_engine.json");
    }
    void TearDown() override {
        Tvx3Truck::TearDown();
        realClock_.reset();
    }
    // Started on the main menu with the engine part as the start-up would read it, then
    // the clock at its real rate.
    void startReal(const char* enginePart = "7QZ334A") {
        started();
        session::sessionState().EecuSoftwarePart = enginePart;
        tvx3::ProgramData& d = tvx3::programData();
        d.AdvancedEngine = tvx3::IsAdvancedEnginePart(enginePart);
        d.ErmonScales = ::livedata::buildErmonScaleTable(enginePart);
        realClock_.emplace(platform::ClockRate{1, 0, 0});
    }
    ParamMonitor* openMonitor(bool advanced) {
        tvx3::ProgramData& d = tvx3::programData();
        for (auto& row : d.ParamCatalogue)
            row.Selected = 0;
        d.AdvancedDisplay = advanced;
        EXPECT_TRUE(window->open(tvx3::livedata::ParamMonitorCommand));
        return qobject_cast<ParamMonitor*>(window->currentScreen());
    }
    bool polls(ParamMonitor* m, int n) {
        const int until = m->polls() + n;
        return waitFor([&] { return m->polls() >= until; }, 60s);
    }
    QString advValue(int i) const { return text(qPrintable(QString("lblAdvVal(%1)").arg(i))); }
    QString advUnit(int i) const { return text(qPrintable(QString("lblAdvUnit(%1)").arg(i))); }
    QLabel* advLabel(const char* kind, int i) const {
        return control<QLabel>(qPrintable(QString("%1(%2)").arg(kind).arg(i)));
    }

    // The engine RAM-monitor entries the tool asked for, in order.
    std::vector<int> engineRamMonitorReads() {
        std::vector<int> out;
        for (const sim::Bytes& m : truck().received())
            if (m.size() >= 9 && m[0] == 172 && m[1] == 254 && m[2] == 128 && m[3] == 95 &&
                m[5] == 'R' && m[6] == 255)
                out.push_back(m[7] | m[8] << 8);
        return out;
    }
    // The idle speed messages the tool sent.
    std::vector<sim::Bytes> idleMessages() {
        std::vector<sim::Bytes> out;
        for (const sim::Bytes& m : truck().received())
            if (m.size() == 4 && m[0] == 172 && m[1] == 188)
                out.push_back(m);
        return out;
    }

    // Runs act on the idle speed dialog once it is shown.
    void onIdleDialog(std::function<void(IdleSpeed*)> act) {
        pendingDialog_ = std::move(act);
        dialogSeen_ = false;
        std::shared_ptr<std::function<void()>> look = std::make_shared<std::function<void()>>();
        *look = [this, look] {
            auto* d = qobject_cast<IdleSpeed*>(QApplication::activeModalWidget());
            if (!d) {
                QTimer::singleShot(20, *look);
                return;
            }
            dialogSeen_ = true;
            pendingDialog_(d);
        };
        QTimer::singleShot(0, *look);
    }

    std::optional<testsupport::TestClock> realClock_;
    std::function<void(IdleSpeed*)> pendingDialog_;
    bool dialogSeen_ = false;
};

// The menu on the advanced engine offers the advanced display with its limit of seven.
TEST_F(LiveTruck, MenuAdvancedLimit) {
    startReal();
    ASSERT_TRUE(tvx3::programData().AdvancedEngine);
    ASSERT_TRUE(window->open(tvx3::livedata::ParamMenuCommand));
    auto* advanced = control<QAbstractButton>("optDisplayType(1)");
    ASSERT_NE(advanced, nullptr);
    ASSERT_TRUE(advanced->isVisible());
    advanced->click();
    auto& defaults = session::sessionState().settings.DefaultSelections;
    std::fill(defaults.begin(), defaults.end(), 0);
    for (int k = 0; k < 10; ++k)
        defaults[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(k + 1);
    click("DefaultSelections");
    int checked = 0;
    for (int row = 0; row < 10; ++row)
        checked += control<QAbstractButton>(qPrintable(QString("ParamList(%1)").arg(100 + row)))
                       ->isChecked();
    EXPECT_EQ(checked, 7);
    const QString limit = "Only  7 parameters can be selected for the advanced display.";
    EXPECT_EQ(std::count_if(boxes.shown().begin(), boxes.shown().end(),
                            [&](const auto& b) { return b.text == limit; }),
              3);
    // Twelve checked in the standard display, then Advanced and Next: refused, the menu stays.
    control<QAbstractButton>("optDisplayType(0)")->click();
    for (int row = 7; row < 12; ++row)
        control<QAbstractButton>(qPrintable(QString("ParamList(%1)").arg(100 + row)))->click();
    advanced->click();
    const auto before = boxes.shown().size();
    click("NextB");
    ASSERT_EQ(boxes.shown().size(), before + 1);
    EXPECT_EQ(boxes.shown().back().text, limit);
    EXPECT_NE(screen("ParamMenu"), nullptr);
}

// The advanced rows in English units, the reason boxes, the seven engine reads of a poll and
// the 1000 ms poll; an engine RAM monitor that falls silent shows "N/A" and costs one read's
// wait; when it answers again the values return.
TEST_F(LiveTruck, AdvancedRowsAndASilentEngineRamMonitor) {
    startReal();
    ParamMonitor* m = openMonitor(true);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->advancedView());
    EXPECT_EQ(m->pollInterval(), 1000);
    ASSERT_TRUE(waitFor([&] { return advValue(0) == " 1500" && advValue(7) == " 70"; }, 15s))
        << advValue(0).toStdString() << "|" << advValue(7).toStdString();
    EXPECT_EQ(advValue(1), " 20");
    EXPECT_EQ(advValue(3), " 18");
    EXPECT_EQ(advValue(4), " 55");
    EXPECT_EQ(advValue(5), " 185");
    EXPECT_EQ(advUnit(0), "rpm");
    EXPECT_EQ(advValue(8), " 14.7") << "ambient pressure 810 / 55.145";
    EXPECT_EQ(advUnit(8).trimmed(), "psi");
    EXPECT_EQ(advValue(11), " 1758") << "turbo speed 30 x 58.61";
    EXPECT_EQ(advValue(17), "NO");
    EXPECT_EQ(advValue(21), " 600");
    EXPECT_FALSE(advLabel("lblAdvDescr", 23)->isVisible()) << "DERP only for its parts";
    EXPECT_EQ(text("txtTorqueLimit"),
              "Torque limited by :\n\tHigh Coolant Temperature\n\tTorque Limit Switch\n");
    EXPECT_EQ(text("txtEgrStatus"), "EGR is OFF because :\n\tEngine Brake Active\n");
    truck().clearReceived();
    ASSERT_TRUE(polls(m, 2));
    std::vector<int> reads = engineRamMonitorReads();
    ASSERT_GE(reads.size(), 6u);
    EXPECT_EQ(std::vector<int>(reads.begin(), reads.begin() + 6),
              (std::vector<int>{49, 72, 79, 84, 89, 97}));

    side(128)->setFault(sim::Request::ramMonitorRead, {.kind = sim::ReplyFault::Kind::silence});
    ASSERT_TRUE(waitFor([&] { return advValue(8) == "N/A"; }, 20s));
    ASSERT_TRUE(polls(m, 1));
    truck().clearReceived();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(polls(m, 2));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, 7s) << "two polls with a silent engine: each about 1 s wait and one read";
    reads = engineRamMonitorReads();
    EXPECT_LE(reads.size(), 3u);
    for (int i = 8; i < 23; ++i)
        EXPECT_EQ(advValue(i), "N/A") << i;
    EXPECT_EQ(advValue(0), " 1500") << "the PID rows go on";
    EXPECT_EQ(text("txtTorqueLimit"), "Torque limited by :\n\tN/A\n");

    side(128)->clearFaults();
    EXPECT_TRUE(waitFor([&] { return advValue(8) == " 14.7"; }, 20s));
}

// A poll that waits for the truck (here for a silent engine RAM monitor) takes no click: Back
// pressed during its reads leaves no request for the poll's end, and the monitor stays.
TEST_F(LiveTruck, APollsWaitTakesNoClick) {
    startReal();
    ParamMonitor* m = openMonitor(true);
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(polls(m, 1));
    side(128)->setFault(sim::Request::ramMonitorRead, {.kind = sim::ReplyFault::Kind::silence});
    const QPointer<ParamMonitor> guard(m);
    const QPointer<QTimer> pollTimer = m->findChild<QTimer*>("Timer1");
    const QPointer<QPushButton> back = control("Back");
    ASSERT_TRUE(pollTimer && back);
    int presses = 0;
    QTimer presser;
    QObject::connect(&presser, &QTimer::timeout, [&] {
        if (!guard || !back || pollTimer->isActive() || !session::InsideWait())
            return;
        ++presses;
        QTest::mouseClick(back, Qt::LeftButton);
    });
    presser.start(5);
    const int until = m->polls() + 2;
    waitFor([&] { return !guard || guard->polls() >= until; }, 20s);
    presser.stop();
    EXPECT_GT(presses, 0);
    ASSERT_TRUE(guard) << "Back acted at the poll's end";
    EXPECT_EQ(window->currentScreen(), m);
    EXPECT_EQ(m->PendingRequest(), ParamMonitor::Request::None);
    EXPECT_TRUE(back->isEnabled());
}

// Metric units: the three temperatures of the conversion groups without a leading blank, the
// others with one.
TEST_F(LiveTruck, AdvancedRowsMetric) {
    platform::Registry store;
    store.setString(tvx3test::CommonStoreKey, "Units", "Metric");
    startReal();
    ParamMonitor* m = openMonitor(true);
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(waitFor([&] { return advValue(7) == "21.09"; }, 15s)) << advValue(7).toStdString();
    EXPECT_EQ(advValue(5), "84.915");
    EXPECT_EQ(advValue(6), "48.84");
    EXPECT_EQ(advValue(4), " 88.55");
    EXPECT_EQ(advValue(3), " 125");
}

// A DERP part shows row 23 and reads entry 98.
TEST_F(LiveTruck, DerpRowForItsParts) {
    load("advanced_engine_derp.json");
    startReal("7QZ386");
    ParamMonitor* m = openMonitor(true);
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(waitFor([&] { return advValue(23) == "2.0"; }, 15s)) << advValue(23).toStdString();
    EXPECT_TRUE(advLabel("lblAdvDescr", 23)->isVisible());
    EXPECT_EQ(advLabel("lblAdvDescr", 23)->text(), "DERP");
}

// No value is ever shown cut, in either unit system: every text a row can show (both ends of
// its range, "N/A", "FAULT") fits its label, and a row's description, value and unit do not
// overlap and stay inside the view.
class AdvancedFit : public LiveTruck, public ::testing::WithParamInterface<const char*> {};

TEST_P(AdvancedFit, ValuesAreNeverCut) {
    platform::Registry().setString(tvx3test::CommonStoreKey, "Units", GetParam());
    load("advanced_engine_derp.json");
    startReal("7QZ386");
    ParamMonitor* m = openMonitor(true);
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(polls(m, 1));
    auto* view = control<QWidget>("picAdvDisplay");
    hubtest::expectCaptionsFit(view);
    const tvx3::ProgramData& d = tvx3::programData();
    for (int i = 0; i < ::livedata::AdvancedRowCount; ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        QLabel* description = advLabel("lblAdvDescr", i);
        QLabel* value = advLabel("lblAdvVal", i);
        QLabel* unit = advLabel("lblAdvUnit", i);
        EXPECT_LE(description->geometry().right(), value->geometry().left());
        EXPECT_LE(value->geometry().right(), unit->geometry().left());
        EXPECT_TRUE(view->rect().contains(unit->geometry()))
            << "unit at " << unit->x() << " + " << unit->width() << " in " << view->width();
        // The fits of every text a row can show are this case's own measuring, not the
        // program's work: unwatched, however long a sanitizer's allocator makes Qt's layout.
        const auto measuring = watch.dog().paused();
        for (const std::string& t : ::livedata::advancedRowTexts(d.PidScales, d.ErmonScales, i)) {
            value->setText(QString::fromStdString(t));
            const auto fit = platform::captionFit(value);
            ASSERT_TRUE(fit);
            EXPECT_TRUE(fit->fits())
                << t << " needs " << fit->needed.width() << " of " << fit->given.width();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Units, AdvancedFit, ::testing::Values("English", "Metric"));

// Change Idle Speed: 600 rpm goes out twice, 200 ms apart, and the engine reports it; the
// dialog shows what the store held.
TEST_F(LiveTruck, IdleSpeedSet) {
    startReal();
    ParamMonitor* m = openMonitor(false);
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(polls(m, 2));
    controller(128)->setParameter(188, 2480);
    ASSERT_TRUE(polls(m, 5)); // slot 4 asks for 188
    truck().clearReceived();
    QString shown;
    std::chrono::steady_clock::duration okTook{};
    onIdleDialog([&](IdleSpeed* d) {
        auto* value = d->findChild<QLineEdit*>("IdleValue");
        shown = value->text();
        value->setText("600");
        const auto start = std::chrono::steady_clock::now();
        d->findChild<QPushButton*>("OK")->click();
        okTook = std::chrono::steady_clock::now() - start;
    });
    click("ChangeIdle");
    ASSERT_TRUE(waitFor([&] { return dialogSeen_ && !QApplication::activeModalWidget(); }, 20s));
    EXPECT_EQ(shown, " 620");
    EXPECT_GE(okTook, 200ms);
    ASSERT_TRUE(waitFor([&] { return idleMessages().size() >= 2; }, 5s));
    EXPECT_EQ(idleMessages(), (std::vector<sim::Bytes>(2, sim::Bytes{172, 188, 0x60, 0x09})));
    EXPECT_TRUE(waitFor([&] { return controller(128)->parameter(188) == 2400u; }, 5s));
    EXPECT_TRUE(polls(m, 2)) << "the poll runs again";
}

// The program closed while the idle speed dialog is open: the dialog's end starts no poll of
// the unloaded monitor (its silent ticks once reopened the link the close had shut).
TEST_F(LiveTruck, IdleSpeedDialogEndedAfterTheProgramClosedStartsNoPoll) {
    startReal();
    ParamMonitor* m = openMonitor(false);
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(polls(m, 1));
    const QPointer<ParamMonitor> monitor(m);
    onIdleDialog([&](IdleSpeed* d) {
        window->close();
        d->reject();
    });
    click("ChangeIdle");
    ASSERT_TRUE(waitFor([&] { return dialogSeen_ && !QApplication::activeModalWidget(); }, 20s));
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(waitFor([] { return session::sessionState().PortOpen; }, 3s))
        << "a poll reopened the link";
    if (monitor) {
        EXPECT_FALSE(monitor->polling());
    }
}

// Cancel pressed while OK reads the conditions and sends the speed takes no click: the dialog
// ends once, as OK's, with both messages sent.
TEST_F(LiveTruck, IdleSpeedCancelDuringOksWaitsTakesNoClick) {
    startReal();
    ParamMonitor* m = openMonitor(false);
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(polls(m, 2));
    truck().clearReceived();
    int presses = 0;
    std::vector<int> results;
    onIdleDialog([&](IdleSpeed* d) {
        QObject::connect(d, &QDialog::finished, [&results](int r) { results.push_back(r); });
        d->findChild<QLineEdit*>("IdleValue")->setText("600");
        auto* cancel = d->findChild<QPushButton*>("Cancel");
        auto* poll = new QTimer(d);
        QObject::connect(poll, &QTimer::timeout, d, [&presses, d, cancel] {
            if (!session::InsideWait() || !d->isVisible())
                return;
            ++presses;
            QTest::mouseClick(cancel, Qt::LeftButton);
        });
        poll->start(1);
        d->findChild<QPushButton*>("OK")->click();
    });
    click("ChangeIdle");
    ASSERT_TRUE(waitFor([&] { return dialogSeen_ && !QApplication::activeModalWidget(); }, 20s));
    EXPECT_GT(presses, 0);
    EXPECT_EQ(results, std::vector<int>{QDialog::Accepted});
    ASSERT_TRUE(waitFor([&] { return idleMessages().size() >= 2; }, 5s));
    EXPECT_EQ(idleMessages(), (std::vector<sim::Bytes>(2, sim::Bytes{172, 188, 0x60, 0x09})));
    EXPECT_TRUE(polls(m, 2)) << "the poll runs again";
}

// Each failed or unmet condition refuses with the monitor's message and sends nothing.
TEST_F(LiveTruck, IdleSpeedRefused) {
    struct Case {
        int entry;
        std::optional<sim::Bytes> value; // nothing: the read fails
        const char* failure;
    };
    const Case cases[] = {
        {111, sim::Bytes{0, 0}, nullptr},
        {203, sim::Bytes{0}, nullptr},
        {104, sim::Bytes{5, 0}, nullptr},
    };
    startReal();
    ParamMonitor* m = openMonitor(false);
    ASSERT_NE(m, nullptr);
    for (const Case& c : cases) {
        const auto kept = side(142)->entry(static_cast<std::uint16_t>(c.entry));
        side(142)->setEntry(static_cast<std::uint16_t>(c.entry), *c.value);
        truck().clearReceived();
        const auto before = boxes.shown().size();
        click("ChangeIdle");
        ASSERT_TRUE(waitFor([&] { return boxes.shown().size() > before; }, 20s)) << c.entry;
        EXPECT_EQ(boxes.shown().back().text, IdleSpeed::ConditionsMessage);
        ASSERT_TRUE(polls(m, 2)) << c.entry;
        EXPECT_TRUE(idleMessages().empty());
        side(142)->setEntry(static_cast<std::uint16_t>(c.entry), *kept);
    }
    // A failed pedal read counts as pressed: its message, then the refusal.
    side(142)->setFault(sim::Request::ramMonitorRead,
                        {.kind = sim::ReplyFault::Kind::refusal, .after = 2, .times = 1});
    const auto before = boxes.shown().size();
    click("ChangeIdle");
    ASSERT_TRUE(waitFor([&] { return boxes.shown().size() >= before + 2; }, 20s));
    EXPECT_EQ(boxes.shown()[before].text, "Failed to read accel pedal position");
    EXPECT_EQ(boxes.shown()[before + 1].text, IdleSpeed::ConditionsMessage);
    side(142)->clearFaults();
}

// Enter with 800 sends nothing and the dialog stays; the close box acts as Cancel and the
// poll runs again.
TEST_F(LiveTruck, IdleSpeedEnterAndCloseBox) {
    startReal();
    ParamMonitor* m = openMonitor(false);
    ASSERT_NE(m, nullptr);
    bool stayed = false;
    onIdleDialog([&](IdleSpeed* d) {
        auto* value = d->findChild<QLineEdit*>("IdleValue");
        value->setText("800");
        value->setFocus();
        QTest::keyClick(value, Qt::Key_Return);
        stayed = d->isVisible() && value->text() == "800";
        d->close();
    });
    truck().clearReceived();
    click("ChangeIdle");
    ASSERT_TRUE(waitFor([&] { return dialogSeen_ && !QApplication::activeModalWidget(); }, 20s));
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(idleMessages().empty());
    EXPECT_TRUE(polls(m, 2)) << "the close box restarted the poll";
}

// The switch rows follow the truck's switches; Back returns to the diagnostic tools menu.
TEST_F(LiveTruck, SwitchStatusRows) {
    startReal();
    ASSERT_TRUE(window->open(tvx3::livedata::SwitchStatusCommand));
    auto* form = qobject_cast<SwitchStatusForm*>(window->currentScreen());
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(waitFor([&] { return text("TorqueLimitState") == "On"; }, 15s));
    EXPECT_EQ(text("ParkingBrakeState"), "Off");
    EXPECT_EQ(text("Pto1State"), "Off");
    EXPECT_EQ(text("SpeedControlState"), "On");
    EXPECT_EQ(text("LogicalPto1State"), "Engaged");
    EXPECT_EQ(text("LogicalPto3State"), "Disengaged");
    EXPECT_TRUE(waitFor([&] { return text("ShutdownLampState") == "On"; }, 10s));
    EXPECT_TRUE(waitFor([&] { return text("FanClutchState") == "On"; }, 10s));
    EXPECT_TRUE(control<QLabel>("FanClutchLabel")->isVisible());
    EXPECT_TRUE(control<QLabel>("AirFilterLabel")->isVisible()) << "step 41";
    EXPECT_EQ(form->pollInterval(), 250);

    side(142)->setSwitchData({0, 0x33, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00});
    EXPECT_TRUE(waitFor([&] { return text("ParkingBrakeState") == "On"; }, 10s));
    EXPECT_EQ(text("TorqueLimitState"), "Off");
    EXPECT_EQ(text("LogicalFanOverrideState"), "Engaged");
    EXPECT_EQ(text("LogicalPto1State"), "Disengaged");
    controller(142)->setParameter(155, 0x40FF);
    controller(142)->setParameter(44, 0x0F);
    EXPECT_TRUE(waitFor([&] { return text("RelaySpare3State") == "On"; }, 10s));
    EXPECT_TRUE(waitFor([&] { return text("MalfLampState") == "Not available"; }, 10s));
    EXPECT_EQ(text("RelaySpare1State"), "Off");

    // The requests cycle 155, 66, 154.
    truck().clearReceived();
    ASSERT_TRUE(waitFor([&] { return form->ticks() >= 0 && truck().received().size() > 20; }));
    std::vector<std::pair<int, int>> asked;
    for (const sim::Bytes& b : truck().received())
        if (b.size() == 4 && b[0] == 172 && b[1] == 128)
            asked.emplace_back(b[3], b[2]);
    ASSERT_GE(asked.size(), 3u);
    const auto first = std::find(asked.begin(), asked.end(), std::pair{142, 155});
    ASSERT_TRUE(first != asked.end() && asked.end() - first >= 3);
    EXPECT_EQ(*(first + 1), (std::pair{142, 66}));
    EXPECT_EQ(*(first + 2), (std::pair{128, 154}));

    click("Back");
    EXPECT_TRUE(waitFor([&] { return screen("DiagnosticToolsMenu") || screen("MainMenu"); }, 5s));
}

// Fan Clutch hidden at step 12 and shown at step 16; an engine of another make: the first two
// requests go to the engine controller and the rows of newer steps stay hidden.
TEST_F(LiveTruck, SwitchStatusStepsAndOtherMake) {
    struct Case {
        const char* softwareId;
        bool otherMake;
        bool fanClutch;
        std::uint8_t vehicleRequests;
    };
    const Case cases[] = {
        {"7QZ312B03", false, false, 142},
        {"7QZ316B03", false, true, 142},
        {"7QZ341B03", true, true, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.softwareId);
        controller(142)->setData(234, tvx3test::bytesOf(c.softwareId));
        side(142)->setEntry(540, sim::Bytes{static_cast<std::uint8_t>(c.otherMake ? 1 : 0)});
        startReal();
        ASSERT_TRUE(window->hasScreen(tvx3::livedata::SwitchStatusCommand));
        ASSERT_TRUE(window->open(tvx3::livedata::SwitchStatusCommand));
        truck().clearReceived();
        ASSERT_TRUE(waitFor([&] { return text("ShutdownLampState") == "On"; }, 15s));
        EXPECT_EQ(control<QLabel>("FanClutchLabel")->isVisible(), c.fanClutch);
        EXPECT_FALSE(control<QLabel>("AirFilterLabel")->isVisible());
        ASSERT_TRUE(waitFor(
            [&] {
                for (const sim::Bytes& b : truck().received())
                    if (b.size() == 4 && b[0] == 172 && b[1] == 128 && b[2] == 66)
                        return true;
                return false;
            },
            10s));
        for (const sim::Bytes& b : truck().received()) {
            if (b.size() == 4 && b[0] == 172 && b[1] == 128 && (b[2] == 66 || b[2] == 155)) {
                EXPECT_EQ(b[3], c.vehicleRequests);
            }
        }
        window.reset();
        realClock_.reset();
        session::Close_Port();
    }
}

// A snapshot of the advanced view: the 24 advanced rows (the hidden DERP row with an empty
// value and unit) in the row-line layout, no rows of the technician's own, then the two reason
// boxes line by line, every line ended by CR LF.
TEST_F(LiveTruck, SnapshotOfTheAdvancedView) {
    const InFolder snapshots(home.root());
    startReal();
    ParamMonitor* m = openMonitor(true);
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(waitFor([&] { return advValue(0) == " 1500" && advValue(8) == " 14.7"; }, 15s));
    ASSERT_TRUE(waitFor([&] { return text("txtEgrStatus").startsWith("EGR is OFF"); }, 5s));
    click("Snapshot");
    ASSERT_TRUE(polls(m, 2));
    std::ifstream in(home.root() / "KDK30412.PRM", std::ios::binary);
    const std::string file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

    std::vector<std::string> lines;
    ASSERT_TRUE(crlfLines(file, lines)) << file;
    ASSERT_GE(lines.size(), 6u + 24u + 16u);
    EXPECT_EQ(lines[4], " PARAMETERS MONITORED:                   READING:");
    EXPECT_EQ(lines[5], "");
    for (int i = 0; i < 24; ++i) {
        const std::string& row = lines[6 + static_cast<std::size_t>(i)];
        const std::string descr = advLabel("lblAdvDescr", i)->text().toStdString();
        SCOPED_TRACE(descr);
        ASSERT_GE(row.size(), 51u);
        EXPECT_EQ(row.substr(0, descr.size() + 2), " " + descr + " ");
        EXPECT_EQ(row.substr(39, 2), "> ") << "values begin in column 42";
    }
    EXPECT_EQ(lines[6],
              " Engine Speed -------------------------> " + std::string(" 1500      ") + "rpm");
    EXPECT_EQ(lines[6 + 23], " DERP ---------------------------------> " + std::string(11, ' '));
    const std::vector<std::string> after(lines.begin() + 30, lines.begin() + 39);
    EXPECT_EQ(
        after,
        (std::vector<std::string>{
            "", "Torque limited by :", "\tHigh Coolant Temperature", "\tTorque Limit Switch", "",
            "EGR is OFF because :", "\tEngine Brake Active", "",
            " Cruise Control Mode ------------------> " + text("ControllV(0)").toStdString()}));
    EXPECT_EQ(lines.back(), "");
    EXPECT_EQ(lines[lines.size() - 2], "\f");
}

// The reopen of a silent link pumps events inside the display's tick: a real click on Back
// meanwhile is dropped (it once left the display, freed in the middle of its tick).
TEST_F(LiveTruck, SwitchStatusBackDuringTheReopenIsDropped) {
    startReal();
    ASSERT_TRUE(window->open(tvx3::livedata::SwitchStatusCommand));
    const QPointer<SwitchStatusForm> form =
        qobject_cast<SwitchStatusForm*>(window->currentScreen());
    ASSERT_TRUE(form);
    ASSERT_TRUE(waitFor([&] { return text("TorqueLimitState") == "On"; }, 15s));
    const QPointer<QPushButton> back = control("Back");
    ASSERT_TRUE(back);
    const int connects = adapter.connects();
    // Pressed at each round of the kernel's waits until the link is open again (the reopen's
    // own round among them), not from a timer that a loaded machine may not fire in time.
    int presses = 0;
    dialogs->onPump = [&] {
        if (back && adapter.connects() == connects && window->PromptBox()->text() == LinkWarning) {
            ++presses;
            QTest::mouseClick(back, Qt::LeftButton);
        }
    };
    truck().setLinkLost(true);
    waitFor([&] { return !form || adapter.connects() > connects; }, 30s);
    dialogs->onPump = nullptr;
    truck().setLinkLost(false);
    EXPECT_GT(presses, 0);
    ASSERT_TRUE(form) << "Back acted during the reopen";
    EXPECT_EQ(window->currentScreen(), form.data());
    const int ticks = form->ticks();
    EXPECT_TRUE(waitFor([&] { return form && form->ticks() > ticks + 1; }, 15s)) << "ticking on";
}

// A link that falls silent: every silent tick warns and slows the poll to 1000 ms, every
// second one in a row reopens the link; no dialog, the program goes on, and once the truck
// talks again the poll is back at 250 ms without the warning.
TEST_F(LiveTruck, SwitchStatusSilentTicksWarnAndReopen) {
    startReal();
    ASSERT_TRUE(window->open(tvx3::livedata::SwitchStatusCommand));
    auto* form = qobject_cast<SwitchStatusForm*>(window->currentScreen());
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(waitFor([&] { return text("TorqueLimitState") == "On"; }, 15s));

    struct Tick {
        QString prompt;
        int interval;
        int connects;
    };
    std::vector<Tick> ticks;
    int seen = -1;
    truck().setLinkLost(true);
    ASSERT_TRUE(waitFor(
        [&] {
            if (form->ticks() != seen) {
                seen = form->ticks();
                ticks.push_back(
                    {window->PromptBox()->text(), form->pollInterval(), adapter.connects()});
            }
            return std::count_if(ticks.begin(), ticks.end(),
                                 [](const Tick& t) { return t.prompt == LinkWarning; }) >= 5;
        },
        30s));
    const auto first = std::find_if(ticks.begin(), ticks.end(),
                                    [](const Tick& t) { return t.prompt == LinkWarning; });
    ASSERT_TRUE(first != ticks.begin());
    for (auto t = first; t != ticks.end(); ++t) {
        const auto n = t - first;
        SCOPED_TRACE(n);
        EXPECT_EQ(t->prompt, LinkWarning);
        EXPECT_EQ(t->interval, SwitchStatusForm::SilentInterval);
        EXPECT_EQ(t->connects - (t - 1)->connects, n % 2 == 1 ? 1 : 0)
            << "the first silent tick warns, the second reopens";
    }
    EXPECT_EQ(dialogs->connectErrors, 0);
    EXPECT_FALSE(window->quitRequested());

    truck().setLinkLost(false);
    EXPECT_TRUE(waitFor(
        [&] {
            return form->pollInterval() == SwitchStatusForm::PollInterval &&
                   window->PromptBox()->text().isEmpty();
        },
        10s));
    side(142)->setSwitchData({0, 0x33, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00});
    EXPECT_TRUE(waitFor([&] { return text("ParkingBrakeState") == "On"; }, 10s))
        << "the switch data follows the truck after the reopen";
    EXPECT_EQ(window->currentScreen(), form);
    EXPECT_FALSE(window->quitRequested());
}

// The brake pad sensor flag (RAM entry 737) relabels Aux. 1 and Spare on newer steps of the
// vehicle controller's own make; a failed read says so and keeps the labels; older steps and
// another make's engine do not ask.
TEST_F(LiveTruck, SwitchStatusBrakePadLabels) {
    struct Case {
        const char* name;
        const char* softwareId;
        bool otherMake;
        std::optional<std::uint8_t> flag; // nothing: the read is refused
        bool asked;
        const char* front;
        const char* rear;
        const char* prompt;
    };
    const Case cases[] = {
        {"sensors", "7QZ341B03", false, 1, true, "Brake Pads, Front", "Brake Pads, Rear", ""},
        {"no sensors", "7QZ341B03", false, 0, true, "Aux. 1", "Spare", ""},
        {"failed read", "7QZ341B03", false, std::nullopt, true, "Aux. 1", "Spare",
         "Failed to read Brake Pad Sensors Installed"},
        {"step 35", "7QZ335B03", false, 1, false, "Aux. 1", "Spare", ""},
        {"other make", "7QZ341B03", true, 1, false, "Aux. 1", "Spare", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controller(142)->setData(234, tvx3test::bytesOf(c.softwareId));
        side(142)->setEntry(540, sim::Bytes{static_cast<std::uint8_t>(c.otherMake ? 1 : 0)});
        side(142)->setEntry(737, sim::Bytes{c.flag.value_or(1)});
        side(142)->clearFaults();
        startReal();
        if (!c.flag)
            side(142)->setFault(sim::Request::ramMonitorRead,
                                {.kind = sim::ReplyFault::Kind::refusal});
        truck().clearReceived();
        ASSERT_TRUE(window->open(tvx3::livedata::SwitchStatusCommand));
        const std::vector<int> reads = ramMonitorReads();
        EXPECT_EQ(window->PromptBox()->text(), c.prompt);
        EXPECT_EQ(text("Aux1Label"), c.front);
        EXPECT_EQ(text("SpareLabel"), c.rear);
        EXPECT_EQ(std::count(reads.begin(), reads.end(), 737), c.asked ? 1 : 0);
        side(142)->clearFaults();
        window.reset();
        realClock_.reset();
        session::Close_Port();
    }
}

// The idle speed entry takes only digits: letters, signs, the point, the blank and Backspace
// are refused; a click selects the whole text, as does the opening.
// Tab leaves the box, the arrows and Delete edit it, Esc cancels the dialog.
TEST_F(LiveTruck, IdleSpeedTabArrowsDeleteAndEscape) {
    startReal();
    ParamMonitor* m = openMonitor(false);
    ASSERT_NE(m, nullptr);
    bool tabLeft = false;
    QString edited;
    bool escaped = false;
    onIdleDialog([&](IdleSpeed* d) {
        auto* value = d->findChild<QLineEdit*>("IdleValue");
        value->setFocus();
        QTest::keyClicks(value, "9");
        QTest::keyClick(value, Qt::Key_Tab);
        // The dialog's focus moved on (whether or not the window is the active one).
        tabLeft = d->focusWidget() != value;
        value->setFocus();
        value->setText("640");
        value->setCursorPosition(3);
        QTest::keyClick(value, Qt::Key_Left);
        QTest::keyClick(value, Qt::Key_Delete);
        edited = value->text();
        QTest::keyClick(value, Qt::Key_Escape);
        escaped = !d->isVisible();
        if (!escaped)
            d->findChild<QPushButton*>("Cancel")->click();
    });
    truck().clearReceived();
    click("ChangeIdle");
    ASSERT_TRUE(waitFor([&] { return dialogSeen_ && !QApplication::activeModalWidget(); }, 20s));
    EXPECT_TRUE(tabLeft);
    EXPECT_EQ(edited, "64");
    EXPECT_TRUE(escaped);
    EXPECT_TRUE(idleMessages().empty());
    EXPECT_TRUE(polls(m, 2));
}

TEST_F(LiveTruck, IdleSpeedTypingAndClick) {
    startReal();
    ParamMonitor* m = openMonitor(false);
    ASSERT_NE(m, nullptr);
    struct Key {
        Qt::Key key;
        char text;
    };
    const Key keys[] = {{Qt::Key_7, '7'},   {Qt::Key_A, 0},      {Qt::Key_Backspace, 0},
                        {Qt::Key_2, '2'},   {Qt::Key_Minus, 0},  {Qt::Key_Period, 0},
                        {Qt::Key_Space, 0}, {Qt::Key_Delete, 0}, {Qt::Key_Plus, 0},
                        {Qt::Key_0, '0'}};
    bool openedSelected = false;
    QString typed;
    bool clickSelected = false;
    onIdleDialog([&](IdleSpeed* d) {
        auto* value = d->findChild<QLineEdit*>("IdleValue");
        openedSelected = !value->text().isEmpty() && value->selectedText() == value->text();
        value->setFocus();
        for (const Key& k : keys)
            QTest::keyClick(value, k.key);
        typed = value->text();
        value->deselect();
        value->setCursorPosition(1);
        QTest::mouseClick(value, Qt::LeftButton, {}, value->rect().center());
        clickSelected = value->selectedText() == value->text();
        d->findChild<QPushButton*>("Cancel")->click();
    });
    truck().clearReceived();
    click("ChangeIdle");
    ASSERT_TRUE(waitFor([&] { return dialogSeen_ && !QApplication::activeModalWidget(); }, 20s));
    EXPECT_TRUE(openedSelected);
    std::string expected;
    for (const Key& k : keys)
        if (k.text)
            expected += k.text;
    EXPECT_EQ(typed.toStdString(), expected) << "the first digit replaced the selected text";
    EXPECT_TRUE(clickSelected);
    EXPECT_TRUE(idleMessages().empty());
    EXPECT_TRUE(polls(m, 2));
}

// Nothing is pasted into the idle speed entry, digits or not: the paste keys are refused, the
// selection's middle click pastes nothing, and the box has no context menu and takes no drop.
TEST_F(LiveTruck, IdleSpeedRefusesPastedText) {
    startReal();
    ParamMonitor* m = openMonitor(false);
    ASSERT_NE(m, nullptr);
    std::vector<QString> texts;
    bool noMenu = false;
    bool noDrops = false;
    onIdleDialog([&](IdleSpeed* d) {
        auto* value = d->findChild<QLineEdit*>("IdleValue");
        value->setFocus();
        value->setText("650");
        for (const QString& pasted : {QString("abc"), QString("700")}) {
            QGuiApplication::clipboard()->setText(pasted);
            value->setCursorPosition(3);
            QTest::keyClick(value, Qt::Key_V, Qt::ControlModifier);
            QTest::keyClick(value, Qt::Key_Insert, Qt::ShiftModifier);
            texts.push_back(value->text());
            if (QGuiApplication::clipboard()->supportsSelection()) {
                QGuiApplication::clipboard()->setText(pasted, QClipboard::Selection);
                QTest::mouseClick(value, Qt::MiddleButton, {}, value->rect().center());
                texts.push_back(value->text());
            }
        }
        noMenu = value->contextMenuPolicy() == Qt::NoContextMenu;
        noDrops = !value->acceptDrops();
        d->findChild<QPushButton*>("Cancel")->click();
    });
    truck().clearReceived();
    click("ChangeIdle");
    ASSERT_TRUE(waitFor([&] { return dialogSeen_ && !QApplication::activeModalWidget(); }, 20s));
    ASSERT_FALSE(texts.empty());
    for (const QString& t : texts)
        EXPECT_EQ(t, "650");
    EXPECT_TRUE(noMenu);
    EXPECT_TRUE(noDrops);
    EXPECT_TRUE(idleMessages().empty());
    EXPECT_TRUE(polls(m, 2));
}

} // namespace
