#pragma once

// The owner storage and vehicle component screens against the simulated truck: opened from
// the program's main menu with the vehicle data password, saved and cancelled, and the table
// writes they sent read back.
#include "screen_fixture.h"

#include <QPushButton>

#include <tuple>

namespace fleetidtest {

using namespace screentest;
using State = qwl3::ParameterScreenFrame::State;

// One table write as sent: table number, offset, length.
using Write = std::tuple<int, int, int>;

class MainMenuScreen : public ScreenTruck {
protected:
    void setStep(int step) { setVecuId("7QZ3" + std::to_string(step) + "A01"); }
    // The technician's units for the next connection ("English", "Metric").
    void setUnits(const char* units) {
        platform::Registry store;
        store.setString(kerneltest::CommonStoreKey, "Units", units);
    }

    // Opens the screen of a main menu button; null when it did not open or left at once.
    // The password is the vehicle data one; the kernel asks for the fleet data one at steps
    // 43 and 52.
    template <class T> T* openFromMainMenu(const char* button, const char* password = "SIMVEH") {
        connectedShell();
        program = std::make_unique<qwl3::MDIForm1>();
        qwl3::MainMenu* programMenu = program->mainMenu();
        registerProgramScreens(*programMenu);
        programMenu->Form_Load();
        program->show();
        programMenu->show();
        QPushButton* b = programMenu->button(button);
        if (!b || !b->isEnabled())
            return nullptr;
        script->typing = {typed(password)};
        b->click();
        QPointer<T> screen = program->findChild<T*>();
        if (!screen)
            return nullptr;
        const bool loaded = waitUntil([&screen] {
            return !screen ||
                   (screen->state() != State::Created && screen->state() != State::Loading);
        });
        if (!loaded || !screen || screen->state() == State::Closed)
            return nullptr;
        truck().clearReceived();
        return screen;
    }

    // Save/Exit with the confirmation answered; waits for the screen to go when it saves.
    void save(qwl3::ParameterScreenFrame* screen, MsgBoxResult confirm = MsgBoxResult::Yes) {
        answer(confirm);
        QPointer<QWidget> watch(screen);
        QTest::keyClick(screen->cmdSaveExit(), Qt::Key_F9);
        if (confirm == MsgBoxResult::Yes) {
            ASSERT_TRUE(waitGone(watch));
        }
    }

    void cancel(qwl3::ParameterScreenFrame* screen) {
        QPointer<QWidget> watch(screen);
        screen->cmdCancel()->click();
        ASSERT_TRUE(waitGone(watch));
    }

    // The table writes sent to the vehicle controller, in order: the kernel sends a write in
    // pieces, which run on from one another until the save that follows each write.
    std::vector<Write> writes() {
        std::vector<Write> out;
        bool open = false;
        for (const Bytes& m : truck().received()) {
            if (m.size() < 5 || m[0] != 172 || m[1] != 254 || m[2] != 142)
                continue;
            if (m[3] == 94) {
                open = false;
                continue;
            }
            if (m[3] != 95 || m.size() < 11 || m[5] != 'w' || m.size() != 5u + m[4])
                continue;
            const int table = m[6];
            const int offset = m[7] | m[8] << 8;
            const int length = m[9] | m[10] << 8;
            if (open && std::get<0>(out.back()) == table &&
                std::get<1>(out.back()) + std::get<2>(out.back()) == offset) {
                std::get<2>(out.back()) += length;
            } else {
                out.emplace_back(table, offset, length);
            }
            open = true;
        }
        return out;
    }
};

} // namespace fleetidtest
