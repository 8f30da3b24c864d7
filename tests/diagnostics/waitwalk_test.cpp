// A way out pressed at the waits of every TVX3 screen, generated from the program's own
// registration: each registered screen is opened as a technician opens it (directly, or after the
// selection of the screen its Back returns to), and each of its buttons clicked, on the default
// truck; what opens or clicks with a kernel wait is an action. What an action leads to is
// generated from the widgets it leaves: after a push button that starts no exchange, each push
// button (that one again, as a test's set-up and its start; when that starts nothing, also after
// the selections the screen then offers: a check box and an option of each group, a list's other
// entry), a started test's button once more (its stop), and each button of a dialog it leaves open
// (its boxes filled with values they take) or of a window it opens beside the main one (also after
// a button of that window that starts no exchange; a button of it that waits, also after the
// selections the window offers). Push buttons the truck keeps hidden or disabled (of the screen,
// or of such a window at its opening) are walked on the first truck made from it that opens them
// (the latest software step, with each flag the program reads at its start set, then with the
// table bytes the opening read as 0 set to all ones); an action that asks for tables the truck
// lacks (or holds shorter) is walked again on a truck that holds them. A test an action started
// that goes on from the screen's timers is ended as soon as the action returns (its Stop, else
// Cancel Test), in every run of it alike. A first pass runs each
// action undisturbed and counts its waits (the kernel's WaitsBegun); the walk then runs it again
// for each wait k it walks and, at wait k, presses one way out: the screen's Back or Cancel,
// Escape, a key at the main window, the main window's close, or a click on any other enabled button
// of the screen, of its dialog or of its window. The run's seed (KDOR_WAITWALK_SEED, printed)
// rotates the way out and, on a long action, which of its waits are walked; KDOR_WAITWALK_FULL=1
// presses every way out at every wait, tries every software step for the gates, walks an action
// that read one-byte RAM monitor entries as 0 again with them set, and clicks again a button whose
// waiting set-up left it under another caption. Afterwards: the program still runs and
// reaches its main menu (or, after its close, closed its port), RAM and EEPROM of every controller
// are as before the screen opened or as the undisturbed action left them, and each table write
// after the press puts back a byte as it was or is one the undisturbed action wrote; throughout,
// the window thread ran its event loop at least every 250 ms (the fixture's watchdog, whose
// findings name the action). Each action that waits must get a press; each case prints its
// actions, waits walked, way outs pressed, the windows seen waiting, the trucks made, and the push
// buttons no truck opened, and fails on one of those that the plan does not list as never enabled.
#include "loop_watchdog.h"
#include "owned_windows.h"
#include "table_images.h"
#include "tvx3_fixture.h"
#include "waitwalk_plan.h"

#include "clock/clock.h"
#include "diagnostics/livedata/selftestscreen.h"

#include "session/profile.h"
#include "session/sessionstate.h"
#include "session/utility.h"

#include "profile.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleValidator>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace tvx3test;
using namespace waitwalk;
using Images = testsupport::TableImages;
using Clock = std::chrono::steady_clock;

// What the walk opens: a registered screen on a truck.
struct WalkCase {
    std::string command;
    std::string profile;   // a file of simtruck/profiles; empty: the default truck
    bool fullOnly = false; // walked by the full sweep only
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
// also on the truck whose tests measure, and in the full sweep on the step-12 truck (whose
// cylinder cutout reads its gate and thresholds).
std::vector<WalkCase> walkCases() {
    std::vector<WalkCase> out;
    for (const std::string& command : registeredCommands()) {
        out.push_back({command, {}});
        if (command == tvx3::livedata::SpecialDiagsCommand) {
            out.push_back({command, "selftests_measuring.json"});
            out.push_back({command, "selftests_step12.json", true});
        }
    }
    return out;
}

// An action: steps from the main menu, of which the first open the screen (its route) and the
// last starts the action's waits. A step by its text: "open S" opens the registered screen S;
// "pick X" checks the check box or option X of the screen shown (a click, when unchecked);
// "choose X" picks the first other entry of the list X; "dialog X" fills each box of the open
// dialog with a value it takes and clicks its button X; any other text clicks the button X of
// the screen shown.
struct Action {
    std::vector<std::string> steps;
    std::size_t route = 1; // the steps that open the screen
    std::string label;     // an opening's name; empty: the steps after the route
    std::size_t waits = 0;
    Images before; // at the main menu, before the screen opened
    Images after;  // at the main menu again, after the undisturbed action
    std::set<testsupport::TableWrite> writes; // the undisturbed action's table writes
    bool stays = false;                       // a push button that left its screen shown
    bool lastEnabled = false;                 // and is still enabled there
    std::string lastText;                     // with this caption
    std::vector<std::string> picks;           // the selections the screen offered then
    std::set<std::string> enabledAfter;       // and its push buttons enabled then
    std::string dialog;                       // a dialog it left open
    std::vector<std::string> dialogButtons;   // and its buttons
    std::vector<std::string> windowButtons;   // and of a window it opened beside the main one
    std::vector<std::string> windowPicks;     // the selections that window offered then
    std::set<std::string> windowShut;         // and its push buttons hidden or disabled then
    std::vector<std::string> offered;         // the window's selections before its last step
    LackedTables lacked;    // the tables its last step asked for that the truck lacks
    Flags zeroFlags;        // the one-byte RAM monitor entries it read as 0
    std::size_t pumped = 0; // its waits that took events (a way out can be pressed in them)
    std::size_t presses = 0;
    std::string lastBox; // the text of the last message box it showed
    std::string name() const {
        if (!label.empty())
            return label;
        std::string out = steps.size() == route ? "opening" : "";
        for (std::size_t i = route; i < steps.size(); ++i)
            out += (out.empty() ? "" : " then ") + steps[i];
        return out;
    }
    // The steps after the route.
    std::vector<std::string> own() const {
        return {steps.begin() + static_cast<std::ptrdiff_t>(route), steps.end()};
    }
};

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

