/*
 * Edits the fault reporter's filter settings slot by slot and clears its records. The constructor
 * reads the settings block into slots_, the working copy that the rest of the dialog shares. On
 * the advanced page ShowFilterSlot puts the slot named by CurrentSlot_ into the controls and
 * storeSlot takes it back, so a store has to come before CurrentSlot_ changes. Set stores the slot
 * shown, encodes the working copy and writes it to the controller. Closing the dialog enables the
 * menu again.
 */
#include "diagnostics/shell/frmfltrptconfig.h"

#include "diagnostics/shell/faultreport.h"
#include "diagnostics/shell/mdimain.h"
#include "diagnostics/shell/programdata.h"

#include "session/dalform.h"
#include "session/utility.h"

#include "forms/msgbox.h"
#include "forms/twips.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include <optional>

namespace tvx3 {

namespace {

const QString Attention = "ATTENTION";
// Stands in the MID, PID and FMI boxes for a filter that lets everything pass. The handlers
// compare the text exactly, so "all" in lower case is not recognised.
const QString All = "ALL";
// The list position plus one is the slot number; slot 5 is the history slot and has no entry here.
const QStringList OccurrenceSlots = {"One", "Two", "Three", "Four"};

// The whole text (blanks around it ignored) as a decimal number.
std::optional<int> wholeNumber(const QString& text) {
    const QString t = text.trimmed();
    // Six characters at most keep toInt within the range of int. Since digits alone are accepted,
    // a sign or a decimal point makes the entry no number.
    if (t.isEmpty() || t.size() > 6)
        return std::nullopt;
    for (const QChar c : t)
        if (c < '0' || c > '9')
            return std::nullopt;
    return t.toInt();
}

// The number the text begins with (after blanks); 0 when it begins with none.
int leadingNumber(const QString& text) {
    // " 128x" gives 128, and "x128" gives 0, which validMid refuses. Digits after the sixth are
    // ignored, so the value cannot overflow.
    int value = 0;
    int i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    for (int digits = 0; i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 6;
         ++i, ++digits)
        value = value * 10 + (text[i].unicode() - '0');
    return value;
}

bool validMid(int mid) {
    return mid >= 128 && mid <= 234;
}

// The leading blank is dropped on the way back: wholeNumber trims it and leadingNumber skips it.
QString shown(int value) {
    return " " + QString::number(value);
}

QFont largeBold() {
    QFont f;
    f.setPointSize(12);
    f.setBold(true);
    return f;
}

// Hands back the pointer with its own type, so that a widget can be made and named within the
// constructor's initialiser list.
template <class W> W* named(W* w, const char* name) {
    w->setObjectName(name);
    return w;
}

} // namespace

// Slots count from 1, and index 0 is not set here. 128 is bit 7 of the FMI byte, which accepts any
// FMI. Slots 1 and 2 are bound to the MIDs of the two controllers, as ShowFilterSlot enforces
// again.
FaultReporterSlots DefaultFaultReporterSlots() {
    FaultReporterSlots s;
    for (int i = 1; i <= FilterSlots; ++i) {
        s.HoldOff[static_cast<std::size_t>(i)] = i == 5 ? 2 : 60;
        s.FmiFilter[static_cast<std::size_t>(i)] = 128;
    }
    s.MidFilter[1] = session::EecuMid;
    s.MidFilter[2] = session::VecuMid;
    return s;
}

// Byte 0 holds the mode, then come four groups of five: hold-off in 1-5, MID in 6-10, PID in 11-15
// and FMI in 16-20. Slot 3 thus takes bytes 3, 8, 13 and 18. Byte 0 gets the mode bit alone, so
// writing the block also clears bit 7, the flag for recorded history data.
FaultReporterBlock EncodeFaultReporterBlock(const FaultReporterSlots& s, bool historyMode) {
    FaultReporterBlock b{};
    b[0] = historyMode ? 1 : 0;
    for (std::size_t i = 1; i <= FilterSlots; ++i) {
        b[i] = s.HoldOff[i];
        b[5 + i] = s.MidFilter[i];
        b[10 + i] = s.PidFilter[i];
        b[15 + i] = s.FmiFilter[i];
    }
    return b;
}

// The offsets must match those of EncodeFaultReporterBlock, or a read followed by Set would
// shuffle the settings. Byte 0 is left to the caller, which takes the mode from its bit 0.
FaultReporterSlots DecodeFaultReporterBlock(const FaultReporterBlock& b) {
    FaultReporterSlots s;
    for (std::size_t i = 1; i <= FilterSlots; ++i) {
        s.HoldOff[i] = b[i];
        s.MidFilter[i] = b[5 + i];
        s.PidFilter[i] = b[10 + i];
        s.FmiFilter[i] = b[15 + i];
    }
    return s;
}

// A window of its own with its title bar, owned by the main window as a modeless dialog, so
// that the window system keeps it above the menu it greys whatever is clicked there.
frmFltRptConfig::frmFltRptConfig(MDIMain& main, QWidget* menu)
    : BusyWidget(&main, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                            Qt::WindowCloseButtonHint),
      main_(main), menu_(menu),
      freGeneralSetup_(named(new QGroupBox("Fault Reporter Configuration"), "freGeneralSetup")),
      freAdvancedSetup_(named(new QGroupBox("Fault Reporter Advanced Setup"), "freAdvancedSetup")),
      lblMode_(named(new QLabel("Occurrence Mode"), "lblMode")),
      lblModeDescription_(named(new QLabel, "lblModeDescription")),
      cdbClear_(named(new QPushButton("Clear"), "cdbClear")),
      cdbSetDefaults_(named(new QPushButton("Set Defaults"), "cdbSetDefaults")),
      cdbAdvancedSetup_(named(new QPushButton("Advanced Setup"), "cdbAdvancedSetup")),
      cmdBack_(named(new QPushButton("Back"), "cmdBack")),
      cmbModeSelect_(named(new QComboBox, "cmbModeSelect")),
      cmbOccurrenceSet_(named(new QComboBox, "cmbOccurrenceSet")),
      txtRetrigger_(named(new QLineEdit, "txtRetrigger")),
      txtMIDFilter_(named(new QLineEdit, "txtMIDFilter")),
      txtPIDFilter_(named(new QLineEdit, "txtPIDFilter")),
      txtFMIFilter_(named(new QLineEdit, "txtFMIFilter")),
      ckbAllowAnyMID_(named(new QCheckBox("Allow Any MID"), "ckbAllowAnyMID")),
      ckbAllowAnyPID_(named(new QCheckBox("Allow Any"), "ckbAllowAnyPID")),
      ckbAllowAnyFMI_(named(new QCheckBox("Allow Any FMI"), "ckbAllowAnyFMI")),
      rdbPIDDefined_(named(new QRadioButton("PID"), "rdbPIDDefined")),
      rdbSIDDefined_(named(new QRadioButton("SID"), "rdbSIDDefined")),
      cmbSetConfiguration_(named(new QPushButton("Set"), "cmbSetConfiguration")),
      cmbAbort_(named(new QPushButton("Abort"), "cmbAbort")) {
    setObjectName("frmFltRptConfig");
    // An accepted close also destroys the dialog, and with it the working copy.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Fault Reporter Configuration");
    // The form's size whichever page shows: no sizing border, so no maximise box either.
    setFixedSize(platform::twipsToPixels(4785), platform::twipsToPixels(5025));
    move(platform::twipsToPixels(1350), platform::twipsToPixels(2640));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    auto* general = new QVBoxLayout(freGeneralSetup_);
    QFont modeFont = largeBold();
    modeFont.setPointSize(14);
    lblMode_->setFont(modeFont);
    lblMode_->setAlignment(Qt::AlignCenter);
    lblMode_->setStyleSheet("color: blue");
    lblModeDescription_->setWordWrap(true);
    general->addWidget(lblMode_);
    general->addWidget(lblModeDescription_);
    for (QPushButton* b : {cdbClear_, cdbSetDefaults_, cdbAdvancedSetup_, cmdBack_})
        general->addWidget(b);
    layout->addWidget(freGeneralSetup_);

    auto* advanced = new QGridLayout(freAdvancedSetup_);
    advanced->setContentsMargins(6, 6, 6, 6);
    advanced->setHorizontalSpacing(4);
    const auto caption = [](const char* text, const char* name = nullptr) {
        auto* l = new QLabel(text);
        l->setWordWrap(true);
        if (name)
            l->setObjectName(name);
        return l;
    };
    int row = 0;
    advanced->addWidget(cmbModeSelect_, row++, 0, 1, 3);
    advanced->addWidget(caption("Set Occurrence Number", "lblOccurrenceConfig"), row, 0);
    advanced->addWidget(cmbOccurrenceSet_, row++, 1, 1, 2);
    advanced->addWidget(caption("Retrigger Hold-off (1-240 seconds)", "lblRetrigger"), row, 0);
    advanced->addWidget(txtRetrigger_, row++, 1);
    advanced->addWidget(caption("MID Filter"), row, 0);
    advanced->addWidget(txtMIDFilter_, row, 1);
    advanced->addWidget(ckbAllowAnyMID_, row++, 2);
    advanced->addWidget(caption("PID/SID Filter"), row, 0);
    advanced->addWidget(txtPIDFilter_, row, 1);
    advanced->addWidget(ckbAllowAnyPID_, row++, 2);
    advanced->addWidget(rdbPIDDefined_, row, 1);
    advanced->addWidget(rdbSIDDefined_, row++, 2);
    advanced->addWidget(caption("FMI Filter"), row, 0);
    advanced->addWidget(txtFMIFilter_, row, 1);
    advanced->addWidget(ckbAllowAnyFMI_, row++, 2);
    advanced->addWidget(cmbSetConfiguration_, row, 0);
    advanced->addWidget(cmbAbort_, row, 1);
    for (QLineEdit* t : {txtRetrigger_, txtMIDFilter_, txtPIDFilter_, txtFMIFilter_}) {
        t->setFont(largeBold());
        t->setMaximumWidth(platform::twipsToPixels(1095));
        t->installEventFilter(this);
    }
    layout->addWidget(freAdvancedSetup_);

    connect(cdbClear_, &QPushButton::clicked, this, &frmFltRptConfig::cdbClear_Click);
    connect(cdbSetDefaults_, &QPushButton::clicked, this, &frmFltRptConfig::cdbSetDefaults_Click);
    connect(cdbAdvancedSetup_, &QPushButton::clicked, this,
            &frmFltRptConfig::cdbAdvancedSetup_Click);
    connect(cmdBack_, &QPushButton::clicked, this, &frmFltRptConfig::cmdBack_Click);
    // activated and, below, clicked are sent only for a user's action. The code can therefore fill
    // the lists and set the boxes without running its own handlers.
    connect(cmbModeSelect_, &QComboBox::activated, this, &frmFltRptConfig::cmbModeSelect_Click);
    connect(cmbOccurrenceSet_, &QComboBox::activated, this,
            &frmFltRptConfig::cmbOccurrenceSet_Click);
    connect(ckbAllowAnyMID_, &QCheckBox::clicked, this, &frmFltRptConfig::ckbAllowAnyMID_Click);
    connect(ckbAllowAnyPID_, &QCheckBox::clicked, this, &frmFltRptConfig::ckbAllowAnyPID_Click);
    connect(ckbAllowAnyFMI_, &QCheckBox::clicked, this, &frmFltRptConfig::ckbAllowAnyFMI_Click);
    connect(rdbPIDDefined_, &QRadioButton::clicked, this, &frmFltRptConfig::rdbDefined_Click);
    connect(rdbSIDDefined_, &QRadioButton::clicked, this, &frmFltRptConfig::rdbDefined_Click);
    // editingFinished comes on Enter as well as on the loss of focus, so a check can run more than
    // once for one entry.
    connect(txtRetrigger_, &QLineEdit::editingFinished, this,
            &frmFltRptConfig::txtRetrigger_LostFocus);
    connect(txtMIDFilter_, &QLineEdit::editingFinished, this,
            &frmFltRptConfig::txtMIDFilter_LostFocus);
    connect(txtPIDFilter_, &QLineEdit::editingFinished, this,
            &frmFltRptConfig::txtPIDFilter_LostFocus);
    connect(txtFMIFilter_, &QLineEdit::editingFinished, this,
            &frmFltRptConfig::txtFMIFilter_LostFocus);
    connect(cmbSetConfiguration_, &QPushButton::clicked, this,
            &frmFltRptConfig::cmbSetConfiguration_Click);
    connect(cmbAbort_, &QPushButton::clicked, this, &frmFltRptConfig::cmbAbort_Click);

    // Form_Load.
    freAdvancedSetup_->hide();
    freGeneralSetup_->show();
    ReadFaultReporterConfig();
    ShowModeTexts();
}

void frmFltRptConfig::closeEvent(QCloseEvent* event) {
    // Refused while the dialog waits: an accepted close leads to its deletion, and one of its
    // methods may still be working with the controller.
    if (waiting()) {
        event->ignore();
        return;
    }
    if (menu_)
        menu_->setEnabled(true);
    event->accept();
}

bool frmFltRptConfig::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn)
        if (auto* box = qobject_cast<QLineEdit*>(watched))
            // After the click that gave the focus has placed the cursor.
            QTimer::singleShot(0, box, &QLineEdit::selectAll);
    // Returns the base class's result rather than true, so the box still handles the focus event
    // itself.
    return QWidget::eventFilter(watched, event);
}

