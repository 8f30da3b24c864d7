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
//     every numeric box clamped (in the order they were added)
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
// Values the technician did not change are written back as read.
//
// TableField with addField, addNumberField, setHelp, clearsHelp and withoutF9 stay for what a
// table cannot express (a field with its own decoding, a help text built at run time).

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

// The header texts of the identity read (table 220, offsets 2-50): each part as far as the
// read reached, empty beyond it.
struct IdentityParts {
    QString vehicleId; // characters 1-17
    QString vehicleSn; // 18-23
    QString engineSn;  // 24-29
    QString datafile;  // 40-49
};
IdentityParts splitIdentity(const std::string& bytes);
// The software version as the header shows it: its first nine characters.
QString headerSoftwareVersion(const std::string& version);
// "K-DOR", the registered sign and " III SYSTEM INFORMATION".
QString frameTitle();

// The scrolling panel of a taller screen: PictureFrame (a QScrollArea whose vertical bar is
// VScroll1) onto PictureContent. With the helper, FrameControler sizes the bar and keeps the
// focused field in view.
struct FramePanel {
    int left = 120;
    int top = 2520;
    int width = 8655; // the viewport, without the bar
    int height = 3255;
    int contentWidth = 8535;
    int contentHeight = 5280;
    bool helper = true;
    int barLeft = 0; // VScroll1's left edge (240 wide); 0: at the viewport's right edge
    // Where PgDn stops (twips), short of the bar's maximum; 0: at the maximum.
    int pageDownStop = 0;
};

// A notice's place in twips (its size is the frame's: 3855 x 855).
struct NoticePlace {
    int left = 0;
    int top = 0;
};

struct FrameLayout {
    QString caption;     // the window's caption
    QString heading;     // the section heading above the separator line
    QString headingName; // its object name (e.g. "Label2")
    QString saveTitle;   // the name the confirmation gives the settings
    int dataType = 2;    // the password data type, for the history commit; 0: no commit
    QString cancelHelp = QStringLiteral("Return to Customer Data/Vehicle ECU menu");
    int width = 9525; // twips
    int height = 6735;
    int buttonsTop = 5640;    // the buttons' boxes; buttons 120 lower, the help line 600 lower
    double headingPoints = 9; // the section heading's size (Arial, bold)
    std::optional<FramePanel> panel;
    // On a scrolled screen, the notices may stand in PictureContent: the loading notice at
    // loadingInPanel and the programming notice at savingInPanel. While one shows, the
    // content's other controls are hidden instead of the whole content, and the panel is at its
    // top. Empty: both over the working area of the window.
    std::optional<NoticePlace> loadingInPanel;
    std::optional<NoticePlace> savingInPanel;
    // False: no identity header (no identity read at opening); the heading stands at the
    // window's top left (240, 120) with its line under it, and the working area is the window
    // above the buttons.
    bool identityHeader = true;
    // The header shows the engine controller's values: the OEM and customer rows its two
    // history summaries, the datafile row engineDatafilePart(), the last row (captioned
    // "EECU Software Version:") EecuSoftwarePart; the serial rows are captioned "Veh ID#:",
    // "Veh SN#:" and "Eng SN#:".
    bool engineHeader = false;
    // With engineHeader: the history rows and the serial captions stay the vehicle header's
    // (ProgHistorySummary of data types 0-3, "Vehicle ID#:", ...); only the datafile and
    // software rows are the engine's.
    bool engineHeaderVehicleRows = false;
};

// One table field: read once at opening and written at Save/Exit.
struct TableField {
    int table = 0; // table-255 directory index (an engine table number for EngineTable)
    tables::Source source = tables::Source::VehicleDirectory; // engine tables are only read
    int offset = 0;
    int length = 1;
    int writeLength = 0; // bytes written from the offset; 0: length
    // Read and written only while this holds (evaluated at each use); empty: always.
    std::function<bool()> when;
    // Written only while this holds as well; empty: as `when`.
    std::function<bool()> writeWhen;
    // Fills the controls from the bytes read (exactly `length` bytes); empty: not read.
    std::function<void(const std::string& bytes)> decode;
    // The bytes to write, given the bytes read (empty when not read); empty: not written.
    std::function<std::string(const std::string& read)> encode;
    // The controls whose state encode uses. When the field was read and none of them changed
    // since the opening, the bytes read are written back unchanged (no drift through units
    // and rounding, no unknown code replaced). Empty: always encoded.
    std::vector<QWidget*> controls;
};

