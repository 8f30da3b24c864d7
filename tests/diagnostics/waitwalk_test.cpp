// A way out pressed at the waits of every TVX3 screen, generated from the program's own
// registration: each registered screen is opened, and each of its buttons clicked (also after
// each push button that starts no exchange), on the default truck; what opens or clicks with a
// kernel wait is an action. A first pass runs each action undisturbed and counts its waits (the
// kernel's WaitsBegun); the walk then runs it again for each wait k it walks and, at wait k,
// presses one way out: the screen's Back or Cancel, Escape, a key at the main window, the main
// window's close, or a click on any other enabled button of the screen or of its dialog. The
// run's seed (KDOR_WAITWALK_SEED, printed) rotates the way out and, on a long action, which of its
// waits are walked; KDOR_WAITWALK_FULL=1 presses every way out at every wait. Afterwards: the
// program still runs and reaches its main menu (or, after its close, closed its port), RAM and
// EEPROM of every controller are as before the screen opened or as the undisturbed action left
// them, and each table write after the press puts back a byte as it was or is one the
// undisturbed action wrote.
#include "table_images.h"
#include "tvx3_fixture.h"

#include "diagnostics/livedata/selftestscreen.h"

#include "session/sessionstate.h"
#include "session/utility.h"

#include "profile.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace tvx3test;
using Images = testsupport::TableImages;
using Clock = std::chrono::steady_clock;

// The run's choice of way outs: the seed rotates them over the waits; the full sweep presses
// each of them at each wait.
struct WalkRun {
    unsigned seed = 0;
    bool full = false;
    std::string only; // one action by name ("opening", "Pause then MainMenuB"); empty: all
    std::string way;  // one way out by name at each wait; empty: as the seed rotates them
};

const WalkRun& walkRun() {
    static const WalkRun run = [] {
        WalkRun r;
        if (const char* seed = std::getenv("KDOR_WAITWALK_SEED"); seed && *seed)
            r.seed = static_cast<unsigned>(std::strtoul(seed, nullptr, 10));
        else
            r.seed = static_cast<unsigned>(std::chrono::duration_cast<std::chrono::hours>(
                                               std::chrono::system_clock::now().time_since_epoch())
                                               .count() /
                                           24);
        const char* full = std::getenv("KDOR_WAITWALK_FULL");
        r.full = full && std::string(full) == "1";
        if (const char* only = std::getenv("KDOR_WAITWALK_ONLY"))
            r.only = only;
        if (const char* way = std::getenv("KDOR_WAITWALK_WAY"))
            r.way = way;
        std::cout << "KDOR_WAITWALK_SEED=" << r.seed << (r.full ? " KDOR_WAITWALK_FULL=1" : "")
                  << std::endl;
        return r;
    }();
    return run;
}

// The waits a run walks of an action: all of them up to a number, beyond it that number spread
// evenly over them, their places rotated by the seed, so that successive runs cover all. An
// action after a button that starts no exchange gets fewer (it mostly repeats the action
// alone). The full sweep walks every wait (of a screen that polls the truck for as long as it
// is shown, its first ones).
constexpr std::size_t WaitsOfAnAction = 8;
constexpr std::size_t WaitsAfterAnotherButton = 2;
constexpr std::size_t MostWaitsOfAFullSweep = 100;

std::vector<std::size_t> waitsToWalk(std::size_t waits, std::size_t most, const WalkRun& run) {
    std::vector<std::size_t> out;
    if (run.full)
        most = MostWaitsOfAFullSweep;
    const std::size_t stride = run.full || waits <= most ? 1 : (waits + most - 1) / most;
    for (std::size_t k = run.seed % stride; k < waits && out.size() < most; k += stride)
        out.push_back(k);
    return out;
}

// What the walk opens: a registered screen on a truck.
struct WalkCase {
    std::string command;
    std::string profile; // a file of tests/sim/profiles; empty: the default truck
};

void PrintTo(const WalkCase& c, std::ostream* out) {
    *out << c.command << (c.profile.empty() ? "" : " on " + c.profile);
}

std::vector<std::string> registeredCommands() {
    tvx3::ScreenRegistry registry;
    tvx3::shell::registerScreens(registry);
    tvx3::livedata::registerScreens(registry);
    tvx3::records::registerScreens(registry);
    return registry.commands();
}

