// Keys and focus of the parameter screens on the default simulated truck, each screen opened
// as the program opens it: the tab orders the screens give (the focus chain followed once
// round), and what Esc does on each screen.
#include "fleetid_fixture.h"

#include "drivectl/throttle.h"
#include "engine/cdeecu.h"
#include "fleet/fltdisp.h"
#include "fleetid/editownerstg.h"
#include "fleetid/progvcp.h"
#include "ptocustom/ptocustomscreen.h"
#include "ptostd/ptostd.h"

#include <algorithm>
#include <functional>
#include <set>

namespace {

using namespace screentest;
using fleetidtest::MainMenuScreen;

// The names of the screen's controls that Tab can stop at, in the order of the focus chain,
// once round from the first of them. Hidden and disabled controls are kept: the chain is what
// is checked, the toolkit skips them when Tab is pressed.
std::vector<QString> tabStops(QWidget* screen) {
    std::vector<QString> stops;
    QWidget* first = screen->nextInFocusChain();
    QWidget* w = first;
    do {
        const bool stop = (w->focusPolicy() & Qt::TabFocus) && screen->isAncestorOf(w) &&
                          !w->objectName().isEmpty() && !w->objectName().startsWith("qt_");
        if (stop)
            stops.push_back(w->objectName());
        w = w->nextInFocusChain();
    } while (w && w != first && w != screen);
    return stops;
}

// Where `run` stands in `stops` with no other stop between its names; -1 when it does not.
std::ptrdiff_t runAt(const std::vector<QString>& stops, const std::vector<QString>& run) {
    const auto at = std::search(stops.begin(), stops.end(), run.begin(), run.end());
    return at == stops.end() ? -1 : at - stops.begin();
}

class TabOrder : public MainMenuScreen {
public:
    // The screen of a vehicle menu button, or of a main menu button.
    template <class T> T* fromVehicleMenu(const char* button) { return openScreen<T>(button); }
    template <class T> T* fromMainMenu(const char* button, const char* password = "SIMVEH") {
        return openFromMainMenu<T>(button, password);
    }
    // The fleet display with its incentive controls shown.
    qwl3::FltDisp* fleetDisplay() {
        QWidget* hub = nullptr;
        setVecuId("7QZ369A01");
        return openAsTheFleetMenuDoes<qwl3::FltDisp>(hub, {});
    }
};

// Names with numbers: {"SwitchCom", {0, 76}} gives SwitchCom0, SwitchCom76.
std::vector<QString> numbered(const char* stem, std::initializer_list<int> indexes) {
    std::vector<QString> names;
    for (const int i : indexes)
        names.push_back(stem + QString::number(i));
    return names;
}

std::vector<QString> joined(std::initializer_list<std::vector<QString>> parts) {
    std::vector<QString> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

std::vector<QString> ptoStdOrder() {
    // Per PTO: single speed, park brake, min and max set speed, max road speed, engine speed
    // limit, preset speed, ramp rate, road speed limit.
    const std::vector<std::vector<QString>> ptos = {
        {"Check1", "Check2", "Text1", "Text2", "Text3", "Text4", "Text5", "Text6",
         "txtPTO1RoadSpdLimit"},
        {"Check4", "Check3", "Text12", "Text11", "Text10", "Text9", "Text8", "Text7",
         "txtPTO2RoadSpdLimit"},
        {"Check6", "Check5", "Text18", "Text17", "Text16", "Text15", "Text14", "Text13",
         "txtPTO3RoadSpdLimit"},
        {"Check8", "Check7", "Text24", "Text23", "Text22", "Text21", "Text20", "Text19",
         "txtPTO4RoadSpdLimit"}};
    std::vector<QString> order;
    for (int pto : {1, 3, 2, 4})
        order.insert(order.end(), ptos[std::size_t(pto - 1)].begin(),
                     ptos[std::size_t(pto - 1)].end());
    order.insert(order.end(), {"cmdSaveExit", "cmdCancel"});
    return order;
}

// The custom PTO screens: the enable boxes; per PTO its option boxes from Autoset down, its
// value boxes from accel bump speed down and its requirement combos (engagement, dropout,
// temporary dropout, each by its rows: park brake, service brake, clutch, the three other
// PTOs, Control 1, Control 2); then the buttons and the scroll bar.
std::vector<QString> ptoCust1Order() {
    return joined({{"Check1", "Check2"},
                   numbered("Cstmcheck", {0, 1, 2, 3}),
                   numbered("CstmText", {0, 1, 2, 3, 4}),
                   numbered("SwitchCom", {0, 76, 1, 4, 5, 6, 2, 3}),
                   numbered("SwitchCom", {7, 77, 8, 11, 12, 13, 9, 10}),
                   numbered("SwitchCom", {78, 79, 80, 14, 15, 16, 17, 18}),
                   numbered("Cstmcheck", {7, 6, 5, 4}),
                   numbered("CstmText", {9, 8, 7, 6, 5}),
                   numbered("SwitchCom", {37, 81, 36, 33, 32, 31, 35, 34}),
                   numbered("SwitchCom", {30, 82, 29, 26, 25, 24, 28, 27}),
                   numbered("SwitchCom", {83, 84, 85, 23, 22, 21, 20, 19}),
                   {"cmdSaveExit", "cmdCancel", "VScroll1"}});
}

std::vector<QString> ptoCust2Order() {
    return joined({{"Check3", "Check4"},
                   numbered("Cstmcheck", {11, 10, 9, 8}),
                   numbered("CstmText", {14, 13, 12, 11, 10}),
                   numbered("SwitchCom", {56, 86, 55, 52, 51, 50, 54, 53}),
                   numbered("SwitchCom", {49, 87, 48, 45, 44, 43, 47, 46}),
                   numbered("SwitchCom", {88, 89, 90, 42, 41, 40, 39, 38}),
                   numbered("Cstmcheck", {15, 14, 13, 12}),
                   numbered("CstmText", {19, 18, 17, 16, 15}),
                   numbered("SwitchCom", {75, 91, 74, 71, 70, 69, 73, 72}),
                   numbered("SwitchCom", {68, 92, 67, 64, 63, 62, 66, 65}),
                   numbered("SwitchCom", {93, 94, 95, 61, 60, 59, 58, 57}),
                   {"cmdSaveExit", "cmdCancel", "VScroll1"}});
}

// One screen's tab order: runs of stops, each without another stop inside it and each after
// the one before, counted round the chain from the first run's first stop. With wholeChain
// the runs are every stop there is, so that Tab from the last goes back to the first.
struct TabCase {
    const char* screen;
    std::function<QWidget*(TabOrder&)> open;
    std::vector<std::vector<QString>> runs;
    bool wholeChain = false;
};

class TabOrders : public TabOrder, public ::testing::WithParamInterface<TabCase> {};

TEST_P(TabOrders, FollowTheScreensOrder) {
    QWidget* screen = GetParam().open(*this);
    ASSERT_NE(screen, nullptr);
    const auto& runs = GetParam().runs;
    std::vector<QString> stops = tabStops(screen);
    const auto first = std::find(stops.begin(), stops.end(), runs.front().front());
    ASSERT_NE(first, stops.end()) << runs.front().front().toStdString();
    std::rotate(stops.begin(), first, stops.end());
    QStringList shown;
    for (const QString& s : stops)
        shown << s;
    SCOPED_TRACE(shown.join(' ').toStdString());
    std::ptrdiff_t previous = -1;
    for (const auto& run : runs) {
        const std::ptrdiff_t at = runAt(stops, run);
        EXPECT_GE(at, 0) << run.front().toStdString() << " .. " << run.back().toStdString();
        EXPECT_GT(at, previous) << run.front().toStdString();
        previous = at;
    }
    if (GetParam().wholeChain) {
        std::vector<QString> all;
        for (const auto& run : runs)
            all.insert(all.end(), run.begin(), run.end());
        EXPECT_EQ(stops, all);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Screens, TabOrders,
    ::testing::Values(TabCase{"PTOStd",
                              [](TabOrder& t) -> QWidget* {
                                  return t.fromVehicleMenu<qwl3::PTOStd>("cmdPTOSet2");
                              },
                              {ptoStdOrder()}},
                      TabCase{"FltDisp",
                              [](TabOrder& t) -> QWidget* { return t.fleetDisplay(); },
                              {{"Text1", "Combo4", "Combo6", "Combo7", "Combo10"},
                               {"Text2", "Text3", "Text4", "Text5", "Text6", "Text7", "Text8",
                                "Text9", "cboParam1", "cboParam2", "Text10", "Text11"},
                               {"cboDrvInc", "txtIncHys", "txtPenFE", "txtPenThld", "txtSample"}}},
                      TabCase{"PTOCust1",
                              [](TabOrder& t) -> QWidget* {
                                  return t.fromVehicleMenu<qwl3::PtoCustomScreen>("cmdPTOSet");
                              },
                              {ptoCust1Order()},
                              true},
                      TabCase{"PTOCust2",
                              [](TabOrder& t) -> QWidget* {
                                  return t.fromVehicleMenu<qwl3::PtoCustomScreen>("cmdPTOSet3");
                              },
                              {ptoCust2Order()},
                              true},
                      TabCase{"CDEECU",
                              [](TabOrder& t) -> QWidget* {
                                  return t.fromMainMenu<qwl3::engine::CDEECU>("CmdEngineECU",
                                                                              "SIMENG");
                              },
                              {{"Text1",
                                "Text2",
                                "Text3",
                                "Text4",
                                "Check11",
                                "Text5",
                                "Check12",
                                "Check1",
                                "optSmartFan0",
                                "optSmartFan1",
                                "optSmartFan2",
                                "Check10",
                                "Check2",
                                "Text6",
                                "Check3",
                                "Check4",
                                "Check5",
                                "Check6",
                                "chkGibBrakeInstalled",
                                "Check7",
                                "Check8",
                                "chkAirCondInstalled",
                                "cmdFuelCalibration",
                                "cmdSaveExit",
                                "cmdCancel",
                                "Text7"}}}),
    [](const auto& info) { return std::string(info.param.screen); });

// Tab from PTO 1's road speed limit goes to PTO 3's single speed box.
TEST_F(TabOrder, PtoSpeedControlTabFromPto1GoesToPto3) {
    auto* screen = openScreen<qwl3::PTOStd>("cmdPTOSet2");
    ASSERT_NE(screen, nullptr);
    auto* road1 = screen->findChild<QWidget*>("txtPTO1RoadSpdLimit");
    road1->setFocus();
    QTest::keyClick(road1, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), screen->findChild<QWidget*>("Check6"));
}

// The fixture's focus pass: Tab from the first control reaches every control the screen
// offers on the way to Save/Exit, each once; Save/Exit by a click then leaves the screen.
TEST_F(TabOrder, FocusPassTabsToSaveExitAndTheClickLeaves) {
    auto* screen = openScreen<qwl3::PTOStd>("cmdPTOSet2");
    ASSERT_NE(screen, nullptr);
    const std::vector<QWidget*> reachable = focusableControls(screen);
    const std::vector<QWidget*> focused = passFocusThroughControls(screen);
    ASSERT_FALSE(focused.empty());
    EXPECT_EQ(focused.front(), reachable.front());
    EXPECT_EQ(focused.back(), screen->cmdSaveExit());
    std::set<QString> names;
    for (QWidget* w : focused)
        EXPECT_TRUE(names.insert(w->objectName()).second) << w->objectName().toStdString();
    EXPECT_TRUE(names.contains("txtPTO1RoadSpdLimit"));
    EXPECT_TRUE(names.contains("Text1"));
    // The clicks leave the focus in the last text box.
    EXPECT_TRUE(qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr);

    QPointer<QWidget> watch(screen);
    answer(MsgBoxResult::No);
    clickSaveExit(screen);
    EXPECT_EQ(boxTitles().size(), 1u) << "the click asked for the confirmation";
    answer(MsgBoxResult::Yes);
    clickSaveExit(screen);
    EXPECT_TRUE(waitGone(watch));
}

// Esc: on the screens whose controls handle the key themselves it moves the focus to Cancel
// from every control but Cancel, where it leaves; elsewhere it leaves from any control.
struct EscapeCase {
    const char* screen;
    std::function<qwl3::ParameterScreenFrame*(TabOrder&)> open;
    bool movesFocus;
    const char* field = nullptr; // a field where Esc is pressed before Save/Exit
};

class Escape : public TabOrder, public ::testing::WithParamInterface<EscapeCase> {};

TEST_P(Escape, OnSaveExitAndOnCancel) {
    qwl3::ParameterScreenFrame* screen = GetParam().open(*this);
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->state(), qwl3::ParameterScreenFrame::State::Editing);
    QPointer<QWidget> watch(screen);
    screen->activateWindow();
    if (const char* name = GetParam().field) {
        SCOPED_TRACE(name);
        auto* field = screen->findChild<QWidget*>(name);
        ASSERT_NE(field, nullptr);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Escape);
        ASSERT_FALSE(watch.isNull());
        EXPECT_EQ(screen->state(), qwl3::ParameterScreenFrame::State::Editing);
        EXPECT_EQ(screen->focusWidget(), screen->cmdCancel());
    }
    screen->cmdSaveExit()->setFocus();
    QTest::keyClick(screen->cmdSaveExit(), Qt::Key_Escape);
    if (GetParam().movesFocus) {
        EXPECT_FALSE(watch.isNull());
        EXPECT_EQ(screen->state(), qwl3::ParameterScreenFrame::State::Editing);
        EXPECT_EQ(screen->focusWidget(), screen->cmdCancel());
        QTest::keyClick(screen->cmdCancel(), Qt::Key_Escape);
    }
    EXPECT_TRUE(waitGone(watch)) << "Esc on Cancel leaves";
}

