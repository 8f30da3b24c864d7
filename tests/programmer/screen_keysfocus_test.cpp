// Keys and focus of the parameter screens on the default simulated truck, each screen opened
// as the program opens it: the tab orders the screens give (the focus chain followed once
// round), and what Esc does on each screen.
#include "fleetid_fixture.h"

#include "drivectl/throttle.h"
#include "fleet/fltdisp.h"
#include "fleetid/editownerstg.h"
#include "fleetid/progvcp.h"
#include "ptocustom/ptocustomscreen.h"
#include "ptostd/ptostd.h"

#include <algorithm>
#include <functional>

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
    template <class T> T* fromMainMenu(const char* button) { return openFromMainMenu<T>(button); }

protected:
    // Runs of tab stops the screen gives, each without another stop inside it and each after
    // the one before.
    void expectRuns(QWidget* screen, const std::vector<std::vector<QString>>& runs) {
        const std::vector<QString> stops = tabStops(screen);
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
    }
};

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

TEST_F(TabOrder, PtoSpeedControlGoesDownTheLeftColumnThenTheRight) {
    auto* screen = openScreen<qwl3::PTOStd>("cmdPTOSet2");
    ASSERT_NE(screen, nullptr);
    expectRuns(screen, {ptoStdOrder()});
    // Tab from PTO 1's road speed limit goes to PTO 3's single speed box.
    auto* road1 = screen->findChild<QWidget*>("txtPTO1RoadSpdLimit");
    road1->setFocus();
    QTest::keyClick(road1, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), screen->findChild<QWidget*>("Check6"));
}

TEST_F(TabOrder, FleetDisplayRunsTheTripListsAndTheParameterRows) {
    QWidget* hub = nullptr;
    setVecuId("7QZ369A01"); // the incentive controls shown
    auto* screen = openAsTheFleetMenuDoes<qwl3::FltDisp>(hub, {});
    ASSERT_NE(screen, nullptr);
    expectRuns(screen, {{"Text1", "Combo4", "Combo6", "Combo7", "Combo10"},
                        {"Text2", "Text3", "Text4", "Text5", "Text6", "Text7", "Text8", "Text9",
                         "cboParam1", "cboParam2", "Text10", "Text11"},
                        {"cboDrvInc", "txtIncHys", "txtPenFE", "txtPenThld", "txtSample"}});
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
                                 true},
                      EscapeCase{"ProgVCP",
                                 [](TabOrder& t) -> qwl3::ParameterScreenFrame* {
                                     return t.fromMainMenu<qwl3::fleetid::ProgVCP>(
                                         "CmdProgVehicle");
                                 },
                                 true},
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
