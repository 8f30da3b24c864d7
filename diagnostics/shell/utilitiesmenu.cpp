/*
 * Builds a menu screen from a constant table of buttons beside a read-only text pane, and handles
 * the clicks. Display and print share one file chooser and one reader; the first fills the pane,
 * the second goes on to a printer. Preferences copies the settings, runs the configuration
 * program, and compares old with new to decide what must be set up again. It greys the buttons
 * while it works, whereas the other handlers ignore a click while an override pointer is set.
 */
#include "diagnostics/shell/utilitiesmenu.h"

#include "diagnostics/shell/mdimain.h"
#include "diagnostics/shell/programdata.h"

#include "diagnostics/livedata/snapshot.h"

#include "session/configmgr.h"
#include "session/dalcorelibrary.h"
#include "session/int_dll.h"
#include "session/sessionstate.h"
#include "session/settings.h"
#include "session/utility.h"

#include "forms/dialogs.h"
#include "forms/hourglass.h"
#include "forms/msgbox.h"

#include <QFont>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTextDocument>

#include <filesystem>

namespace tvx3 {

namespace {

// SnapshotFiles repeats the second entry of SnapshotFilter to name the filter chosen at first, so
// the two texts must be changed together.
const QString SnapshotFilter = "All Files (*);;Snapshot Files (*.prm *.PRM)";
const QString SnapshotFiles = "Snapshot Files (*.prm *.PRM)";

// The open dialog of Display and Print: where the monitor writes the snapshots, the snapshot
// filter first.
QString chooseSnapshot(QWidget* parent) {
    const QString folder = QString::fromStdString(::livedata::snapshotFolder().string());
    return platform::getOpenFileName(parent, QString(), folder, SnapshotFilter, SnapshotFiles);
}

// True when no override pointer is set in the application. The handlers use it as a guard: a click
// that arrives during work under such a pointer is dropped.
bool pointerIsArrow() {
    return QGuiApplication::overrideCursor() == nullptr;
}

using screens::HubKey;
using screens::HubRow;

// In twips. A button begins at 120 and is 2892 wide, so it ends at 3012, inside this width.
constexpr int UtilitiesButtonFrameWidth = 3135;

// The buttons differ only in their top. The rows use tops 600 apart, which leaves 150 twips
// between buttons 450 high.
constexpr screens::TwipsRect utilitiesColumn(int top) {
    return {120, top, 2892, 450};
}

// The names are keys as well: the constructor fetches each button by its name to connect it, and
// the parent text matches the frame created there. Renaming one here means changing it there too.
constexpr HubRow UtilitiesRows[] = {
    {.name = "Command1",
     .caption = "Display Parameter Snapshot(s)",
     .place = utilitiesColumn(240),
     .help = "Display Parameter Snapshot(s)",
     .topic = 189,
     .parent = "ButtonFrame"},
    {.name = "Command2",
     .caption = "Print Parameter Snapshot(s)",
     .place = utilitiesColumn(840),
     .help = "Print Parameter Snapshot(s)",
     .topic = 177,
     .parent = "ButtonFrame"},
    {.name = "btnPrefs",
     .caption = "Preferences",
     .place = utilitiesColumn(1440),
     .help = "Select Preferences",
     .topic = 198,
     .key = HubKey::Default,
     .parent = "ButtonFrame"},
    {.name = "Back",
     .caption = "Back",
     .place = utilitiesColumn(2040),
     .help = "Back",
     .parent = "ButtonFrame"},
};

// The file's lines, each ended by CR LF, or why it could not be read.
::livedata::SnapshotLines readLines(const QString& path) {
    return ::livedata::readSnapshotLines(std::filesystem::path(path.toStdString()));
}

} // namespace

std::span<const HubRow> UtilitiesMenu::rows() {
    return UtilitiesRows;
}

UtilitiesMenu::UtilitiesMenu(MDIMain& main) : Screen(main) {
    setObjectName("UtilitiesMenu");
    auto* left = placed<QWidget>(this, "LeftFrame", {});
    Text1_ = placed<QPlainTextEdit>(left, "Text1", {120, 120, 6135, 5295});
    Text1_->setReadOnly(true);
    Text1_->setFont(QFont("Courier New", 8));
    // Without wrapping, a long line stays one line and the columns of the fixed-width font stay
    // aligned.
    Text1_->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* buttons = placed<QWidget>(this, "ButtonFrame", {0, 0, UtilitiesButtonFrameWidth, 0});
    setColumns(left, buttons);
    // Comes after the frames, since the rows name ButtonFrame as their parent.
    hub_ = new screens::Hub(this, UtilitiesRows, {});
    hub_->defaultButton()->setDefault(true);
    setHints(*hub_);
    setPromptArea(buttons);
    connect(hub_->button("Command1"), &QPushButton::clicked, this, &UtilitiesMenu::Command1_Click);
    connect(hub_->button("Command2"), &QPushButton::clicked, this, &UtilitiesMenu::Command2_Click);
    connect(hub_->button("btnPrefs"), &QPushButton::clicked, this, &UtilitiesMenu::btnPrefs_Click);
    connect(hub_->button("Back"), &QPushButton::clicked, this, &UtilitiesMenu::Back_Click);
    programData().PromptText.assign(1, ' '); // not = " ": GCC 12 warns falsely at -O2
    main.setmessage(" ");
}

void UtilitiesMenu::Command1_Click() {
    if (!pointerIsArrow())
        return;
    const QString path = chooseSnapshot(this);
    if (path.isEmpty())
        return;
    // Set only after the file dialog has closed, so the technician chooses with the normal
    // pointer.
    platform::Hourglass hourglass;
    // Cleared before the read, so a file that cannot be read leaves an empty pane and not the
    // previous snapshot.
    Text1_->clear();
    const ::livedata::SnapshotLines read = readLines(path);
    if (read.text)
        Text1_->setPlainText(
            QString::fromLatin1(read.text->data(), static_cast<qsizetype>(read.text->size())));
    else if (read.failure == ::livedata::SnapshotTooLarge)
        main().setmessage(
            QString::fromStdString(read.failure)); // other failures end silently, as a cancel does
}

void UtilitiesMenu::Command2_Click() {
    if (!pointerIsArrow())
        return;
    // Returns void, which lets the slot report and leave in one statement. Unlike the display,
    // printing reports a cancel and every read failure in a message box.
    auto fail = [](const QString& description) {
        platform::MsgBox(description, "Print Parameter Snapshots", platform::MsgBoxButtons::OK,
                         platform::MsgBoxIcon::Critical);
    };
    const QString path = chooseSnapshot(this);
    if (path.isEmpty())
        return fail("Cancel was selected.");
    ::livedata::SnapshotLines read;
    {
        // The inner block ends the hourglass before a message box or the printer dialog can open;
        // a second one covers the printing itself.
        platform::Hourglass hourglass;
        read = readLines(path);
    }
    if (!read.text)
        return fail(QString::fromStdString(read.failure));
    QPrinter printer;
    if (!platform::choosePrinter(this, printer))
        return fail("Cancel was selected.");
    platform::Hourglass hourglass;
    QTextDocument document(
        QString::fromLatin1(read.text->data(), static_cast<qsizetype>(read.text->size())));
    // Set before printing because the layout depends on it. The document has no page size of its
    // own, so print() divides it into pages for the chosen printer.
    document.setDefaultFont(QFont("Courier New", 8));
    document.print(&printer);
}

void UtilitiesMenu::btnPrefs_Click() {
    auto& s = session::sessionState();
    // A copy, not a reference: the settings are read again in place, and a reference would compare
    // them with themselves.
    const session::SessionSettings before = s.settings;
    // The configuration program's wait and the link's exchanges pump events: the menu takes
    // no click meanwhile, greyed.
    const Wait waiting(*this);
    hub_->setAllEnabled(false);
    // When the configuration program returns false nothing is read again. The comparisons below
    // then find the settings as they were, unless something else changed them meanwhile.
    if (session::RunConfigurationManager())
        session::ReadSettings();
    const session::SessionSettings& now = s.settings;
    // Any link setting that changed reopens the link.
    const bool linkChanged =
        now.DeviceId != before.DeviceId || now.PortNumber != before.PortNumber ||
        now.ConnectionType != before.ConnectionType || now.VendorDll != before.VendorDll;
    if (linkChanged) {
        // Both session flags take the result of the reopening, and only after the pending events
        // have been handled.
        const bool open = session::ReopenDatalink(session::ReopenReport::OpenCodes);
        session::PumpEvents();
        s.PortOpen = open;
        s.LinkUp = open;
    } else if (s.PortOpen) {
        // The link settings are unchanged and the port is open: the link is kept, but the tool's
        // stores are registered again before it is marked as up.
        session::PumpEvents();
        session::RegisterToolStores();
        s.LinkUp = true;
    } else {
        s.LinkUp = false;
    }
    // Independent of the link: changing only the units skips the reopening and still runs this.
    if (now.UnitsIndex != before.UnitsIndex) {
        session::SetUnitFlags(now.UnitsIndex);
        session::SetGlobalVars();
    }
    main().setmessage("");
    // Last, so that no button takes a click before the link and the units are settled.
    hub_->setAllEnabled(true);
}

void UtilitiesMenu::Back_Click() {
    if (!pointerIsArrow())
        return;
    main().setmessage("");
    main().showMainMenu();
}

} // namespace tvx3
