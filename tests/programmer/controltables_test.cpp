// Screens built from control tables: the table check (names, parents, places, help topics)
// over the screens' tables and over faulty tables, and a screen built from its table holding
// each control where the table puts it, with its help rules.
#include "cdatgenf.h"
#include "drivectl/cruise.h"
#include "drivectl/throttle.h"
#include "engine/cdeecu.h"
#include "engine/upcal.h"
#include "fanover.h"
#include "fault_lines.h"
#include "fleet/fltdisp.h"
#include "fleet/fltevent.h"
#include "fleet/flttrig.h"
#include "fleetid/editownerstg.h"
#include "fleetid/fltheft.h"
#include "fleetid/fltprog.h"
#include "fleetid/frmoxdrmon.h"
#include "fleetid/progvcp.h"
#include "maintenance/cdlabels.h"
#include "maintenance/mmonitor.h"
#include "parameterscreenframe.h"
#include "ptocustom/ptocustomscreen.h"
#include "ptostd/ptostd.h"
#include "shutdown.h"
#include "vocation.h"

#include "tables/customerdata.h"

#include "forms/captionfit.h"
#include "forms/help.h"
#include "forms/msgbox.h"
#include "forms/twips.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qwl3;
using enum ControlKind;
using maintenance::CdLabels;
using maintenance::MMonitor;

// Whether one of the faults names this control and contains this text.
bool hasFault(const std::vector<std::string>& faults, const std::string& control,
              const std::string& what) {
    // The colon after the name keeps Frame1 from matching a fault of a control called Frame10. An
    // empty text is found in every string, so passing "" asks whether the control has a fault of
    // whatever sort.
    return std::any_of(faults.begin(), faults.end(), [&](const std::string& f) {
        return f.starts_with(control + ":") && f.find(what) != std::string::npos;
    });
}

TEST(ControlTables, RegisteredScreensPassTheCheck) {
    struct Screen {
        const char* name;
        FrameLayout layout;
        std::span<const ControlSpec> table;
    };
    // Layout and table are taken from static functions, so no screen is constructed here and the
    // check runs on the data alone. PtoCustomScreen appears twice because its layout and table
    // depend on the configuration passed in.
    const Screen screens[] = {
        {"FanOver", FanOver::frameLayout(), FanOver::controlTable()},
        {"CDatGenF", CDatGenF::frameLayout(), CDatGenF::controlTable()},
        {"Vocation", Vocation::frameLayout(), Vocation::controlTable()},
        {"Shutdown", Shutdown::frameLayout(), Shutdown::controlTable()},
        {"Throttle", Throttle::frameLayout(), Throttle::controlTable()},
        {"PTOStd", PTOStd::frameLayout(), PTOStd::controlTable()},
        {"PTOCust1", PtoCustomScreen::frameLayout(::ptocustom::pto12()),
         PtoCustomScreen::controlTable(::ptocustom::pto12())},
        {"PTOCust2", PtoCustomScreen::frameLayout(::ptocustom::pto34()),
         PtoCustomScreen::controlTable(::ptocustom::pto34())},
        {"Cruise", Cruise::frameLayout(), Cruise::controlTable()},
        {"MMonitor", MMonitor::frameLayout(), MMonitor::controlTable()},
        {"CdLabels", CdLabels::frameLayout(), CdLabels::controlTable()},
        {"CDEECU", engine::CDEECU::frameLayout(), engine::CDEECU::controlTable()},
        {"UPCal", engine::UPCal::frameLayout(), engine::UPCal::controlTable()},
        {"FltDisp", FltDisp::frameLayout(), FltDisp::controlTable()},
        {"FltEvent", FltEvent::frameLayout(), FltEvent::controlTable()},
        {"FltTrig", FltTrig::frameLayout(), FltTrig::controlTable()},
        {"FltTheft", fleetid::FltTheft::frameLayout(), fleetid::FltTheft::controlTable()},
        {"FltProg", fleetid::FltProg::frameLayout(), fleetid::FltProg::controlTable()},
        {"EditOwnerStg", fleetid::EditOwnerStg::frameLayout(64),
         fleetid::EditOwnerStg::controlTable()},
        {"ProgVCP", fleetid::ProgVCP::frameLayout(), fleetid::ProgVCP::controlTable()},
    };
    // EXPECT rather than ASSERT lets the loop go on after a faulty screen, so one run reports the
    // faults of every screen, each under its name.
    for (const Screen& s : screens) {
        const std::vector<std::string> faults = checkControlTable(s.table, s.layout);
        EXPECT_TRUE(faults.empty()) << s.name << ":\n" << testsupport::faultLines(faults);
    }
}

