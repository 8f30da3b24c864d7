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
    void setStep(int step);
    // The technician's units for the next connection ("English", "Metric").
    void setUnits(const char* units);

    // Opens the screen of a main menu button; null when it did not open or left at once.
    // The password is the vehicle data one; the kernel asks for the fleet data one at steps
    // 43 and 52.
    template <class T> T* openFromMainMenu(const char* button, const char* password = "SIMVEH") {
        connectedShell();
        qwl3::MainMenu* programMenu = showProgram(registerProgramScreens);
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
    void save(qwl3::ParameterScreenFrame* screen, MsgBoxResult confirm = MsgBoxResult::Yes);

    void cancel(qwl3::ParameterScreenFrame* screen);

    // The table writes sent to the vehicle controller, in order: the kernel sends a write in
    // pieces, which run on from one another until the save that follows each write.
    std::vector<Write> writes();
};

} // namespace fleetidtest
