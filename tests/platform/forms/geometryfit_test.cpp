// The geometry check on small windows: each fault it names, and layouts it leaves alone.
#include "fault_lines.h"
#include "forms/captionfit.h"
#include "forms/geometryfit.h"
#include "forms/titlefit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace platform;

namespace {

// The arguments go first and the parent last, the order Qt constructors take them in. The parent
// owns the widget, so the raw pointer needs no delete, and `place` is in the parent's coordinates.
// Qt stacks a new child above its earlier siblings, so the order of make calls in a case decides
// what covers what.
template <class T, class... Args>
T* make(QWidget* parent, const char* name, QRect place, Args&&... args) {
    auto* w = new T(std::forward<Args>(args)..., parent);
    w->setObjectName(name);
    w->setGeometry(place);
    return w;
}

// A horizontal line drawn as a frame; the cases tell a rule from a text box by this shape.
QFrame* rule(QWidget* parent, const char* name, QRect place) {
    auto* line = make<QFrame>(parent, name, place);
    line->setFrameShape(QFrame::HLine);
    return line;
}

// A scrolled panel of 400 x 600 in a view of `viewWidth` x 150, its bar at the view's right.
QWidget* scrolledPanel(QWidget* window, int viewWidth) {
    // The 16 extra pixels are the bar's share: a viewWidth of 300 gives an area 316 wide.
    auto* area = make<QScrollArea>(window, "PictureFrame", QRect(10, 10, viewWidth + 16, 150));
    area->setFrameShape(QFrame::NoFrame);
    // With no horizontal bar, panel content past the view's right side cannot be scrolled into
    // sight.
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Made without a parent because setWidget below takes ownership. The area is left
    // non-resizable, so the panel keeps its 400 x 600 instead of being fitted to the view.
    auto* panel = new QWidget;
    panel->setObjectName("PictureContent");
    panel->resize(400, 600);
    area->setWidget(panel);
    area->verticalScrollBar()->setObjectName("VScroll1");
    return panel;
}

// One layout: `what` labels a failure, `build` fills an empty 400 x 300 window, and `faults` lists
// what must be found.
struct Case {
    const char* what;
    std::function<void(QWidget&)> build;
    // Beginnings of the messages, not whole ones, written in sorted order because the found faults
    // are sorted before the two lists are compared by index.
    std::vector<std::string> faults;
};

} // namespace