// Every caption of each registered screen, the frame's own and its table's, fits its control in
// the program's fonts.
TEST(ControlTables, RegisteredScreensCaptionsFit) {
    using Make = std::function<std::unique_ptr<QWidget>(QWidget*)>;
    // Each entry pairs a name with a factory, since the constructors differ in their arguments.
    // The std::function type gives the lambdas one common signature, and the unique_ptr to the
    // concrete screen converts to one to QWidget. A new screen needs its own entry both here and
    // in the table check above, as the two lists are separate.
    const struct {
        const char* name;
        Make make;
    } screens[] = {
        {"FanOver", [](QWidget* w) { return std::make_unique<FanOver>(w, nullptr); }},
        {"CDatGenF", [](QWidget* w) { return std::make_unique<CDatGenF>(w, nullptr); }},
        {"Vocation", [](QWidget* w) { return std::make_unique<Vocation>(w, nullptr); }},
        {"Shutdown", [](QWidget* w) { return std::make_unique<Shutdown>(w, nullptr); }},
        {"Throttle", [](QWidget* w) { return std::make_unique<Throttle>(w, nullptr); }},
        {"PTOStd", [](QWidget* w) { return std::make_unique<PTOStd>(w, nullptr); }},
        {"PTOCust1",
         [](QWidget* w) {
             return std::make_unique<PtoCustomScreen>(w, nullptr, ::ptocustom::pto12());
         }},
        {"PTOCust2",
         [](QWidget* w) {
             return std::make_unique<PtoCustomScreen>(w, nullptr, ::ptocustom::pto34());
         }},
        {"Cruise", [](QWidget* w) { return std::make_unique<Cruise>(w, nullptr); }},
        {"MMonitor", [](QWidget* w) { return std::make_unique<MMonitor>(w, nullptr); }},
        {"CdLabels", [](QWidget* w) { return std::make_unique<CdLabels>(w, nullptr); }},
        {"CDEECU", [](QWidget* w) { return std::make_unique<engine::CDEECU>(w, nullptr); }},
        {"UPCal", [](QWidget* w) { return std::make_unique<engine::UPCal>(w, nullptr); }},
        {"FltDisp", [](QWidget* w) { return std::make_unique<FltDisp>(w, nullptr); }},
        {"FltEvent", [](QWidget* w) { return std::make_unique<FltEvent>(w, nullptr); }},
        {"FltTrig", [](QWidget* w) { return std::make_unique<FltTrig>(w, nullptr); }},
        {"FltTheft", [](QWidget* w) { return std::make_unique<fleetid::FltTheft>(w, nullptr); }},
        {"FltProg", [](QWidget* w) { return std::make_unique<fleetid::FltProg>(w, nullptr); }},
        {"frmOXDRMON",
         [](QWidget* w) { return std::make_unique<fleetid::FrmOxdRmon>(w, nullptr); }},
        {"EditOwnerStg",
         [](QWidget* w) { return std::make_unique<fleetid::EditOwnerStg>(w, nullptr); }},
        {"ProgVCP", [](QWidget* w) { return std::make_unique<fleetid::ProgVCP>(w, nullptr); }},
    };
    platform::MsgBoxScript boxes; // nothing here runs the loading, which needs a truck
    for (const auto& s : screens) {
        SCOPED_TRACE(s.name);
        // The window must be declared before the screen. Locals are destroyed in reverse order, so
        // the screen goes first and takes itself off its parent's list of children. The other way
        // round, the window would delete its child and the unique_ptr would delete it a second
        // time.
        QWidget window;
        const std::unique_ptr<QWidget> screen = s.make(&window);
        // The screen is already a child at this point, so showing the window shows it too, and the
        // captions are measured on a shown screen.
        window.show();
        const std::vector<std::string> faults = platform::captionFaults(screen.get());
        EXPECT_TRUE(faults.empty()) << testsupport::faultLines(faults);
    }
}

