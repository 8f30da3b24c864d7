// The windows whose code a wait suspends take no click, generated from QWL3's own hubs: each
// button of the main menu and of the vehicle controller menu that opens a registered screen is
// clicked on the default truck while, at each round of the opening's waits, each other button
// of the opener and of the main window shown then is clicked. Afterwards the screen is shown
// over the hidden hubs, the opener was not destroyed inside the opening, and the truck holds
// what it held before (but for the programming history record the password access writes to
// RAM, as any opening with a password does).
#include "owned_windows.h"
#include "screen_fixture.h"
#include "settle_waits.h"
#include "table_images.h"
#include "whole_program.h"

#include "cdatvecu.h"
#include "mainmenu.h"

#include "session/sessionstate.h"
#include "session/utility.h"

#include "profile.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <iostream>
#include <string>
#include <vector>

namespace {

using namespace screentest;
using HeldImages = testsupport::TableImages;

constexpr std::uint8_t HeldVecu = 142;
constexpr std::uint8_t HeldEecu = 128;
constexpr int HeldHistoryTable = 9; // the vehicle controller's programming history

struct HubOpening {
    bool vehicleMenu; // of the vehicle controller menu, else of the main menu
    std::string row;
};

void PrintTo(const HubOpening& o, std::ostream* out) {
    *out << (o.vehicleMenu ? "CDatVECU " : "MainMenu ") << o.row;
}

// Every row of both hubs that opens a registered screen.
std::vector<HubOpening> hubOpenings() {
    std::vector<HubOpening> out;
    for (const screens::HubRow& row : qwl3::MainMenu::rows())
        if (row.command)
            out.push_back({false, row.name});
    for (const screens::HubRow& row : qwl3::CDatVECU::rows())
        if (row.command)
            out.push_back({true, row.name});
    return out;
}

class WayOutOpeners : public ScreenTruck, public ::testing::WithParamInterface<HubOpening> {
protected:
    void SetUp() override {
        ScreenTruck::SetUp();
        sim::loadProfile(truck(), sim::defaultProfile());
        truck().setBroadcastInterval(std::chrono::milliseconds(0));
    }

    HeldImages images() {
        HeldImages out;
        for (const std::uint8_t mid : {HeldVecu, HeldEecu})
            testsupport::addTableImages(out, mid, *side(mid));
        // The password access's record, in RAM until a save commits it.
        out.ram.erase({HeldVecu, HeldHistoryTable});
        return out;
    }

    // Until no wait has run for a while and the screen has ended its loading.
    void settle() { testsupport::settleWaits(); }

    void clickOthers() {
        for (const QPointer<QPushButton>& b : others)
            if (b && b->isVisible() && b->isEnabled()) {
                ++clicks;
                QTest::mouseClick(b, Qt::LeftButton);
            }
    }

    // The windows shown in the main window, by object name.
    std::vector<std::string> shownScreens() const {
        std::vector<std::string> out;
        for (QWidget* w : program->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w->isVisible() && !w->objectName().isEmpty() &&
                !w->findChildren<QPushButton*>().isEmpty())
                out.push_back(w->objectName().toStdString());
        return out;
    }

    std::vector<QPointer<QPushButton>> others;
    long clicks = 0;
};

} // namespace

TEST_P(WayOutOpeners, OtherButtonsClickedAtEachRoundOfTheOpeningChangeNothing) {
    const HubOpening& opening = GetParam();
    connectedShell();
    answerAsTheOwner();
    qwl3::MainMenu* mainMenu = showProgram(registerWholeProgram);
    auto* selRep = new QTimer(program.get());
    QObject::connect(selRep, &QTimer::timeout, selRep, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    selRep->start(300);
    QWidget* opener = mainMenu;
    if (opening.vehicleMenu) {
        QTest::mouseClick(mainMenu->button("CmdVehicleECU"), Qt::LeftButton);
        settle();
        opener = mainMenu->vehicleMenu();
        ASSERT_NE(opener, nullptr);
    }
    auto* button = opener->findChild<QPushButton*>(opening.row.c_str());
    ASSERT_NE(button, nullptr);
    if (!button->isEnabled() || !button->isVisible()) {
        std::cout << "not offered on the default truck" << std::endl;
        return;
    }
    for (QPushButton* b : program->findChildren<QPushButton*>())
        if (b != button && b->isVisible() && b->isEnabled())
            others.emplace_back(b);
    truck().clearReceived();
    const HeldImages before = images();
    const std::uint64_t from = session::sessionState().WaitsBegun;
    script->onPump = [this] { clickOthers(); };
    const QPointer<QWidget> watched(opener);
    QTest::mouseClick(button, Qt::LeftButton);
    const bool openerAlive = !watched.isNull();
    settle();
    script->onPump = nullptr;
    const std::uint64_t waits = session::sessionState().WaitsBegun - from;
    std::cout << waits << " waits, " << clicks << " clicks" << std::endl;

    EXPECT_TRUE(openerAlive) << "the opener went inside the opening";
    EXPECT_FALSE(mainMenu->isVisible()) << "the main menu came back";
    if (watched) {
        EXPECT_FALSE(watched->isVisible()) << "the opener came back";
    }
    const std::vector<std::string> shown = shownScreens();
    EXPECT_EQ(shown.size(), 1u) << testing::PrintToString(shown);
    const HeldImages after = images();
    EXPECT_TRUE(after.ram == before.ram && after.eeprom == before.eeprom) << "the truck changed";
}

INSTANTIATE_TEST_SUITE_P(EveryHubOpening, WayOutOpeners, ::testing::ValuesIn(hubOpenings()),
                         [](const ::testing::TestParamInfo<HubOpening>& info) {
                             return std::string(info.param.vehicleMenu ? "CDatVECU_"
                                                                       : "MainMenu_") +
                                    info.param.row;
                         });

// Every window the walk opens beside another stays above the window that opened it.
[[maybe_unused]] static ::testing::TestEventListener* const ownedWindowsCheck =
    testsupport::checkOwnedWindows();