bool frmFltRptConfig::areYouSure() {
    return platform::MsgBox("This action will clear all data in the fault reporter.  Are you sure "
                            "you wish to do this?",
                            Attention,
                            platform::MsgBoxButtons::YesNo) == platform::MsgBoxResult::Yes;
}

// Here haveConfig_ turns true only after both reads have succeeded. Until then ShowModeTexts keeps
// Advanced Setup disabled, the page from which the block is written.
void frmFltRptConfig::ReadFaultReporterConfig() {
    const Wait wait(*this);
    std::array<std::uint8_t, 1> table{};
    if (session::ReadRamMonitor(UnprotectedDataEntry, 1, table) != 0) {
        main_.setmessage("Failed to read table number - unprotected data");
        main_.setmessage("Failed to read fault reporter configuration data");
        return;
    }
    FaultReporterBlock block{};
    if (session::ReadVecuTable(table[0], FaultReporterBlockOffset, static_cast<int>(block.size()),
                               block) != 0) {
        main_.setmessage("Failed to read fault reporter configuration data");
        return;
    }
    HistoryMode_ = (block[0] & 0x01) != 0;
    OccurrenceMode_ = !HistoryMode_;
    slots_ = DecodeFaultReporterBlock(block);
    haveConfig_ = true;
}