TEST(ControlTables, TheCheckFindsFaultyTables) {
    // The two layouts differ only in the panel: the one without it is a fixed screen, the one with
    // it a scrolled screen. The heading's name set here is what makes the table entry named Label2
    // clash further down.
    FrameLayout fixed;
    fixed.headingName = "Label2";
    FrameLayout scrolled = fixed;
    scrolled.panel = FramePanel{};

    // Most faulty entries break a single rule, so that each expected fault has one cause. Wide
    // ends at 120 + 2900 = 3020, past Frame1's width of 3000, and Low ends at 1300 + 315 = 1615,
    // past its height of 1500. The second Good ends at 1080 + 315 = 1395, which fits, so only its
    // name is at fault. When adding an entry, keep its place inside its parent unless the place is
    // what is being tested.
    const ControlSpec table[] = {
        {.kind = Frame, .name = "Frame1", .rect = {360, 2880, 3000, 1500}},
        // Sound: inside its frame, help with a topic, a topic kept.
        {.kind = CheckBox,
         .name = "Good",
         .parent = "Frame1",
         .rect = {120, 360, 2000, 315},
         .help = {"Help", 5}},
        {.kind = Label,
         .name = "Kept",
         .parent = "Frame1",
         .rect = {120, 720, 2000, 315},
         .help = {"Help", KeepTopic, OnMouse}},
        // Faults.
        {.kind = CheckBox, .name = "Good", .parent = "Frame1", .rect = {120, 1080, 1000, 315}},
        {.kind = CheckBox, .name = "Wide", .parent = "Frame1", .rect = {120, 1080, 2900, 315}},
        {.kind = CheckBox, .name = "Low", .parent = "Frame1", .rect = {120, 1300, 1000, 315}},
        {.kind = CheckBox, .name = "Orphan", .parent = "Frame9", .rect = {0, 0, 100, 100}},
        {.kind = CheckBox, .name = "InBox", .parent = "Good", .rect = {0, 0, 100, 100}},
        {.kind = Frame, .name = "Late", .parent = "Frame1", .rect = {0, 0, 100, 100}},
        {.kind = Label, .name = "Outside", .rect = {100, 2880, 500, 315}},
        {.kind = Label, .name = "Below", .rect = {360, 5400, 500, 315}},
        {.kind = Label, .name = "NoTopic", .rect = {360, 4000, 500, 315}, .help = {"Help"}},
        {.kind = Label, .name = "NoText", .rect = {360, 4400, 500, 315}, .mouseHelp = {nullptr, 7}},
        {.kind = Label, .name = "Numbered", .rect = {360, 4800, 500, 315}, .number = NumberRule{}},
        {.kind = NumberBox,
         .name = "Unit",
         .rect = {960, 4800, 500, 315},
         .unitOf = &tables::CustomerData::FanOverrideTime},
        {.kind = Label, .name = "cmdSaveExit", .rect = {360, 3600, 500, 315}},
        {.kind = Label, .name = "Label2", .rect = {960, 3600, 500, 315}},
        {.kind = Label, .name = "Sizeless", .rect = {360, 3200, 0, 315}},
    };
    const std::vector<std::string> faults = checkControlTable(table, fixed);
    // The trace stays in force to the end of the test, so a failed expectation below also prints
    // the list of faults that the check really gave.
    SCOPED_TRACE(testsupport::faultLines(faults));
    EXPECT_FALSE(hasFault(faults, "Frame1", ""));
    // KeepTopic counts as a topic, so Kept passes, whereas NoTopic leaves the field at its default
    // and is reported.
    EXPECT_FALSE(hasFault(faults, "Kept", ""));
    EXPECT_TRUE(hasFault(faults, "Good", "given twice"));
    EXPECT_TRUE(hasFault(faults, "Wide", "outside its parent"));
    EXPECT_TRUE(hasFault(faults, "Low", "outside its parent"));
    // Two different mistakes give the same fault: Orphan names a parent that the table lacks,
    // while InBox names Good, which exists but is a CheckBox.
    EXPECT_TRUE(hasFault(faults, "Orphan", "not an earlier Frame"));
    EXPECT_TRUE(hasFault(faults, "InBox", "not an earlier Frame"));
    // A Frame may stand inside another Frame, and may come after other controls, as long as its
    // own parent comes earlier in the table.
    EXPECT_FALSE(hasFault(faults, "Late", ""));
    // Top-level controls are held to the layout's working area. Outside starts at 100, left of it,
    // while Frame1 at 360 is accepted. Below ends at 5400 + 315 = 5715, under its lower edge,
    // while Numbered, ending at 5115, draws no fault for its place.
    EXPECT_TRUE(hasFault(faults, "Outside", "outside its parent"));
    EXPECT_TRUE(hasFault(faults, "Below", "outside its parent"));
    EXPECT_TRUE(hasFault(faults, "NoTopic", "without a topic"));
    EXPECT_TRUE(hasFault(faults, "NoText", "without a text"));
    EXPECT_TRUE(hasFault(faults, "Numbered", "not a NumberBox"));
    EXPECT_TRUE(hasFault(faults, "Unit", "not a Label"));
    // This name is reserved although the layout above does not mention it, unlike Label2, which is
    // reserved through headingName.
    EXPECT_TRUE(hasFault(faults, "cmdSaveExit", "frame's own"));
    EXPECT_TRUE(hasFault(faults, "Label2", "frame's own"));
    EXPECT_TRUE(hasFault(faults, "Sizeless", "no size"));
    // Good's second entry, Wide, Low, Orphan, InBox, Outside, Below, NoTopic, NoText,
    // Numbered, Unit, cmdSaveExit, Label2, Sizeless.
    EXPECT_EQ(faults.size(), 14u);

    // On a scrolled screen top-level controls lie in the content, from its top left corner;
    // the working area's box and the frame's own names differ.
    const ControlSpec content[] = {
        {.kind = Frame, .name = "Top", .rect = {0, 240, 4335, 2535}},
        {.kind = Frame, .name = "Deep", .rect = {0, 5000, 4335, 400}},
        {.kind = Label, .name = "Label1", .rect = {4440, 240, 100, 100}},
        {.kind = Label, .name = "VScroll1", .rect = {4440, 540, 100, 100}},
    };
    // Places count from the content's corner here, so a left of 0 is accepted, though 100 was too
    // far left on the fixed screen. Top ends at 240 + 2535 = 2775 and fits; Deep, from 5000 to
    // 5400, does not.
    const std::vector<std::string> scrolledFaults = checkControlTable(content, scrolled);
    SCOPED_TRACE(testsupport::faultLines(scrolledFaults));
    EXPECT_FALSE(hasFault(scrolledFaults, "Top", ""));
    EXPECT_TRUE(hasFault(scrolledFaults, "Deep", "outside its parent"));
    EXPECT_FALSE(hasFault(scrolledFaults, "Label1", ""));
    EXPECT_TRUE(hasFault(scrolledFaults, "VScroll1", "frame's own"));
    // The exact count catches extra faults that the named expectations would miss.
    EXPECT_EQ(scrolledFaults.size(), 2u);
}

