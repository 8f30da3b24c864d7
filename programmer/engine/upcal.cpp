/*
 * Screen that programs a new pump code, and for EDC7 engines a pump serial number, into one
 * cylinder's calibration. openingSequence loads the code table and identifies the engine,
 * readFields fetches the stored pump records, and applyRules fits the frame to the engine family
 * and shows cylinder 1. On saving, checkBeforeSave turns the entered code into values_,
 * confirmSave asks the user, and writeFields sends those values to the engine. type_ must be set
 * before any code is checked, and values_ before anything is written. Byte layouts and code rules
 * come from the pump calibration functions.
 */
#include "upcal.h"

#include "engineidentification.h"

#include "tables/enginecustomerdata.h"

#include "session/dalform.h"
#include "session/passwordaccess.h"
#include "session/sessionstate.h"
#include "session/utility.h"

#include "codec/cp1252.h"
#include "forms/keyfilters.h"
#include "forms/msgbox.h"
#include "forms/twips.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

namespace qwl3::engine {

namespace {

namespace CD = tables::EngineCalibrationData;
using enum ControlKind;

constexpr const char* CylinderHelp = "Cylinder 1 is closest to the engine fan.";
constexpr const char* CodeHelp = "The pump code can be found on the pump's bar code label.";
constexpr const char* InvalidCode =
    "Please enter a valid FOUR digit pump calibration code.  This code can be found on the "
    "pump's bar code label.";

// Frame1 of the earlier family: the cylinder and the code only; the EDC7 family shows all.
constexpr Twips EarlierFrame{600, 2880, 3855, 2055};
// The size difference does the hiding: the serial number controls start at 4080 and the
// current-value row at 2160, both beyond EarlierFrame's 3855 by 2055, so Frame1 clips them. Moving
// a control can make it appear for the wrong family.
constexpr Twips Edc7Frame{600, 2880, 7695, 2535};

// The constructor looks controls up by these names, so a renamed entry must be changed there as
// well. Label9 reaches slightly beyond Combo1 on all sides and gives the pointer the same help
// text that the box gives on focus.
const ControlSpec UpcalControls[] = {
    {.kind = Frame, .name = "Frame1", .rect = Edc7Frame, .flags = ClearsHelp},
    {.kind = Label,
     .name = "Label3",
     .caption = "Cylinder Number:",
     .parent = "Frame1",
     .rect = {120, 360, 2295, 255}},
    {.kind = Label,
     .name = "Label9",
     .parent = "Frame1",
     .rect = {2460, 300, 855, 375},
     .help = {CylinderHelp, KeepTopic, OnMouse}},
    {.kind = ComboBox,
     .name = "Combo1",
     .parent = "Frame1",
     .rect = {2520, 330, 735, 315},
     .help = {CylinderHelp, KeepTopic, OnFocus}},
    {.kind = Label,
     .name = "Label4",
     .caption = "Note -- Cylinder 1 is closest to the engine fan.",
     .parent = "Frame1",
     .rect = {120, 720, 3615, 255}},
    {.kind = Label,
     .name = "Label5",
     .caption = "New Four Digit Pump Code:",
     .parent = "Frame1",
     .rect = {120, 1200, 2295, 255}},
    {.kind = NumberBox,
     .name = "Text1",
     .parent = "Frame1",
     .rect = {2520, 1170, 735, 315},
     .help = {CodeHelp, KeepTopic, OnFocusAndMouse},
     .flags = NoF9},
    {.kind = Label,
     .name = "Label6",
     .caption = "Note -- Found on pump's bar code label.",
     .parent = "Frame1",
     .rect = {120, 1560, 3615, 255}},
    {.kind = Label,
     .name = "Label11",
     .caption = "New Pump S/N:",
     .parent = "Frame1",
     .rect = {4080, 360, 1575, 255},
     .help = {CodeHelp, KeepTopic, OnMouse}},
    {.kind = NumberBox,
     .name = "txtPumpSN",
     .parent = "Frame1",
     .rect = {5760, 330, 1695, 315},
     .flags = NoF9},
    {.kind = Label,
     .name = "Label12",
     .caption = "Current Four Digit Pump Code:",
     .parent = "Frame1",
     .rect = {120, 2160, 2535, 255}},
    {.kind = Label,
     .name = "lblCalibCode",
     .caption = "(Code)",
     .parent = "Frame1",
     .rect = {2760, 2160, 855, 255}},
    {.kind = Label,
     .name = "Label13",
     .caption = "Current Pump S/N:",
     .parent = "Frame1",
     .rect = {4080, 2160, 1575, 255}},
    {.kind = Label,
     .name = "lblPumpSN",
     .caption = "(S/N)",
     .parent = "Frame1",
     .rect = {5760, 2160, 1695, 255}},
};

// Maps each byte to one character, so toLatin1 gives the same bytes back. Passing the size keeps
// any zero byte from ending the text early.
QString latin1(const std::string& s) {
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace

// Called for the base class constructor's argument, when no member of UPCal exists yet, so it must
// not use any.
FrameLayout UPCal::frameLayout() {
    FrameLayout layout;
    layout.caption = "Program Unit Pump Calibration";
    layout.heading = "Program Unit Pump Calibration:";
    layout.headingName = "Label2";
    layout.saveTitle = "Pump Calibration";
    layout.dataType = 0; // no programming history
    layout.cancelHelp = "Return to Main Menu";
    layout.engineHeader = true;
    layout.engineHeaderVehicleRows = true;
    return layout;
}

std::span<const ControlSpec> UPCal::controlTable() {
    return UpcalControls;
}

// The code file's path is just stored here; openingSequence reads the file. buildControls has to
// run before the control lookups, which find the widgets by name.
UPCal::UPCal(QWidget* mainWindow, QWidget* menu, std::filesystem::path codeFile)
    : ParameterScreenFrame(mainWindow, menu, frameLayout()),
      engineId_(new EngineIdentification(this, EngineIdentification::Settings{.intervalMs = 2000})),
      codeFile_(std::move(codeFile)) {
    setObjectName("UPCal");
    buildControls(UpcalControls);
    fieldFrame_ = control<QWidget>("Frame1");
    cylinderBox_ = control<QComboBox>("Combo1");
    codeBox_ = control<QLineEdit>("Text1");
    serialBox_ = control<QLineEdit>("txtPumpSN");
    // Trims when the field is left. The conversion to Latin-1 gives one byte per character, so the
    // limit of nine counts the same in the box and in the record.
    setExitRule(serialBox_, [this] {
        serialBox_->setText(latin1(trimPumpSerial(serialBox_->text().toLatin1().toStdString())));
    });
    currentCode_ = control<QLabel>("lblCalibCode");
    currentSerial_ = control<QLabel>("lblPumpSN");
    for (const char* name : {"Label4", "Label6"}) {
        // Changes a copy of the label's own font, so family and size stay as they were.
        QFont italic = control<QWidget>(name)->font();
        italic.setItalic(true);
        control<QWidget>(name)->setFont(italic);
    }
    for (int n = 1; n <= CylinderCount; ++n)
        cylinderBox_->addItem(QString::number(n));
    // Adding the first item to an empty combo box selects it, so the selection is taken back here.
    // The signal is connected afterwards, which keeps Combo1_Click from running while the list is
    // filled.
    cylinderBox_->setCurrentIndex(-1);
    connect(cylinderBox_, &QComboBox::currentIndexChanged, this, [this] { Combo1_Click(); });
    clearsHelp(heading());
}

// Covers a screen destroyed without passing through onLeave. With the port closed there is no
// connection to restore anything over, so the call is skipped.
UPCal::~UPCal() {
    if (session::sessionState().PortOpen)
        engineId_->restoreFleetData();
}

QString UPCal::engineDatafilePart() const {
    return latin1(datafilePart_);
}

// No selection has index -1 and gives 0, a number that Combo1_Click ignores and calibrationWrites
// refuses.
int UPCal::cylinder() const {
    return cylinderBox_->currentIndex() + 1;
}

// The code table is read afresh at each opening. Its problems do not stop the screen here;
// applyRules reports them once the fields are shown.
ParameterScreenFrame::Opening UPCal::openingSequence() {
    codes_ = loadPumpCodeTable(codeFile_);
    // Connects, clears the trip display byte in RAM and identifies; a Cancel, a silent
    // engine or an unsupported part number leaves no type to go on with.
    const EngineIdResult result = engineId_->run();
    if (!result.identity)
        return Opening::Leave;
    type_ = result.identity->type;
    // An id with fewer than three fields leaves the datafile row empty.
    datafilePart_ = result.identity->fields.datafilePart;
    // Asked after the identification succeeded; a refusal leaves the screen before any pump record
    // is read.
    if (!session::KDOR_Password_Access(session::EecuMid, session::UnprotectedData))
        return Opening::Leave;
    return Opening::Continue;
}

// Reads the six records in one request. A failed read, or one shorter than six records, returns
// false and leaves records_ as it was.
bool UPCal::readFields() {
    if (!edc7())
        return true; // the earlier family keeps no pump records
    const session::TableText read = session::Get_From_Engine_Table(
        CD::TableNumber, CD::PumpRecordsOffset, CD::PumpRecordLength * CD::PumpRecordCount);
    if (!read.ok)
        return false;
    const auto records = splitPumpRecords(read.text);
    if (!records)
        return false;
    records_ = *records;
    return true;
}

void UPCal::applyRules() {
    const Twips frame = edc7() ? Edc7Frame : EarlierFrame;
    platform::setGeometryTwips(fieldFrame_, frame.left, frame.top, frame.width, frame.height);
    // currentIndexChanged is emitted on a change alone. If cylinder 1 is already selected, the
    // explicit Combo1_Click below is what brings the newly read record into the labels.
    cylinderBox_->setCurrentIndex(0);
    Combo1_Click();
    cylinderBox_->setFocus();
    // An unreadable file leaves the table empty, so each code entered later ends in refuseCode;
    // with skipped lines the remaining codes still work.
    if (!codes_.problems.empty()) {
        QString text = codes_.readable
                           ? QStringLiteral("Some lines of the pump code table were skipped:")
                           : QStringLiteral("The pump code table could not be read; no pump "
                                            "code can be accepted:");
        for (const std::string& p : codes_.problems)
            text += "\n" + QString::fromStdString(p);
        platform::MsgBox(text, "Pump Code Table", platform::MsgBoxButtons::OK,
                         platform::MsgBoxIcon::Exclamation);
    }
}

// Shows the stored record of the selected cylinder. The index signal also arrives with no
// selection, where n is 0 and would index before the first record.
void UPCal::Combo1_Click() {
    const int n = cylinder();
    if (n < 1 || n > CylinderCount)
        return;
    const PumpRecord& r = records_[static_cast<std::size_t>(n - 1)];
    currentCode_->setText(QString::fromStdString(platform::cp1252FieldToUtf8(r.code)));
    currentSerial_->setText(QString::fromStdString(platform::cp1252FieldToUtf8(r.serial)));
}

// The box is cleared and focused after the message is answered, so the user returns to an empty
// field ready for typing.
void UPCal::refuseCode() {
    platform::beep();
    platform::MsgBox(InvalidCode, "Invalid Pump Calibration Code", platform::MsgBoxButtons::OK);
    codeBox_->clear();
    codeBox_->setFocus();
}

// Decides whether saving may go on and leaves the code's values in values_ for writeFields. A
// malformed code, one missing from the table and values that do not fit all end in the same
// refusal.
bool UPCal::checkBeforeSave() {
    // Save/Exit from the serial field (Enter) trims as losing the focus does.
    if (serialBox_->text().size() > PumpSerialLength)
        serialBox_->setText(latin1(trimPumpSerial(serialBox_->text().toLatin1().toStdString())));
    const std::string entered = codeBox_->text().toLatin1().toStdString();
    std::string code = entered;
    // The format is checked on the text as entered and the lookup done on the padded form: "12"
    // passes the digit test, while its internal form with two blanks would not.
    bool valid = PumpCodeCharsValid(entered, type_);
    if (valid) {
        UnscrambleTempCode(code, type_);
        valid = ValidPumpCode(codes_, code, type_);
    }
    const auto values = valid ? PumpCodeToValues(codes_, code, entered, type_) : std::nullopt;
    // Values that do not fit their words are never written.
    if (!values || !calibrationWrites(type_, cylinder(), *values, entered, {})) {
        refuseCode();
        return false;
    }
    values_ = *values;
    return true;
}

// Any answer other than OK, such as closing the box, counts as a refusal.
bool UPCal::confirmSave() {
    const QString text = QStringLiteral("You are about to change the calibration code for "
                                        "cylinder ") +
                         QString::number(cylinder()) +
                         QStringLiteral(".  Press OK to continue or CANCEL to exit.");
    return platform::MsgBox(text, "Pump Calibration Confirmation",
                            platform::MsgBoxButtons::OKCancel) == platform::MsgBoxResult::Ok;
}

// Relies on values_ from a successful checkBeforeSave and takes code and serial from the boxes
// again. The writes go out one at a time in list order, and the first failure ends the loop.
bool UPCal::writeFields() {
    const auto writes =
        calibrationWrites(type_, cylinder(), values_, codeBox_->text().toLatin1().toStdString(),
                          serialBox_->text().toLatin1().toStdString());
    if (!writes)
        return false;
    // Map and word first: a pump record never names a code whose values were not stored.
    for (const TableWrite& w : *writes) {
        std::string data = w.bytes;
        // A negative result means failure. Writes already made are not taken back, so the cylinder
        // may then hold a new map with an old word or record, which is why the message says it is
        // not completely programmed.
        if (session::Write_To_Engine_Table(CD::TableNumber, w.offset, static_cast<int>(data.size()),
                                           data) < 0) {
            platform::MsgBox(QStringLiteral("Cylinder ") + QString::number(cylinder()) +
                                 QStringLiteral(" is not completely programmed."),
                             "Programming Error", platform::MsgBoxButtons::OK,
                             platform::MsgBoxIcon::Critical);
            failureShown();
            return false;
        }
    }
    return true;
}

void UPCal::onLeave() {
    engineId_->restoreFleetData();
}

// Returns true when the key is dealt with and must not reach the box, false to let it through.
// Keys without text, such as the arrows, and Ctrl or Alt combinations pass untouched.
bool UPCal::codeKey(QKeyEvent* key) {
    const QString text = key->text();
    if (text.size() != 1 || key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    const QChar c = text.front();
    if (c == '\b' || c == '\r' || c == '\n' || c == '\x1b' || c == '\t')
        return false; // editing and the frame's keys
    // Characters from 128 up are refused before the narrowing to char, which could otherwise turn
    // one into an accepted digit or letter.
    const auto taken = c.unicode() < 128 ? pumpCodeKey(static_cast<char>(c.unicode()),
                                                       static_cast<int>(codeBox_->text().size()),
                                                       codeBox_->hasSelectedText(), type_)
                                         : std::nullopt;
    if (!taken) {
        platform::beep();
        return true;
    }
    // A changed character cannot be left to the box, which would insert the key as typed. For 'a'
    // the 'A' is inserted here, replacing any selection, and the key is swallowed; a digit comes
    // back unchanged and is inserted by the box itself.
    if (*taken != c) {
        codeBox_->insert(QString(QChar(*taken)));
        return true;
    }
    return false;
}

// The code box's keys are judged before the base class sees them, so a refused key goes no
// further.
bool UPCal::eventFilter(QObject* watched, QEvent* event) {
    if (watched == codeBox_ && event->type() == QEvent::KeyPress &&
        codeKey(static_cast<QKeyEvent*>(event)))
        return true;
    const bool handled = ParameterScreenFrame::eventFilter(watched, event);
    if (watched == codeBox_ && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, codeBox_, [box = codeBox_] { box->selectAll(); });
    return handled;
}

} // namespace qwl3::engine