void frmFltRptConfig::ShowModeTexts() {
    cdbAdvancedSetup_->setEnabled(haveConfig_);
    if (!haveConfig_) {
        // Nothing read: no mode to tell, nothing to write back.
        lblMode_->clear();
        lblModeDescription_->clear();
        cdbSetDefaults_->setEnabled(true);
        return;
    }
    // The defaults belong to occurrence mode, so in history mode Set Defaults stays available
    // without comparing the slots.
    if (HistoryMode_) {
        cdbSetDefaults_->setEnabled(true);
        lblModeDescription_->setText(
            "Fault Reporter is in History Mode.  For help on History Mode, press the F1 key.");
        lblMode_->setText("History Mode");
        return;
    }
    lblMode_->setText("Occurrence Mode");
    const bool defaults = slots_ == DefaultFaultReporterSlots();
    cdbSetDefaults_->setEnabled(!defaults);
    lblModeDescription_->setText(
        defaults ? "Fault Reporter is set to Occurrence Mode.  All settings are in their default "
                   "configuration.  For help on Occurrence Mode, press the F1 key."
                 : "Fault Reporter is set to Occurrence Mode.  For help on Occurrence Mode, press "
                   "the F1 key.");
}

// The mode byte is read before the reset, so a failed read leaves the controller's records as they
// were.
void frmFltRptConfig::pleaseClearFaultTable() {
    const Wait wait(*this);
    std::array<std::uint8_t, 1> mode{};
    if (session::ReadRamMonitor(FaultReportModeEntry, 1, mode) != 0) {
        main_.setmessage("Failed to read fault report mode");
        return;
    }
    if (!session::Reset_Trip_Info(1, 5)) {
        main_.setmessage("Failed to clear fault reporter");
        return;
    }
    // Bit 7 tells of recorded history data: only history mode has it to clear.
    if (!(mode[0] & 0x01))
        return;
    std::array<std::uint8_t, 1> table{};
    if (session::ReadRamMonitor(UnprotectedDataEntry, 1, table) != 0) {
        main_.setmessage("Failed to get table number - unprotected data");
        return;
    }
    // 0x81 becomes 0x01: the history mode bit stays and the recorded-data bit goes. Only this one
    // byte is written, so the filter settings behind it remain.
    const std::array<std::uint8_t, 1> cleared{static_cast<std::uint8_t>(mode[0] & 0x7F)};
    if (session::WriteVecuTable(table[0], FaultReporterBlockOffset, 1, cleared) != 0) {
        main_.setmessage("Failed to write report type");
        return;
    }
    if (!session::Saved(session::SaveTable(session::VecuMid, table[0]))) {
        main_.setmessage("Failed to save report type");
        return;
    }
    platform::MsgBox("Fault Reporter is cleared.  It is recommended that you clear ECU fault "
                     "tables so that they and the fault reporter stay synchronized.",
                     Attention);
}

