/*
 * Holds back typed characters that a numeric line edit must not take, with a beep for each
 * refusal. An event filter on the box runs the text of a key press through DigitKeyFilter or
 * DecimalKeyFilter one character at a time; a refusal ends the event, and an accepted press goes
 * on to the box unchanged. In decimal boxes a typed comma is first swapped for a point, which then
 * takes the same path. Beeps go to the current BeepCounter in the shared forms state, or sound
 * when there is none.
 */
#include "forms/keyfilters.h"

#include "forms/seams.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

namespace platform {

namespace {

constexpr int Backspace = 8;
constexpr int DecimalPoint = '.';

bool isDigitOrBackspace(int keyAscii) {
    return (keyAscii >= '0' && keyAscii <= '9') || keyAscii == Backspace;
}

bool refuse(int& keyAscii) {
    beep();
    keyAscii = 0;
    return false;
}

// Replaces a typed comma by a typed point (see takeCommaAsPoint).
class CommaAsPoint : public QObject {
public:
    explicit CommaAsPoint(QObject* parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Compares the text, not the key code, so a comma counts from whichever key the layout
        // puts it on. With Ctrl held the press stays a shortcut.
        if (key->text() != QStringLiteral(",") || (key->modifiers() & Qt::ControlModifier))
            return false;
        QKeyEvent point(QEvent::KeyPress, Qt::Key_Period, key->modifiers(), QStringLiteral("."),
                        key->isAutoRepeat(), key->count());
        // The new press runs through the box's filters from the start, this one included, which
        // lets it by because its text is no comma. sendEvent returns only after delivery, so a
        // local event will do.
        QCoreApplication::sendEvent(watched, &point);
        return true;
    }
};

} // namespace

bool DigitKeyFilter(int& keyAscii) {
    if (isDigitOrBackspace(keyAscii))
        return true;
    return refuse(keyAscii);
}

bool DecimalKeyFilter(int& keyAscii, const QString& focusedText) {
    if (isDigitOrBackspace(keyAscii))
        return true;
    if (keyAscii == DecimalPoint && !focusedText.contains(QLatin1Char('.')))
        return true;
    return refuse(keyAscii);
}

void beep() {
    if (BeepCounter* counter = detail::formsState().beepCounter)
        counter->add();
    else
        QApplication::beep();
}

// Remembers the counter it replaces so that the destructor can put it back. Nested counters must
// therefore end in reverse order of their making.
BeepCounter::BeepCounter() : previous_(detail::formsState().beepCounter) {
    detail::formsState().beepCounter = this;
}

BeepCounter::~BeepCounter() {
    detail::formsState().beepCounter = previous_;
}

NumericKeyFilter::NumericKeyFilter(Mode mode, QObject* parent) : QObject(parent), mode_(mode) {}

bool NumericKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    if (text.isEmpty() || (key->modifiers() & Qt::ControlModifier))
        return false;
    // Backspace, Enter and Esc can carry control characters as their text; one such character lets
    // the whole press through to the box unfiltered.
    for (const QChar c : text) {
        if (!c.isPrint())
            return false;
    }
    const auto* box = qobject_cast<QLineEdit*>(watched);
    const QString current = box != nullptr ? box->text() : QString();
    QString accepted;
    for (const QChar c : text) {
        // A copy, because a refusing filter sets its argument to 0.
        int code = c.unicode();
        // Characters accepted earlier in the same press count as already in the box: "1.2." typed
        // at once into an empty box fails at its second point, and then none of it is inserted.
        const bool passes = mode_ == Mode::Digits ? DigitKeyFilter(code)
                                                  : DecimalKeyFilter(code, current + accepted);
        if (!passes)
            return true;
        accepted += c;
    }
    return false;
}

std::optional<char> typedCharacter(const QKeyEvent& key) {
    const QString text = key.text();
    if (text.isEmpty() || (key.modifiers() & Qt::ControlModifier))
        return std::nullopt;
    for (const QChar c : text) {
        if (!c.isPrint())
            return std::nullopt;
    }
    // NotTyped (0x7f) is itself a control character, so the check above keeps it from ever being
    // returned as a typed character.
    if (text.size() == 1 && text[0].unicode() < 128)
        return static_cast<char>(text[0].unicode());
    return NotTyped;
}

void selectWholeText(QLineEdit* box) {
    box->selectAll();
    // With the box as context object, the delayed call is dropped if the box is destroyed first.
    QTimer::singleShot(0, box, &QLineEdit::selectAll);
}

void installDigitKeyFilter(QLineEdit* box) {
    box->installEventFilter(new NumericKeyFilter(NumericKeyFilter::Mode::Digits, box));
}

void installDecimalKeyFilter(QLineEdit* box) {
    box->installEventFilter(new NumericKeyFilter(NumericKeyFilter::Mode::Decimal, box));
    // Must come after the digit and point filter: the last one installed runs first, so the comma
    // is replaced before that filter could refuse it.
    takeCommaAsPoint(box);
}

void takeCommaAsPoint(QLineEdit* box) {
    box->installEventFilter(new CommaAsPoint(box));
}

} // namespace platform
