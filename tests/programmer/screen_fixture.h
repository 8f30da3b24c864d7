#pragma once

// QWL3's parameter screens against the simulated truck: a connected kernel, the main window
// with the main menu and the vehicle controller menu, the identity and customer data tables
// of the vehicle controller, scripted password access and message boxes, and helpers that open
// a screen from its hub button, wait for its loading, and read back what the truck holds.
#include "shell_fixture.h"

#include "cdatvecu.h"
#include "drivectl/registerscreens.h"
#include "engine/registerscreens.h"
#include "features/registerscreens.h"
#include "fleet/registerscreens.h"
#include "fleetid/registerscreens.h"
#include "mainmenu.h"
#include "maintenance/registerscreens.h"
#include "mdiform1.h"
#include "parameterscreenframe.h"
#include "ptocustom/registerscreens.h"
#include "ptostd/registerscreens.h"

#include "session/passwordaccess.h"
#include "session/proghistory.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace screentest {

using namespace shelltest;
using kerneltest::Bytes;

using Words = std::map<int, int>; // offset -> little-endian word

// A table image of `size` zero bytes with `bytes` and then `words` placed in it.
Bytes wordImage(std::size_t size, const Words& words,
                const std::map<int, std::uint8_t>& bytes = {});

int wordAt(const Bytes& b, int offset);
using kerneltest::SessionMessage;
using platform::MsgBoxResult;

// The vehicle controller's tables as these tests set them up.
inline constexpr std::uint8_t IdentityTableNumber = 7;  // directory entry 220
inline constexpr std::uint8_t CustomerTableNumber = 12; // directory entry 238
inline constexpr std::size_t CustomerTableSize = 128;

// The identity from offset 2: VIN (17), vehicle SN (6), engine SN (6), controller SN (10),
// datafile part number (10).
inline const std::string DefaultIdentity = "1KDOR3SIM00000042"
                                           "SN4242"
                                           "EN0042"
                                           "K304123456"
                                           "DF7QZ34101";

// The session messages of leaving a screen: Reset_KDOR once (link off and reset to both
// controllers), then Close_Port's reset to the second tool MID.
inline const std::vector<SessionMessage> LeavingMessages{
    {128, 73, 0}, {142, 73, 0}, {142, 92, 1}, {128, 92, 1}, {171, 92, 1}};

// A help rule of a control: its event (focus in, the mouse entering, or a key press) leaves
// this text in the help line and this topic as the window's help context.
struct HelpCase {
    QWidget* control;
    QEvent::Type event;
    QString text;
    int topic;
};

// Checks each case from a help line holding `before` and a help context of 1.
void expectHelp(qwl3::ParameterScreenFrame* screen, const std::vector<HelpCase>& cases,
                const QString& before = {});

// Moves the pointer as the window system does, from the help line onto the control and then
// within it: the enter and move events go to the widget under the pointer and are passed on
// to its parents. Returns what the help line then holds.
QString helpLineOver(qwl3::ParameterScreenFrame* screen, QWidget* control);

// The help line that pointing at each control leaves (an empty text: the line emptied).
void expectHelpOver(qwl3::ParameterScreenFrame* screen,
                    const std::vector<std::pair<QWidget*, QString>>& cases);

// The screens the program registers, as its main registers them.
void registerProgramScreens(qwl3::ScreenRegistry& registry);

// A box the technician can type into: a line, plain-text or rich-text edit not read-only.
bool isTextBox(const QWidget* w);

// The controls of the screen that Tab can reach now: enabled, visible, taking the focus by
// Tab, in the order of the focus chain (the frame's own help line left out).
std::vector<QWidget*> focusableControls(qwl3::ParameterScreenFrame* screen);

// Works the screen as a technician does before Save/Exit without typing anything: the window
// activated, the focus put on the first control and moved on by real Tab key presses until it
// reaches Save/Exit (or comes round again), then a real mouse click into every editable text
// box. Returns the controls that got the focus, in order.
std::vector<QWidget*> passFocusThroughControls(qwl3::ParameterScreenFrame* screen);

// Types text into a box as the technician does: the focus given to it, its whole text
// selected and replaced by real key presses (an empty text: the selection deleted). The
// focus stays in the box.
void typeInto(QLineEdit* box, const QString& text);

// Pastes text into a box as the technician does: the focus given to it, its whole text
// selected and replaced by the pasted text as the box's paste inserts it (past the key
// filters, an edit of the technician's). The focus stays.
void pasteInto(QLineEdit* box, const QString& text);

// Save/Exit through its button: a real mouse click on it (the focus moves to the button, as
// it does under the technician's click), not a call of the slot.
void clickSaveExit(qwl3::ParameterScreenFrame* screen);

// The password the owner of the default truck gives for each prompt of the access dialog.
std::string passwordFor(const std::string& label);

