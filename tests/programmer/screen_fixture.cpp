/*
 * Sets up the simulated truck's identity and customer tables, opens parameter screens through the
 * menus and drives them with key, mouse and focus events. SetUp gives every test a fault-free
 * vehicle controller with a default identity and an all-zero customer table. A test then changes
 * the tables before it opens a screen, because the screen reads them while loading. Password and
 * message box answers are queued in scripts ahead of the action that asks for them. Afterwards
 * ram() and eeprom() give back what the truck holds, and TearDown releases the windows before the
 * shell beneath them.
 */
#include "screen_fixture.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

#include <set>

namespace screentest {

// Words are placed after the bytes and win where both name an offset. The low byte goes first:
// 1000 at offset 28 gives 0xE8 at 28 and 0x03 at 29. Offsets are not checked, so a word needs
// offset + 1 below size.
Bytes wordImage(std::size_t size, const Words& words, const std::map<int, std::uint8_t>& bytes) {
    Bytes b(size, 0);
    for (const auto& [offset, value] : bytes)
        b[static_cast<std::size_t>(offset)] = value;
    for (const auto& [offset, word] : words) {
        b[static_cast<std::size_t>(offset)] = static_cast<std::uint8_t>(word & 0xFF);
        b[static_cast<std::size_t>(offset) + 1] = static_cast<std::uint8_t>(word >> 8);
    }
    return b;
}

// The reverse of wordImage for one word: 0xE8 and 0x03 give 0xE8 | 0x03 << 8 = 1000, as the shift
// binds tighter than the or. An offset past the end throws from at().
int wordAt(const Bytes& b, int offset) {
    return b.at(static_cast<std::size_t>(offset)) | b.at(static_cast<std::size_t>(offset) + 1) << 8;
}

void expectHelp(qwl3::ParameterScreenFrame* screen, const std::vector<HelpCase>& cases,
                const QString& before) {
    for (const HelpCase& c : cases) {
        ASSERT_NE(c.control, nullptr) << c.text.toStdString();
        SCOPED_TRACE(c.control->objectName().toStdString());
        // Text and topic are put back before each case, so a rule that does not fire cannot pass
        // on what the case before it left.
        screen->SSPanel1()->setText(before);
        platform::setHelpContextId(screen, 1);
        // Qt handlers cast an event to the class that belongs to its type, so focus and key events
        // have to be built as those classes.
        if (c.event == QEvent::FocusIn) {
            QFocusEvent e(QEvent::FocusIn, Qt::TabFocusReason);
            QApplication::sendEvent(c.control, &e);
        } else if (c.event == QEvent::KeyPress) {
            QKeyEvent e(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
            QApplication::sendEvent(c.control, &e);
        } else {
            QEvent e(c.event);
            QApplication::sendEvent(c.control, &e);
        }
        EXPECT_EQ(screen->SSPanel1()->text(), c.text);
        EXPECT_EQ(platform::helpContextId(screen), c.topic);
    }
}

QString helpLineOver(qwl3::ParameterScreenFrame* screen, QWidget* control) {
    // Starting away from the control makes the next move a real entry, even when the pointer was
    // already on it.
    QTest::mouseMove(screen->SSPanel1());
    QTest::mouseMove(control, control->rect().center());
    QTest::mouseMove(control, control->rect().center() + QPoint(1, 1));
    return screen->SSPanel1()->text();
}

void expectHelpOver(qwl3::ParameterScreenFrame* screen,
                    const std::vector<std::pair<QWidget*, QString>>& cases) {
    for (const auto& [control, text] : cases) {
        ASSERT_NE(control, nullptr) << text.toStdString();
        SCOPED_TRACE(control->objectName().toStdString());
        EXPECT_EQ(helpLineOver(screen, control), text);
    }
}

// QTextEdit and QPlainTextEdit do not derive from each other, so each needs its own cast. A null
// widget gives false, since qobject_cast passes null through.
bool isTextBox(const QWidget* w) {
    if (const auto* line = qobject_cast<const QLineEdit*>(w))
        return !line->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(w))
        return !plain->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(w))
        return !text->isReadOnly();
    return false;
}