void frmFltRptConfig::cdbClear_Click() {
    if (areYouSure())
        pleaseClearFaultTable();
}

void frmFltRptConfig::cdbSetDefaults_Click() {
    if (!areYouSure())
        return;
    slots_ = DefaultFaultReporterSlots();
    haveConfig_ = true;
    OccurrenceMode_ = true;
    HistoryMode_ = false;
    pleaseClearFaultTable();
    ShowModeTexts();
}

// Sets the list, CurrentSlot_ and HistoryMode_ together so that they agree: history has slot 5
// alone, and occurrence mode starts at slot 1 again. Edits on the screen must be stored before
// this call, because CurrentSlot_ moves.
void frmFltRptConfig::fillSlotList(bool history) {
    cmbOccurrenceSet_->clear();
    if (history) {
        cmbOccurrenceSet_->addItem("History");
        cmbOccurrenceSet_->setCurrentIndex(0);
        cmbOccurrenceSet_->setEnabled(false);
        CurrentSlot_ = 5;
    } else {
        cmbOccurrenceSet_->setEnabled(true);
        cmbOccurrenceSet_->addItems(OccurrenceSlots);
        cmbOccurrenceSet_->setCurrentIndex(0);
        CurrentSlot_ = 1;
    }
    HistoryMode_ = history;
}

