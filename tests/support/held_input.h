#pragma once

// Every kind of input a technician can give a program's main window, each a row of the cases
// that prove a window holds its input off while it waits (both programs' Quit and close), and a
// record of the input that reached the window's widgets and shortcuts anyway.
#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace testsupport {

// One kind of input at every place of its kind in a window; how many inputs it made.
struct WindowInput {
    const char* name;
    std::function<int(QWidget* window)> make;
};

namespace heldinput {

inline std::vector<QWidget*> shownWidgets(QWidget* window) {
    std::vector<QWidget*> out;
    for (QWidget* w : window->findChildren<QWidget*>())
        if (w->isVisible() && !w->isWindow())
            out.push_back(w);
    return out;
}

inline int clickEach(QWidget* window, bool buttons) {
    int made = 0;
    for (QWidget* w : shownWidgets(window))
        if ((qobject_cast<QAbstractButton*>(w) != nullptr) == buttons) {
            QTest::mouseClick(w, Qt::LeftButton);
            ++made;
        }
    return made;
}

// A click at points all over the window, each on the innermost widget there (the window itself
// where no widget covers it): the menu's areas, its panels and pictures, its gaps.
inline int clickAllOver(QWidget* window) {
    constexpr int Steps = 6;
    int made = 0;
    for (int i = 0; i < Steps; ++i)
        for (int j = 0; j < Steps; ++j) {
            const QPoint at((2 * i + 1) * window->width() / (2 * Steps),
                            (2 * j + 1) * window->height() / (2 * Steps));
            QWidget* there = window->childAt(at);
            if (!there)
                there = window;
            QTest::mouseClick(there, Qt::LeftButton, {}, there->mapFrom(window, at));
            ++made;
        }
    return made;
}

inline int wheelEach(QWidget* window) {
    int made = 0;
    for (QWidget* w : shownWidgets(window)) {
        const QPointF at = QRectF(w->rect()).center();
        QWheelEvent turn(at, w->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &turn);
        ++made;
    }
    return made;
}

// The keys that act at the focus or the window: the default button, the cancel, a button's
// press, the focus's moves.
inline int pressKeys(QWidget* target) {
    int made = 0;
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape, Qt::Key_Space,
                              Qt::Key_Tab, Qt::Key_Down, Qt::Key_Up}) {
        QTest::keyClick(target, key);
        ++made;
    }
    return made;
}

inline QWidget* focusIn(QWidget* window) {
    QWidget* focus = QApplication::focusWidget();
    return focus && (focus == window || window->isAncestorOf(focus)) ? focus : window;
}

} // namespace heldinput

// The rows, one table for both programs' main windows.
inline const std::vector<WindowInput>& windowInputs() {
    using namespace heldinput;
    static const std::vector<WindowInput> rows{
        {"a click on each button, greyed or not", [](QWidget* w) { return clickEach(w, true); }},
        {"a click on each other widget", [](QWidget* w) { return clickEach(w, false); }},
        {"a click at places all over the window", clickAllOver},
        {"a click and a double click on the window itself",
         [](QWidget* w) {
             QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(1, 1));
             QTest::mouseDClick(w, Qt::LeftButton, {}, QPoint(1, 1));
             return 2;
         }},
        {"a wheel turn on each widget", wheelEach},
        {"Alt with each letter (the captions' shortcuts)",
         [](QWidget* w) {
             int made = 0;
             for (char c = 'A'; c <= 'Z'; ++c, ++made)
                 QTest::keyClick(focusIn(w), c, Qt::AltModifier);
             return made;
         }},
        {"Return, Escape, Space and the moves at the focus",
         [](QWidget* w) { return pressKeys(focusIn(w)); }},
        {"Return, Escape, Space and the moves at the window", pressKeys},
    };
    return rows;
}

// The fixture of both programs' cases of input held while leaving, over `Fixture`: a row is a way
// of leaving (the Quit, the main window's close) with a row of windowInputs().
using LeavingRow = std::tuple<std::string, std::size_t>;
template <class Fixture>
class HeldWhileLeavingOf : public Fixture, public ::testing::WithParamInterface<LeavingRow> {
protected:
    std::string leavingWay() const { return std::get<0>(this->GetParam()); }
    const WindowInput& leavingInput() const {
        return windowInputs()[std::get<1>(this->GetParam())];
    }
};

// Every row, named "Quit_0" and so on.
inline auto leavingRows() {
    return ::testing::Combine(::testing::Values(std::string("Quit"), std::string("Close")),
                              ::testing::Range<std::size_t>(0, windowInputs().size()));
}
inline std::string leavingRowName(const ::testing::TestParamInfo<LeavingRow>& info) {
    return std::get<0>(info.param) + "_" + std::to_string(std::get<1>(info.param));
}

// Records the input events (clicks, wheel turns, keys, shortcuts) that reach a window, its
// widgets and their shortcuts and actions while `recording` is set: installed on each of them,
// it sees an event only once every filter of the application's (a wait's hold) has let it by.
class InputReach : public QObject {
public:
    explicit InputReach(QWidget* window) {
        watched_.emplace_back(window);
        for (QObject* o : window->findChildren<QObject*>())
            watched_.emplace_back(o);
        for (const QPointer<QObject>& o : watched_)
            o->installEventFilter(this);
    }
    ~InputReach() override {
        for (const QPointer<QObject>& o : watched_)
            if (o)
                o->removeEventFilter(this);
    }
    InputReach(const InputReach&) = delete;
    InputReach& operator=(const InputReach&) = delete;

    bool recording = false;
    std::vector<std::string> reached; // each input and what it reached, once

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const char* input = inputName(event->type());
        if (!recording || !input)
            return false;
        const std::string line = std::string(input) + " reached " +
                                 watched->metaObject()->className() + " " +
                                 watched->objectName().toStdString();
        if (std::find(reached.begin(), reached.end(), line) == reached.end())
            reached.push_back(line);
        return false;
    }

private:
    static const char* inputName(QEvent::Type type) {
        switch (type) {
        case QEvent::MouseButtonPress:
            return "a button press";
        case QEvent::MouseButtonRelease:
            return "a button release";
        case QEvent::MouseButtonDblClick:
            return "a double click";
        case QEvent::Wheel:
            return "a wheel turn";
        case QEvent::KeyPress:
            return "a key press";
        case QEvent::KeyRelease:
            return "a key release";
        case QEvent::ShortcutOverride:
            return "a key (shortcut override)";
        case QEvent::Shortcut:
            return "a shortcut";
        default:
            return nullptr;
        }
    }

    std::vector<QPointer<QObject>> watched_;
};

// Makes the row's inputs at `window` at the first rounds of the kernel's waits while `leave`
// runs (`onPump`: the fixture's hook at each round); how many it made, and in `reached` what
// of them reached the window.
inline int inputWhile(std::function<void()>& onPump, QWidget* window, const WindowInput& row,
                      const std::function<void()>& leave, std::vector<std::string>& reached) {
    constexpr int Rounds = 3;
    InputReach reach(window);
    int made = 0;
    int rounds = 0;
    onPump = [&] {
        if (rounds++ >= Rounds)
            return;
        reach.recording = true;
        made += row.make(window);
        reach.recording = false;
    };
    leave();
    onPump = nullptr;
    reached = reach.reached;
    return made;
}

} // namespace testsupport