namespace {

// Compares the masked policy with TabFocus, so StrongFocus and WheelFocus, which contain it, count
// as well. A widget with a focus proxy is left out because the focus would land on the proxy
// instead.
bool takesTabFocus(const QWidget* w) {
    return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isEnabled() && w->isVisible() &&
           !w->focusProxy();
}

// Qt reports a focus widget only for the active window, so this comes before any step that relies
// on the focus. A failure is recorded but does not stop the caller.
void activate(QWidget* window) {
    window->activateWindow();
    QApplication::setActiveWindow(window);
    EXPECT_TRUE(QTest::qWaitForWindowActive(window)) << "the screen's window is active";
}

} // namespace

std::vector<QWidget*> focusableControls(qwl3::ParameterScreenFrame* screen) {
    std::vector<QWidget*> out;
    QWidget* w = screen->nextInFocusChain();
    // The focus chain is a ring through the whole window, so widgets outside the screen are
    // filtered out and the walk ends on coming back to the screen. The guard ends it should the
    // ring never lead back there.
    for (std::size_t guard = 0; w != screen && guard < 10000; ++guard, w = w->nextInFocusChain())
        if (screen->isAncestorOf(w) && w != screen->SSPanel1() && takesTabFocus(w))
            out.push_back(w);
    return out;
}

std::vector<QWidget*> passFocusThroughControls(qwl3::ParameterScreenFrame* screen) {
    std::vector<QWidget*> focused;
    activate(screen->window());
    const std::vector<QWidget*> stops = focusableControls(screen);
    if (stops.empty())
        return focused;
    stops.front()->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    std::set<QWidget*> seen;
    // Stops when the focus is lost, returns to a control already seen, or reaches Save/Exit, which
    // is listed but gets no Tab. The bound is a backstop: with 5 stops, at most 21 rounds.
    for (std::size_t presses = 0; presses <= 4 * stops.size(); ++presses) {
        QWidget* now = QApplication::focusWidget();
        if (!now || !seen.insert(now).second)
            break;
        focused.push_back(now);
        if (now == screen->cmdSaveExit())
            break;
        QTest::keyClick(now, Qt::Key_Tab);
        QApplication::processEvents();
    }
    // The list is built anew because moving the focus may have enabled or disabled controls. These
    // clicks are not added to the returned list.
    for (QWidget* w : focusableControls(screen)) {
        if (!isTextBox(w))
            continue;
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
        QApplication::processEvents();
    }
    return focused;
}

void typeInto(QLineEdit* box, const QString& text) {
    box->setFocus(Qt::OtherFocusReason);
    box->selectAll();
    // keyClicks with an empty text sends no key at all and would leave the old text standing, so
    // the selection is deleted by key.
    if (text.isEmpty())
        QTest::keyClick(box, Qt::Key_Delete);
    else
        QTest::keyClicks(box, text);
}

void pasteInto(QLineEdit* box, const QString& text) {
    box->setFocus(Qt::OtherFocusReason);
    box->selectAll();
    // As the box's paste inserts the clipboard's text, whatever the platform's clipboard.
    box->insert(text);
}

void clickSaveExit(qwl3::ParameterScreenFrame* screen) {
    activate(screen->window());
    QPushButton* button = screen->cmdSaveExit();
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
}

ScreenTruck::ScreenTruck() = default;
ScreenTruck::~ScreenTruck() = default;

// The order matters: EECU is looked for anywhere in the label and comes first, so a label that
// starts with Vehicle but names the EECU gets the engine answer. A label that matches nothing gets
// the customer answer.
std::string passwordFor(const std::string& label) {
    if (label.find("EECU") != std::string::npos)
        return "SIMENG";
    if (label.starts_with("Vehicle"))
        return "SIMVEH";
    if (label.starts_with("Fleet"))
        return "SIMFLEET";
    return "SIMCUST";
}

void registerProgramScreens(qwl3::ScreenRegistry& registry) {
    qwl3::features::registerScreens(registry);
    qwl3::drivectl::registerScreens(registry);
    qwl3::ptostd::registerScreens(registry);
    qwl3::ptocustom::registerScreens(registry);
    qwl3::maintenance::registerScreens(registry);
    qwl3::engine::registerScreens(registry);
    qwl3::fleet::registerScreens(registry);
    qwl3::fleetid::registerScreens(registry);
}

void ScreenTruck::registerProgramScreens(qwl3::MainMenu& menu) {
    // The qualification is needed, as the member of the same name hides the namespace's function
    // here.
    screentest::registerProgramScreens(menu.screenRegistry());
}

