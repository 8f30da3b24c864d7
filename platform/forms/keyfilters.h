#pragma once

#include <QObject>
#include <QString>

#include <optional>

class QKeyEvent;
class QLineEdit;

namespace platform {

// Key filters of numeric entry boxes, called with the character code of a key press. A key
// that passes leaves the code alone and gives true; any other key beeps, sets the code to 0
// (swallowed) and gives false.

// Digits "0"-"9" and backspace (8).
bool DigitKeyFilter(int& keyAscii);

// As DigitKeyFilter, and "." while `focusedText` (the text of the box that has the focus)
// holds no "." yet.
bool DecimalKeyFilter(int& keyAscii, const QString& focusedText);

// What a key press types, for filters that work on one character code: nothing for a press
// that types no printable text (editing and navigation keys, Ctrl shortcuts), its character
// for one printable ASCII character, and NotTyped for anything else (a character outside
// ASCII, or several at once), which no filter lets through.
inline constexpr char NotTyped = '\x7f';
std::optional<char> typedCharacter(const QKeyEvent& key);

// Selects the whole text of a box that has just gained the focus, by whatever means (Tab, a
// click, code): at once and again once the event that gave the focus (a mouse press placing
// the cursor) is done.
void selectWholeText(QLineEdit* box);

// The beep of a refused key (QApplication::beep, or counted under a BeepCounter).
void beep();

// Test seam: while an object of this class lives, beeps are counted instead of sounded.
class BeepCounter {
public:
    BeepCounter();
    ~BeepCounter();
    BeepCounter(const BeepCounter&) = delete;
    BeepCounter& operator=(const BeepCounter&) = delete;

    int count() const { return count_; }
    void add() { ++count_; }

private:
    int count_ = 0;
    BeepCounter* previous_;
};

// Applies one of the key filters to the printable key presses of a line edit. Editing and
// navigation keys (backspace, Delete, arrows, Home/End, Tab, Enter, Esc, function keys and
// Ctrl shortcuts) pass untouched.
class NumericKeyFilter : public QObject {
    Q_OBJECT
public:
    enum class Mode { Digits, Decimal };
    NumericKeyFilter(Mode mode, QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Mode mode_;
};

// Installs the filter on the box; the box owns it.
void installDigitKeyFilter(QLineEdit* box);
void installDecimalKeyFilter(QLineEdit* box);

// Takes a comma typed into a box that takes a decimal point as the point: the key press of
// the comma is replaced by one of '.', sent to the box, which the box's own key rules then
// take or refuse as a typed point. Filters run last installed first: call this after the box's
// other key filters are installed. The box owns the filter.
void takeCommaAsPoint(QLineEdit* box);

} // namespace platform