bool registered(const std::string& name) {
    static const std::vector<std::string> commands = registeredCommands();
    return std::find(commands.begin(), commands.end(), name) != commands.end();
}

// Every registered screen on the default truck; the self tests, which need the engine stopped,
// also on the truck whose tests measure.
std::vector<WalkCase> walkCases() {
    std::vector<WalkCase> out;
    for (const std::string& command : registeredCommands()) {
        out.push_back({command, {}});
        if (command == tvx3::livedata::SpecialDiagsCommand)
            out.push_back({command, "selftests_measuring.json"});
    }
    return out;
}

// An action: the screen's opening (no button), or a click on one of its buttons once open,
// after a click on a button of the screen that starts no exchange (its pause, a selection).
struct Action {
    std::vector<std::string> buttons; // the last one starts the action's waits
    std::size_t waits = 0;
    Images before; // at the main menu, before the screen opened
    Images after;  // at the main menu again, after the undisturbed action
    std::set<testsupport::TableWrite> writes; // the undisturbed action's table writes
    bool stays = false;                       // a push button that left its screen shown
    std::string name() const {
        std::string out = buttons.empty() ? "opening" : "";
        for (const std::string& b : buttons)
            out += (out.empty() ? "" : " then ") + b;
        return out;
    }
};

Action clicking(std::vector<std::string> buttons) {
    Action a;
    a.buttons = std::move(buttons);
    return a;
}

// A way out, pressed from inside a wait.
struct WayOut {
    std::string name;
    std::function<void()> press;
};

class WaitWalk : public Tvx3Truck, public ::testing::WithParamInterface<WalkCase> {
protected:
    void SetUp() override {
        Tvx3Truck::SetUp();
        loadTruck();
    }

    void loadTruck() {
        const WalkCase& c = GetParam();
        if (c.profile.empty())
            sim::loadProfile(truck(), sim::defaultProfile());
        else
            sim::loadProfileFile(truck(), std::filesystem::path(KDOR_SIM_PROFILES_DIR) / c.profile);
    }

    static std::uint64_t waitsBegun() { return session::sessionState().WaitsBegun; }

