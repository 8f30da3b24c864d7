#pragma once

// Opening a fleet screen as the technician does: the main menu on a connected kernel, the
// fleet menu from its button, then the fleet menu's button with the fleet data password.
#include "screen_fixture.h"

#include "fleetid/fleetmnu.h"

#include "session/dalform.h"

#include <QPushButton>

#include <ostream>
#include <vector>

namespace screentest {

// One table write as the tool sent it: offset and length.
struct TableWrite {
    int offset;
    int length;
    bool operator==(const TableWrite&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const TableWrite& w) {
    return out << "(" << w.offset << ", " << w.length << ")";
}

class FleetScreenTruck : public ScreenTruck {
protected:
    // The windows of an earlier opening gone and the port closed, for the next one.
    void closeAll() {
        session::Close_Port();
        window = std::make_unique<QWidget>();
        menu = nullptr;
        fleetMenu = nullptr;
    }

    // The fleet menu opened from the main menu of a kernel connected at this step.
    qwl3::FleetMnu* openFleetMenu(int step) {
        if (menu)
            closeAll();
        controller(142)->setFaults({});
        side(142)->setPassword(3, "SIMFLEET");
        setVecuId("7QZ3" + std::to_string(step) + "A01");
        connectedShell();
        menu = new qwl3::MainMenu(window.get());
        registerProgramScreens(*menu);
        // A stand-in for the first button's screen while the program has none, so that the
        // menu's focus on it can be seen.
        if (!menu->screenRegistry().has("FltTheft"))
            menu->screenRegistry().add("FltTheft",
                                       [](QWidget* main, QWidget*) { return new QWidget(main); });
        menu->Form_Load();
        window->show();
        menu->show();
        menu->button("CmdProgFleet")->click();
        return window->findChild<qwl3::FleetMnu*>();
    }

    // The screen of the fleet menu's button, loaded; null when none of class T opened.
    template <class T> T* openFromFleetMenu(int step, const QString& button) {
        fleetMenu = openFleetMenu(step);
        if (!fleetMenu)
            return nullptr;
        script->typing = {typed("SIMFLEET")};
        truck().clearReceived();
        fleetMenu->button(button)->click();
        T* screen = window->findChild<T*>();
        if (!screen || !waitLoaded(screen))
            return nullptr;
        return screen;
    }

    // Save/Exit answered with Yes, until the screen is gone and the fleet menu is back.
    void saveAndLeave(qwl3::ParameterScreenFrame* screen) {
        answer(MsgBoxResult::Yes);
        QPointer<QWidget> watch(screen);
        screen->cmdSaveExit_Click();
        ASSERT_TRUE(waitGone(watch));
        EXPECT_TRUE(fleetMenu->isVisible());
        EXPECT_TRUE(fleetMenu->button("cmdFleetTheft")->isEnabled());
        EXPECT_TRUE(fleetMenu->button("cmdMainMenu")->isEnabled());
        EXPECT_EQ(fleetMenu->focusWidget(), fleetMenu->button("cmdFleetTheft"));
    }

    // The writes to a table the tool sent since the last clear (first messages only).
    std::vector<TableWrite> tableWrites(std::uint8_t table) {
        std::vector<TableWrite> out;
        for (const Bytes& m : sent(142, 95)) {
            if (m.size() < 11 || m[5] != 'w' || m[6] != table)
                continue;
            const TableWrite w{m[7] | m[8] << 8, m[9] | m[10] << 8};
            if (out.empty() || !(out.back() == w))
                out.push_back(w);
        }
        return out;
    }

    qwl3::FleetMnu* fleetMenu = nullptr;
};

} // namespace screentest
