// The windows whose code a wait suspends take no click, generated from TVX3's own registration:
// every screen or window a hub opens (the main menu's and each registered screen's hub rows) is
// opened on the default truck while, at each round of the opening's waits, each other button of
// the opener and of the main window is clicked. Afterwards the opening led where it leads
// undisturbed, the opener was not destroyed inside the click that opened, an opener the opening
// leaves greyed was greyed from its first wait on, and the truck holds what it held before. The
// default run walks the main menu and the diagnostic tools menu; the wait walk's full sweep
// (KDOR_WAITWALK_FULL=1) every registered hub.
#include "settle_waits.h"
#include "table_images.h"
#include "tvx3_fixture.h"
#include "waitwalk_plan.h"

#include "screens/hub.h"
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

using namespace tvx3test;
using OpenerImages = testsupport::TableImages;
using OpenerClock = std::chrono::steady_clock;

// Where an opening leads: the screen shown and the windows shown beside the main one.
struct Outcome {
    std::string screen;
    std::vector<std::string> beside;
    bool openerGreyed = false; // the opener stayed, greyed
};

bool sameTables(const OpenerImages& a, const OpenerImages& b) {
    return a.ram == b.ram && a.eeprom == b.eeprom;
}

std::string describe(const Outcome& o) {
    std::string text = o.screen + (o.openerGreyed ? " (greyed)" : "");
    for (const std::string& w : o.beside)
        text += " + window " + w;
    return text;
}