TEST(GeometryFit, NamesEachFaultAndLeavesSoundLayoutsAlone) {
    const std::vector<Case> cases = {
        {"a caption beside its box, a check box, a rule under a heading, a frame holding a check "
         "box below its title",
         [](QWidget& w) {
             make<QLabel>(&w, "Label1", QRect(10, 10, 200, 20), "Program Fleet Data:");
             // Starts at y 32, below the caption's last row at 29, so it underlines the heading
             // without touching it.
             rule(&w, "Line1", QRect(10, 32, 380, 2));
             make<QLabel>(&w, "Label2", QRect(10, 40, 120, 20), "Unit ID:");
             make<QLineEdit>(&w, "Text1", QRect(140, 40, 120, 22), "1234");
             make<QCheckBox>(&w, "Check1", QRect(10, 70, 200, 20), "Enabled");
             auto* frame =
                 make<QGroupBox>(&w, "Frame1", QRect(10, 100, 300, 90), "Custom PTO selection:");
             make<QCheckBox>(frame, "Check2", QRect(10, 35, 200, 20), "PTO 1");
             // A box with no text, made before the button inside it. The button lies on top and
             // clear of the border, so neither is at fault.
             auto* box = make<QLabel>(&w, "Label3", QRect(10, 200, 300, 60));
             box->setFrameShape(QFrame::Box);
             make<QPushButton>(&w, "cmdSaveExit", QRect(20, 210, 100, 25), "Save/Exit");
             // Value boxes and text boxes in a row share the line between them.
             for (int i = 0; i < 3; ++i) {
                 // Boxes 17 high placed 16 apart overlap by one row: the first covers y 100 to 116
                 // and the second starts at 116. The text boxes below do the same sideways, 25
                 // wide at steps of 24.
                 auto* value = make<QLabel>(&w, "lblValue", QRect(320, 100 + 16 * i, 70, 17), "42");
                 value->setFrameShape(QFrame::Box);
                 make<QLineEdit>(&w, "TextDigit", QRect(320 + 24 * i, 160, 25, 21), "9");
             }
         },
         {}},
        {"a check box under a scroll bar above it",
         [](QWidget& w) {
             make<QCheckBox>(&w, "Check1", QRect(10, 10, 200, 20), "Vehicle speed >");
             auto* bar = make<QScrollBar>(&w, "VScroll1", QRect(30, 0, 16, 200), Qt::Vertical);
             // The bar is already on top as the later sibling; raising it states the stacking this
             // case depends on.
             bar->raise();
         },
         {"covered: Check1 under VScroll1"}},
        {"a box's caption under a box above it",
         [](QWidget& w) {
             // The caption starts at x 10 and the text box at x 60, so the box hides the text from
             // its fiftieth pixel on.
             make<QLabel>(&w, "Label1", QRect(10, 10, 150, 20), "Programming Date:");
             make<QLineEdit>(&w, "Text1", QRect(60, 10, 150, 22));
         },
         {"covered: Label1 under Text1"}},
        {"the right column of a scrolled panel past the side of its view",
         [](QWidget& w) {
             QWidget* panel = scrolledPanel(&w, 300);
             make<QCheckBox>(panel, "Check1", QRect(10, 10, 200, 20), "Sentrix Enabled");
             // Starts at x 295 in a view about 300 wide, so its text crosses the right side, while
             // Check1 ends at 209 and is whole.
             make<QLabel>(panel, "Label1", QRect(295, 10, 100, 20), "%");
         },
         {"cut: Label1 by the side of the view of PictureFrame"}},
        {"a scrolled panel's view over the buttons below it",
         [](QWidget& w) {
             scrolledPanel(&w, 300);
             // The area reaches down to y 159 and the button starts at 150. The button was made
             // later and lies on top, so the area is the one reported as covered.
             make<QPushButton>(&w, "cmdSaveExit", QRect(10, 150, 100, 25), "Save/Exit");
         },
         {"covered: PictureFrame under cmdSaveExit"}},
        {"the controls of a panel moved by hand, across its parent's sides",
         [](QWidget& w) {
             auto* view = make<QWidget>(&w, "PictureFrame5", QRect(10, 10, 200, 100));
             // The strip is wider than its view and starts 50 pixels to its left, like a panel
             // scrolled sideways. A child at strip x 60 is at view x 10.
             auto* strip = make<QWidget>(view, "PictureContent5", QRect(-50, 20, 1000, 100));
             make<QLineEdit>(strip, "Text1", QRect(60, 10, 60, 22));
             // At view x 450 this box is wholly outside the 200 wide view. That counts as scrolled
             // away and is not a fault.
             make<QLineEdit>(strip, "Text2", QRect(500, 10, 60, 22));
             // At view y 90 with a height of 22 it crosses the view's bottom at 100. Being partly
             // visible is what makes it a fault.
             make<QLineEdit>(strip, "Text3", QRect(60, 70, 60, 22));
         },
         {"cut: Text3 by the side of the view of PictureFrame5"}},
        {"a control past its parent's edge",
         [](QWidget& w) { make<QComboBox>(&w, "Combo1", QRect(300, 10, 150, 22)); },
         {"cut: Combo1 by the edge of Window"}},
        {"a rule through a caption and a rule through a check box",
         [](QWidget& w) {
             make<QLabel>(&w, "Label1", QRect(10, 10, 200, 20), "Program Fleet Data:");
             rule(&w, "Line1", QRect(10, 14, 380, 2));
             make<QCheckBox>(&w, "Check1", QRect(10, 40, 200, 20), "PTO 1");
             // Lowered beneath the check box, while Line1 lies above its caption: a rule through
             // text is a fault in either stacking order.
             rule(&w, "Line2", QRect(10, 49, 380, 2))->lower();
         },
         {"line: Line1 runs through Label1", "line: Line2 runs through Check1"}},
        {"a rule across a panel, through a caption the panel holds",
         [](QWidget& w) {
             // The rule belongs to the window and the caption to a panel, so the two must be
             // compared in common coordinates. Label1 covers window y 10 to 39 and the rule runs
             // at 24; Label2 starts at 60 and is clear.
             rule(&w, "Line1", QRect(10, 24, 380, 2));
             auto* view = make<QWidget>(&w, "PictureFrame5", QRect(100, 0, 250, 100));
             make<QLabel>(view, "Label1", QRect(10, 10, 200, 30), "Oil Change and\nFilter:");
             make<QLabel>(view, "Label2", QRect(10, 60, 200, 20), "Days:");
         },
         {"line: Line1 runs through Label1"}},
        {"a check box just under a frame's title, where the style paints the frame's top line",
         [](QWidget& w) {
             auto* frame =
                 make<QGroupBox>(&w, "Frame1", QRect(10, 10, 369, 41), "Custom PTO selection:");
             // At y 16 the check box meets the frame's top line, which the style paints level with
             // the title rather than at y 0. The sound layout above puts its check box at y 35.
             make<QCheckBox>(frame, "Check1", QRect(8, 16, 161, 17), "Enable Custom PTO 1:");
         },
         {"line: the border of Frame1 runs through Check1"}},
        {"a frame's title over the check box inside it, its border through a box",
         [](QWidget& w) {
             auto* frame =
                 make<QGroupBox>(&w, "Frame1", QRect(10, 10, 300, 90), "Custom PTO selection:");
             // Placed at the frame's very top, it lies on the title. One fault is expected for it,
             // the covered title, with no second one for the border.
             make<QCheckBox>(frame, "Check1", QRect(10, 0, 200, 20), "PTO 1");
             // Rows 68 to 89 of a frame 90 high, so the box reaches the bottom border.
             make<QLineEdit>(frame, "Text1", QRect(10, 68, 100, 22));
         },
         {"covered: the title of Frame1 under Check1",
          "line: the border of Frame1 runs through Text1"}},
        {"a box's border through the notice on it, and a box over a check box",
         [](QWidget& w) {
             auto* box = make<QLabel>(&w, "Label1", QRect(10, 10, 200, 60));
             box->setFrameShape(QFrame::Box);
             // Covers y 0 to 19, so the box's top border at y 10 runs through the notice. The
             // notice also passes the box's right side, yet a single fault is expected.
             make<QLabel>(&w, "Label2", QRect(20, 0, 200, 20), "Custom Mode is currently enabled");
             make<QCheckBox>(&w, "Check1", QRect(20, 100, 200, 20), "Enabled");
             // Made after Check1, so this box lies on top of it. In the sound layout the box came
             // first and the control was above it.
             auto* over = make<QLabel>(&w, "Label3", QRect(10, 95, 300, 60));
             over->setFrameShape(QFrame::Box);
         },
         {"covered: Check1 under Label3", "line: the border of Label1 runs through Label2"}},
        {"a value wider than its box",
         [](QWidget& w) {
             make<QLineEdit>(&w, "Text1", QRect(10, 10, 60, 22), "1KDOR3SIM00000042");
         },
         {"value: Text1 \"1KDOR3SIM00000042\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new window for each case; its destructor deletes the widgets that `build` made.
        QWidget window;
        window.setObjectName("Window");
        window.resize(400, 300);
        c.build(window);
        // Qt holds back resize events for hidden widgets, so the scroll area gives its view the
        // final size when the window is shown.
        window.show();
        std::vector<std::string> faults = geometryFaults(&window);
        // The order in which faults are found is not part of the check.
        std::sort(faults.begin(), faults.end());
        // Must stop here on a mismatch, because the loop below indexes both lists with the same
        // counter. It also ends the test, so later cases do not run.
        ASSERT_EQ(faults.size(), c.faults.size()) << testsupport::faultLines(faults);
        for (std::size_t i = 0; i < faults.size(); ++i)
            EXPECT_TRUE(faults[i].starts_with(c.faults[i])) << faults[i];
    }
}

// A panel moved by hand over its neighbours shows its fault only once scrolled; the check over
// every scroll position finds it and leaves the bar where it was.
TEST(GeometryFit, EveryScrollPositionIsChecked) {
    QWidget window;
    window.setObjectName("Window");
    window.resize(400, 300);
    auto* button = make<QPushButton>(&window, "cmdSaveExit", QRect(10, 200, 100, 25), "Save/Exit");
    // Made after the button, so it lies above it. At rest it ends at y 159, clear of the button at
    // 200; moved down by 41 or more it begins to cover it.
    auto* panel = make<QWidget>(&window, "PictureContent", QRect(10, 10, 300, 150));
    make<QPushButton>(panel, "Command1", QRect(10, 10, 100, 20), "Reset");
    auto* bar = make<QScrollBar>(&window, "VScroll1", QRect(380, 10, 16, 180), Qt::Vertical);
    bar->setRange(0, 120);
    bar->setPageStep(50);
    // The panel is the connection's context, so the connection ends with it. Any change of the
    // bar's value, including the one that puts it back, moves the panel.
    QObject::connect(bar, &QScrollBar::valueChanged, panel,
                     [panel](int v) { panel->move(10, 10 + v); });
    // The button is inside the window's height, so an edge fault cannot be mixed up with the
    // covering.
    ASSERT_TRUE(button->geometry().bottom() < 300);
    EXPECT_TRUE(geometryFaults(&window).empty())
        << testsupport::faultLines(geometryFaults(&window));
    const std::vector<std::string> all = geometryFaultsWhileScrolling(&window);
    // Whole messages are compared here. The panel covers the button over a long stretch of the
    // bar's range, yet the fault is listed once.
    EXPECT_EQ(all, std::vector<std::string>{"covered: cmdSaveExit under PictureContent"});
    EXPECT_EQ(bar->value(), 0);
    // The panel follows the bar, so it must be back at its starting place too.
    EXPECT_EQ(panel->y(), 10);
}

// A label's run-time texts are measured too: a state built empty that is given a long text
// while the program runs covers the caption beside it, and its width is checked; the texts
// come back as they were.
TEST(GeometryFit, LabelsAreMeasuredWithTheWidestTextTheyAreGiven) {
    QWidget window;
    window.setObjectName("Window");
    window.resize(400, 100);
    // The label's rectangle runs under the caption at x 120 from the start, but without text there
    // is nothing to cover.
    auto* state = make<QLabel>(&window, "ClutchState", QRect(10, 10, 300, 20));
    make<QLabel>(&window, "AccelModeLabel", QRect(120, 10, 100, 20), "Accel Mode");
    auto* narrow = make<QLabel>(&window, "PtoState", QRect(10, 40, 30, 20), "On");
    window.show();
    EXPECT_TRUE(layoutFaults(&window).empty()) << "as built: no text to measure";

    // The longest text does not come last, so measuring just the first or the last one would miss
    // the overlap.
    setRunTimeTexts(state, {"On", "Engaged (Pedal Not Pushed)", "Off"});
    setRunTimeTexts(narrow, {"Off", "Not available"});
    std::vector<std::string> faults = layoutFaults(&window);
    std::sort(faults.begin(), faults.end());
    ASSERT_EQ(faults.size(), 2u) << testsupport::faultLines(faults);
    // Capital letters sort before small ones, so the PtoState message precedes the one starting
    // with "covered".
    EXPECT_TRUE(faults[0].starts_with("PtoState: \"Not available\" needs")) << faults[0];
    EXPECT_TRUE(faults[1].starts_with("covered: ClutchState under AccelModeLabel")) << faults[1];
    EXPECT_EQ(state->text(), "");
    EXPECT_EQ(narrow->text(), "On");

    // Out of the way of its neighbour and wide enough, the states are clear.
    state->setGeometry(10, 70, 300, 20);
    narrow->setGeometry(10, 40, 100, 20);
    EXPECT_TRUE(layoutFaults(&window).empty()) << testsupport::faultLines(layoutFaults(&window));
}

// A window narrower than its title's bar is cut; a child widget's title is no title bar's.
TEST(GeometryFit, WindowTitlesAreWhole) {
    const QString title = "Print Parameter Snapshot(s)";
    // Taken from the function under test, so the sizes below hold for whatever font and style the
    // test runs with.
    const int needed = titleBarWidth(title);
    // A title bar needs more room than the bare text.
    EXPECT_GT(needed, QFontMetrics(QApplication::font()).horizontalAdvance(title));
    QWidget window;
    window.setObjectName("Snapshots");
    window.setWindowTitle(title);
    // One pixel too narrow, and later exactly wide enough, which pins the limit from both sides.
    window.resize(needed - 1, 100);
    const std::vector<std::string> faults = layoutFaults(&window);
    ASSERT_EQ(faults.size(), 1u) << testsupport::faultLines(faults);
    EXPECT_EQ(faults[0], "cut: the title of Snapshots \"Print Parameter Snapshot(s)\" needs " +
                             std::to_string(needed) + " px, the window is " +
                             std::to_string(needed - 1));
    window.resize(needed, 100);
    EXPECT_TRUE(layoutFaults(&window).empty());

    // Widened for its title, a window keeps what it holds in its middle.
    QWidget narrow;
    narrow.setWindowTitle(title);
    // A fixed size also sets the minimum and maximum, so widening has to lift those limits; a
    // plain resize would stay at 100.
    narrow.setFixedSize(100, 50);
    // Declared after its parent, so it is destroyed first and leaves the parent's child list
    // before the parent would delete it.
    QWidget inside(&narrow);
    inside.setGeometry(20, 10, 60, 30);
    widenForTitle(&narrow);
    EXPECT_EQ(narrow.width(), needed);
    EXPECT_TRUE(titleFaults(&narrow).empty());
    // One pixel of slack for halving an odd difference: at a width of 301, a shift of 100 puts the
    // inner centre at 149 and the window's at 150.
    EXPECT_LE(std::abs(inside.geometry().center().x() - narrow.rect().center().x()), 1);
    EXPECT_EQ(inside.y(), 10);
    widenForTitle(&narrow);
    EXPECT_EQ(narrow.width(), needed) << "a window wide enough stays as it is";

    // Far too narrow for its title, but a child widget has no title bar, so nothing is reported.
    QWidget child(&window);
    child.setWindowTitle(title);
    child.resize(10, 10);
    EXPECT_TRUE(titleFaults(&child).empty());
}
