// Every screen QWL3 registers and every dialog its screens open, as built: no control covered,
// cut or crossed by a line, no value wider than its box, at each scroll position; every caption
// whole.
#include "conditional_controls.h"
#include "drivectl/registerscreens.h"
#include "engine/form16.h"
#include "engine/registerscreens.h"
#include "fault_lines.h"
#include "features/registerscreens.h"
#include "fleet/registerscreens.h"
#include "fleetid/registerscreens.h"
#include "form_frame.h"
#include "maintenance/form11.h"
#include "maintenance/form5.h"
#include "maintenance/frmshorthauldflts.h"
#include "maintenance/registerscreens.h"
#include "ptocustom/registerscreens.h"
#include "ptostd/registerscreens.h"
#include "report/registerscreens.h"
#include "report/selectiondialogs.h"
#include "shell/form15.h"
#include "shell/parameterscreenframe.h"
#include "shell/screens.h"

#include "forms/geometryfit.h"
#include "forms/twips.h"

#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// The faults of a window as built, without the notices that stand over its working area only
// while it is busy.
std::vector<std::string> faultsOf(QWidget* window) {
    for (const char* notice : {"LoadingLabel", "SavingLabel"})
        if (auto* label = window->findChild<QLabel*>(notice))
            label->hide();
    return platform::layoutFaults(window);
}

qwl3::ScreenRegistry programScreens() {
    qwl3::ScreenRegistry registry;
    qwl3::features::registerScreens(registry);
    qwl3::drivectl::registerScreens(registry);
    qwl3::ptostd::registerScreens(registry);
    qwl3::ptocustom::registerScreens(registry);
    qwl3::report::registerScreens(registry);
    qwl3::maintenance::registerScreens(registry);
    qwl3::engine::registerScreens(registry);
    qwl3::fleet::registerScreens(registry);
    qwl3::fleetid::registerScreens(registry);
    return registry;
}

// A fixed dialog border without minimise and maximise boxes.
constexpr testsupport::FormFrame FixedDialog{
    .window = true, .minimise = false, .maximise = false, .fixedBorder = true};

// The registered screens whose form is a window of its own; every other one is a borderless
// child of the main window.
const std::map<std::string, testsupport::FormFrame>& ownWindowForms() {
    static const std::map<std::string, testsupport::FormFrame> forms = {
        // The dash display's parameter list.
        {"frmOXDRMON", FixedDialog},
    };
    return forms;
}

// Builds each registered screen in a main window of its own, runs prepare on it and expects
// no layout fault, and the title bar and border of its form.
void expectEveryScreenClear(const std::function<void(QWidget*)>& prepare) {
    const qwl3::ScreenRegistry registry = programScreens();
    ASSERT_FALSE(registry.commands().empty());
    for (const std::string& command : registry.commands()) {
        SCOPED_TRACE(command);
        QWidget mainWindow;
        mainWindow.resize(1000, 700);
        auto* hub = new QWidget(&mainWindow);
        QWidget* screen = (*registry.find(command))(&mainWindow, hub);
        ASSERT_NE(screen, nullptr);
        const auto own = ownWindowForms().find(screen->objectName().toStdString());
        EXPECT_EQ(testsupport::frameFaults(
                      screen, own != ownWindowForms().end() ? own->second : testsupport::ChildForm),
                  std::vector<std::string>{});
        prepare(screen);
        const std::vector<std::string> faults = faultsOf(screen);
        EXPECT_TRUE(faults.empty()) << testsupport::faultLines(faults);
    }
}

} // namespace

TEST(Layout, EveryRegisteredScreenIsClear) {
    expectEveryScreenClear([](QWidget*) {});
}

// The controls a screen shows only in some truck states (the custom mode notice, a custom
// label, the options of a truck step) are as clear as the rest.
TEST(Layout, EveryRegisteredScreenIsClearWithItsConditionalControlsShown) {
    expectEveryScreenClear([](QWidget* screen) {
        testsupport::showConditionalControls(screen, {"LoadingLabel", "SavingLabel"});
    });
}