// A screen built from its table: each control of the table's kind under its parent, at the
// table's place, with its caption and its help rules.
TEST(ControlTables, TheFanScreenIsBuiltFromItsTable) {
    platform::MsgBoxScript boxes; // nothing here runs the loading, which needs a truck
    QWidget window;
    // Declared after the window for the same reason as in the captions test: the screen must be
    // destroyed before its parent.
    FanOver screen(&window, nullptr);
    window.show(); // the frame watches its controls' events from its first showing
    for (const ControlSpec& spec : FanOver::controlTable()) {
        SCOPED_TRACE(spec.name);
        // The search goes through nested children too, so a control inside a Frame is found.
        // Requiring exactly one match fails both for a control that was never built and for a name
        // used twice, and it guards the front() call that follows.
        const auto found = screen.findChildren<QWidget*>(spec.name);
        ASSERT_EQ(found.size(), 1);
        QWidget* w = found.front();
        // An entry without a parent belongs directly to the screen. The cast gives both branches
        // of the conditional the same pointer type.
        QWidget* expectedParent =
            spec.parent ? screen.findChild<QWidget*>(spec.parent) : static_cast<QWidget*>(&screen);
        EXPECT_EQ(w->parentWidget(), expectedParent);
        // Left, top, width and height are each converted on their own. Converting the right and
        // bottom edges instead could round to a different size. The result is relative to the
        // parent, as geometry() is.
        const QRect place(
            platform::twipsToPixels(spec.rect.left), platform::twipsToPixels(spec.rect.top),
            platform::twipsToPixels(spec.rect.width), platform::twipsToPixels(spec.rect.height));
        EXPECT_EQ(w->geometry(), place);
        switch (spec.kind) {
        case CheckBox:
            // ASSERT leaves the test at once, so the next line never calls text() through a null
            // pointer.
            ASSERT_NE(qobject_cast<QCheckBox*>(w), nullptr);
            EXPECT_EQ(qobject_cast<QCheckBox*>(w)->text(), spec.caption);
            // Right-to-left layout puts the box to the right of its caption.
            EXPECT_EQ(w->layoutDirection(), Qt::RightToLeft) << "caption on the left";
            break;
        case Frame:
            ASSERT_NE(qobject_cast<QGroupBox*>(w), nullptr);
            EXPECT_EQ(qobject_cast<QGroupBox*>(w)->title(), spec.caption);
            break;
        case NumberBox:
            EXPECT_NE(qobject_cast<QLineEdit*>(w), nullptr);
            break;
        case Label:
            ASSERT_NE(qobject_cast<QLabel*>(w), nullptr);
            // A Label may have no caption in the table, and its text is then not compared here.
            if (spec.caption) {
                EXPECT_EQ(qobject_cast<QLabel*>(w)->text(), spec.caption);
            }
            break;
        default:
            // A kind without a case above fails the test, so using a new kind on this screen means
            // adding its checks here.
            ADD_FAILURE() << "a kind the fan screen does not use";
        }
        // The help rule of each event the table gives, and none on the others.
        for (const auto& [event, bit] :
             {std::pair{QEvent::FocusIn, OnFocus}, std::pair{QEvent::Enter, OnMouse}}) {
            // Both values are reset before each event, so that what an earlier event or control
            // left behind cannot pass for the result of this one. "before" and 1 serve as markers
            // for "unchanged".
            screen.SSPanel1()->setText("before");
            platform::setHelpContextId(&screen, 1);
            if (event == QEvent::FocusIn) {
                // Sending the event directly delivers it before sendEvent returns and needs no
                // real focus change or mouse movement, which would depend on the window system.
                QFocusEvent e(QEvent::FocusIn, Qt::TabFocusReason);
                QApplication::sendEvent(w, &e);
            } else {
                QEvent e(QEvent::Enter);
                QApplication::sendEvent(w, &e);
            }
            // A rule applies only if it has a text and its mask holds this event's bit. A control
            // with help on focus alone must therefore leave the panel untouched when the mouse
            // enters.
            const bool given = spec.help.text && (spec.help.on & bit);
            if (given) {
                EXPECT_EQ(screen.SSPanel1()->text(), spec.help.text);
                // With KeepTopic the context must still be the 1 set above; otherwise it must
                // become the table's topic, so a topic of 5 would give 5.
                EXPECT_EQ(platform::helpContextId(&screen),
                          spec.help.topic == KeepTopic ? 1 : spec.help.topic);
            } else if (event == QEvent::Enter && (spec.flags & ClearsHelp)) {
                // ClearsHelp counts only for the mouse and only where no help text applies:
                // entering such a control empties the panel. Focus on the same control falls
                // through to the last branch and must leave "before" standing.
                EXPECT_EQ(screen.SSPanel1()->text(), "");
            } else {
                EXPECT_EQ(screen.SSPanel1()->text(), "before");
            }
        }
    }
    EXPECT_EQ(screen.findChild<QLabel*>("Label4")->text(), "secs") << "the unit label";
}

} // namespace