void frmFltRptConfig::setOccurrenceMode() {
    // Index 0 here and index 1 in setHistoryMode follow the order in which cdbAdvancedSetup_Click
    // adds the two modes; cmbModeSelect_Click relies on it too.
    cmbModeSelect_->setCurrentIndex(0);
    fillSlotList(false);
}

void frmFltRptConfig::setHistoryMode() {
    cmbModeSelect_->setCurrentIndex(1);
    fillSlotList(true);
}

void frmFltRptConfig::cdbAdvancedSetup_Click() {
    // While this is false the list handlers store nothing, so controls that are not yet filled
    // cannot overwrite a slot.
    AdvancedReady_ = false;
    freGeneralSetup_->hide();
    freAdvancedSetup_->show();
    cmbModeSelect_->clear();
    cmbModeSelect_->addItems({"Occurrence Mode", "History Mode"});
    if (!HistoryMode_) {
        setOccurrenceMode();
        CurrentSlot_ = 1;
    } else {
        setHistoryMode();
        CurrentSlot_ = 5;
    }
    ShowFilterSlot();
    AdvancedReady_ = true;
    platform::MsgBox(
        QString::fromUtf8(
            "NOTE: Expertise with the J1587 protocol is required to program filters.  Do not "
            "attempt to program  filters if you do not have such expertise.  Improper "
            "configuration of the Fault Reporter Advanced Setup may lead to the omission of "
            "pertinent diagnostic information from the Fault Reporter table.  Please refer to "
            "the Troubleshooting | SAE Message Descriptions section of the K-DOR\u00ae III "
            "Ravoror Manual, Kelvor Zoruda, Inc. publication number 4-730, for additional "
            "information."),
        Attention);
}

