#include "forms/msgbox.h"
#include "forms/placement.h"

#include "box_titles.h"
#include "fault_lines.h"
#include "placement_faults.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace platform;

namespace {

QRect availableArea() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// Where the next modal window opened (looked at as soon as it is open), then closes it.
class OpenedAt {
public:
    OpenedAt() {
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            poll_.stop();
            place_ = modal->geometry();
            frame_ = modal->frameGeometry();
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                box->button(QMessageBox::Ok)->click();
            else
                modal->close();
        });
        poll_.start(10);
    }
    const std::optional<QRect>& place() const { return place_; }
    QRect frame() const { return frame_; }

private:
    QTimer poll_;
    std::optional<QRect> place_;
    QRect frame_;
};

void expectCentredOnScreen(const OpenedAt& opened, const QRect& parent, const std::string& what) {
    const std::vector<std::string> faults =
        testsupport::placementFaults(*opened.place(), opened.frame(), parent, availableArea());
    EXPECT_TRUE(faults.empty()) << what << ": " << testsupport::faultLines(faults);
}

struct ParentPlace {
    const char* name;
    QRect (*geometry)();
};

const ParentPlace ParentPlaces[] = {
    {"middle", [] { return QRect(availableArea().center() - QPoint(300, 200), QSize(600, 400)); }},
    {"top left corner", [] { return QRect(availableArea().topLeft(), QSize(300, 200)); }},
    {"bottom right corner",
     [] { return QRect(availableArea().bottomRight() - QPoint(299, 199), QSize(300, 200)); }},
};

} // namespace

TEST(DialogPlacement, CentredWithTheWholeFrameWithinTheArea) {
    const QRect area(0, 0, 1000, 800);
    const QMargins frame(2, 25, 2, 2);
    struct Case {
        const char* what;
        QRect over;
        QSize size;
        QPoint expected;
    };
    for (const Case& c : {
             Case{"middle", {200, 200, 400, 300}, {200, 100}, {300, 300}},
             Case{"over the top left corner", {0, 0, 100, 50}, {300, 200}, {2, 25}},
             Case{"over the bottom right corner", {900, 700, 100, 100}, {300, 200}, {698, 598}},
             Case{"larger than the area", {0, 0, 1000, 800}, {1200, 900}, {2, 25}},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(centredPlacement(c.size, c.over, area, frame), QRect(c.expected, c.size));
    }
}

// Boxes open centred on the window they open over, a long title's widened box included, and
// with room for the title bar on the screen (one box opened at the screen's top left corner
// with its title bar off the screen); without a window named they open over the program's
// window.
TEST(DialogPlacement, BoxesOpenCentredOnTheirParentAndOnTheScreen) {
    for (const ParentPlace& place : ParentPlaces) {
        QWidget window;
        window.setWindowTitle("Sendral  V3.2");
        window.setGeometry(place.geometry());
        window.show();
        for (const char* title : {"Sendral  V3.2", "VGT Vane Position Calibration Completion"}) {
            for (QWidget* parent : {&window, static_cast<QWidget*>(nullptr)}) {
                OpenedAt opened;
                MsgBox("Sendral  V3.2", title, MsgBoxButtons::OK, MsgBoxIcon::None,
                       MsgBoxDefaultButton::Button1, parent);
                ASSERT_TRUE(opened.place());
                expectCentredOnScreen(opened, window.geometry(),
                                      std::string(place.name) + ", " + title +
                                          (parent ? "" : ", no parent named"));
            }
        }
    }
}

// A box keeps the size it opened at while the events of its opening are handled, whatever its
// title and text: with a window manager, a box resized once placed moves to where the toolkit
// last heard it was, the screen's top left corner while the manager frames it (a box widened for
// its title went back to its text's width and was widened again).
TEST(DialogPlacement, BoxesKeepTheSizeTheyOpenedAt) {
    QWidget window;
    window.setGeometry(ParentPlaces[0].geometry());
    window.show();
    struct Case {
        const char* what;
        const char* title;
        QString text;
    };
    for (const Case& c : {
             Case{"a title wider than the text", "Cylinder Cut-Out Test Completion",
                  "Test complete."},
             Case{"the program's name over its version", "Ombrell", "Ombrell  v1.0"},
             Case{"a text wider than the title", "Sendral",
                  "The default controller has logged faults. You may want to clear the faults "
                  "before exiting."},
             Case{"a text that wraps", "Sendral", QString("Fault 142 is active. ").repeated(40)},
         }) {
        const ShownMsgBox box{.text = c.text,
                              .title = c.title,
                              .buttons = MsgBoxButtons::OKCancel,
                              .icon = MsgBoxIcon::Information,
                              .defaultButton = MsgBoxDefaultButton::Button1,
                              .answer = MsgBoxResult::Ok,
                              .answeredByDefault = false};
        const std::vector<std::string> faults = testsupport::boxPlacementFaults({box}, &window);
        EXPECT_TRUE(faults.empty()) << c.what << ": " << testsupport::faultLines(faults);
    }
}

// A dialog of the program opens centred too, the first time and again; one the program places
// itself keeps its place.
TEST(DialogPlacement, DialogsOpenCentredUnlessThePlaceIsTheirs) {
    for (const ParentPlace& place : ParentPlaces) {
        QWidget window;
        window.setGeometry(place.geometry());
        window.show();
        QDialog dialog(&window);
        dialog.setWindowTitle("Stored Fault Table");
        dialog.setFixedSize(420, 330);
        for (int opening = 1; opening <= 2; ++opening) {
            OpenedAt opened;
            dialog.exec();
            ASSERT_TRUE(opened.place());
            expectCentredOnScreen(opened, window.geometry(),
                                  std::string(place.name) + ", opening " + std::to_string(opening));
        }
    }
    QWidget window;
    window.setGeometry(QRect(availableArea().center() - QPoint(300, 200), QSize(600, 400)));
    window.show();
    QDialog placed(&window);
    placed.setFixedSize(200, 100);
    placed.move(availableArea().topLeft() + QPoint(50, 60));
    OpenedAt opened;
    placed.exec();
    ASSERT_TRUE(opened.place());
    EXPECT_EQ(opened.place()->size(), QSize(200, 100));
    EXPECT_EQ(placed.pos(), availableArea().topLeft() + QPoint(50, 60));
}
