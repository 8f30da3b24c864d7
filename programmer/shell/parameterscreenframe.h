#pragma once

// ParameterScreenFrame: the skeleton every QWL3 programming screen is built on. It owns the
// window, the identity header, the notices, the help line, the buttons and keys, the numeric
// field rules, the Save/Exit and Cancel flows and the return to the menu; a screen adds its
// controls, its table fields and its rules.
//
// A screen is data where it can be (fanover.cpp is the example to follow):
//   - its FrameLayout (caption, section heading, save title, data type, Cancel help text,
//     size, optionally a scrolling panel), given to the constructor;
//   - its controls as a constant table of ControlSpec (kind, objectName, caption, parent,
//     place in twips, help text and topic, number-box rule, unit label, flags), built in
//     table order by buildControls; members named by meaning take them with control<T>(name);
//   - its catalogue parameters (shared/tables) bound to the controls, one call per table
//     field, in read order: bind(parameter, control), or bind({{p1, c1}, {p2, c2}, ...}) for
//     parameters that share one read and one write (the bits of one byte, a block).
//     readParameter(p) reads a value only the rules use (an option byte); readOn, readRaw
//     and readValue give what was read. Writes follow the same order unless setWriteOrder
//     gives another;
//   - its rules in code: show and enable rules in applyRules (and in slots), checks before the
//     save in checkBeforeSave, a field's write rule (FieldOptions::rule) where the bytes
//     written are not a plain mapping of the controls, number ranges and help texts that
//     depend on the unit system (numberRule, setHelp), and reads whose parameter is known
//     only while loading (readNow in a readFields override).
// The frame decodes each bound parameter into its control (check box and radio button: on,
// the other button of a radio pair being the screen's rule; number box: the value in the
// technician's units as numberText shows it; combo box: the item of the code, the items
// filled from the code texts when the box is empty) and encodes it back at Save/Exit from the
// bytes read, changing only the parameter's own bits. A parameter whose control the
// technician did not change keeps the bytes read, and one that does not exist at the
// controller's software step (Parameter::firstStep) is neither shown nor written.
//
// Hooks, in the order the frame calls them
//   Opening (once, when the window is first shown; never on re-activation):
//     beforeReading()   a question before anything is read; false leaves as Cancel does,
//                       nothing read
//     openingSequence() what a screen that is shown without a prepared session does before
//                       the header is filled (connect, identify, read what the header needs),
//                       with the loading notice up: Continue, Leave (as Cancel does) or
//                       ReadFailed (the read error, only Cancel)
//     readFields()      reads every TableField in order (override to read more, then call the
//                       base); false when a read failed
//     applyRules()      show and enable rules after the reads
//     saveAllowed()     false: Save/Exit stays disabled for the visit (nothing to program)
//   Save/Exit (button, Enter, F9):
//     the focused box left as the focus leaving it does (its bounds and exit rule after an edit)
//     every numeric box the technician edited clamped (in the order they were added); a box
//     left as read keeps its text, inside its bounds or not
//     checkBeforeSave() the screen's own checks with its messages, before the confirmation;
//                       false stays in editing
//     confirmSave()     the confirmation, by default ConfirmSaveSettings(save title); false
//                       keeps the entries, focus on Cancel, nothing written
//     writeFields()     writes the TableFields (write order); stops at the first failure
//     TriggerSave_Programming_History(142, data type), only when every write succeeded
//   Leaving (Cancel, Esc, the end of Save/Exit, closing the window), once:
//     onLeave()         restore anything the screen changed on the controller
//     Reset_KDOR, Close_Port, the menu shown, the window released
//   A screen may leave from readFields (leaveScreen: a link that could not be opened); the
//   frame then shows nothing more. A writeFields override that showed its own message for a
//   failure calls failureShown() before returning false; the frame's message is then left out.
//   A screen destroyed without leaving (the program ends) still gets the reset and close from
//   the frame's destructor, but onLeave cannot run there: a screen that restores something
//   does it in its own destructor as well.
//
// Keys: the frame filters the keys of every control the screen created before it was first
// shown: Enter runs the focused push button or else Save/Exit, Esc runs Cancel, F9 Save/Exit
// (except on NoF9 controls), PgUp/PgDn page a scrolled panel by 1000 twips from the
// buttons, VScroll1 and a focused PictureContent. Mouse-over and focus show help texts; a
// mouse move over a control is that control's alone (a frame or the window around it, which
// Qt passes the move on to, empties the help line only over its own area), and a control
// without a mouse rule leaves the line as it is.
//
// Outcomes: a failed identity or field read shows one message, keeps the fields hidden and
// offers only Cancel; a failed write shows one message, records no history and leaves.
// Values the technician did not change are written back as read: the opening snapshot holds
// the bytes of every field read and the state of every editing control after applyRules, a
// box's bounds and exit rule (setExitRule) apply only when the technician typed or pasted into
// it since it took the focus, and no box cuts a loaded text (a maximum length the screen sets
// on a box is enforced on typing and pasting only).
//
// TableField with addField, addNumberField, setHelp, clearsHelp and withoutF9 stay for what a
// table cannot express (a field with its own decoding, a help text built at run time).

