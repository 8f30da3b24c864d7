#pragma once

// ParameterScreenFrame: the skeleton every QWL3 programming screen is built on. It owns the
// window, the identity header, the notices, the help line, the buttons and keys, the numeric
// field rules, the Save/Exit and Cancel flows and the return to the menu; a screen adds its
// controls, its table fields and its rules.
//
// What a screen supplies
//   - A FrameLayout (caption, section heading, save title, data type, Cancel help text, size,
//     optionally a scrolling panel) given to the constructor.
//   - Its controls, created in its constructor as children of the frame window (fixed screens,
//     registered with addWorkingWidget so that the busy states hide them) or of
//     PictureContent() (scrolled screens: the whole panel is hidden while busy). Unit labels
//     and run-time captions are set there too (the frame's "load").
//   - Its table fields with addField, in read order (TableField: table index, offset, length,
//     when, decode, encode, the controls whose state it encodes). The helpers checkField,
//     bitsField and wordField build the common kinds. Writes follow the same order unless
//     setWriteOrder gives another.
//   - Numeric text boxes with addNumberField (key filter, maximum length, clamp range, empty
//     value); help texts and topics with setHelp; boxes and frames whose mouse-over empties the
//     help line with clearsHelp; controls without the F9 handler with withoutF9.
//
// Hooks, in the order the frame calls them
//   Opening (once, when the window is first shown; never on re-activation):
//     readFields()      reads every TableField in order (override to read more, then call the
//                       base); false when a read failed
//     applyRules()      show and enable rules after the reads
//   Save/Exit (button, Enter, F9):
//     every numeric box clamped (in the order they were added)
//     checkBeforeSave() the screen's own checks with its messages; false stays in editing
//     ConfirmSaveSettings(save title): No keeps the entries, focus on Cancel, nothing written
//     writeFields()     writes the TableFields (write order); stops at the first failure
//     TriggerSave_Programming_History(142, data type), only when every write succeeded
//   Leaving (Cancel, Esc, the end of Save/Exit, closing the window), once:
//     onLeave()         restore anything the screen changed on the controller
//     Reset_KDOR, Close_Port, the menu shown, the window released
//   A screen destroyed without leaving (the program ends) still gets the reset and close from
//   the frame's destructor, but onLeave cannot run there: a screen that restores something
//   does it in its own destructor as well.
//
// Keys: the frame filters the keys of every control the screen created before it was first
// shown: Enter runs the focused push button or else Save/Exit, Esc runs Cancel, F9 Save/Exit
// (except on withoutF9 controls), PgUp/PgDn page a scrolled panel by 1000 twips from the
// buttons, VScroll1 and a focused PictureContent. Mouse-over and focus show help texts.
//
// Outcomes: a failed identity or field read shows one message, keeps the fields hidden and
// offers only Cancel; a failed write shows one message, records no history and leaves.
// Values the technician did not change are written back as read (see TableField).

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
#include <string>
#include <vector>

class QCheckBox;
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
};

struct FrameLayout {
    QString caption;     // the window's caption
    QString heading;     // the section heading above the separator line
    QString headingName; // its object name (e.g. "Label2")
    QString saveTitle;   // the name the confirmation gives the settings
    int dataType = 2;    // the password data type, for the history commit
    QString cancelHelp = QStringLiteral("Return to Customer Data/Vehicle ECU menu");
    int width = 9525; // twips
    int height = 6735;
    int buttonsTop = 5640; // the buttons' boxes; buttons 120 lower, the help line 600 lower
    std::optional<FramePanel> panel;
};

// One table field: read once at opening and written at Save/Exit.
struct TableField {
    int table = 0; // table-255 directory index
    int offset = 0;
    int length = 1;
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

// A check box's bit in a byte that other screens share.
struct BitBox {
    QCheckBox* box;
    std::uint8_t bit;
};

// One byte, checked when not 0, written 1 or 0.
TableField checkField(int table, int offset, QCheckBox* box);
// One byte of bits: each box shows its bit; bits of no box are written back as read.
TableField bitsField(int table, int offset, std::vector<BitBox> boxes);
// An unsigned little-endian word shown in a text box as counts / countsPerUnit (with the
// decimals the division leaves, up to four) and written as the nearest whole number of
// entered value x countsPerUnit (0 to 65535).
TableField wordField(int table, int offset, QLineEdit* box, double countsPerUnit);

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

class ParameterScreenFrame : public QWidget {
    Q_OBJECT
public:
    enum class State { Created, Loading, Editing, ReadFailed, Programming, Closed };
    enum HelpEvents { OnFocus = 1, OnMouse = 2, OnFocusAndMouse = 3 };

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

protected:
    // Hooks (see the header comment).
    virtual bool readFields();
    virtual void applyRules() {}
    virtual bool checkBeforeSave() { return true; }
    virtual bool writeFields();
    virtual void onLeave() {}

    // Set-up, from the screen's constructor.
    int addField(TableField field);
    void setWriteOrder(std::vector<int> order);
    void addWorkingWidget(QWidget* widget);
    void addNumberField(QLineEdit* box, NumberRule rule);
    void setHelp(QWidget* control, const QString& text, int topic, HelpEvents on = OnFocusAndMouse);
    void clearsHelp(QWidget* widget);
    void withoutF9(QWidget* control);

    // Reads one field (decode included); false when the read failed.
    bool readField(int field);
    // Writes one field (the bytes read when its controls are unchanged); false when the write
    // failed.
    bool writeField(int field);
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
    void leave();
    void scrollPage(int direction);
    bool numberKey(QLineEdit* box, const NumberRule& rule, QKeyEvent* key);
    void snapshot();
    bool unchanged(int field) const;
    void watchDescendants();

    QPointer<QWidget> menu_;
    FrameLayout layout_;
    State state_ = State::Created;
    bool left_ = false;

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
    std::vector<TableField> fields_;
    std::vector<std::optional<std::string>> read_;
    std::vector<int> writeOrder_;
    std::vector<std::pair<QLineEdit*, NumberRule>> numbers_;
    std::map<const QObject*, HelpEntry> helpEntries_;
    std::set<const QObject*> clearsHelp_;
    std::set<const QObject*> withoutF9_;
    std::map<const QWidget*, QVariant> loadedState_;
};

} // namespace qwl3