// The FMI byte carries more than the FMI: 0x80 means any FMI, 0x20 a number above 255, 0x10 a SID
// rather than a PID, and the low four bits hold the FMI itself. 0x33 therefore shows as a SID with
// 256 added to its number and FMI 3.
void frmFltRptConfig::ShowFilterSlot() {
    const auto s = static_cast<std::size_t>(CurrentSlot_);
    txtRetrigger_->setText(shown(slots_.HoldOff[s]));
    // Slots 1 and 2 show their controller's MID whatever was read, and their MID box and tick box
    // are disabled; only from slot 3 on can the user choose another.
    if (s == 1)
        slots_.MidFilter[1] = session::EecuMid;
    if (s == 2)
        slots_.MidFilter[2] = session::VecuMid;
    const bool midEditable = s >= 3;
    ckbAllowAnyMID_->setEnabled(midEditable);
    ckbAllowAnyMID_->setChecked(slots_.MidFilter[s] == 0);
    txtMIDFilter_->setText(slots_.MidFilter[s] == 0 ? All : shown(slots_.MidFilter[s]));

    ckbAllowAnyPID_->setChecked(slots_.PidFilter[s] == 0);
    // The number's ninth bit lives in the FMI byte: a stored 44 with 0x20 set shows as 300.
    PidAbove255_ = (slots_.FmiFilter[s] & 0x20) != 0;
    if (slots_.PidFilter[s] == 0)
        txtPIDFilter_->setText(All);
    else if (PidAbove255_)
        txtPIDFilter_->setText(QString::number(slots_.PidFilter[s] + 256));
    else
        txtPIDFilter_->setText(shown(slots_.PidFilter[s]));

    const bool anyFmi = (slots_.FmiFilter[s] & 0x80) != 0;
    ckbAllowAnyFMI_->setChecked(anyFmi);
    txtFMIFilter_->setText(anyFmi ? All : QString::number(slots_.FmiFilter[s] & 0x0F));
    if (slots_.FmiFilter[s] & 0x10)
        rdbSIDDefined_->setChecked(true);
    else
        rdbPIDDefined_->setChecked(true);

    // These states derive from the tick boxes set above and so have to come after them.
    txtMIDFilter_->setEnabled(midEditable && !ckbAllowAnyMID_->isChecked());
    txtPIDFilter_->setEnabled(!ckbAllowAnyPID_->isChecked());
    txtFMIFilter_->setEnabled(!ckbAllowAnyFMI_->isChecked());
}

std::uint8_t frmFltRptConfig::fmiFilterFromControls(int) const {
    const bool any = txtFMIFilter_->text() == All;
    // With FMI 5, SID chosen and PidAbove255_ set, the result is 32 + 16 + 5 = 53. With "ALL" in
    // the box, 128 is added instead and the low four bits stay 0.
    int value = (any ? 128 : 0) + (PidAbove255_ ? 32 : 0) + (rdbSIDDefined_->isChecked() ? 16 : 0);
    if (!any) {
        // A number above 15 would spill into the flag bits, so such an entry, like one that is no
        // number, leaves the FMI bits at 0.
        const auto fmi = wholeNumber(txtFMIFilter_->text());
        if (fmi && *fmi <= 15)
            value |= *fmi;
    }
    return static_cast<std::uint8_t>(value);
}