#include "framebindings.h"
#include "framecontroltable.h"
#include "framelayout.h"

#include "tables/parameter.h"
#include "tables/units.h"

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class QComboBox;
class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QScrollBar;

namespace session {
class FrameControler;
}

namespace qwl3 {

class ParameterScreenFrame : public QWidget {
    Q_OBJECT
public:
    enum class State { Created, Loading, Editing, ReadFailed, Programming, Closed };
    using HelpEvents = qwl3::HelpEvents;
    using enum qwl3::HelpEvents;

    // A child window of mainWindow; leaving shows menu again.
    ParameterScreenFrame(QWidget* mainWindow, QWidget* menu, FrameLayout layout);
    ~ParameterScreenFrame() override;

    State state() const { return state_; }
    // Loading, saving or reading for its own rules: a close waits until the exchange ends.
    bool closeMustWait() const;

    QPushButton* cmdSaveExit() const { return saveExit_; }
    QPushButton* cmdCancel() const { return cancel_; }
    QLineEdit* SSPanel1() const { return help_; }
    QLabel* LoadingLabel() const { return loading_; }
    QLabel* SavingLabel() const { return saving_; }
    QLabel* heading() const { return heading_; }
    // The header's value boxes by name (lblTitle, lblVehID, ...).
    QLabel* headerBox(const QString& name) const;
    // Scrolled screens only (null otherwise).
    QScrollArea* PictureFrame() const { return pictureFrame_; }
    QWidget* PictureContent() const { return pictureContent_; }
    QScrollBar* VScroll1() const { return vscroll_; }

    // Save/Exit and Cancel, as the buttons and keys run them.
    void cmdSaveExit_Click();
    void cmdCancel_Click();
    // The validator of one box, or of every box the technician edited since the opening, in
    // the order they were added (a box left as read keeps its text, inside its bounds or not).
    void clamp(QLineEdit* box);
    void clampEdited();

    // What the screen works with, from the session: the vehicle controller's software step,
    // the technician's unit system with its names and factors, the engine software type.
    int step() const;
    bool fromStep(int first) const { return step() >= first; }
    tables::UnitSystem unitSystem() const;
    tables::Units units() const;
    int engineType() const;
    // The password data type whose table Save/Exit commits with the programming history
    // (1 vehicle, 2 customer, 3 fleet data); 0: none.
    int historyDataType() const { return layout_.dataType; }

    // The faults of the screen's use of the frame, one text each (empty: none): a control
    // asked about by changedSinceOpening that the opening did not take.
    std::vector<std::string> checkControls() const;

protected:
    // Hooks (see the header comment).
    [[nodiscard]] virtual bool beforeReading() { return true; }
    enum class Opening { Continue, Leave, ReadFailed };
    [[nodiscard]] virtual Opening openingSequence() { return Opening::Continue; }
    // The datafile row of an engine header.
    virtual QString engineDatafilePart() const { return {}; }
    [[nodiscard]] virtual bool readFields();
    virtual void applyRules() {}
    virtual bool saveAllowed() const { return true; }
    virtual bool checkBeforeSave() { return true; }
    [[nodiscard]] virtual bool confirmSave();
    [[nodiscard]] virtual bool writeFields();
    virtual void onLeave() {}

    // Controls from a table (see ControlSpec), in table order.
    void buildControls(std::span<const ControlSpec> table);
    // A control the table built, by objectName; null when there is none of that type.
    template <class T> T* control(const QString& name) const {
        const auto it = controls_.find(name);
        return it == controls_.end() ? nullptr : qobject_cast<T*>(it->second);
    }