    // Starts the program with its dialogs watched: a dialog of a screen is left open while the
    // kernel waits, and closed once its waits have been over for a while.
    void start() {
        started();
        // The parameter monitor shows the first rows of the catalogue.
        auto& catalogue = tvx3::programData().ParamCatalogue;
        for (std::size_t row = 0; row < catalogue.size(); ++row)
            catalogue[row].Selected = row < 4 ? 1 : 0;
        dialogs->onPump = [this] { onPump(); };
        auto* closer = new QTimer(window.get());
        QObject::connect(closer, &QTimer::timeout, window.get(), [this] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) {
                dialogQuietSince.reset();
                return;
            }
            const auto now = Clock::now();
            if (!dialogQuietSince || dialogWaits != waitsBegun() || session::InsideWait()) {
                dialogQuietSince = now;
                dialogWaits = waitsBegun();
                return;
            }
            if (now - *dialogQuietSince > 400ms) {
                dialogsClosed.insert(dialog->objectName().toStdString());
                dialog->reject();
            }
        });
        closer->start(20);
    }

    QWidget* current() const { return window ? window->currentScreen() : nullptr; }

    // Until nothing waits for a while: no kernel wait, no screen in its wait, no dialog, and no
    // wait begun. A screen that polls the truck begins waits for as long as it is shown: after
    // a while only its busy state counts. Another registered screen that has opened is not
    // waited for (it is walked as its own case).
    bool settle(std::chrono::seconds limit = 60s) {
        const auto start = Clock::now();
        auto quietSince = start;
        std::uint64_t last = waitsBegun();
        for (;;) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QTest::qWait(5);
            auto* screen = window ? window->currentScreen() : nullptr;
            const bool busy = session::InsideWait() || (screen && screen->waiting()) ||
                              QApplication::activeModalWidget();
            const auto now = Clock::now();
            const bool polling = now - start > 8s;
            if (busy || (last != waitsBegun() && !polling))
                quietSince = now;
            last = waitsBegun();
            if (!busy && screen && otherRegistered(screen))
                return true;
            if (now - quietSince > 400ms)
                return true;
            if (now - start > limit)
                return false;
        }
    }

    bool otherRegistered(const QWidget* screen) const {
        const std::string name = screen->objectName().toStdString();
        return name != GetParam().command && registered(name);
    }

    // The main menu, as a technician reaches it once the screen takes clicks again; false when
    // it cannot be reached.
    bool toMainMenu() {
        if (!window || !window->isVisible())
            return false;
        settle();
        if (!screen("MainMenu"))
            window->showMainMenu();
        settle();
        return screen("MainMenu") != nullptr;
    }

    Images images() {
        Images out;
        for (const std::uint8_t mid : truck().mids())
            if (auto s = side(mid))
                testsupport::addTableImages(out, mid, *s);
        return out;
    }

    // The enabled, shown buttons of a window, by name.
    static std::vector<QAbstractButton*> buttonsOf(QWidget* area) {
        std::vector<QAbstractButton*> out;
        if (!area)
            return out;
        for (auto* b : area->findChildren<QAbstractButton*>())
            if (!b->objectName().isEmpty() && b->isEnabled() && b->isVisible())
                out.push_back(b);
        return out;
    }

    // Opens the case's screen from the main menu and, for an action with a button, clicks it
    // once the screen has settled. `armed` is called just before the action's own waits begin.
    // False when the action's button is not there to click.
    bool run(const Action& action, const std::function<void()>& armed) {
        const std::string& command = GetParam().command;
        if (action.buttons.empty()) {
            armed();
            window->open(command);
            settle();
            return true;
        }
        window->open(command);
        settle();
        for (std::size_t i = 0; i < action.buttons.size(); ++i) {
            auto* screen = current();
            auto* button = screen && screen->objectName().toStdString() == command
                               ? screen->findChild<QAbstractButton*>(action.buttons[i].c_str())
                               : nullptr;
            if (!button || !button->isEnabled() || !button->isVisible())
                return false;
            if (i + 1 == action.buttons.size())
                armed();
            QTest::mouseClick(button, Qt::LeftButton);
            settle();
        }
        return true;
    }

    // The way outs there are now, in the wait: those of the open dialog, then the screen's.
    std::vector<WayOut> wayOuts() {
        std::vector<WayOut> out;
        QWidget* screen = current();
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        const auto clickOf = [](QAbstractButton* b) {
            QPointer<QAbstractButton> button(b);
            return [button] {
                if (button)
                    QTest::mouseClick(button, Qt::LeftButton);
            };
        };
        const auto keyAt = [](QWidget* w, Qt::Key key) {
            QPointer<QWidget> target(w);
            return [target, key] {
                if (target)
                    QTest::keyClick(target, key);
            };
        };
        std::vector<QAbstractButton*> buttons = buttonsOf(dialog);
        for (auto* b : buttonsOf(screen))
            buttons.push_back(b);
        // Back and Cancel first, then every other button.
        std::stable_partition(buttons.begin(), buttons.end(), [](QAbstractButton* b) {
            return b->objectName() == "Back" || b->objectName() == "Cancel";
        });
        for (auto* b : buttons)
            out.push_back(
                {(b->window() == dialog && dialog ? "dialog " : "") + b->objectName().toStdString(),
                 clickOf(b)});
        QWidget* focus = QApplication::focusWidget();
        out.push_back({"Escape", keyAt(focus ? focus : window.get(), Qt::Key_Escape)});
        out.push_back({"Escape at the main window", keyAt(window.get(), Qt::Key_Escape)});
        out.push_back({"Enter at the main window", keyAt(window.get(), Qt::Key_Return)});
        out.push_back({"close", [this] { window->close(); }});
        return out;
    }

    // Called at each round of the kernel's waits: at the armed wait, the way out.
    void onPump() {
        if (!armedAt || pressed)
            return;
        // Wait k (from 0) is the (k + 1)th begun since the action started.
        if (waitsBegun() - *armedAt <= targetWait)
            return;
        pressed = true;
        std::vector<WayOut> ways = wayOuts();
        waysThere = ways.size();
        const auto named = std::find_if(ways.begin(), ways.end(),
                                        [](const WayOut& w) { return w.name == walkRun().way; });
        const WayOut& way = named != ways.end() ? *named : ways[choice % ways.size()];
        pressedWay = way.name;
        pressedAt = truck().received().size();
        closed = way.name == "close";
        way.press();
    }

    // The first pass: the action undisturbed; false when it is no action (no wait).
    bool firstPass(Action& action) {
        if (!toMainMenu())
            return false;
        loadTruck();
        action.before = images();
        std::uint64_t from = 0;
        std::size_t sentBefore = 0;
        if (!run(action, [&] {
                from = waitsBegun();
                sentBefore = truck().received().size();
            }))
            return false;
        for (const auto& w : testsupport::tableWrites(truck().received(), sentBefore))
            action.writes.insert(w);
        action.waits = static_cast<std::size_t>(waitsBegun() - from);
        const bool stillRunning = window->isVisible();
        if (auto* now = current(); stillRunning && now && !action.buttons.empty() &&
                                   now->objectName().toStdString() == GetParam().command)
            action.stays = qobject_cast<QPushButton*>(now->findChild<QAbstractButton*>(
                               action.buttons.back().c_str())) != nullptr;
        // A button that opens another registered screen: that screen's opening is walked as
        // its own case.
        if (auto* now = current(); stillRunning && now) {
            const std::string name = now->objectName().toStdString();
            if (name != GetParam().command && registered(name))
                return false;
        }
        if (!stillRunning || !toMainMenu()) {
            // The button ends the program (its Quit): no action of the walk.
            restart();
            return false;
        }
        action.after = images();
        return action.waits > 0;
    }

    // The screen's push buttons, and its other buttons (check boxes, options) whose click
    // waits for the truck or leaves the screen: the others are clicked in turn on one opening.
    std::vector<std::string> probedButtons() {
        const std::string& command = GetParam().command;
        const auto open = [&] {
            toMainMenu();
            window->open(command);
            settle();
            auto* screen = current();
            return screen && screen->objectName().toStdString() == command ? screen : nullptr;
        };
        std::vector<std::string> out;
        std::vector<std::string> others;
        if (QWidget* first = open()) {
            for (auto* b : buttonsOf(first)) {
                if (qobject_cast<QPushButton*>(b)) {
                    out.push_back(b->objectName().toStdString());
                    pushButtons.insert(out.back());
                } else {
                    others.push_back(b->objectName().toStdString());
                }
            }
        }
        QWidget* screen = open();
        for (const std::string& name : others) {
            auto* b = screen ? screen->findChild<QAbstractButton*>(name.c_str()) : nullptr;
            if (!b || !b->isEnabled() || !b->isVisible())
                continue;
            const std::uint64_t from = waitsBegun();
            QTest::mouseClick(b, Qt::LeftButton);
            settle();
            if (waitsBegun() == from && current() == screen && window->isVisible())
                continue;
            out.push_back(name);
            if (!window->isVisible())
                restart();
            screen = open();
        }
        return out;
    }

    void restart() {
        dialogs->onPump = nullptr;
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        session::Close_Port();
        loadTruck();
        start();
    }

    // One press at wait k: the way out `way` of those there (modulo their number).
    void pressAt(const Action& action, std::size_t k, std::size_t way) {
        ASSERT_TRUE(toMainMenu());
        loadTruck();
        const Images before = images();
        pressed = false;
        closed = false;
        targetWait = k;
        choice = way;
        const bool ran = run(action, [&] { armedAt = waitsBegun(); });
        armedAt.reset();
        if (!ran || !pressed)
            return; // the wait did not come this time
        ++pressesMade;
        SCOPED_TRACE("wait " + std::to_string(k) + ", way out \"" + pressedWay + "\"");
        if (closed) {
            EXPECT_TRUE(waitFor([&] { return !window->isVisible(); }, 60s));
            EXPECT_FALSE(session::sessionState().PortOpen);
        } else {
            EXPECT_TRUE(window->isVisible());
            EXPECT_TRUE(toMainMenu()) << "the main menu is not reached";
        }
        const Images after = images();
        const bool asFound = after.ram == before.ram && after.eeprom == before.eeprom;
        const bool whole = after.ram == action.after.ram && after.eeprom == action.after.eeprom;
        EXPECT_TRUE(asFound || whole) << changes(before, after);
        for (const auto& [mid, table, offset, first] :
             testsupport::tableWrites(truck().received(), pressedAt)) {
            const auto at = static_cast<std::size_t>(offset);
            const auto byteOf = [at, key = std::pair{mid, table}](const Images& in) {
                const auto it = in.ram.find(key);
                return it != in.ram.end() && at < it->second.size() ? int{it->second[at]} : -1;
            };
            EXPECT_TRUE(first == byteOf(before) ||
                        action.writes.contains({mid, table, offset, first}))
                << "a write after the way out to " << mid << "/" << table << " at " << offset
                << " of " << first << " neither restores nor is the action's own";
        }
        if (closed || !window->isVisible())
            restart();
    }

    static std::string changes(const Images& before, const Images& after) {
        std::string out;
        const auto compare = [&out](const auto& was, const auto& is, const char* kind) {
            for (const auto& [key, bytes] : is) {
                const auto old = was.find(key);
                if (old == was.end() || old->second != bytes)
                    out += " " + std::to_string(key.first) + "/" + std::to_string(key.second) +
                           " " + kind;
            }
        };
        compare(before.ram, after.ram, "RAM");
        compare(before.eeprom, after.eeprom, "EEPROM");
        return "changed:" + out;
    }

    std::optional<std::uint64_t> armedAt;
    std::size_t targetWait = 0;
    std::size_t choice = 0;
    bool pressed = false;
    bool closed = false;
    std::string pressedWay;
    std::size_t pressedAt = 0;
    std::size_t waysThere = 0;
    std::size_t pressesMade = 0;
    std::optional<Clock::time_point> dialogQuietSince;
    std::uint64_t dialogWaits = 0;
    std::set<std::string> dialogsClosed;
    std::set<std::string> pushButtons;
};