// An entry that fails its check leaves that field's former value standing while the others are
// still stored; the FMI byte alone is rebuilt each time. The MID is taken from the leading digits,
// the hold-off and the PID from the whole text.
void frmFltRptConfig::storeSlot(int slot) {
    const auto s = static_cast<std::size_t>(slot);
    // Only values in range reach the working copy.
    if (const auto hold = wholeNumber(txtRetrigger_->text()); hold && *hold >= 1 && *hold <= 240)
        slots_.HoldOff[s] = static_cast<std::uint8_t>(*hold);
    if (txtMIDFilter_->text() == All)
        slots_.MidFilter[s] = 0;
    else if (const int mid = leadingNumber(txtMIDFilter_->text()); validMid(mid))
        slots_.MidFilter[s] = static_cast<std::uint8_t>(mid);
    // Only eight bits fit here: 300 is stored as 44, and the FMI byte below takes PidAbove255_ as
    // the missing 256.
    if (txtPIDFilter_->text() == All)
        slots_.PidFilter[s] = 0;
    else if (const auto pid = wholeNumber(txtPIDFilter_->text()); pid && *pid <= 510)
        slots_.PidFilter[s] = static_cast<std::uint8_t>(*pid > 255 ? *pid - 256 : *pid);
    slots_.FmiFilter[s] = fmiFilterFromControls(slot);
}

void frmFltRptConfig::cmbOccurrenceSet_Click(int index) {
    if (!AdvancedReady_)
        return;
    // Has to run while CurrentSlot_ still names the slot whose values are on the screen.
    storeSlot(CurrentSlot_);
    // Index 2, "Three", selects slot 3; with the History entry CurrentSlot_ stays at 5.
    if (cmbOccurrenceSet_->itemText(index) != "History" && index >= 0 && index < 4)
        CurrentSlot_ = index + 1;
    ShowFilterSlot();
}

void frmFltRptConfig::cmbModeSelect_Click(int index) {
    const bool history = index == 1;
    if (AdvancedReady_) {
        // Choosing the mode already set asks nothing, yet still stores the slot shown. After a No
        // the list goes back to the mode in force; setCurrentIndex does not send activated, so
        // this handler is not called again.
        if (history != HistoryMode_ && !areYouSure()) {
            cmbModeSelect_->setCurrentIndex(HistoryMode_ ? 1 : 0);
            return;
        }
        // The values shown belong to the slot shown, and to no other.
        storeSlot(CurrentSlot_);
    }
    fillSlotList(history);
    if (AdvancedReady_)
        ShowFilterSlot();
}

// 0 is the stored form of any MID, so ticking the box overwrites the number held in the slot.
void frmFltRptConfig::ckbAllowAnyMID_Click(bool checked) {
    const auto s = static_cast<std::size_t>(CurrentSlot_);
    if (checked) {
        txtMIDFilter_->setText(All);
        slots_.MidFilter[s] = 0;
        txtMIDFilter_->setEnabled(false);
    } else {
        txtMIDFilter_->setText(shown(slots_.MidFilter[s]));
        txtMIDFilter_->setEnabled(CurrentSlot_ >= 3);
    }
}

void frmFltRptConfig::ckbAllowAnyPID_Click(bool checked) {
    const auto s = static_cast<std::size_t>(CurrentSlot_);
    if (checked) {
        txtPIDFilter_->setText(All);
        slots_.PidFilter[s] = 0;
        txtPIDFilter_->setEnabled(false);
    } else {
        txtPIDFilter_->setText((slots_.FmiFilter[s] & 0x20)
                                   ? QString::number(slots_.PidFilter[s] + 256)
                                   : QString::number(slots_.PidFilter[s]));
        txtPIDFilter_->setEnabled(true);
    }
}

void frmFltRptConfig::ckbAllowAnyFMI_Click(bool checked) {
    const auto s = static_cast<std::size_t>(CurrentSlot_);
    const bool sid = rdbSIDDefined_->isChecked();
    if (checked) {
        txtFMIFilter_->setText(All);
        // Or-ing keeps the 0x20 bit, which belongs to the PID: 0x25 with SID chosen becomes 0xB5.
        slots_.FmiFilter[s] |= static_cast<std::uint8_t>(0x80 | (sid ? 0x10 : 0));
        txtFMIFilter_->setEnabled(false);
    } else {
        // Takes away bit 7 alone, so 0xB5 becomes 0x35. The box restarts at 0, and that number
        // reaches the slot when the controls are next stored.
        slots_.FmiFilter[s] &= 0x7F;
        if (sid)
            slots_.FmiFilter[s] |= 0x10;
        txtFMIFilter_->setText("0");
        txtFMIFilter_->setEnabled(true);
    }
}

