// TVX3's menus as their row tables give them, and their buttons enabled by the screens
// registered for their commands.
#include "tvx3_fixture.h"

#include "hub_check.h"

#include "diagnostics/records/diagnostictoolsmenu.h"
#include "diagnostics/shell/fltmenu.h"
#include "diagnostics/shell/mainmenu.h"
#include "diagnostics/shell/registerscreens.h"
#include "diagnostics/shell/utilitiesmenu.h"

#include <QShortcut>

#include <set>
#include <span>
#include <string>
#include <vector>

using namespace tvx3test;

namespace {

constexpr screens::HubRow ProbeRows[] = {
    {.name = "Back",
     .caption = "Back",
     .place = {120, 120, 1455, 495},
     .key = screens::HubKey::Cancel},
    {.name = "Start",
     .caption = "Start",
     .place = {1680, 120, 1455, 495},
     .key = screens::HubKey::Default},
};

// A screen with the hub's keys, a button with a key of its own and a shortcut of the screen's,
// recording what each key set off.
class KeyProbe : public tvx3::Screen {
public:
    explicit KeyProbe(tvx3::MDIMain& main) : Screen(main) {
        setObjectName("KeyProbe");
        auto* hub = new screens::Hub(this, ProbeRows, [](std::string_view) { return false; });
        setHubKeys(*hub);
        hub->button("Start")->setShortcut(QKeySequence(Qt::Key_F6));
        for (const char* name : {"Back", "Start"})
            connect(hub->button(name), &QPushButton::clicked, this,
                    [this, name] { fired.emplace_back(name); });
        auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
        connect(f5, &QShortcut::activated, this, [this] { fired.emplace_back("F5"); });
    }
    std::vector<std::string> fired;
};

} // namespace

class Hubs : public Tvx3Truck {
protected:
    // The current screen once the main window has laid it out.
    QWidget* laidOut(const char* name) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        return screen(name);
    }
};

TEST_F(Hubs, RowTablesHoldOnEveryMenu) {
    started();
    struct Menu {
        const char* button; // opens it from the main menu; none: the main menu itself
        const char* name;
        std::span<const screens::HubRow> rows;
    };
    const Menu menus[] = {
        {nullptr, "MainMenu", tvx3::MainMenu::rows()},
        {"FaultCodes", "FltMenu", tvx3::FltMenu::rows()},
        {"Utilities", "UtilitiesMenu", tvx3::UtilitiesMenu::rows()},
        {"Diagnostics", "DiagnosticToolsMenu", tvx3::records::DiagnosticToolsMenu::rows()},
    };
    for (const Menu& m : menus) {
        SCOPED_TRACE(m.name);
        if (m.button)
            click(m.button);
        QWidget* hub = laidOut(m.name);
        ASSERT_NE(hub, nullptr);
        hubtest::expectRowTableHolds(hub, m.rows);
        if (m.button)
            click("Back");
    }
}

TEST_F(Hubs, MainMenuButtonsAreEnabledExactlyWhileTheirScreensAreRegistered) {
    started();
    tvx3::ScreenRegistry& registry = window->screenRegistry();
    // Nothing, the shell's screens, and these with a parameter chooser.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        registry = {};
        if (round > 0)
            tvx3::shell::registerScreens(registry);
        if (round > 1)
            registry.add("ParamMenu",
                         [](tvx3::MDIMain& main) { return new StandInScreen(main, "ParamMenu"); });
        window->showMainMenu();
        ASSERT_NE(laidOut("MainMenu"), nullptr);
        for (const screens::HubRow& row : tvx3::MainMenu::rows()) {
            SCOPED_TRACE(row.name);
            EXPECT_EQ(control(row.name)->isEnabled(), !row.command || registry.has(row.command));
        }
    }
    EXPECT_FALSE(control("SpecialDiagnostic")->isEnabled());
    click("MonitorParams");
    EXPECT_NE(screen("ParamMenu"), nullptr);
}

TEST_F(Hubs, EveryScreenTheShellRegistersIsOpenedByAMenuButton) {
    tvx3::ScreenRegistry registry;
    tvx3::shell::registerScreens(registry);
    std::set<std::string> opened;
    for (const auto rows :
         {tvx3::MainMenu::rows(), tvx3::FltMenu::rows(), tvx3::UtilitiesMenu::rows(),
          tvx3::records::DiagnosticToolsMenu::rows()})
        for (const screens::HubRow& row : rows)
            if (row.command)
                opened.insert(row.command);
    ASSERT_FALSE(registry.commands().empty());
    for (const std::string& command : registry.commands())
        EXPECT_TRUE(opened.contains(command)) << command;
}

// A key that reaches the main window itself (nothing inside the screen has the focus) sets off
// none of a waiting screen's shortcuts: the hub's Esc and Enter, a button's own key, a shortcut
// of the screen. Once the wait is over, the same keys act.
TEST_F(Hubs, AWaitingScreenTakesNoShortcutThroughTheMainWindow) {
    started();
    window->screenRegistry().add("KeyProbe",
                                 [](tvx3::MDIMain& main) { return new KeyProbe(main); });
    ASSERT_TRUE(window->open("KeyProbe"));
    auto* probe = dynamic_cast<KeyProbe*>(window->currentScreen());
    ASSERT_NE(probe, nullptr);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const auto press = [&] {
        if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus();
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QTest::keyClick(window.get(), Qt::Key_Return);
        QTest::keyClick(window.get(), Qt::Key_F6);
        QTest::keyClick(window.get(), Qt::Key_F5);
        QTest::qWait(300); // a button's own key clicks it after its animation
    };
    {
        const tvx3::Screen::Wait waiting(*probe);
        press();
        EXPECT_EQ(probe->fired, std::vector<std::string>{});
    }
    press();
    EXPECT_EQ(probe->fired, (std::vector<std::string>{"Back", "Start", "F5", "Start"}));
}
