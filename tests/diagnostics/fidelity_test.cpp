// TVX3's main window, main menu, active faults screen and fault reporter configuration window
// as they are laid out and answer keys, focus and the pointer; the first start on a fresh
// machine.
#include "fault_reporter_truck.h"
#include "tvx3_fixture.h"

#include "hub_check.h"
#include "loop_watchdog.h"

#include "diagnostics/shell/actfaults.h"
#include "diagnostics/shell/frmfltrptconfig.h"
#include "diagnostics/shell/mainmenu.h"

#include "session/configmgr.h"

#include "forms/help.h"
#include "forms/twips.h"

#include <QFontInfo>
#include <QGroupBox>
#include <QImage>
#include <QMouseEvent>
#include <QPalette>
#include <QTimer>

#include <optional>

using namespace tvx3test;
using hubtest::pixels;

namespace {

// The main menu's six function buttons.
constexpr const char* Functions[] = {"MonitorParams",     "FaultCodes", "Diagnostics",
                                     "SpecialDiagnostic", "Utilities",  "Quit"};

} // namespace

class MainWindowFidelity : public Tvx3Truck {
protected:
    // Registers stand-ins for the parameter chooser and the self-test screen.
    void registerLaterScreens() {
        // The lambda keeps its own copy of the name, because the registry calls it long after this
        // loop has ended; the copied pointer stays good since it points to a string literal.
        for (const char* name : {"ParamMenu", "SpecialDiags"})
            window->screenRegistry().add(
                name, [name](tvx3::MDIMain& main) { return new StandInScreen(main, name); });
    }
    // The main window active, so that its keys and focus reach it.
    void activate() {
        QApplication::setActiveWindow(window.get());
        // Key and focus events go to the active window, and activation may take a while, so it is
        // waited for and not assumed.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    // Null while another screen than the main menu is shown.
    tvx3::MainMenu* menu() const { return qobject_cast<tvx3::MainMenu*>(window->currentScreen()); }
    void expectButtons(const std::vector<bool>& enabled) {
        // The list needs six entries, one for each function; a shorter one would be read past its
        // end.
        for (std::size_t i = 0; i < std::size(Functions); ++i)
            EXPECT_EQ(control(Functions[i])->isEnabled(), enabled[i]) << Functions[i];
    }
    // Leaves the main menu by a button and comes back to it.
    void leaveAndReturn(const char* button) {
        click(button);
        ASSERT_EQ(screen("MainMenu"), nullptr) << button;
        // A screen may have no Back button, in which case the menu is shown directly.
        if (control("Back"))
            click("Back");
        else
            window->showMainMenu();
        // Lets the events posted by the change of screen run before the menu is looked for.
        QCoreApplication::processEvents();
        ASSERT_NE(screen("MainMenu"), nullptr) << button;
    }
};

TEST_F(MainWindowFidelity, MenuButtonStatesHoldOnEveryShowing) {
    struct Case {
        const char* name;
        bool laterScreens; // stand-ins for the parameter chooser and the self-tests
        int state;         // SetMenuButtons on the shown menu; 0: as the activation left it
        std::vector<bool> enabled;
    };
    const Case cases[] = {
        {"connected, the program's own screens", false, 0, {true, true, true, true, true, true}},
        {"connected, every screen", true, 0, {true, true, true, true, true, true}},
        {"only utilities and quit", true, 3, {false, false, false, false, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Called in every case, as the end of the loop body destroys the window.
        started();
        if (c.laterScreens) {
            registerLaterScreens();
            // The menu is shown again after the registration, so that the buttons checked are
            // those of a menu that knows the added screens.
            window->showMainMenu();
        }
        if (c.state != 0)
            menu()->SetMenuButtons(c.state);
        expectButtons(c.enabled);
        // Three rounds, so that a state that holds once but drifts after further visits is caught.
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            for (const char* way : {"Utilities", "Diagnostics", "FaultCodes"}) {
                // In the third case only Utilities passes this test; FaultCodes and Diagnostics
                // are disabled there and cannot be used as a way out.
                if (!control(way)->isEnabled())
                    continue;
                SCOPED_TRACE(way);
                leaveAndReturn(way);
                // In the third case the restricted state has to survive the visit: the returning
                // menu must not enable everything again.
                expectButtons(c.enabled);
            }
            // The first entry belongs to MonitorParams, in the order of Functions.
            if (c.enabled[0]) {
                // An enabled function does what it says.
                leaveAndReturn("MonitorParams");
                expectButtons(c.enabled);
            }
        }
        EXPECT_TRUE(ramMonitorReads().empty()) << "the vehicle is read once per connect";
        // The program ends before the next case starts it again (its window gone, unwatched as
        // in the tear-down).
        const auto ending = watch.dog().paused();
        window.reset();
        // Objects handed to deleteLater wait for a deferred delete event, which an ordinary
        // processEvents call does not handle here. Sending it explicitly removes the old window's
        // objects before the next case starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(MainWindowFidelity, EscQuitsAndEnterChoosesMonitorParameters) {
    started();
    registerLaterScreens();
    window->showMainMenu();
    activate();
    // The key goes to the screen and not to a button, so it tests the default button and not
    // whichever has the focus.
    QTest::keyClick(window->currentScreen(), Qt::Key_Return);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_NE(screen("ParamMenu"), nullptr) << "Enter: the default button";

    window->showMainMenu();
    QCoreApplication::processEvents();
    // Logged faults make Quit ask first. The Cancel set on the next line must keep the program
    // running.
    session::sessionState().LoggedFaults = true;
    boxes.answer(platform::MsgBoxResult::Cancel);
    QTest::keyClick(window->currentScreen(), Qt::Key_Escape);
    ASSERT_EQ(boxes.shown().size(), 1u) << "Esc: Quit";
    EXPECT_EQ(boxes.shown()[0].title, "Verify Clear Faults");
    EXPECT_FALSE(window->quitRequested());
    session::sessionState().LoggedFaults = false;
    // With the flag off, Esc quits without a question and closes the port.
    QTest::keyClick(window->currentScreen(), Qt::Key_Escape);
    EXPECT_TRUE(window->quitRequested());
    EXPECT_FALSE(session::sessionState().PortOpen);
}

TEST_F(MainWindowFidelity, AboutShowsTheProgramAndItsVersion) {
    platform::setMsgBoxProgramTitle("Sendral"); // as the program's start sets it
    started();
    click("Command1");
    ASSERT_EQ(boxes.shown().size(), 1u);
    // Compared exactly, including the two blanks between the name and the version.
    EXPECT_EQ(boxes.shown()[0].text, "Sendral  V3.2");
    EXPECT_EQ(boxes.shown()[0].title, "Sendral");
    EXPECT_EQ(boxes.shown()[0].buttons, platform::MsgBoxButtons::OK);
    EXPECT_NE(screen("MainMenu"), nullptr);
    EXPECT_FALSE(window->quitRequested());
}

TEST_F(MainWindowFidelity, FocusSetsTheHelpTopicsAndTheSpecialTestsHint) {
    started();
    registerLaterScreens();
    window->showMainMenu();
    activate();
    struct Case {
        const char* button;
        const char* status; // the status line once the button has the focus
        int topic;
    };
    for (const Case& c :
         {Case{"MonitorParams", "", 167},
          Case{"SpecialDiagnostic", "Special Diagnostic Modes", 161}, Case{"Quit", "", 0}}) {
        SCOPED_TRACE(c.button);
        // Setting the focus on a button that already has it sends no focus event, so it is moved
        // away first.
        control("Utilities")->setFocus(); // a button with no focus topic of its own
        // Clears the topic and the hint of the case before. SpecialDiagnostic leaves 161 and its
        // hint, whereas Quit expects topic 0 and an empty line. This comes after the focus has
        // moved to Utilities, so that anything written by that move is wiped too.
        platform::setHelpContextId(window->currentScreen(), 0);
        window->setmessage("");
        control(c.button)->setFocus();
        QCoreApplication::processEvents();
        // Holds only while the window is active, hence activate() above.
        ASSERT_TRUE(control(c.button)->hasFocus());
        EXPECT_EQ(window->PromptBox()->text(), c.status);
        EXPECT_EQ(platform::helpContextId(window->currentScreen()), c.topic);
    }
}

TEST_F(MainWindowFidelity, MainMenuTitleGrimboAndFrame) {
    started();
    QCoreApplication::processEvents();
    auto* left = control<QWidget>("LeftFrame");
    auto* frame1 = control<QWidget>("Frame1");
    auto* grimbo = control<QWidget>("Grimbo");
    auto* title = control<QLabel>("lblTitle");
    auto* sign = control<QLabel>("lblRegistered");
    ASSERT_TRUE(left && frame1 && grimbo && title && sign);
    EXPECT_EQ(control<QWidget>("ButtonFrame")->width(), platform::twipsToPixels(3495));
    // The two frames share the full width of the screen, with no gap or overlap.
    EXPECT_EQ(left->width() + control<QWidget>("ButtonFrame")->width(),
              window->currentScreen()->width());

    EXPECT_EQ(grimbo->parentWidget(), left);
    EXPECT_FALSE(grimbo->isEnabled());
    // GrimboPlace works in twips, so the frame's size is converted to twips for the call and the
    // result back to pixels for the comparison.
    EXPECT_EQ(grimbo->geometry(),
              pixels(tvx3::MainMenu::GrimboPlace(platform::pixelsToTwips(left->width()),
                                                 platform::pixelsToTwips(left->height()))));
    // Qt keeps children in stacking order, the earlier ones lower, so a smaller index means lying
    // behind.
    EXPECT_LT(left->children().indexOf(grimbo), left->children().indexOf(frame1))
        << "Grimbo lies behind the title frame";
    // One pixel of tolerance, because both centres are rounded to whole pixels.
    EXPECT_LE(std::abs(frame1->geometry().center().x() - left->width() / 2), 1);

    // The title keeps a gap after "K-DOR", in which the sign stands.
    EXPECT_EQ(title->text(), "K-DOR    III Sendral");
    EXPECT_EQ(sign->text(), QString(QChar(0x00AE)));
    EXPECT_EQ(sign->font().family(), "Symbol");
    // font() gives the family asked for, QFontInfo the one really used: Symbol is requested and
    // Liberation Serif draws the sign.
    EXPECT_EQ(QFontInfo(sign->font()).family(), "Liberation Serif");
    const QFontMetrics m(title->font());
    // The text is taken as centred in its label, so half of the spare width lies to its left. With
    // a label at x 100, 300 wide, and a text of 200, the text starts at 150.
    const int textLeft = title->x() + (title->width() - m.horizontalAdvance(title->text())) / 2;
    const int gapLeft = textLeft + m.horizontalAdvance("K-DOR");
    // The gap is as wide as the four blanks in the title; the sign's left edge has to lie between
    // its two ends.
    const int gapRight = gapLeft + m.horizontalAdvance("    ");
    EXPECT_GE(sign->x(), gapLeft);
    EXPECT_LE(sign->x(), gapRight);
    EXPECT_TRUE(frame1->rect().contains(sign->geometry()));
}

TEST_F(MainWindowFidelity, StatusLineIsReadableAndAloneBelowTheScreen) {
    started();
    QCoreApplication::processEvents();
    EXPECT_EQ(window->size(), QSize(platform::twipsToPixels(9720), platform::twipsToPixels(7600)));
    QLineEdit* line = window->PromptBox();
    EXPECT_FALSE(line->isEnabled());
    EXPECT_TRUE(line->font().bold());
    EXPECT_EQ(line->height(), platform::twipsToPixels(315));
    QWidget* panel = line->parentWidget();
    EXPECT_EQ(panel->height(), platform::twipsToPixels(375));
    EXPECT_EQ(panel->width(), window->width());
    // QRect's bottom() is top plus height minus 1, so a panel that ends flush with a central
    // widget 500 high has its bottom at 499.
    EXPECT_EQ(panel->geometry().bottom(), window->centralWidget()->height() - 1);
    EXPECT_EQ(line->width(), panel->width());

    // Dark-shadow text on the light 3-D colour, as the disabled box shows it.
    const QPalette& p = line->palette();
    // The colours are read from the disabled group because the box is disabled, and that group is
    // the one it is drawn with.
    const QColor text = p.color(QPalette::Disabled, QPalette::Text);
    const QColor base = p.color(QPalette::Disabled, QPalette::Base);
    EXPECT_EQ(text, p.color(QPalette::Active, QPalette::Shadow));
    EXPECT_EQ(base, p.color(QPalette::Active, QPalette::Light));
    // qGray runs from 0 to 255, so text and background must differ by more than half the range to
    // be readable.
    EXPECT_GT(std::abs(qGray(text.rgb()) - qGray(base.rgb())), 128);

    // Nothing else is shown in the main window besides the screen and the status line.
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // Hidden widgets, the screen, whatever lies in it and the containers around it are passed
        // over. What is left must be the panel of the status line or something in it.
        if (!w->isVisible() || w == window->currentScreen() ||
            window->currentScreen()->isAncestorOf(w) || w->isAncestorOf(window->currentScreen()))
            continue;
        EXPECT_TRUE(w == panel || panel->isAncestorOf(w))
            << w->metaObject()->className() << " " << w->objectName().toStdString();
    }
}

TEST_F(MainWindowFidelity, HelpFileAndTheSessionFormsPlace) {
    started();
    // The file name is joined to the path without a separator, so the path has to end in one
    // itself.
    EXPECT_EQ(window->HelpFile(),
              QString::fromStdString(session::GetCurrentPath()) + "Ravoror.hlp");

    std::optional<QPoint> shownAt;
    // Queued before passwordDialog is called, since that call does not return while the form is
    // open. The timer fires in the form's own event loop, notes the place and closes the form,
    // without which the test would hang.
    QTimer::singleShot(0, [&] {
        if (QWidget* form = QApplication::activeModalWidget()) {
            shownAt = form->pos();
            form->close();
        }
    });
    session::AccessDialogs* access = session::accessDialogs();
    ASSERT_NE(access, nullptr);
    session::PasswordPrompt prompt;
    prompt.caption = "Programming Access";
    // A form closed without a password counts as refused.
    EXPECT_FALSE(access->passwordDialog(prompt));
    // Stays empty if no modal form was found, so the place is not read in that case.
    ASSERT_TRUE(shownAt);
    // Measured from the outer corner of the main window, title bar and border included, and not
    // from its client area.
    EXPECT_EQ(*shownAt, window->frameGeometry().topLeft() +
                            QPoint(platform::twipsToPixels(500), platform::twipsToPixels(5280)));
}

class ActiveFaultsFidelity : public Tvx3Truck {};

TEST_F(ActiveFaultsFidelity, PlacesColoursAndHelpTopics) {
    started();
    click("FaultCodes");
    click("ActiveFaults");
    auto* s = qobject_cast<tvx3::ActFaults*>(window->currentScreen());
    ASSERT_NE(s, nullptr);
    QCoreApplication::processEvents();
    // Places within the parent; a width of 0 leaves the size unchecked.
    const std::pair<const char*, screens::TwipsRect> places[] = {
        {"Text1", {120, 120, 6375, 5175}}, {"ButtonFrame", {6720, 0, 2775, 5775}},
        {"Back", {360, 360, 0, 0}},        {"cmdFltRpt", {360, 1200, 0, 0}},
        {"Label1", {240, 5520, 0, 0}},     {"NumberAFaults", {3480, 5520, 0, 0}},
    };
    EXPECT_EQ(s->geometry(), pixels(tvx3::ActFaults::FormSize));
    for (const auto& [name, twips] : places) {
        SCOPED_TRACE(name);
        auto* w = s->findChild<QWidget*>(name);
        ASSERT_NE(w, nullptr);
        const QRect expected = pixels(twips);
        // pos() is relative to the parent: Back at 360, 360 in a button frame at 6720, 0 stands at
        // 7080, 360 on the screen, in twips.
        EXPECT_EQ(w->pos(), expected.topLeft());
        if (twips.width) {
            EXPECT_EQ(w->size(), expected.size());
        }
        // mapTo turns the place into screen coordinates, so the buttons inside the frame are also
        // checked against the edges of the screen.
        EXPECT_TRUE(s->rect().contains(QRect(w->mapTo(s, QPoint()), w->size())));
    }
    EXPECT_EQ(s->findChild<QWidget*>("Back")->parentWidget()->objectName(), "ButtonFrame");
    EXPECT_EQ(s->findChild<QWidget*>("cmdFltRpt")->parentWidget()->objectName(), "ButtonFrame");

    auto* text = control<QPlainTextEdit>("Text1");
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_EQ(text->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(text->palette().color(QPalette::Base), text->palette().color(QPalette::Button))
        << "grey";
    // As drawn: the empty part of the list in the grey of a button, not white.
    const QImage drawn = text->grab().toImage();
    // A point 10 pixels from the left and bottom edges, away from the text at the top. The drawn
    // pixel is checked besides the palette because a style may paint something else than the
    // palette says.
    const QColor empty = drawn.pixelColor(10, drawn.height() - 10);
    EXPECT_EQ(empty, QApplication::palette().color(QPalette::Button));
    EXPECT_NE(empty, QColor(Qt::white));

    EXPECT_EQ(platform::helpContextId(s), 181);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(control("cmdFltRpt"), &enter);
    EXPECT_EQ(platform::helpContextId(s), 231);
    // A pointer move over the screen itself, with no button pressed, must set the topic back to
    // the screen's own 181 after the button's 231.
    QMouseEvent move(QEvent::MouseMove, QPointF(20, 380), QPointF(20, 380), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(s, &move);
    EXPECT_EQ(platform::helpContextId(s), 181);
}

class FaultReporterConfigWidth : public Tvx3Truck {};

TEST_F(FaultReporterConfigWidth, TheWindowKeepsItsWidthAndShowsEveryControl) {
    // The table is in place before the program starts, so the window finds this content when it
    // reads the controller.
    side(142)->addTable(UnprotectedTable, unprotectedImage(defaultBlock()), 234);
    started();
    click("Diagnostics");
    click("cmdConfigFltRpt");
    // Looked up among the main window's children and not as the current screen.
    auto* config = window->findChild<tvx3::frmFltRptConfig*>();
    ASSERT_NE(config, nullptr);
    const int width = platform::twipsToPixels(4785);
    const auto shownWhole = [config](const char* page) {
        // The lambda returns nothing, so a failed assert here leaves just the lambda and the test
        // goes on.
        auto* frame = config->findChild<QGroupBox*>(page);
        ASSERT_TRUE(frame && frame->isVisible()) << page;
        for (QWidget* w : frame->findChildren<QWidget*>()) {
            // Takes the visible direct children of the page; widgets nested deeper belong to those
            // children and are passed over.
            if (!w->isVisible() || w->parentWidget() != frame)
                continue;
            const QRect r(w->mapTo(config, QPoint()), w->size());
            EXPECT_TRUE(config->rect().contains(r)) << w->objectName().toStdString();
            // A control narrower than its minimum hint would cut off its contents. Widgets without
            // a hint report -1 and pass.
            EXPECT_GE(w->width(), w->minimumSizeHint().width()) << w->objectName().toStdString();
        }
    };
    QCoreApplication::processEvents();
    EXPECT_EQ(config->width(), width);
    shownWhole("freGeneralSetup");
    // Prepared before the call, so that a box opened on the way to the advanced page is answered.
    boxes.answer(platform::MsgBoxResult::Ok);
    config->cdbAdvancedSetup_Click();
    QCoreApplication::processEvents();
    EXPECT_EQ(config->width(), width);
    // Equal minimum and maximum widths mean that the window cannot be resized sideways, not merely
    // that it opens at this width.
    EXPECT_EQ(config->minimumWidth(), width);
    EXPECT_EQ(config->maximumWidth(), width);
    shownWhole("freAdvancedSetup");
    config->close();
}

class FirstStart : public Tvx3Truck {};

TEST_F(FirstStart, AFreshStoreShowsTheMissingKeyOnlyAndPreferencesAreReadAfresh) {
    namespace fs = std::filesystem;
    // A fresh machine: no store at all, and the configuration program that prepares one.
    fs::remove_all(home.configDir() / "kdor");
    // The old entry has to go first, as create_symlink throws when the name is already taken.
    fs::remove(shared() / "kelvor-config");
    fs::create_symlink(build() / "tests" / "tvx3_firstrun_config_standin",
                       shared() / "kelvor-config");
    // Set before the start, so that the configuration program inherits it from this process. The
    // pairs are separated by semicolons.
    setenv("KDOR_PREFS_VALUES", "Use Hwlink:=0;Vendor DLL=SIMRP;Device ID=1", 1);
    ASSERT_TRUE(startProgram());
    // The missing store makes the program run the configuration program once by itself, without a
    // click on Preferences.
    EXPECT_EQ(prefsRuns(), 1);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text,
              "Can't open key HKEY_CURRENT_USER\\Software\\Kelvor Zoruda, Inc\\Common");
    EXPECT_EQ(boxes.shown()[0].title, "Sendral");
    const auto& settings = session::sessionState().settings;
    EXPECT_TRUE(settings.UseRP1210A);
    EXPECT_EQ(settings.DeviceId, 1);
    // Neither the port nor the units are among the values given above, so 1 and false are what the
    // program uses when the store does not name them.
    EXPECT_EQ(settings.PortNumber, 1);
    EXPECT_FALSE(settings.MetricUnits);
    ASSERT_NE(screen("MainMenu"), nullptr);
    EXPECT_TRUE(control("FaultCodes")->isEnabled());

    // Preferences changes the units: read at once, without a message.
    click("Utilities");
    // Replaces the earlier list as a whole, so this run is given the units alone.
    setenv("KDOR_PREFS_VALUES", "Units=Metric", 1);
    click("btnPrefs");
    EXPECT_EQ(prefsRuns(), 2);
    // Still the one box from the start: with the store in place, reading the settings again shows
    // no message.
    EXPECT_EQ(boxes.shown().size(), 1u);
    EXPECT_TRUE(session::sessionState().settings.MetricUnits);
    EXPECT_EQ(session::sessionState().settings.UnitsIndex, 1);
    // Reading the settings again must not leave the program without its connection.
    EXPECT_TRUE(session::sessionState().PortOpen);
}