// Text of a number for a box: whole numbers without decimals, others with up to four.
QString numberText(double value);

// What an editing control holds (text, check state, current item, checked), to tell whether
// the technician changed it; empty for other widgets.
QVariant controlState(const QWidget* control);

enum class KeyRule { Digits, Decimal, SignedDigits };

// A numeric text box's validator.
struct NumberRule {
    KeyRule keys = KeyRule::Digits;
    int maxLength = 4;
    double minimum = 0;
    double maximum = 0;
    QString emptyValue = QStringLiteral("0"); // an empty (or unparsable) box takes this, then
                                              // is clamped
    // The text of a bound a value is clamped to; empty: numberText.
    std::function<QString(double)> boundText;
};

// The events on which a control shows its help text.
enum HelpEvents { OnFocus = 1, OnMouse = 2, OnFocusAndMouse = 3 };

// ---- Controls from tables ----------------------------------------------------------------

enum class ControlKind {
    Label,       // QLabel
    CheckBox,    // QCheckBox, its caption on the left
    RadioButton, // QRadioButton
    NumberBox,   // QLineEdit (give it a NumberRule)
    ComboBox,    // QComboBox, no typing
    Frame,       // QGroupBox: a frame that holds other controls of the table
    Note,        // a borderless read-only multi-line text used as a label (QPlainTextEdit)
};

// A place in twips: from the parent's top left corner (top-level controls: from the
// window's on a fixed screen, from PictureContent's on a scrolled one).
struct Twips {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// The help topic of a help text that leaves the window's help context as it is.
inline constexpr int KeepTopic = 0;
// No topic given (a table check flags a text without one).
inline constexpr int NoTopic = -1;

struct HelpSpec {
    const char* text = nullptr; // null: no help rule
    int topic = NoTopic;        // the topic F1 opens; KeepTopic: unchanged
    HelpEvents on = OnFocusAndMouse;
};

struct FontSpec {
    const char* family = nullptr; // null: the default font
    double points = 0;
    bool bold = false;
};

enum ControlFlag : unsigned {
    NoF9 = 0x01,       // F9 does not run Save/Exit from this control
    ClearsHelp = 0x02, // moving the mouse over it empties the help line
    Disabled = 0x04,   // disabled when the window is created
    Hidden = 0x08,     // hidden when the window is created
    WordWrap = 0x10,   // a label's caption wraps
};

// One control of a screen's control table. Declare the table as a constant array with
// designated initialisers (members in this order), parents before their children:
//     {.kind = ControlKind::CheckBox, .name = "Check2",
//      .caption = "Allow fan override when moving:", .parent = "Frame2",
//      .rect = {120, 360, 3015, 315}, .help = {MovingHelp, 6, OnMouse}},
struct ControlSpec {
    ControlKind kind = ControlKind::Label;
    const char* name = "";         // the objectName tests and help rules find it by
    const char* caption = nullptr; // UTF-8
    const char* parent = nullptr;  // the objectName of an earlier Frame; null: the working area
    Twips rect{};
    HelpSpec help{};      // on the events help.on
    HelpSpec mouseHelp{}; // when given: the mouse rule instead of help's (text or topic differ)
    std::optional<NumberRule> number{}; // NumberBox: key filter, length, clamp range, empty value
    // A unit label: when the screen is built its caption becomes this parameter's unit name in
    // the technician's unit system ("secs", "mph/sec", the temperature unit).
    const tables::Parameter* unitOf = nullptr;
    Qt::Alignment align = {}; // Label
    FontSpec font{};
    unsigned flags = 0; // ControlFlag values
};

// The area top-level controls lie in: the working area's box on a fixed screen (window
// coordinates), the scrolled content on a scrolled one (its own coordinates).
Twips workingArea(const FrameLayout& layout);
// The objectNames the frame gives its own controls.
std::vector<QString> frameControlNames(const FrameLayout& layout);
// The faults of a control table, one text each (empty: none): an objectName given twice or
// taken by the frame; a parent that is not an earlier Frame; a control outside its parent
// (top-level controls outside workingArea); a help text without a topic or a topic without a
// text; a number rule on a control that is not a NumberBox; a unit label on one that is not a
// Label.
std::vector<std::string> checkControlTable(std::span<const ControlSpec> table,
                                           const FrameLayout& layout);

// ---- Catalogue parameters bound to controls ----------------------------------------------

// One catalogue parameter shown by one control: a check box or radio button (Bit, Flag),
// a number box (Byte, Word, Dword in the unit shown; Text), a combo box (Code, BitGroup, Bit
// or Flag as the index 0 or 1); null: no control (a value only rules use or write).
struct Binding {
    Binding(const tables::Parameter& p, QWidget* c = nullptr) : parameter(&p), control(c) {}
    const tables::Parameter* parameter;
    QWidget* control;
};

// The bytes of one field as Save/Exit writes them, for the field's rule: they start as read,
// with the bound parameters whose controls the technician changed already encoded.
class FieldBytes {
public:
    FieldBytes(int offset, std::string read, tables::Units units);