class ScreenTruck : public ShellTruck {
public:
    ScreenTruck();
    ~ScreenTruck() override;

protected:
    // The screens the program registers, as its main registers them.
    static void registerProgramScreens(qwl3::MainMenu& menu);

    void SetUp() override;
    void TearDown() override;

    // Table 220 with this text from offset 2 (a table too short for it ends with the text).
    void setIdentity(const std::string& fromOffset2, std::size_t size = 64);

    // Table 238 with these bytes set, all others 0.
    void setCustomerData(const std::map<int, std::uint8_t>& bytes);

    Bytes ram(std::uint8_t table = CustomerTableNumber);
    Bytes eeprom(std::uint8_t table = CustomerTableNumber);

    // The connected kernel, the main window with the main menu loaded (its vehicle screens
    // given by registerScreens) and the vehicle controller menu opened from it.
    qwl3::CDatVECU* openVehicleMenu(
        const std::function<void(qwl3::MainMenu&)>& registerScreens = registerProgramScreens);

    // Opens the screen of the vehicle menu's button with the customer data password; runs
    // beforeLoading once the screen is shown and before it reads, then waits for its loading
    // to end. Null when no screen of class T opened.
    template <class T>
    T* openScreen(const QString& button, const std::function<void()>& beforeLoading = {}) {
        qwl3::CDatVECU* vehicle = menu ? menu->vehicleMenu() : nullptr;
        if (!vehicle)
            vehicle = openVehicleMenu();
        if (!vehicle)
            return nullptr;
        script->typing = {typed("SIMCUST")};
        vehicle->button(button)->click();
        T* screen = window->findChild<T*>();
        if (!screen)
            return nullptr;
        if (beforeLoading)
            beforeLoading();
        if (!waitLoaded(screen))
            return nullptr;
        return screen;
    }

    // A fleet screen opened as the fleet menu opens it: connected, the histories fetched, the
    // fleet data password passed, then the screen over a stand-in hub named FleetMnu (given back
    // in `hub`); beforeLoading runs before it shows. Null when the access failed or the screen
    // did not reach editing or a failed read.
    template <class T>
    T* openAsTheFleetMenuDoes(QWidget*& hub, const std::function<void()>& beforeLoading) {
        connectedShell();
        session::PreGrabHistories();
        script->typing = {typed("SIMFLEET")};
        if (!session::KDOR_Password_Access(142, 3))
            return nullptr;
        window->show();
        hub = new QWidget(window.get());
        hub->setObjectName("FleetMnu");
        auto* screen = new T(window.get(), hub);
        if (beforeLoading)
            beforeLoading();
        truck().clearReceived();
        screen->show();
        return waitLoaded(screen) ? screen : nullptr;
    }

    // As openScreen, through the program's own main window (kept in `program`) with the
    // screens the program registers; beforeLoading gets the screen.
    template <class T>
    T* openFromProgram(const QString& button, const std::function<void(T*)>& beforeLoading = {}) {
        connectedShell();
        qwl3::MainMenu* programMenu = showProgram(registerProgramScreens);
        programMenu->button("CmdVehicleECU")->click();
        qwl3::CDatVECU* vehicle = programMenu->vehicleMenu();
        if (!vehicle || !vehicle->button(button)->isEnabled())
            return nullptr;
        script->typing = {typed("SIMCUST")};
        vehicle->button(button)->click();
        T* screen = program->findChild<T*>();
        if (!screen)
            return nullptr;
        if (beforeLoading)
            beforeLoading(screen);
        return waitLoaded(screen) ? screen : nullptr;
    }

    // The program's own main window (kept in `program`) with the screens registerScreens
    // gives, loaded and shown once the kernel is connected (connectedShell): its main menu.
    qwl3::MainMenu* showProgram(const std::function<void(qwl3::MainMenu&)>& registerScreens);

    // From now on the access dialog is answered with the default truck's passwords, and a
    // stored fault table shown before a programming screen is cleared, as the technician does.
    void answerAsTheOwner();

    // The vehicle controller menu of the program's main window.
    qwl3::CDatVECU* programVehicleMenu() const;

    // Waits until the screen's loading has ended (in editing or with a failed read).
    static bool waitLoaded(qwl3::ParameterScreenFrame* screen);

    // Waits until the screen is released.
    static bool waitGone(QPointer<QWidget> screen);

    // A new message box script, the old one gone first (scripts nest).
    void freshMsgBoxes();

    // Queues the answer to the next message box (the confirmation).
    void answer(MsgBoxResult result);

    // The boxes shown under the script, as texts.
    std::vector<QString> boxTitles() const;

    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    qwl3::MainMenu* menu = nullptr;
    std::unique_ptr<qwl3::MDIForm1> program;
};

} // namespace screentest