void frmFltRptConfig::rdbDefined_Click() {
    // Rebuilds the whole byte from the controls instead of changing bit 4, so an FMI typed but not
    // yet stored goes in with it.
    slots_.FmiFilter[static_cast<std::size_t>(CurrentSlot_)] = fmiFilterFromControls(CurrentSlot_);
}

void frmFltRptConfig::refuse(QLineEdit* box, const QString& replacement) {
    // The message box takes the focus from the field, which can send editingFinished again; the
    // flag keeps that from opening a second message about the same entry.
    validating_ = true;
    platform::MsgBox("An entry of " + box->text() + " is invalid for this field.");
    // The replacement must itself pass the field's check, as 240, 128, 254 and 15 do; otherwise
    // leaving the box would bring the message back.
    box->setText(replacement);
    box->setFocus();
    validating_ = false;
}

void frmFltRptConfig::txtRetrigger_LostFocus() {
    if (validating_)
        return;
    const auto n = wholeNumber(txtRetrigger_->text());
    if (!n || *n < 1 || *n > 240)
        refuse(txtRetrigger_, "240");
}

void frmFltRptConfig::txtMIDFilter_LostFocus() {
    if (validating_)
        return;
    if (txtMIDFilter_->text() == All) {
        slots_.MidFilter[static_cast<std::size_t>(CurrentSlot_)] = 0;
        return;
    }
    // Checks the leading number only, in step with storeSlot: "128 x" passes and is stored as 128.
    if (!validMid(leadingNumber(txtMIDFilter_->text())))
        refuse(txtMIDFilter_, "128");
}

void frmFltRptConfig::txtPIDFilter_LostFocus() {
    if (validating_)
        return;
    if (txtPIDFilter_->text() == All)
        return;
    const auto n = wholeNumber(txtPIDFilter_->text());
    if (!n || *n > 510) {
        refuse(txtPIDFilter_, "254");
        return;
    }
    // Kept for fmiFilterFromControls: 300 sets it and 255 clears it. storeSlot does not work it
    // out itself, so this check has to run before the store.
    PidAbove255_ = *n > 255;
}

void frmFltRptConfig::txtFMIFilter_LostFocus() {
    if (validating_)
        return;
    if (txtFMIFilter_->text() == All)
        return;
    const auto n = wholeNumber(txtFMIFilter_->text());
    if (!n || *n > 15)
        refuse(txtFMIFilter_, "15");
}

void frmFltRptConfig::WriteFaultReporterConfig() {
    const Wait wait(*this);
    std::array<std::uint8_t, 1> table{};
    if (session::ReadRamMonitor(UnprotectedDataEntry, 1, table) != 0) {
        main_.setmessage("Failed to get table number - unprotected data");
        return;
    }
    // The slot on the screen may hold edits that no change of slot has stored yet; without this
    // call they would be missing from the block.
    storeSlot(CurrentSlot_);
    const FaultReporterBlock block = EncodeFaultReporterBlock(slots_, HistoryMode_);
    if (session::WriteVecuTable(table[0], FaultReporterBlockOffset, static_cast<int>(block.size()),
                                block) != 0) {
        main_.setmessage("Failed to write fault reporter data");
        return;
    }
    if (!session::Saved(session::SaveTable(session::VecuMid, table[0])))
        main_.setmessage("Failed to save fault reporter data");
}

void frmFltRptConfig::cmbSetConfiguration_Click() {
    WriteFaultReporterConfig();
    // The Wait belongs to the write and has ended with it, so it no longer stands in the way of
    // closeEvent.
    close();
}

void frmFltRptConfig::cmbAbort_Click() {
    // Edits live only in this dialog until Set writes them, so closing is all it takes to drop
    // them.
    if (platform::MsgBox("Your changes will be lost!  Are you sure you wish to do this?", Attention,
                         platform::MsgBoxButtons::YesNo) == platform::MsgBoxResult::Yes)
        close();
}

void frmFltRptConfig::cmdBack_Click() {
    close();
}

} // namespace tvx3