    // Table fields from catalogue parameters, in read order; each returns the field's index.
    // One parameter and its control:
    int bind(const tables::Parameter& p, QWidget* control, FieldOptions options = {});
    // Parameters that share one read and one write (the bits of one byte, a block of
    // offsets); the field spans them all:
    int bind(std::vector<Binding> bindings, FieldOptions options = {});
    // A value only the rules use (an option byte), read with the others:
    int readParameter(const tables::Parameter& p, FieldOptions options = {});
    // What the opening read for a parameter; nullopt when no field read it (a step gate or
    // a condition held it back). The shorthands count a value not read as off, 0.
    std::optional<std::string> bytesRead(const tables::Parameter& p) const;
    bool readOn(const tables::Parameter& p) const;
    std::int64_t readRaw(const tables::Parameter& p) const;
    double readValue(const tables::Parameter& p) const;
    // Whether the technician changed a control since the opening. The opening takes every
    // editing control of the screen (check boxes, radio buttons, combo boxes, text boxes); a
    // control it did not take never counts as changed, and checkControls names it.
    bool changedSinceOpening(const QWidget* control) const;
    // Whether the technician edited a control: changed it since the opening, or typed or pasted
    // into the box and left it (or saved with it focused), whatever text it holds now. A focus
    // passing through, a click into a box and a re-pick of the entry a list holds are no edit.
    // A box's bounds, its exit rule, the rules between boxes and their messages apply to an
    // edited control; what a save writes follows changedSinceOpening, so a box typed back to
    // the text it was read with goes back as read.
    bool edited(const QWidget* control) const {
        return changedSinceOpening(control) || typedAndLeft(control);
    }
    // What the opening took of a control (its controlState); invalid when it did not take it.
    QVariant openingState(const QWidget* control) const;
    // The one rule of a box's edits: a box's bounds (its NumberRule) and its exit rule apply
    // only when the technician typed or pasted into it since it took the focus. They run when
    // the focus then leaves the box (a deactivated window or an opened popup is no leave), and
    // at Save/Exit for such a box that still has the focus; the bounds first, then the exit
    // rule. A focus passing through, a click into the box, or a leave without typing runs
    // neither. One exit rule per box (a later one replaces it).
    void setExitRule(QWidget* box, std::function<void()> rule);
    // Whether a box takes a decimal point; a comma typed into such a box is taken as the point.
    // By default a number box whose rule takes a point; a screen with its own key rules gives
    // its boxes. Asked once, when the screen is first shown.
    virtual bool takesPoint(const QLineEdit* box) const;
    // Whether the technician typed or pasted into the box since it last took the focus.
    bool typedSinceFocus(const QWidget* box) const { return typedSinceFocus_.contains(box); }
    // Reads one parameter at once through the kernel (a vehicle directory entry or an engine
    // table), for readFields and writeFields overrides only (the loading and programming
    // states, when the technician cannot start another exchange); nullopt when the read
    // failed.
    [[nodiscard]] std::optional<std::string> readNow(const tables::Parameter& p);

    // Set-up, from the screen's constructor.
    int addField(TableField field);
    void setWriteOrder(std::vector<int> order);
    // The data type of the programming history Save/Exit records, where it depends on what
    // the screen works with (the step); replaces the layout's.
    void setHistoryDataType(int dataType) { layout_.dataType = dataType; }
    void addWorkingWidget(QWidget* widget);
    void addNumberField(QLineEdit* box, NumberRule rule);
    // The rule of a number box (from its control table or addNumberField), to change what
    // depends on the unit system; std::out_of_range for a box without one.
    NumberRule& numberRule(QLineEdit* box);
    void setHelp(QWidget* control, const QString& text, int topic, HelpEvents on = OnFocusAndMouse);
    void clearsHelp(QWidget* widget);
    void withoutF9(QWidget* control);

    // Leaves the screen (as Cancel) from a hook; see the header comment.
    void leaveScreen() { leave(); }
    // The failure of a writeFields override was reported by the screen itself.
    void failureShown() { failureShown_ = true; }