class WaitWalkOpeners : public Tvx3Truck {
protected:
    void SetUp() override {
        Tvx3Truck::SetUp();
        sim::loadProfile(truck(), sim::defaultProfile());
        // The latest software step opens the most rows (the fault reporter's configuration).
        waitwalk::atLatestStep(truck()).make(truck());
        started();
        dialogs->onPump = [this] { clickOthers(); };
        // A dialog an opening leaves open is closed once no wait runs.
        auto* closer = new QTimer(window.get());
        QObject::connect(closer, &QTimer::timeout, window.get(), [] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dialog && !session::InsideWait())
                dialog->reject();
        });
        closer->start(300);
    }

    QWidget* current() const { return window ? window->currentScreen() : nullptr; }

    std::vector<QWidget*> windowsBeside() const {
        std::vector<QWidget*> out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != window.get() && w->isVisible() && !w->isModal() &&
                !w->findChildren<QPushButton*>().isEmpty())
                out.push_back(w);
        return out;
    }

    Outcome outcome() const {
        Outcome o;
        if (QWidget* s = current())
            o.screen = s->objectName().toStdString();
        for (QWidget* w : windowsBeside())
            o.beside.push_back(w->objectName().toStdString());
        return o;
    }

    // Until no wait has run for a while (a screen that polls for as long as it is shown: after
    // a few seconds, until none runs).
    void settle() {
        testsupport::settleWaits(
            [this] {
                const tvx3::Screen* s = window ? window->currentScreen() : nullptr;
                return s && s->waiting();
            },
            5s);
    }

    // Back at the main menu with no window beside it.
    void toMainMenu() {
        settle();
        for (QWidget* w : windowsBeside())
            w->close();
        settle();
        if (!screen("MainMenu"))
            window->showMainMenu();
        settle();
    }

    // The opener shown: the main menu, or a registered screen opened from it.
    QWidget* showOpener(const std::string& command) {
        toMainMenu();
        if (command != "MainMenu") {
            window->open(command);
            settle();
        }
        QWidget* s = current();
        return s && s->objectName().toStdString() == command ? s : nullptr;
    }

    OpenerImages images() {
        OpenerImages out;
        for (const std::uint8_t mid : truck().mids())
            if (auto s = side(mid))
                testsupport::addTableImages(out, mid, *s);
        return out;
    }

    // The hub rows of the opener whose buttons show enabled, but for the main menu's Quit.
    static std::vector<std::string> rowsOf(QWidget* opener) {
        std::vector<std::string> out;
        auto* hub = opener ? opener->findChild<screens::Hub*>() : nullptr;
        if (!hub)
            return out;
        for (const screens::HubRow& row : hub->rows())
            if (QPushButton* b = hub->button(row.name);
                b && b->isEnabled() && b->isVisible() && std::string_view(row.name) != "Quit")
                out.emplace_back(row.name);
        return out;
    }

    // Clicks the opener's row and notes, at each round of the waits it begins, the other
    // buttons shown: clicks them when `clicking`. Where it led.
    Outcome open(QWidget* opener, const std::string& row, bool clicking) {
        auto* button = opener->findChild<QPushButton*>(row.c_str());
        QList<QPushButton*> all = opener->findChildren<QPushButton*>();
        for (QPushButton* b : window->findChildren<QPushButton*>())
            if (!opener->isAncestorOf(b))
                all.push_back(b);
        others.clear();
        for (QPushButton* b : all)
            if (b != button && b->isEnabled() && b->isVisible())
                others.emplace_back(b);
        clickingNow = clicking;
        clicks = 0;
        const QPointer<QWidget> watched(opener);
        opening = watched;
        enabledInWait = false;
        QTest::mouseClick(button, Qt::LeftButton);
        openerAlive = !watched.isNull();
        settle();
        others.clear();
        opening.clear();
        Outcome o = outcome();
        o.openerGreyed = watched && !watched->isEnabled();
        return o;
    }

    void clickOthers() {
        if (opening && opening->isEnabled())
            enabledInWait = true;
        for (const QPointer<QPushButton>& b : others)
            if (b && b->isVisible()) {
                ++clicks;
                if (clickingNow)
                    QTest::mouseClick(b, Qt::LeftButton);
            }
    }

    // Walks every row of the opener that opens a screen or window and waits for the truck
    // while another button is shown: undisturbed, then with the clicks.
    void walkOpener(const std::string& command) {
        QWidget* opener = showOpener(command);
        if (!opener) {
            ADD_FAILURE() << command << " did not open";
            return;
        }
        for (const std::string& row : rowsOf(opener)) {
            SCOPED_TRACE(command + " " + row);
            opener = showOpener(command);
            ASSERT_NE(opener, nullptr);
            const OpenerImages before = images();
            const std::uint64_t from = session::sessionState().WaitsBegun;
            const Outcome undisturbed = open(opener, row, false);
            const std::uint64_t waits = session::sessionState().WaitsBegun - from;
            const bool opens = undisturbed.screen != command || !undisturbed.beside.empty();
            const bool asFound = sameTables(images(), before);
            if (!opens || !asFound || waits == 0 || clicks == 0)
                continue; // no opening, none that waits, or the others gone before its waits
            opener = showOpener(command);
            ASSERT_NE(opener, nullptr);
            const Outcome clicked = open(opener, row, true);
            std::cout << command << " " << row << ": " << waits << " waits, " << clicks
                      << " clicks, " << describe(clicked) << std::endl;
            ++walked;
            if (undisturbed.screen == command) {
                EXPECT_TRUE(openerAlive) << "the opener went inside the opening";
            }
            EXPECT_EQ(describe(clicked), describe(undisturbed));
            // An opener the opening leaves greyed is greyed from the opening's first wait.
            if (undisturbed.openerGreyed) {
                EXPECT_FALSE(enabledInWait) << "the opener was enabled in the opening's waits";
            }
            EXPECT_TRUE(sameTables(images(), before)) << "the truck changed";
        }
    }

    std::vector<QPointer<QPushButton>> others;
    QPointer<QWidget> opening; // the opener while its opening runs
    bool enabledInWait = false;
    bool clickingNow = false;
    bool openerAlive = true;
    long clicks = 0;
    int walked = 0;
};

// The hubs walked: the main menu and the registered screens that have one.
std::vector<std::string> hubCommands(bool all) {
    if (!all)
        return {"MainMenu", tvx3::shell::DiagnosticTools};
    std::vector<std::string> out{"MainMenu"};
    tvx3::ScreenRegistry registry;
    tvx3::shell::registerScreens(registry);
    tvx3::livedata::registerScreens(registry);
    tvx3::records::registerScreens(registry);
    for (const std::string& c : registry.commands())
        out.push_back(c);
    return out;
}

} // namespace

TEST_F(WaitWalkOpeners, OtherButtonsClickedAtEachRoundOfAnOpeningChangeNothing) {
    for (const std::string& command : hubCommands(waitwalk::walkRun().full)) {
        QWidget* opener = showOpener(command);
        if (!opener || !opener->findChild<screens::Hub*>())
            continue;
        walkOpener(command);
    }
    std::cout << walked << " openings walked" << std::endl;
    EXPECT_GT(walked, 0);
}