TEST(Layout, EveryDialogOfTheScreensIsClear) {
    QWidget parent;
    QLineEdit helpLine(&parent);
    const std::vector<std::pair<const char*, std::function<std::unique_ptr<QWidget>()>>> dialogs = {
        {"Form5",
         [&] {
             return std::make_unique<qwl3::maintenance::Form5>(&parent, &helpLine,
                                                               [] { return 0; });
         }},
        {"frmShortHaulDflts",
         [&] {
             return std::make_unique<qwl3::maintenance::frmShortHaulDflts>(&parent, &helpLine);
         }},
        {"Form11",
         [&] {
             return std::make_unique<qwl3::maintenance::Form11>(&parent, "Oil Change", 123456,
                                                                &helpLine);
         }},
        {"Form15", [&] { return std::make_unique<qwl3::Form15>(&parent); }},
        {"Form16",
         [&] { return std::make_unique<qwl3::engine::Form16>(&parent, 12345.67, 4, "gal"); }},
        {"SelRep",
         [&] { return std::make_unique<qwl3::report::SelRep>(&parent, [](const QString&) {}); }},
        {"SelPrn",
         [&] { return std::make_unique<qwl3::report::SelPrn>(&parent, [](const QString&) {}); }},
    };
    // The dialogs whose forms give their border: fixed dialogs without minimise and maximise
    // boxes.
    const std::set<std::string> fixedDialogs = {"Form5", "Form15", "SelRep", "SelPrn"};
    for (const auto& [name, make] : dialogs) {
        SCOPED_TRACE(name);
        const std::unique_ptr<QWidget> dialog = make();
        const std::vector<std::string> faults = faultsOf(dialog.get());
        EXPECT_TRUE(faults.empty()) << testsupport::faultLines(faults);
        if (fixedDialogs.contains(name)) {
            EXPECT_EQ(testsupport::frameFaults(dialog.get(), FixedDialog),
                      std::vector<std::string>{});
        }
    }
}

// The maintenance defaults dialogs and the reference date dialog stand in the middle of the
// screen; the short haul options are 2295 twips wide.
TEST(Layout, MaintenanceDialogsAreCentredOnTheScreen) {
    QWidget parent;
    parent.setGeometry(0, 0, 200, 100);
    QLineEdit helpLine(&parent);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    qwl3::maintenance::Form5 defaults(&parent, &helpLine, [] { return 0; });
    qwl3::maintenance::frmShortHaulDflts shortHaul(&parent, &helpLine);
    qwl3::maintenance::Form11 date(&parent, "Oil Change", 123456, &helpLine);
    for (QWidget* dialog : std::initializer_list<QWidget*>{&defaults, &shortHaul, &date}) {
        SCOPED_TRACE(dialog->objectName().toStdString());
        EXPECT_LE(std::abs(dialog->geometry().center().x() - screen.center().x()), 1);
        EXPECT_LE(std::abs(dialog->geometry().center().y() - screen.center().y()), 1);
    }
    EXPECT_EQ(shortHaul.option(0)->width(), platform::twipsToPixels(2295));
    EXPECT_EQ(shortHaul.option(1)->width(), platform::twipsToPixels(2295));
}