    const std::string& read() const { return read_; } // empty when the field was not read
    const std::string& bytes() const { return bytes_; }

    // The parameter's bits := on (Bit, Flag), a value in the unit shown (numbers), a raw
    // value (codes, bit groups, counts), text (one byte per character), or back to the bits
    // read (only the parameter's own: the other bits of its bytes stay as they are).
    void setOn(const tables::Parameter& p, bool on);
    void setValue(const tables::Parameter& p, double shown);
    void setRaw(const tables::Parameter& p, std::int64_t raw);
    void setText(const tables::Parameter& p, std::string_view text);
    void keep(const tables::Parameter& p);
    // Decoders of the bytes to be written.
    bool isOn(const tables::Parameter& p) const;
    std::int64_t raw(const tables::Parameter& p) const;

private:
    std::string_view of(const tables::Parameter& p) const;
    void put(const tables::Parameter& p, const std::string& bytes);

    int offset_;
    std::string read_;
    std::string bytes_;
    tables::Units units_;
};

// How a bound field is read and written, beyond its parameters.
struct FieldOptions {
    std::function<bool()> when{};            // read and written only while this holds as well
    std::function<bool()> writeWhen{};       // written only while this holds too (with `when`)
    std::function<void(FieldBytes&)> rule{}; // the screen's write rule, after the controls
    int length = 0;         // bytes read from the first parameter's offset, when more than the
                            // parameters cover
    int writeLength = 0;    // bytes written, when fewer than read
    bool writeOnly = false; // not read at the opening (encoded from zero bytes)
};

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
    // The validator of one box, or of all, in the order they were added.
    void clamp(QLineEdit* box);
    void clampAll();

    // What the screen works with, from the session: the vehicle controller's software step,
    // the technician's unit system with its names and factors, the engine software type.
    int step() const;
    bool fromStep(int first) const { return step() >= first; }
    tables::UnitSystem unitSystem() const;
    tables::Units units() const;
    int engineType() const;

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
    // Whether the technician changed a control since the opening (a control not taken at
    // the opening counts as changed).
    bool changedSinceOpening(const QWidget* control) const;
    // Reads one parameter at once through the kernel (a vehicle directory entry or an engine
    // table), for readFields and writeFields overrides only (the loading and programming
    // states, when the technician cannot start another exchange); nullopt when the read
    // failed.
    [[nodiscard]] std::optional<std::string> readNow(const tables::Parameter& p);

    // Set-up, from the screen's constructor.
    int addField(TableField field);
    void setWriteOrder(std::vector<int> order);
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
    void scrollPage(int direction);
    bool numberKey(QLineEdit* box, const NumberRule& rule, QKeyEvent* key);
    void snapshot();
    bool unchanged(int field) const;
    void watchDescendants();
    QWidget* makeControl(const ControlSpec& spec, QWidget* parent);
    void showValue(const Binding& b, std::string_view bytes);
    void encodeControl(const Binding& b, FieldBytes& field) const;

    QPointer<QWidget> menu_;
    FrameLayout layout_;
    State state_ = State::Created;
    bool left_ = false;
    bool failureShown_ = false;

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
    std::map<QString, QWidget*> controls_;
    std::vector<QWidget*> boundControls_;
};

} // namespace qwl3