    // Reads one field (decode included); false when the read failed.
    [[nodiscard]] bool readField(int field);
    // Writes one field (the bytes read when its controls are unchanged); false when the write
    // failed.
    [[nodiscard]] bool writeField(int field);
    const std::vector<TableField>& fields() const { return fields_; }
    // The bytes a field's read gave (empty when not read).
    std::string readBytes(int field) const;

    void showEvent(QShowEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Help {
        QString text;
        int topic = 0;
    };
    struct HelpEntry {
        std::optional<Help> focus;
        std::optional<Help> mouse;
    };

    void buildHeader();
    void Form_Activate();
    void fillHeader();
    void setBusy(QLabel* notice, bool busy);
    void showHelp(const Help& help);
    // Whether moving over the widget sets or empties the help line.
    bool hasMouseRule(const QObject* widget) const;
    // Whether a mouse move that reached `watched` lies over another control inside it (the move
    // was passed on from that control, whose rule, or lack of one, alone decides).
    bool movedOverInnerControl(QObject* watched, QPoint pos) const;
    void leave();
    void scrollPage(int direction, const QObject* from = nullptr);
    bool numberKey(QLineEdit* box, const NumberRule& rule, QKeyEvent* key);
    void clampIfEdited(QLineEdit* box);
    // The edits of the technician: typing and pasting tracked for every text box, the bounds
    // and exit rules of a box left after an edit.
    class EditWatch;
    void watchEdits();
    void stopWatchingEdits();
    void boxFocusIn(QWidget* box, Qt::FocusReason reason);
    void boxFocusOut(QWidget* box, Qt::FocusReason reason);
    void leaveEditedBox(QWidget* box);
    // Whether the technician typed or pasted into the box and then left it (or saved with it
    // focused) since the screen opened (see edited).
    bool typedAndLeft(const QWidget* box) const { return typedAndLeft_.contains(box); }
    // The maximum lengths the screen gave its boxes, taken over by the key filter.
    void takeTypedLengths();
    // A comma typed into a box that takes a point becomes the point.
    void takeCommasAsPoints();
    bool typedLengthKey(QLineEdit* box, int length, QKeyEvent* key);
    void snapshot();
    bool unchanged(int field) const;
    void watchDescendants();
    QWidget* makeControl(const ControlSpec& spec, QWidget* parent);
    void showValue(const Binding& b, std::string_view bytes);
    void encodeControl(const Binding& b, FieldBytes& field) const;

    QPointer<QWidget> menu_;
    EditWatch* editWatch_ = nullptr; // a child: stopped in the destructor
    FrameLayout layout_;
    State state_ = State::Created;
    bool left_ = false;
    bool failureShown_ = false;
    // A read for the screen's own rules is under way (readNow): Save/Exit, Cancel and a close
    // wait for it.
    bool waiting_ = false;

    std::map<QString, QLabel*> header_;
    QLabel* workBox_ = nullptr;
    QLabel* heading_ = nullptr;
    QFrame* line_ = nullptr;
    QLabel* loading_ = nullptr;
    QLabel* saving_ = nullptr;
    QPushButton* saveExit_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QLineEdit* help_ = nullptr;
    QScrollArea* pictureFrame_ = nullptr;
    QWidget* pictureContent_ = nullptr;
    QScrollBar* vscroll_ = nullptr;
    std::unique_ptr<session::FrameControler> controler_;

    std::vector<QWidget*> working_;
    std::vector<QPointer<QWidget>> hiddenWhileBusy_; // content controls a panel notice hid
    std::vector<TableField> fields_;
    std::vector<std::optional<std::string>> read_;
    std::vector<int> writeOrder_;
    std::vector<std::pair<QLineEdit*, NumberRule>> numbers_;
    std::map<const QObject*, HelpEntry> helpEntries_;
    std::set<const QObject*> clearsHelp_;
    std::set<const QObject*> withoutF9_;
    std::map<const QWidget*, QVariant> loadedState_;
    mutable std::set<std::string> untaken_; // controls asked about that the opening never took
    std::map<QString, QWidget*> controls_;
    std::map<QLineEdit*, int> typedLengths_; // a box's longest typed text (its maxLength set)
    std::map<const QWidget*, std::function<void()>> exitRules_;
    std::set<const QWidget*> typedSinceFocus_;
    std::set<const QWidget*> typedAndLeft_;
};

} // namespace qwl3