    // The same truck at every load: its dates count from one now.
    void loadTruck() {
        const WalkCase& c = GetParam();
        if (c.profile.empty())
            sim::loadProfile(truck(), sim::defaultProfile(), loadedAt_);
        else
            sim::loadProfileFile(truck(), std::filesystem::path(KDOR_SIM_PROFILES_DIR) / c.profile);
        if (gate)
            gate(truck());
    }

    const std::int64_t loadedAt_ = platform::utcNowSeconds();

    static std::uint64_t waitsBegun() { return session::sessionState().WaitsBegun; }

    // Clicks the named button of `in` when it is shown and enabled and lets the screen settle:
    // whether the click began a wait of the kernel; none when the button was not there to click.
    std::optional<bool> clickSettled(QWidget* in, const std::string& name) {
        auto* b = in ? in->findChild<QAbstractButton*>(name.c_str()) : nullptr;
        if (!b || !b->isEnabled() || !b->isVisible())
            return std::nullopt;
        const std::uint64_t from = waitsBegun();
        QTest::mouseClick(b, Qt::LeftButton);
        settle();
        return waitsBegun() != from;
    }

    // Starts the program with its dialogs watched: a dialog of a screen is left open while the
    // kernel waits, and once its waits have been over for a while, worked by the action's
    // dialog step or else closed (its buttons kept for the actions that work it).
    void start() {
        ASSERT_TRUE(startProgram());
        ASSERT_NE(screen("MainMenu"), nullptr);
        startupEntries = ramMonitorReads();
        truck().clearReceived();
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
            if (now - *dialogQuietSince <= 400ms)
                return;
            dialogQuietSince.reset();
            if (dialogStep && !dialogStep->done) {
                dialogStep->done = true;
                auto* button = dialog->findChild<QAbstractButton*>(dialogStep->button.c_str());
                if (button && button->isEnabled() && button->isVisible()) {
                    fillBoxes(dialog);
                    if (dialogStep->armed)
                        dialogStep->armed();
                    QTest::mouseClick(button, Qt::LeftButton);
                    return;
                }
                dialogStep->failed = true;
            }
            {
                closedDialog = dialog->metaObject()->className();
                closedDialogButtons.clear();
                for (auto* b : buttonsOf(dialog))
                    if (qobject_cast<QPushButton*>(b))
                        closedDialogButtons.push_back(b->objectName().toStdString());
                dialog->reject();
            }
        });
        closer->start(20);
    }

    QWidget* current() const { return window ? window->currentScreen() : nullptr; }

    // A window a screen opened beside the main window (not a modal dialog), the active one
    // first; null when none is shown.
    QWidget* frontWindow() const {
        const auto beside = [this](QWidget* w) {
            return w && w != window.get() && w->isWindow() && w->isVisible() && !w->isModal() &&
                   !buttonsOf(w).empty();
        };
        if (beside(QApplication::activeWindow()))
            return QApplication::activeWindow();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (beside(w))
                return w;
        return nullptr;
    }

    // Until nothing waits for a while: no kernel wait, no screen in its wait, no dialog, and no
    // wait begun. A screen that polls the truck begins
    // waits for as long as it is shown: after a while only its busy state counts. Another
    // registered screen that has opened is not waited for (it is walked as its own case).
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

    bool isCaseScreen(const QWidget* screen) const {
        return screen && screen->objectName().toStdString() == GetParam().command;
    }

    // The main menu, as a technician reaches it once the screen takes clicks again; false when
    // it cannot be reached.
    bool toMainMenu() {
        if (!window || !window->isVisible())
            return false;
        settle();
        for (int i = 0; i < 4 && frontWindow(); ++i) {
            frontWindow()->close();
            settle();
        }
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

    // The selections a screen offers now: of each group of check boxes (and, with options, of
    // each group of options) the first enabled one unchecked, and of each list its first other
    // entry.
    static std::vector<std::string> picksOf(QWidget* screen, bool options = true) {
        std::vector<std::string> out;
        if (!screen)
            return out;
        std::set<std::pair<const QObject*, bool>> groups;
        for (auto* b : buttonsOf(screen)) {
            const bool box = qobject_cast<QCheckBox*>(b) != nullptr;
            if ((!box && !(options && qobject_cast<QRadioButton*>(b))) || b->isChecked())
                continue;
            if (groups.insert({b->parent(), box}).second)
                out.push_back("pick " + b->objectName().toStdString());
        }
        for (auto* list : screen->findChildren<QComboBox*>())
            if (!list->objectName().isEmpty() && list->isEnabled() && list->isVisible() &&
                list->count() > 1)
                out.push_back("choose " + list->objectName().toStdString());
        return out;
    }

    // Each box of a dialog given a value it takes: its validator's or range's least value;
    // a box without either keeps the value read into it.
    static void fillBoxes(QWidget* dialog) {
        for (auto* box : dialog->findChildren<QLineEdit*>()) {
            if (!box->isEnabled() || !box->isVisible() || box->isReadOnly())
                continue;
            if (const auto* v = qobject_cast<const QIntValidator*>(box->validator()))
                box->setText(QString::number(v->bottom()));
            else if (const auto* d = qobject_cast<const QDoubleValidator*>(box->validator()))
                box->setText(QString::number(d->bottom(), 'f', std::max(0, d->decimals())));
        }
        for (auto* spin : dialog->findChildren<QSpinBox*>())
            if (spin->isEnabled() && spin->isVisible())
                spin->setValue(spin->minimum());
    }

    // One step of an action (see Action); false when what it works is not there.
    bool step(const std::string& text, const std::function<void()>& armed) {
        const auto arm = [&armed] {
            if (armed)
                armed();
        };
        const auto usable = [](QWidget* w) { return w && w->isEnabled() && w->isVisible(); };
        const auto after = [&text](std::string_view kind) {
            return text.starts_with(kind) ? std::optional(text.substr(kind.size())) : std::nullopt;
        };
        if (const auto command = after("open ")) {
            arm();
            window->open(*command);
            return true;
        }
        if (const auto name = after("window ")) {
            QWidget* beside = frontWindow();
            auto* button = beside ? beside->findChild<QAbstractButton*>(name->c_str()) : nullptr;
            if (!usable(button))
                return false;
            arm();
            QTest::mouseClick(button, Qt::LeftButton);
            return true;
        }
        QWidget* screen = current();
        // A selection the screen does not hold is the window's beside it; one there that an
        // earlier selection has closed is passed over.
        const auto inScreenOrWindow = [&]<class W>(const std::string& name, W*) -> W* {
            W* w = screen ? screen->findChild<W*>(name.c_str()) : nullptr;
            QWidget* beside = frontWindow();
            return w || !beside ? w : beside->findChild<W*>(name.c_str());
        };
        const auto passedOver = [&](QWidget* w) {
            return w && !usable(w) && w->window() == frontWindow();
        };
        if (const auto name = after("choose ")) {
            auto* list = inScreenOrWindow(*name, static_cast<QComboBox*>(nullptr));
            if (passedOver(list))
                return true;
            if (!usable(list) || list->count() < 2)
                return false;
            const int other = list->currentIndex() == 0 ? 1 : 0;
            arm();
            list->setCurrentIndex(other);
            emit list->activated(other);
            return true;
        }
        const auto pick = after("pick ");
        auto* button = pick     ? inScreenOrWindow(*pick, static_cast<QAbstractButton*>(nullptr))
                       : screen ? screen->findChild<QAbstractButton*>(text.c_str())
                                : nullptr;
        if (pick && passedOver(button))
            return true;
        if (!usable(button))
            return false;
        arm();
        if (!pick || !button->isChecked())
            QTest::mouseClick(button, Qt::LeftButton);
        return true;
    }

    // Runs an action's steps from the main menu; `armed` is called just before its last step.
    // False when a step's control is not there to work.
    // A dialog's step is worked by the dialogs' watcher, inside the step before it (a dialog
    // runs its own event loop).
    bool run(const Action& action, const std::function<void()>& armed) {
        const auto& steps = action.steps;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const bool last = i + 1 == steps.size();
            if (steps[i].starts_with("dialog ")) {
                const bool worked = dialogStep && dialogStep->done && !dialogStep->failed;
                dialogStep.reset();
                if (!worked)
                    return false;
                // A dialog's step was worked inside the step before it, which has settled.
                if (last)
                    endStartedTest(steps[i]);
                continue;
            }
            if (!last && steps[i + 1].starts_with("dialog "))
                dialogStep =
                    DialogStep{steps[i + 1].substr(7), i + 2 == steps.size() ? armed : nullptr};
            if (!step(steps[i], last ? armed : nullptr)) {
                dialogStep.reset();
                return false;
            }
            if (last)
                endStartedTest(steps[i]);
            settle();
        }
        return true;
    }

    // A test the action's last step started goes on from the screen's timers once its waits are
    // over (a self test's status ticks, and what a status then leads to): whether the walk's
    // settling outlasts a tick would decide what the truck is left with. The walk ends it as the
    // technician would, at once, before any tick, in both passes alike: its button now captioned
    // Stop, else Cancel Test. The action's own waits end before it, and its button's state is
    // noted as the action left it (a click that started a test is walked again as its stop).
    // Other screens whose timers go on after their waits (the fault lists, the monitors) only
    // read, and are waited for or polled as settle() does.
    void endStartedTest(const std::string& lastStep) {
        actionWaitsEnd = waitsBegun();
        armedAt.reset(); // no way out pressed in the ending
        lastButton.reset();
        QWidget* screen = current();
        if (!window || !window->isVisible() || !isCaseScreen(screen))
            return;
        if (auto* b =
                qobject_cast<QPushButton*>(screen->findChild<QAbstractButton*>(lastStep.c_str())))
            lastButton = {b->text().toStdString(), b->isEnabled() && b->isVisible()};
        const auto timers = screen->findChildren<QTimer*>();
        if (std::none_of(timers.begin(), timers.end(), [](QTimer* t) { return t->isActive(); }))
            return;
        QPushButton* stop = nullptr;
        for (auto* b : screen->findChildren<QPushButton*>()) {
            if (!b->isEnabled() || !b->isVisible())
                continue;
            if (b->text().startsWith("Stop"))
                stop = b;
            else if (!stop && b->text() == "Cancel Test")
                stop = b;
        }
        if (!stop)
            return;
        truck().releaseReplies();
        endedTests.insert(stop->objectName().toStdString());
        QTest::mouseClick(stop, Qt::LeftButton);
    }

    Action acting(const std::vector<std::string>& own) const {
        Action a;
        a.steps = route;
        a.route = route.size();
        a.steps.insert(a.steps.end(), own.begin(), own.end());
        return a;
    }

    // The case's screen opened along its route; null when it did not open.
    QWidget* openScreen() {
        toMainMenu();
        Action opening = acting({});
        if (!run(opening, {}))
            return nullptr;
        QWidget* screen = current();
        return isCaseScreen(screen) ? screen : nullptr;
    }

    // How a technician opens the screen: directly from the main menu, or, when its Back returns
    // to another registered screen that offers a selection, from that screen after its
    // selection (the opening's other forms: after each of that screen's buttons that start no
    // exchange instead). The openings of the walk.
    std::vector<Action> openings() {
        const std::string& command = GetParam().command;
        route = {"open " + command};
        std::vector<Action> out{acting({})};
        QWidget* screen = openScreen();
        auto* back = screen ? screen->findChild<QPushButton*>("Back") : nullptr;
        if (!back || !back->isEnabled() || !back->isVisible())
            return out;
        QTest::mouseClick(back, Qt::LeftButton);
        settle();
        QWidget* from = current();
        if (!from || !otherRegistered(from))
            return out;
        const std::string fromName = from->objectName().toStdString();
        const std::vector<std::string> picks = picksOf(from, false);
        if (picks.empty())
            return out;
        // The button that opens the screen from there, and the others that stay there.
        const auto openFrom = [&] {
            toMainMenu();
            window->open(fromName);
            settle();
            return current() && current()->objectName().toStdString() == fromName ? current()
                                                                                  : nullptr;
        };
        std::vector<std::string> staying;
        std::string opener;
        std::vector<std::string> names;
        for (auto* b : buttonsOf(openFrom()))
            if (qobject_cast<QPushButton*>(b))
                names.push_back(b->objectName().toStdString());
        for (const std::string& name : names) {
            QWidget* there = openFrom();
            for (const std::string& p : picks)
                step(p, {});
            settle();
            const std::optional<bool> waited = clickSettled(there, name);
            if (!waited)
                continue;
            if (isCaseScreen(current()) && opener.empty())
                opener = name;
            else if (current() == there && !*waited)
                staying.push_back(name);
        }
        if (opener.empty())
            return out;
        route = {"open " + fromName};
        route.insert(route.end(), picks.begin(), picks.end());
        route.push_back(opener);
        out = {acting({})};
        for (const std::string& name : staying) {
            Action a;
            a.steps = {"open " + fromName, name, opener};
            a.route = a.steps.size();
            a.label = "opening after " + fromName + " " + name;
            out.push_back(a);
        }
        std::cout << command << " opens from " << fromName << ":";
        for (const std::string& s : route)
            std::cout << " " << s;
        std::cout << std::endl;
        return out;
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
        QWidget* beside = dialog ? nullptr : frontWindow();
        std::vector<QAbstractButton*> buttons = buttonsOf(dialog ? dialog : beside);
        for (auto* b : buttonsOf(screen))
            buttons.push_back(b);
        // Back and Cancel first, then every other button.
        std::stable_partition(buttons.begin(), buttons.end(), [](QAbstractButton* b) {
            return b->objectName() == "Back" || b->objectName() == "Cancel";
        });
        for (auto* b : buttons) {
            const QWidget* in = b->window();
            const std::string where = dialog && in == dialog   ? "dialog "
                                      : beside && in == beside ? "window "
                                                               : "";
            out.push_back({where + b->objectName().toStdString(), clickOf(b)});
        }
        QWidget* focus = QApplication::focusWidget();
        out.push_back({"Escape", keyAt(focus ? focus : window.get(), Qt::Key_Escape)});
        out.push_back({"Escape at the main window", keyAt(window.get(), Qt::Key_Escape)});
        out.push_back({"Enter at the main window", keyAt(window.get(), Qt::Key_Return)});
        out.push_back({"close", [this] { window->close(); }});
        return out;
    }

    // Called at each round of the kernel's waits: notes who waits, and at the armed wait
    // presses the way out.
    void onPump() {
        pumpedIn.insert(waitsBegun());
        if (waitsBegun() != waitsNoted) {
            waitsNoted = waitsBegun();
            // The dialog in front, the screen in its wait, a window beside the main one, or
            // else the screen.
            QWidget* who = QApplication::activeModalWidget();
            if (auto* screen = window ? window->currentScreen() : nullptr;
                !who && screen && screen->waiting())
                who = screen;
            if (!who)
                who = frontWindow();
            if (!who)
                who = current();
            if (who)
                waitedIn.insert(who->metaObject()->className());
        }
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
        truck().releaseReplies();
    }

    // The first pass: the action undisturbed; false when it is no action (no wait).
    bool firstPass(Action& action) {
        const auto armed = watch.dog().armed(); // its spells reported under the action's name
        if (!toMainMenu())
            return false;
        loadTruck();
        action.before = images();
        std::uint64_t from = 0;
        std::size_t sentBefore = 0;
        closedDialogButtons.clear();
        closedDialog.clear();
        pumpedIn.clear();
        const std::size_t boxesBefore = boxes.shown().size();
        if (!run(action, [&] {
                from = waitsBegun();
                sentBefore = truck().received().size();
            }))
            return false;
        for (const auto& w : testsupport::tableWrites(truck().received(), sentBefore))
            action.writes.insert(w);
        action.lacked = lackedTables(action.before, tableRequests(truck().received(), sentBefore));
        action.zeroFlags = zeroFlagsRead(truck(), truck().received(), sentBefore);
        const std::uint64_t waitsEnd = std::max(actionWaitsEnd, from);
        action.waits = static_cast<std::size_t>(waitsEnd - from);
        action.pumped = static_cast<std::size_t>(
            std::distance(pumpedIn.upper_bound(from), pumpedIn.upper_bound(waitsEnd)));
        action.dialogButtons = closedDialogButtons;
        action.dialog = closedDialog;
        if (boxes.shown().size() > boxesBefore)
            action.lastBox = boxes.shown().back().text.left(70).toStdString();
        if (QWidget* beside = frontWindow()) {
            for (auto* b : buttonsOf(beside))
                if (qobject_cast<QPushButton*>(b))
                    action.windowButtons.push_back(b->objectName().toStdString());
            action.windowPicks = picksOf(beside);
            for (auto* b : beside->findChildren<QPushButton*>())
                if (!b->objectName().isEmpty() && (!b->isEnabled() || !b->isVisible()))
                    action.windowShut.insert(b->objectName().toStdString());
        }
        const bool stillRunning = window->isVisible();
        const std::string& last = action.steps.back();
        if (auto* now = current(); stillRunning && isCaseScreen(now) &&
                                   action.steps.size() > action.route &&
                                   !last.starts_with("dialog ") && !last.starts_with("pick ") &&
                                   !last.starts_with("choose ")) {
            auto* button =
                qobject_cast<QPushButton*>(now->findChild<QAbstractButton*>(last.c_str()));
            action.stays = button != nullptr;
            if (button) {
                const ButtonState left = lastButton.value_or(ButtonState{
                    button->text().toStdString(), button->isEnabled() && button->isVisible()});
                action.lastEnabled = left.enabled;
                action.lastText = left.caption;
            }
            if (action.stays) {
                action.picks = picksOf(now);
                for (auto* b : buttonsOf(now))
                    if (qobject_cast<QPushButton*>(b))
                        action.enabledAfter.insert(b->objectName().toStdString());
            }
        }
        // A button that opens another registered screen: that screen's opening is walked as
        // its own case.
        if (auto* now = current(); stillRunning && now && otherRegistered(now))
            return false;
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
    // Notes the push buttons hidden or disabled at the opening.
    std::vector<std::string> probedButtons() {
        std::vector<std::string> out;
        std::vector<std::string> others;
        if (QWidget* first = openScreen()) {
            for (auto* b : first->findChildren<QPushButton*>())
                if (!b->objectName().isEmpty() && (!b->isEnabled() || !b->isVisible()))
                    gated.insert(b->objectName().toStdString());
            for (auto* b : buttonsOf(first)) {
                if (qobject_cast<QPushButton*>(b)) {
                    out.push_back(b->objectName().toStdString());
                    pushButtons.insert(out.back());
                    captionAtOpening[out.back()] = b->text().toStdString();
                } else {
                    others.push_back(b->objectName().toStdString());
                }
            }
        }
        QWidget* screen = openScreen();
        for (const std::string& name : others) {
            const std::optional<bool> waited = clickSettled(screen, name);
            if (!waited || (!*waited && current() == screen && window->isVisible()))
                continue;
            out.push_back(name);
            if (!window->isVisible())
                restart();
            screen = openScreen();
        }
        return out;
    }

    // The push buttons enabled and shown at the screen's opening.
    std::set<std::string> shownAtOpening() {
        std::set<std::string> out;
        for (auto* b : buttonsOf(openScreen()))
            if (qobject_cast<QPushButton*>(b))
                out.insert(b->objectName().toStdString());
        return out;
    }

    void restart() {
        dialogs->onPump = nullptr;
        {
            const auto ending =
                watch.dog().paused(); // its window gone, unwatched as in the tear-down
            window.reset();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        session::Close_Port();
        loadTruck();
        start();
    }

    // One press at wait k: the way out `way` of those there (modulo their number). held: the
    // truck answers nothing from the last step on until the press, so that a wait for an
    // answer lasts until it (an answer in before the program looks for it leaves no wait).
    void pressAt(Action& action, std::size_t k, std::size_t way, bool held = false) {
        const auto armed = watch.dog().armed();
        ASSERT_TRUE(toMainMenu());
        loadTruck();
        const Images before = images();
        pressed = false;
        closed = false;
        targetWait = k;
        choice = way;
        const bool ran = run(action, [&] {
            armedAt = waitsBegun();
            if (held)
                truck().holdRepliesFrom([](const Bytes&) { return true; });
        });
        truck().releaseReplies();
        armedAt.reset();
        if (!ran || !pressed)
            return; // the wait did not come this time
        ++pressesMade;
        ++action.presses;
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

    // Walks the actions, and those they lead to: after a push button that starts no exchange
    // and leaves the screen shown, each push button (that one again too, as a test's set-up
    // and then its start), and that one again after the selections it offered; a test started
    // so that leaves its button enabled, that button once more (its stop); after an action
    // that leaves a dialog open, each button of the dialog, its boxes filled.
    void walk(std::vector<Action> actions, const std::vector<std::string>& buttons) {
        const WalkRun& runSettings = walkRun();
        for (std::size_t a = 0; a < actions.size(); ++a) {
            Action& action = actions[a];
            SCOPED_TRACE(action.name() + (gateName.empty() ? "" : " on " + gateName));
            // An action on a truck made to hold the tables it lacked, once (the same action
            // can lack them after two set-ups).
            if (addingTables && !walkedWithTables.insert(action.name() + " on " + gateName).second)
                continue;
            const bool walked = runSettings.only.empty() || runSettings.only == action.name();
            const bool isAction = firstPass(action);
            ++actionsTried;
            std::cout << GetParam().command << " " << action.name() << ": " << action.waits
                      << " waits" << (isAction ? "" : ", no action of the walk")
                      << (isAction && action.pumped == 0 ? ", none takes events" : "")
                      << (action.lastBox.empty() ? "" : " (box \"" + action.lastBox + "\")")
                      << (gateName.empty() ? "" : " (" + gateName + ")") << std::endl;
            const std::vector<std::string> own = action.own();
            const Action done = action; // actions grows
            if (own.size() == 1 && !isAction && done.waits == 0 && done.stays) {
                for (const std::string& b : buttons)
                    if (pushButtons.contains(b) && done.enabledAfter.contains(b))
                        actions.push_back(acting({own[0], b}));
                picksAfterOne[own[0]] = done.picks;
            }
            // The full sweep: a button whose set-up waits and leaves it under another caption
            // (the step-12 cylinder cutout reads its gate), clicked again.
            if (runSettings.full && own.size() == 1 && isAction && done.stays && done.lastEnabled &&
                captionAtOpening[own[0]] != done.lastText) {
                actions.push_back(acting({own[0], own[0]}));
                picksAfterOne[own[0]] = done.picks;
            }
            // A set-up whose button, clicked again, started nothing (no wait, or in the full
            // sweep its caption as after the set-up): again after the selections it offered.
            const bool startedNothing =
                (!isAction && done.waits == 0) ||
                (runSettings.full && done.stays && captionAfterOne.contains(own[0]) &&
                 captionAfterOne[own[0]] == done.lastText);
            if (own.size() == 2 && own[0] == own[1] && startedNothing &&
                !picksAfterOne[own[0]].empty()) {
                std::vector<std::string> picked{own[0]};
                const std::vector<std::string>& picks = picksAfterOne[own[0]];
                picked.insert(picked.end(), picks.begin(), picks.end());
                picked.push_back(own[0]);
                actions.push_back(acting(picked));
            }
            if (own.size() == 1 && done.stays)
                captionAfterOne[own[0]] = done.lastText;
            // A button clicked twice that now shows another caption than after its first click
            // started something: clicked once more, it stops it.
            if (done.stays && done.lastEnabled && own.size() >= 2 && own.back() == own.front() &&
                std::count(own.begin(), own.end(), own[0]) == 2 &&
                captionAfterOne[own[0]] != done.lastText) {
                std::vector<std::string> again = own;
                again.push_back(own[0]);
                actions.push_back(acting(again));
            }
            const bool worksAWindow = !own.empty() && (own.back().starts_with("dialog ") ||
                                                       own.back().starts_with("window "));
            const auto workedAfter = [&done](const std::string& step) {
                Action next;
                next.steps = done.steps;
                next.steps.push_back(step);
                next.route = done.route;
                return next;
            };
            const bool firstToLeaveIt =
                !worksAWindow && !done.dialog.empty() && dialogsWorked.insert(done.dialog).second;
            for (const std::string& b : firstToLeaveIt ? someOf(done.dialogButtons, runSettings)
                                                       : std::vector<std::string>{})
                actions.push_back(workedAfter("dialog " + b));
            for (const std::string& b :
                 worksAWindow ? std::vector<std::string>{} : done.windowButtons)
                actions.push_back(workedAfter("window " + b));
            // A button of the window that starts no exchange and leaves it open (another of
            // its pages): each button of the window after it.
            if (own.size() == 2 && own.back().starts_with("window ") && !isAction &&
                done.waits == 0)
                for (const std::string& b : done.windowButtons)
                    if ("window " + b != own.back()) {
                        actions.push_back(workedAfter("window " + b));
                        actions.back().offered = done.windowPicks;
                    }
            // One of those that waits: again after the selections the window offered before
            // it, so that what it sends is another than what the window read.
            if (isAction && !done.offered.empty() && own.back().starts_with("window ")) {
                Action picked;
                picked.steps.assign(done.steps.begin(), done.steps.end() - 1);
                picked.steps.insert(picked.steps.end(), done.offered.begin(), done.offered.end());
                picked.steps.push_back(own.back());
                picked.route = done.route;
                actions.push_back(picked);
            }
            // The window's push buttons it kept shut: walked on a truck made from what it read.
            for (const std::string& b : done.windowButtons)
                windowOpened.insert(b);
            for (const std::string& b : done.windowShut)
                windowShut.try_emplace(b, done);
            // An action that asked for tables the truck lacks: again on a truck that holds them;
            // in the full sweep, one that read flags as 0 also again with them set.
            Action again;
            again.steps = done.steps;
            again.route = done.route;
            if (isAction && !done.lacked.empty() && !addingTables)
                lacking.push_back({again, withTables({gateName, gate}, done.lacked)});
            if (isAction && runSettings.full && !done.zeroFlags.empty() && !addingTables)
                lacking.push_back({again, withFlagsSet({gateName, gate}, done.zeroFlags)});
            if (!isAction || !walked || done.pumped == 0)
                continue;
            Action& walking = actions[a];
            const std::vector<std::size_t> chosen = waitsToWalk(
                walking.waits, own.size() > 1 ? WaitsAfterAnotherButton : WaitsOfAnAction,
                runSettings);
            waitsWalked += chosen.size();
            for (const std::size_t k : chosen) {
                const std::size_t rotated = runSettings.seed + k;
                if (!runSettings.full) {
                    pressAt(walking, k, rotated);
                    continue;
                }
                waysThere = 1;
                for (std::size_t way = 0; way < waysThere; ++way)
                    pressAt(walking, k, way);
            }
            // Every action that talks is walked: when none of its chosen waits came again (a
            // wait of a timer's tick may not, nor one whose answer came in at once), its first
            // wait once more, the answers held until the press.
            if (walking.presses == 0)
                pressAt(walking, 0, runSettings.seed, true);
            EXPECT_GT(walking.presses, 0u) << "no way out was pressed in its waits";
        }
    }

    // Walks the push buttons `names` of the screen (or, `inWindow`, of the window `opening`
    // leaves open) on trucks made from the latest step whose table bytes the opening read as 0
    // are set (of its one-byte reads, else of all); erases those a truck opened.
    void walkOnReadGates(const Action& opening, std::set<std::string>& names, bool inWindow,
                         std::vector<std::string>& trucksUsed) {
        gate = nullptr;
        loadTruck();
        const GateTruck latest = atLatestStep(truck());
        gate = latest.make;
        gateName = latest.name;
        restart();
        const Images base = images();
        const std::size_t from = truck().received().size();
        run(opening, {});
        const std::vector<TableRequest> reads = tableRequests(truck().received(), from);
        for (const bool oneByte : {true, false}) {
            const std::optional<GateTruck> made = readBytesSet(latest, base, reads, oneByte);
            if (!made)
                continue;
            gate = made->make;
            gateName = made->name;
            restart();
            toMainMenu();
            if (!run(opening, {}))
                continue;
            QWidget* in = inWindow ? frontWindow() : current();
            std::vector<std::string> shown;
            std::vector<Action> more;
            for (auto* b : buttonsOf(in)) {
                if (!qobject_cast<QPushButton*>(b))
                    continue;
                const std::string name = b->objectName().toStdString();
                shown.push_back(name);
                if (!names.contains(name))
                    continue;
                names.erase(name);
                if (inWindow) {
                    Action a;
                    a.steps = opening.steps;
                    a.steps.push_back("window " + name);
                    a.route = opening.route;
                    more.push_back(a);
                } else {
                    more.push_back(acting({name}));
                    pushButtons.insert(name);
                }
            }
            if (more.empty())
                continue;
            trucksUsed.push_back(made->name);
            walk(more, shown);
            if (names.empty())
                break;
        }
        gate = nullptr;
        gateName.clear();
    }

    std::optional<std::uint64_t> armedAt;
    std::uint64_t actionWaitsEnd = 0; // the waits begun when the action's last step returned
    struct ButtonState {
        std::string caption;
        bool enabled = false;
    };
    std::optional<ButtonState> lastButton; // the action's last button as it left it
    std::set<std::string> endedTests;      // the buttons that ended a started test
    std::size_t targetWait = 0;
    std::size_t choice = 0;
    bool pressed = false;
    bool closed = false;
    // The dialog step of the action being run: the button to click once the dialog is quiet.
    struct DialogStep {
        std::string button;
        std::function<void()> armed;
        bool done = false;
        bool failed = false;
    };
    std::optional<DialogStep> dialogStep;
    std::string pressedWay;
    std::size_t pressedAt = 0;
    std::size_t waysThere = 0;
    std::size_t pressesMade = 0;
    std::size_t waitsWalked = 0;
    std::size_t actionsTried = 0;
    std::optional<Clock::time_point> dialogQuietSince;
    std::uint64_t dialogWaits = 0;
    std::uint64_t waitsNoted = 0;
    std::string closedDialog;
    std::vector<std::string> closedDialogButtons;
    std::set<std::string> dialogsWorked; // each worked after the first action that left it open
    std::set<std::string> pushButtons;
    std::set<std::uint64_t> pumpedIn; // the waits (by their WaitsBegun) that took events
    std::map<std::string, std::string> captionAfterOne; // a button's caption after its click
    std::map<std::string, std::string> captionAtOpening;
    std::map<std::string, std::vector<std::string>> picksAfterOne; // and the selections then
    std::set<std::string> gated;    // push buttons hidden or disabled at the opening
    std::set<std::string> waitedIn; // the classes of the windows that waited
    std::vector<std::string> route;
    std::vector<int> startupEntries;
    std::function<void(sim::Truck&)> gate;
    std::string gateName;
    std::map<std::string, Action> windowShut; // a window's push button shut, and its opening
    std::set<std::string> windowOpened;       // a window's push buttons seen enabled
    std::vector<std::pair<Action, GateTruck>> lacking; // actions again on trucks made for them
    bool addingTables = false;
    std::set<std::string> walkedWithTables;
};

TEST_P(WaitWalk, EveryWayOutAtEveryWaitLeavesTheTruckAsFound) {
    const WalkRun& runSettings = walkRun();
    if (GetParam().fullOnly && !runSettings.full)
        GTEST_SKIP() << "walked by the full sweep (KDOR_WAITWALK_FULL=1)";
    start();
    ASSERT_TRUE(toMainMenu());
    const std::vector<int> entries = startupEntries;
    // The actions: the screen's openings, then each button it shows once open.
    std::vector<Action> actions = openings();
    const std::vector<std::string> buttons = probedButtons();
    for (const std::string& b : buttons)
        actions.push_back(acting({b}));
    walk(actions, buttons);
    // The push buttons the case's truck keeps hidden or disabled: walked on the first truck
    // made from it that opens them.
    std::set<std::string> shut = gated;
    std::vector<std::string> trucksUsed;
    if (!shut.empty()) {
        for (const GateTruck& t : gateTrucks(truck(), entries, runSettings)) {
            gate = t.make;
            gateName = t.name;
            restart();
            const std::set<std::string> shown = shownAtOpening();
            std::vector<Action> more;
            for (auto it = shut.begin(); it != shut.end();) {
                if (shown.contains(*it)) {
                    more.push_back(acting({*it}));
                    pushButtons.insert(*it);
                    it = shut.erase(it);
                } else {
                    ++it;
                }
            }
            if (more.empty())
                continue;
            trucksUsed.push_back(t.name);
            walk(more, std::vector<std::string>(shown.begin(), shown.end()));
            if (shut.empty())
                break;
        }
        gate = nullptr;
        gateName.clear();
    }
    // Those still shut, and a window's push buttons shut at its opening: walked on a truck
    // made from the table bytes the opening read.
    if (!shut.empty())
        walkOnReadGates(acting({}), shut, false, trucksUsed);
    std::map<std::vector<std::string>, std::pair<Action, std::set<std::string>>> windowsShut;
    for (const auto& [b, opening] : windowShut)
        if (!windowOpened.contains(b)) {
            auto& [at, names] =
                windowsShut.try_emplace(opening.steps, opening, std::set<std::string>{})
                    .first->second;
            names.insert(b);
        }
    for (auto& [steps, window] : windowsShut) {
        walkOnReadGates(window.first, window.second, true, trucksUsed);
        for (const std::string& b : window.second)
            shut.insert("window " + b);
    }
    // The actions that asked for tables the truck lacked, on trucks that hold them (and in the
    // full sweep, those that read flags as 0, with them set).
    addingTables = true;
    for (const auto& [action, made] : lacking) {
        gate = made.make;
        gateName = made.name;
        restart();
        trucksUsed.push_back(made.name);
        walk({action}, {});
    }
    gate = nullptr;
    gateName.clear();
    std::string waiting;
    for (const std::string& c : waitedIn)
        waiting += " " + c;
    std::string unopened;
    for (const std::string& b : shut)
        unopened += " " + b;
    std::string made;
    for (const std::string& t : trucksUsed)
        made += " [" + t + "]";
    std::string ending;
    for (const std::string& b : endedTests)
        ending += " " + b;
    for (const std::string& b : shut)
        EXPECT_FALSE(whyNeverEnabled(GetParam().command, b).empty())
            << b << " was shown enabled on no truck the walk made, and is not listed among the "
            << "buttons the program never enables (waitwalk_plan.cpp)";
    std::cout << GetParam().command << ": " << actionsTried << " actions tried, " << waitsWalked
              << " waits walked, " << pressesMade << " way outs pressed; waited in:" << waiting
              << (made.empty() ? "" : "; on trucks made:" + made)
              << (ending.empty() ? "" : "; started tests ended with:" + ending)
              << (unopened.empty() ? "" : "; never shown enabled:" + unopened)
              << "; longest spell outside the event loop " << watch.dog().longestSpellMs()
              << " ms (the watchdog's thread on a CPU " << watch.dog().watcherCpuMs() << " ms)"
              << std::endl;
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

// Every window the walk opens beside another stays above the window that opened it.
[[maybe_unused]] static ::testing::TestEventListener* const ownedWindowsCheck =
    testsupport::checkOwnedWindows();
