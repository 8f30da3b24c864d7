/*
 * Shows the fault table of one controller and lets the technician print or clear it. The
 * constructor builds the widgets, switches the trip codes off and asks the controller for its
 * table; a single-shot timer then leads to listTable, which takes the answer from the library,
 * lists it and ends the waiting. The table is read from the session state's FaultTableMid, while
 * ChosenMid of the program data picks the clear question, so both must be set before the screen
 * opens. Form_Unload restores the trip codes, also when the table has not been listed yet.
 */
#include "diagnostics/shell/defaultcontroller.h"

#include "diagnostics/shell/crlf.h"

#include "diagnostics/shell/mdimain.h"
#include "diagnostics/shell/programdata.h"

#include "j1587/j1587.h"
#include "session/dalcoreextras.h"
#include "session/dalcorelibrary.h"
#include "session/dalform.h"
#include "session/sessionstate.h"
#include "session/utility.h"

#include "clock/clock.h"
#include "codec/cp1252.h"
#include "forms/dialogs.h"
#include "forms/help.h"
#include "forms/msgbox.h"
#include "forms/twips.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include <array>
#include <vector>

namespace tvx3 {

namespace {

// Milliseconds between asking for the table and taking it from the library. listTable runs once,
// so a reply that comes later is not listed.
constexpr int ControllerReplyPause = 500;
// Entries in the buffer that listTable hands to the library. A longer table is reported in a
// message, not listed in part.
constexpr int MaxTableItems = 21;

// The last value the library received for a PID of a controller; -1 without a store or a
// library.
std::int32_t readPID(std::uint8_t mid, std::uint32_t pid) {
    // A missing export gives -1 as well, so a caller testing for 0 takes "no value" as not zero.
    const auto f = session::dalcoreExport<decltype(::readPID)>("readPID");
    return f ? f(mid, pid) : -1;
}

bool askClear(const QString& question) {
    return platform::MsgBox(question, "Clear Faults ?", platform::MsgBoxButtons::OKCancel) ==
           platform::MsgBoxResult::Ok;
}

QPushButton* frameButton(const char* name, const QString& caption) {
    auto* b = new QPushButton(caption);
    b->setObjectName(name);
    return b;
}

} // namespace

DefaultController::DefaultController(MDIMain& main)
    : Screen(main), pause_(new QTimer(this)), Text1_(new QPlainTextEdit), FCount_(new QLabel),
      PrintButton_(frameButton("PrintButton", "Print")),
      ClearFaultCodes_(frameButton("ClearFaultCodes", "Clear Fault Codes")),
      cmdFltRpt_(frameButton("cmdFltRpt", "*** Fault Reporter")),
      Back_(frameButton("Back", "Back")) {
    setObjectName("DefaultController");
    pause_->setSingleShot(true);
    pause_->setInterval(platform::realMs(ControllerReplyPause));
    auto* layout = new QHBoxLayout(this);
    auto* left = new QWidget;
    left->setObjectName("LeftFrame");
    auto* ll = new QVBoxLayout(left);
    Text1_->setObjectName("Text1");
    Text1_->setMinimumSize(platform::twipsToPixels(6975), platform::twipsToPixels(5295));
    ll->addWidget(Text1_, 1);
    auto* count = new QHBoxLayout;
    auto* label1 = new QLabel("Total number of faults in table :");
    label1->setObjectName("Label1");
    FCount_->setObjectName("FCount");
    count->addWidget(label1);
    count->addWidget(FCount_);
    count->addStretch(1);
    ll->addLayout(count);
    layout->addWidget(left, 1);
    auto* buttons = new QWidget;
    buttons->setObjectName("ButtonFrame");
    buttons->setFixedWidth(platform::twipsToPixels(2175));
    auto* bl = new QVBoxLayout(buttons);
    for (QPushButton* b : {PrintButton_, ClearFaultCodes_, cmdFltRpt_, Back_})
        bl->addWidget(b);
    bl->addStretch(1);
    layout->addWidget(buttons);
    setHint(Back_, "Back");
    setHint(PrintButton_, "Print");
    setHint(ClearFaultCodes_, "Clear Fault Codes");
    setHint(cmdFltRpt_, "Generate Fault Report", 231);
    connect(Back_, &QPushButton::clicked, this, &DefaultController::Back_Click);
    connect(PrintButton_, &QPushButton::clicked, this, &DefaultController::PrintButton_Click);
    connect(ClearFaultCodes_, &QPushButton::clicked, this,
            &DefaultController::ClearFaultCodes_Click);
    connect(cmdFltRpt_, &QPushButton::clicked, this, &DefaultController::cmdFltRpt_Click);
    connect(pause_, &QTimer::timeout, this, &DefaultController::listTable);
    platform::setHelpContextId(this, 185);

    // Buttons stay disabled until the table has been read.
    setButtonsEnabled(false);
    // The wait starts before the first read and outlives the constructor; listTable ends it, or
    // Form_Unload if the screen goes first.
    loading_.emplace(*this);
    // The codes stay off while the screen is open, during a clear too, until Form_Unload restores
    // them.
    tripCodes_.switchOff();

    cmdFltRpt_->setVisible(hasFaultReporter());
    // The link must be held before ControllerFaultTableLoad sends its first request, and stays
    // held over the pause until the list has been taken.
    linkOn_.emplace(std::initializer_list<std::uint8_t>{session::EecuMid, session::VecuMid});
    ControllerFaultTableLoad();
}

void DefaultController::setButtonsEnabled(bool on) {
    for (QPushButton* b : {PrintButton_, ClearFaultCodes_, cmdFltRpt_, Back_})
        b->setEnabled(on);
}

void DefaultController::ControllerFaultTableLoad() {
    // Read ahead of the table because FaultEntryText needs these faults to mark entries. Without a
    // fault reporter they keep their zero values.
    if (hasFaultReporter())
        reporterFaults_ = ReadReporterFaults();
    // This asks for the table without using a result; success or failure shows in listTable, as
    // the count the library then holds.
    session::dal::readTable(static_cast<std::uint8_t>(session::sessionState().FaultTableMid),
                            session::ToolMid);
    pause_->start();
}

void DefaultController::listTable() {
    const auto mid = static_cast<std::uint8_t>(session::sessionState().FaultTableMid);
    const int count = session::dal::getListLength(mid, 0);
    // Every negative count is shown as -1, so -3 reads " -1"; an empty table shows " 0" and leaves
    // the text box empty.
    FCount_->setText(" " + QString::number(count < 0 ? -1 : count));
    if (count < 0) {
        platform::MsgBox("Selected controller not active", "Fault Code Query");
    } else if (count > MaxTableItems) {
        platform::MsgBox("Number of faults exceeds 21");
    } else if (count > 0) {
        std::vector<DiagnosticCodeEntry> items(MaxTableItems);
        // The clamp keeps the loop inside what was asked for: with a count of 5, a result of 7
        // lists 5 entries and a result of -1 lists none, leaving just the device header. The count
        // is at most 21 here, so it fits the buffer.
        const int n = std::clamp<int>(
            session::dal::getList(mid, items.data(), 0, static_cast<std::int16_t>(count)), 0,
            count);
        std::string text = DeviceHeader(mid) + CrLf;
        for (int i = 0; i < n; ++i)
            text += FaultEntryText(mid, items[static_cast<std::size_t>(i)], reporterFaults_) +
                    CrLf + CrLf;
        // The text is built as Windows-1252 bytes and has to become UTF-8 before Qt takes it.
        Text1_->setPlainText(QString::fromStdString(platform::cp1252ToUtf8(text)));
    }
    // Reached on every outcome, so an inactive controller or an oversized table still gives the
    // buttons back. loaded_ is set and the wait ended before tableLoaded goes out, so a receiver
    // finds the screen ready.
    linkOn_.reset();
    setButtonsEnabled(true);
    main().setmessage("");
    loaded_ = true;
    loading_.reset();
    emit tableLoaded();
}

void DefaultController::Form_Unload() {
    // A second call does nothing, so the trip codes are restored once.
    if (unloaded_)
        return;
    unloaded_ = true;
    // Leaving before the table is listed: the timer is stopped so that listTable cannot run on a
    // closed screen, and the wait and link that it would have released are released here.
    if (!loaded_) {
        pause_->stop();
        loading_.reset();
        linkOn_.reset();
    }
    static_cast<void>(tripCodes_.restore()); // a failure has been shown
}

void DefaultController::Back_Click() {
    main().setmessage("");
    main().showFltMenu();
}

void DefaultController::PrintButton_Click() {
    QPrinter printer;
    if (!platform::choosePrinter(this, printer)) {
        platform::MsgBox("Cancel was selected.", "Print Fault Table", platform::MsgBoxButtons::OK,
                         platform::MsgBoxIcon::Critical);
        return;
    }
    // Prints what the text box holds, without reading the controller again.
    QTextDocument document(Text1_->toPlainText());
    document.print(&printer);
}

bool DefaultController::clearReporter() {
    // False from here on means that a step failed and its message stands; without a fault reporter
    // to clear, the answer is true.
    if (!fromStep(36))
        return true;
    std::array<std::uint8_t, 1> mode{};
    // The mode is read before the reset, so the test further down works with the value from before
    // it.
    if (session::ReadRamMonitor(728, 1, mode) != 0) {
        main().setmessage("Failed to read fault report mode");
        return false;
    }
    if (!session::Reset_Trip_Info(1, 5)) {
        main().setmessage("Failed to clear fault reporter");
        return false;
    }
    // The mode byte just read decides: only history mode records what bit 7 tells.
    if (mode[0] & 0x01) {
        std::array<std::uint8_t, 1> table{};
        if (session::ReadRamMonitor(234, 1, table) != 0) {
            main().setmessage("Failed to read table type - unprotected data");
            return false;
        }
        // Bit 7 is dropped and the rest kept: mode 0x81 is written back as 0x01. A mode of 0x80
        // has bit 0 clear and does not get here.
        const std::array<std::uint8_t, 1> cleared{static_cast<std::uint8_t>(mode[0] & 0x7F)};
        // A failed write is reported but still counts as done, unlike the failed reads above,
        // since the faults and the reporter data are cleared by then.
        if (session::WriteVecuTable(table[0], 4, 1, cleared) != 0)
            main().setmessage("Failed to reset fault mode MSB");
    }
    return true;
}

void DefaultController::cmdFltRpt_Click() {
    main().setmessage("");
    // Set before the report screen is shown, so that it can already read who called it.
    programData().FltRptCaller = 6;
    main().showFltRpt();
}

void DefaultController::ClearFaultCodes_Click() {
    // Blocks input to the screen until this method returns, through the questions and the
    // controller traffic.
    const Wait clearing(*this);
    auto& s = session::sessionState();
    const ProgramData& d = programData();
    const bool reporter = hasFaultReporter();
    const auto tableMid = static_cast<std::uint8_t>(s.FaultTableMid);
    auto clearWith = [](std::uint8_t mid) { session::dal::clearTable(mid, session::ToolMid); };
    namespace mid = j1587::mid;
    switch (d.ChosenMid) {
    case mid::vehicleController:
        if (askClear(reporter ? "Clear Faults and Fault Reporter data from Vehicle ECU ?"
                              : "Clear Faults from Vehicle ECU ?")) {
            clearWith(tableMid);
            // On failure the screen stays open with the message and LoggedFaults is left as it
            // was, although the clear of the fault table has already been sent.
            if (!clearReporter())
                return;
            s.LoggedFaults = false;
        }
        break;
    case mid::engineController:
        // For an engine of another make any value but 0 refuses the clear, including the -1 that
        // stands for no value. Other engines are asked about whatever their speed.
        if (readPID(mid::engineController, j1587::pid::engineSpeed) != 0 && otherMakeEngine()) {
            platform::MsgBox("The engine must be turned off to clear the fault table.",
                             "Engine Running");
        } else if (askClear(reporter ? "Clear Faults and Fault Reporter data from Engine ECU ?"
                                     : "Clear Fault data from Engine ECU ?")) {
            clearWith(mid::engineController);
            if (!clearReporter())
                return;
            s.LoggedFaults = false;
        }
        break;
    case mid::transmission:
        if (askClear("Clear Faults from Transmission ?")) {
            if (d.TransClearByPid195)
                session::SendClearDiagnostics(mid::transmission);
            else
                clearWith(mid::transmission);
        }
        break;
    case mid::brakesPowerUnit:
    case mid::brakesTrailer1:
    case mid::brakesTrailer2:
    case mid::brakesTrailer3:
    case mid::collisionWarning: {
        static const std::array<std::pair<std::uint8_t, const char*>, 5> questions = {{
            {mid::brakesPowerUnit, "Clear Faults from Brakes, Power Unit ?"},
            {mid::brakesTrailer1, "Clear Faults from Brakes, Trailer 1 ?"},
            {mid::brakesTrailer2, "Clear Faults from Brakes, Trailer 2 ?"},
            {mid::brakesTrailer3, "Clear Faults from Brakes, Trailer 3 ?"},
            {mid::collisionWarning, "Clear Faults from Collision Warning System?"},
        }};
        // At most one row matches, so one question is asked. The name mid here hides the namespace
        // alias of the switch.
        for (const auto& [mid, question] : questions)
            if (mid == d.ChosenMid && askClear(question))
                clearWith(mid);
        break;
    }
    default:
        break;
    }
    // A declined question, a refused clear and an unlisted controller all end here as well, back
    // in the fault codes menu.
    main().showFltMenu();
}

} // namespace tvx3