// On every scrolled screen the section heading stands in the panel at 120, 0 (8775 wide, or to
// the panel's edge) with the line under it at 240, both scrolling with the panel; VScroll1 is
// as wide and where the screen's form gives it.
TEST(Layout, ScrolledScreensHoldTheirHeadingAndLineInThePanel) {
    const qwl3::ScreenRegistry registry = programScreens();
    const struct {
        const char* command;
        int barLeft; // 0: at the view's right edge
        int barWidth;
        int viewWidth; // 0: not checked
    } screens[] = {
        {"Throttle", 9160, 210, 9015}, {"Cruise", 9180, 210, 9015},  {"PTOStd", 9150, 216, 0},
        {"PTOCust1", 9160, 210, 9015}, {"FltDisp", 9160, 210, 9015}, {"FltEvent", 9160, 210, 9015},
        {"FltTrig", 9160, 210, 9015},  {"ProgVCP", 9120, 210, 0},    {"CDEECU", 0, 210, 0},
    };
    for (const auto& s : screens) {
        SCOPED_TRACE(s.command);
        QWidget mainWindow;
        auto* hub = new QWidget(&mainWindow);
        QWidget* screen = (*registry.find(s.command))(&mainWindow, hub);
        auto* content = screen->findChild<QWidget*>("PictureContent");
        auto* view = screen->findChild<QScrollArea*>("PictureFrame");
        auto* bar = screen->findChild<QScrollBar*>("VScroll1");
        auto* line = screen->findChild<QFrame*>("Line1");
        ASSERT_TRUE(content && view && bar && line);
        auto* heading = static_cast<qwl3::ParameterScreenFrame*>(screen)->heading();
        EXPECT_EQ(heading->parentWidget(), content);
        EXPECT_EQ(heading->geometry().topLeft(), QPoint(120 / 15, 0));
        EXPECT_EQ(heading->width(), platform::twipsToPixels(std::min(
                                        8775, platform::pixelsToTwips(content->width()) - 120)));
        EXPECT_EQ(line->parentWidget(), content);
        EXPECT_EQ(line->geometry().topLeft(), QPoint(120 / 15, 240 / 15));
        faultsOf(screen); // the views placed
        EXPECT_EQ(bar->width(), platform::twipsToPixels(s.barWidth));
        const QPoint barAt = bar->mapTo(screen, QPoint(0, 0));
        if (s.barLeft != 0) {
            EXPECT_EQ(barAt.x(), platform::twipsToPixels(s.barLeft));
        }
        if (s.viewWidth != 0) {
            EXPECT_EQ(view->viewport()->width(), platform::twipsToPixels(s.viewWidth));
        }
    }
}

// A scrolled panel ends with its last control: scrolled to its end, the view shows the last
// controls with no more than a quarter of the view empty under them, whatever the truck shows.
TEST(Layout, ScrolledPanelsEndWithTheirLastControl) {
    const qwl3::ScreenRegistry registry = programScreens();
    for (const std::string& command : registry.commands()) {
        QWidget mainWindow;
        auto* hub = new QWidget(&mainWindow);
        QWidget* screen = (*registry.find(command))(&mainWindow, hub);
        auto* content = screen->findChild<QWidget*>("PictureContent");
        if (!content)
            continue;
        SCOPED_TRACE(command);
        testsupport::showConditionalControls(screen, {"LoadingLabel", "SavingLabel"});
        int lowest = 0;
        for (const QWidget* w : content->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!w->isHidden())
                lowest = std::max(lowest, w->geometry().bottom() + 1);
        const int view = screen->findChild<QWidget*>("PictureFrame")->height();
        EXPECT_LE(4 * (content->height() - lowest), view)
            << "content " << platform::pixelsToTwips(content->height()) << " twips, last control "
            << platform::pixelsToTwips(lowest) << ", view " << platform::pixelsToTwips(view);
    }
}

// The maintenance monitor: its help line 495 high, its notices in the middle of the strip's
// frame.
TEST(Layout, MaintenanceMonitorHelpLineAndNotices) {
    const qwl3::ScreenRegistry registry = programScreens();
    QWidget mainWindow;
    auto* hub = new QWidget(&mainWindow);
    auto* screen =
        static_cast<qwl3::ParameterScreenFrame*>((*registry.find("MMonitor"))(&mainWindow, hub));
    EXPECT_EQ(screen->SSPanel1()->geometry(), QRect(120 / 15, 6120 / 15, 9255 / 15, 495 / 15));
    const QRect strip = screen->findChild<QWidget*>("PictureFrame5")->geometry();
    for (QLabel* notice : {screen->LoadingLabel(), screen->SavingLabel()}) {
        SCOPED_TRACE(notice->objectName().toStdString());
        EXPECT_LE(std::abs(notice->geometry().center().x() - strip.center().x()), 1);
        EXPECT_LE(std::abs(notice->geometry().center().y() - strip.center().y()), 1);
    }
}