INSTANTIATE_TEST_SUITE_P(
    Screens, Escape,
    ::testing::Values(EscapeCase{"Throttle",
                                 [](TabOrder& t) -> qwl3::ParameterScreenFrame* {
                                     return t.fromVehicleMenu<qwl3::Throttle>("cmdThrottleSet");
                                 },
                                 true},
                      EscapeCase{"PtoCustom",
                                 [](TabOrder& t) -> qwl3::ParameterScreenFrame* {
                                     return t.fromVehicleMenu<qwl3::PtoCustomScreen>("cmdPTOSet");
                                 },
                                 true, "SwitchCom0"},
                      EscapeCase{"ProgVCP",
                                 [](TabOrder& t) -> qwl3::ParameterScreenFrame* {
                                     return t.fromMainMenu<qwl3::fleetid::ProgVCP>(
                                         "CmdProgVehicle");
                                 },
                                 true, "Text1"},
                      EscapeCase{"EditOwnerStg",
                                 [](TabOrder& t) -> qwl3::ParameterScreenFrame* {
                                     return t.fromMainMenu<qwl3::fleetid::EditOwnerStg>(
                                         "CmdEditOwner");
                                 },
                                 true, "Text6"},
                      EscapeCase{"PTOStd",
                                 [](TabOrder& t) -> qwl3::ParameterScreenFrame* {
                                     return t.fromVehicleMenu<qwl3::PTOStd>("cmdPTOSet2");
                                 },
                                 false}),
    [](const auto& info) { return std::string(info.param.screen); });

} // namespace