void ScreenTruck::SetUp() {
    ShellTruck::SetUp();
    controller(142)->setFaults({});
    setIdentity(DefaultIdentity);
    setCustomerData({});
}

void ScreenTruck::TearDown() {
    // Deleting window also deletes the main menu created as its child.
    program.reset();
    window.reset();
    ShellTruck::TearDown();
}

void ScreenTruck::setIdentity(const std::string& fromOffset2, std::size_t size) {
    Bytes image(size, 0);
    // Text that would run past the table is cut off. The default identity has 49 characters and
    // fills bytes 2 to 50 of the 64.
    for (std::size_t i = 0; i < fromOffset2.size() && i + 2 < size; ++i)
        image[i + 2] = static_cast<std::uint8_t>(fromOffset2[i]);
    side(142)->addTable(IdentityTableNumber, image, 220);
}

// Builds a new image on each call, so bytes set by an earlier call do not carry over. Offsets must
// be below 128, as they are not checked.
void ScreenTruck::setCustomerData(const std::map<int, std::uint8_t>& bytes) {
    Bytes image(CustomerTableSize, 0);
    for (const auto& [offset, value] : bytes)
        image[static_cast<std::size_t>(offset)] = value;
    side(142)->addTable(CustomerTableNumber, image, 238);
}

Bytes ScreenTruck::ram(std::uint8_t table) {
    // A table the controller does not have gives an empty image, so a comparison fails instead of
    // the access crashing.
    return side(142)->ramImage(table).value_or(Bytes{});
}

Bytes ScreenTruck::eeprom(std::uint8_t table) {
    return side(142)->eepromImage(table).value_or(Bytes{});
}

// Connects first, then registers the screens before Form_Load and the click that opens the vehicle
// menu. The main menu belongs to window and is kept in menu, where openScreen finds it again for
// later screens.
qwl3::CDatVECU*
ScreenTruck::openVehicleMenu(const std::function<void(qwl3::MainMenu&)>& registerScreens) {
    connectedShell();
    menu = new qwl3::MainMenu(window.get());
    registerScreens(*menu);
    menu->Form_Load();
    window->show();
    menu->show();
    menu->button("CmdVehicleECU")->click();
    return menu->vehicleMenu();
}

// The main menu returned belongs to program and is not stored in menu, so openScreen does not see
// it.
qwl3::MainMenu*
ScreenTruck::showProgram(const std::function<void(qwl3::MainMenu&)>& registerScreens) {
    program = std::make_unique<qwl3::MDIForm1>();
    qwl3::MainMenu* main = program->mainMenu();
    registerScreens(*main);
    main->Form_Load();
    program->show();
    main->show();
    return main;
}

void ScreenTruck::answerAsTheOwner() {
    script->clearFaultTable = true;
    script->onPasswordDialog = [this] {
        // Put at the front so that it answers the dialog just shown, ahead of anything already
        // queued. The last prompt is the one of that dialog.
        script->typing.push_front(typed(passwordFor(script->prompts.back().label)));
    };
}

qwl3::CDatVECU* ScreenTruck::programVehicleMenu() const {
    return program->mainMenu()->vehicleMenu();
}

// Any state past Created and Loading counts as loaded, a failed read included. False means that
// the wait ran out.
bool ScreenTruck::waitLoaded(qwl3::ParameterScreenFrame* screen) {
    using State = qwl3::ParameterScreenFrame::State;
    return waitUntil([screen] {
        return screen->state() != State::Created && screen->state() != State::Loading;
    });
}

// Holds its own QPointer, which turns null when the screen is destroyed, so the caller's raw
// pointer is not touched.
bool ScreenTruck::waitGone(QPointer<QWidget> screen) {
    return waitUntil([&screen] { return screen.isNull(); });
}

void ScreenTruck::freshMsgBoxes() {
    // Assigning alone would construct the new script while the old one still exists, and the two
    // would then end in the wrong order.
    msgBoxes.reset();
    msgBoxes = std::make_unique<platform::MsgBoxScript>();
}

void ScreenTruck::answer(MsgBoxResult result) {
    msgBoxes->answer(result);
}

std::vector<QString> ScreenTruck::boxTitles() const {
    std::vector<QString> out;
    for (const auto& b : msgBoxes->shown())
        out.push_back(b.title);
    return out;
}

} // namespace screentest
