/*
 * Shows the trip log on a screen and lets the user reset, save or print it. The first activation
 * loads it: readTrips fetches the data, records::Load_Trips builds the lines, and the screen keeps
 * both the lines and their joined text. Saving uses the text and printing uses the lines, so the
 * two must be replaced together. A load or reset runs inside loadFrame, which keeps the buttons
 * disabled and the link on meanwhile.
 */
#include "diagnostics/records/vehicledatalog.h"

#include "diagnostics/records/logfile.h"
#include "diagnostics/records/recordtext.h"
#include "diagnostics/records/tripreads.h"
#include "diagnostics/shell/faultreport.h"
#include "diagnostics/shell/mdimain.h"
#include "diagnostics/shell/programdata.h"
#include "diagnostics/shell/registerscreens.h"
#include "diagnostics/shell/textprint.h"

#include "session/dalform.h"
#include "session/sessionstate.h"
#include "session/utility.h"

#include "codec/cp1252.h"
#include "forms/dialogs.h"
#include "forms/help.h"
#include "forms/msgbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>

#include <initializer_list>
#include <vector>

namespace tvx3::records {

namespace {

constexpr int ResetCommand = 2;
constexpr int ResetReference = 20;
// Three waits of 500 ms make 1.5 seconds after a confirmed reset; readTrips adds its own 500 ms
// before the first read.
constexpr int ResetWaits = 3;
constexpr int ResetWaitMs = 500;
// The last line of page 1, and the first counter line of page 2.
constexpr int PageOneLast = 51;
// Has to follow directly on the last line of page 1, or printed lines would be lost or repeated.
constexpr int PageTwoFirst = 52;

// The buttons share left edge, width and height; only the top differs.
QPushButton* button(QWidget* parent, const char* name, const char* caption, int top,
                    const char* family = "Arial") {
    auto* b = placed<QPushButton>(parent, name, {120, top, 1575, 495});
    b->setText(caption);
    QFont font(family);
    font.setPointSizeF(9.75);
    b->setFont(font);
    return b;
}

void printError() {
    platform::MsgBox("An error occurred while attempting to Print.  Make sure printer is on line "
                     "and ready, then try again.");
}

// The log is kept as code page 1252 bytes, so it needs converting before Qt shows or prints it.
QString shownText(const std::string& bytes) {
    return QString::fromStdString(platform::cp1252ToUtf8(bytes));
}

} // namespace

VehicleDataLog::VehicleDataLog(MDIMain& main) : Screen(main) {
    setObjectName("VehicleDataLog");
    Text1_ = recordText(this, {120, 120, 7452, 6228}, 8.25);
    auto* frame = placed<QWidget>(this, "ButtonFrame", {7680, 120, 1815, 6255});
    cmdReset_ = button(frame, "cmdReset", "Reset", 240);
    Save_ = button(frame, "Save", "Save", 960);
    Command1_ = button(frame, "Command1", "Print", 1680, "MS Sans Serif");
    Back_ = button(frame, "Back", "Back", 3480);
    setHint(Back_, "Back");
    setHint(cmdReset_, "Reset", 182);
    setHint(Save_, "Save", 186);
    setPromptArea(frame);
    setColumns(Text1_, frame);
    connect(cmdReset_, &QPushButton::clicked, this, &VehicleDataLog::cmdReset_Click);
    connect(Save_, &QPushButton::clicked, this, &VehicleDataLog::Save_Click);
    connect(Command1_, &QPushButton::clicked, this, &VehicleDataLog::Command1_Click);
    connect(Back_, &QPushButton::clicked, this, &VehicleDataLog::Back_Click);
}

void VehicleDataLog::Form_Activate() {
    if (activated_)
        return;
    // Set before the load starts, so that another activation, even one during the load, does not
    // start a second.
    activated_ = true;
    loadFrame([this] { Load_Trips(); });
}

// All four buttons are off while the body runs, so no click can start another load or leave the
// screen halfway. The inner block ends the wait state and the link before the buttons come back.
void VehicleDataLog::loadFrame(const std::function<void()>& body) {
    const std::vector<QPushButton*> held{Back_, Save_, cmdReset_, Command1_};
    for (QPushButton* b : held)
        b->setEnabled(false);
    {
        const Wait reading(*this);
        const session::LinkOn linkOn{session::EecuMid, session::VecuMid};
        body();
    }
    for (QPushButton* b : held)
        b->setEnabled(true);
}

void VehicleDataLog::Load_Trips() {
    const TripLoad load = readTrips(softwareStep());
    // Done for an incomplete load too: what was read is shown, the rest is N/A, and the status
    // line tells of the failure.
    lines_ = records::Load_Trips(load.readings, unitNames(), unitFactors());
    text_ = logText(lines_);
    Text1_->setPlainText(shownText(text_));
    if (!load.complete)
        main().setmessage(TripReadFailed);
}

void VehicleDataLog::cmdReset_Click() {
    if (platform::MsgBox("Are you sure you want to reset the trip data?", "Reset Trip",
                         platform::MsgBoxButtons::YesNo) != platform::MsgBoxResult::Yes)
        return;
    // The early return leaves only this lambda, so loadFrame still enables the buttons again.
    // Without a confirmed reset the old log stays on the screen.
    loadFrame([this] {
        const session::ResetOutcome outcome = session::Reset_Trip(ResetCommand, ResetReference);
        if (outcome == session::ResetOutcome::NoReply)
            session::showMessage("Failed to reset trip", "Reset Trip");
        if (outcome != session::ResetOutcome::Confirmed) {
            main().setmessage("Trip data not reset");
            return;
        }
        for (int i = 0; i < ResetWaits; ++i)
            session::DelayWithEvents(ResetWaitMs);
        Load_Trips();
    });
}

std::string VehicleDataLog::printedPage(int n) const {
    const ProgramData& d = programData();
    const std::string version = session::sessionState().VecuSoftwareVersion.substr(0, 6);
    std::string page = "Chassis Serial Number " + d.ChassisSerialNumber + "\r\n" + "VIN " +
                       d.VehicleVIN + "\r\n" + "K-DOR Software Version " + version + "\r\n";
    const auto add = [&](int first, int last) {
        for (int line = first; line <= last; ++line) {
            const std::string& l = lines_[static_cast<std::size_t>(line - 1)];
            if (l != HiddenLine)
                page += l + "\r\n";
        }
    };
    if (n == 1) {
        add(1, PageOneLast);
    } else {
        page += "\r\n";
        add(1, 2);
        add(PageTwoFirst, LogLineCount);
    }
    return page + "\r\nPage " + std::to_string(n) + " of 2\r\n";
}

void VehicleDataLog::Command1_Click() {
    if (!printTextPages(this, 2, [this](int n) { return shownText(printedPage(n)); }))
        printError();
}

// Writes the stored bytes, not the converted text on the screen. The status line changes only when
// saveLogFile returns true.
void VehicleDataLog::Save_Click() {
    if (saveLogFile(this, text_, ".TRP", "Trip Files (*.trp);;All Files (*)"))
        main().setmessage("Vehicle data log saved");
}

void VehicleDataLog::Back_Click() {
    // The menu comes back as it was left, the status line empty.
    MDIMain& window = main();
    window.open(shell::DiagnosticTools);
    window.setmessage("");
}

} // namespace tvx3::records