TEST_P(WaitWalk, EveryWayOutAtEveryWaitLeavesTheTruckAsFound) {
    const WalkRun& runSettings = walkRun();
    start();
    ASSERT_TRUE(toMainMenu());
    // The actions: the screen's opening, then each button it shows once open; after each push
    // button that starts no exchange and leaves the screen shown, each push button again.
    std::vector<Action> actions{Action{}};
    std::vector<std::string> buttons = probedButtons();
    for (const std::string& b : buttons)
        actions.push_back(clicking({b}));
    std::size_t waits = 0;
    for (std::size_t a = 0; a < actions.size(); ++a) {
        Action& action = actions[a];
        SCOPED_TRACE(action.name());
        const bool walked = runSettings.only.empty() || runSettings.only == action.name();
        const bool isAction = firstPass(action);
        std::cout << GetParam().command << " " << action.name() << ": " << action.waits << " waits"
                  << (isAction ? "" : ", no action of the walk") << std::endl;
        if (!isAction) {
            if (action.buttons.size() == 1 && action.waits == 0 && action.stays) {
                const std::string first = action.buttons[0]; // actions grows
                for (const std::string& b : buttons)
                    if (b != first && pushButtons.contains(b))
                        actions.push_back(clicking({first, b}));
            }
            continue;
        }
        if (!walked)
            continue;
        const std::vector<std::size_t> chosen = waitsToWalk(
            action.waits, action.buttons.size() > 1 ? WaitsAfterAnotherButton : WaitsOfAnAction,
            runSettings);
        waits += chosen.size();
        for (const std::size_t k : chosen) {
            const std::size_t rotated = runSettings.seed + k;
            if (!runSettings.full) {
                pressAt(action, k, rotated);
                continue;
            }
            waysThere = 1;
            for (std::size_t way = 0; way < waysThere; ++way)
                pressAt(action, k, way);
        }
    }
    std::cout << GetParam().command << ": " << actions.size() << " actions tried, " << waits
              << " waits walked, " << pressesMade << " way outs pressed" << std::endl;
}

INSTANTIATE_TEST_SUITE_P(EveryScreen, WaitWalk, ::testing::ValuesIn(walkCases()),
                         [](const ::testing::TestParamInfo<WalkCase>& info) {
                             std::string name = info.param.command;
                             if (!info.param.profile.empty())
                                 name += "_" +
                                         info.param.profile.substr(0, info.param.profile.find('.'));
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

} // namespace
