#include "diagnostics/shell/utilitiesmenu.h"

#include "diagnostics/shell/mdimain.h"
#include "diagnostics/shell/programdata.h"

#include "session/configmgr.h"
#include "session/dalcorelibrary.h"
#include "session/int_dll.h"
#include "session/sessionstate.h"
#include "session/settings.h"
#include "session/utility.h"

#include "forms/dialogs.h"
#include "forms/hourglass.h"
#include "forms/msgbox.h"
#include "forms/twips.h"

#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

namespace tvx3 {

namespace {

const QString SnapshotFilter = "All Files (*);;Snapshot Files (*.prm *.PRM)";

bool pointerIsArrow() {
    return QGuiApplication::overrideCursor() == nullptr;
}

QPushButton* menuButton(const char* name, const QString& caption) {
    auto* b = new QPushButton(caption);
    b->setObjectName(name);
    b->setFixedSize(platform::twipsToPixels(2892), platform::twipsToPixels(450));
    return b;
}

// The file's lines, each ended by CR LF; nothing when it cannot be read.
std::optional<QByteArray> readLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray text;
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        text += line + "\r\n";
    }
    return text;
}

} // namespace

UtilitiesMenu::UtilitiesMenu(MDIMain& main)
    : Screen(main), Command1_(menuButton("Command1", "Display Parameter Snapshot(s)")),
      Command2_(menuButton("Command2", "Print Parameter Snapshot(s)")),
      btnPrefs_(menuButton("btnPrefs", "Preferences")), Back_(menuButton("Back", "Back")),
      Text1_(new QPlainTextEdit) {
    setObjectName("UtilitiesMenu");
    auto* layout = new QHBoxLayout(this);
    auto* left = new QWidget;
    left->setObjectName("LeftFrame");
    auto* ll = new QVBoxLayout(left);
    Text1_->setObjectName("Text1");
    Text1_->setReadOnly(true);
    Text1_->setFont(QFont("Courier New", 8));
    Text1_->setLineWrapMode(QPlainTextEdit::NoWrap);
    Text1_->setFixedSize(platform::twipsToPixels(6135), platform::twipsToPixels(5295));
    ll->addWidget(Text1_);
    ll->addStretch(1);
    layout->addWidget(left, 1);
    auto* buttons = new QWidget;
    buttons->setObjectName("ButtonFrame");
    buttons->setFixedWidth(platform::twipsToPixels(3135));
    auto* bl = new QVBoxLayout(buttons);
    for (QPushButton* b : {Command1_, Command2_, btnPrefs_, Back_})
        bl->addWidget(b);
    bl->addStretch(1);
    btnPrefs_->setDefault(true);
    layout->addWidget(buttons);
    setHint(Command1_, "Display Parameter Snapshot(s)", 189);
    setHint(Command2_, "Print Parameter Snapshot(s)", 177);
    setHint(btnPrefs_, "Select Preferences", 198);
    setHint(Back_, "Back");
    setPromptArea(buttons);
    connect(Command1_, &QPushButton::clicked, this, &UtilitiesMenu::Command1_Click);
    connect(Command2_, &QPushButton::clicked, this, &UtilitiesMenu::Command2_Click);
    connect(btnPrefs_, &QPushButton::clicked, this, &UtilitiesMenu::btnPrefs_Click);
    connect(Back_, &QPushButton::clicked, this, &UtilitiesMenu::Back_Click);
    programData().PromptText.assign(1, ' '); // not = " ": GCC 12 warns falsely at -O2
    main.setmessage(" ");
}

void UtilitiesMenu::Command1_Click() {
    if (!pointerIsArrow())
        return;
    const QString path = platform::getOpenFileName(this, QString(), QString(), SnapshotFilter);
    if (path.isEmpty())
        return;
    platform::Hourglass hourglass;
    Text1_->clear();
    if (const auto text = readLines(path))
        Text1_->setPlainText(QString::fromLatin1(*text));
}

void UtilitiesMenu::Command2_Click() {
    if (!pointerIsArrow())
        return;
    auto fail = [](const QString& description) {
        platform::MsgBox(description, "Print Parameter Snapshots", platform::MsgBoxButtons::OK,
                         platform::MsgBoxIcon::Critical);
    };
    const QString path = platform::getOpenFileName(this, QString(), QString(), SnapshotFilter);
    if (path.isEmpty())
        return fail("Cancel was selected.");
    std::optional<QByteArray> text;
    {
        platform::Hourglass hourglass;
        text = readLines(path);
    }
    if (!text)
        return fail("File not found");
    QPrinter printer;
    if (!platform::choosePrinter(this, printer))
        return fail("Cancel was selected.");
    platform::Hourglass hourglass;
    QTextDocument document(QString::fromLatin1(*text));
    document.setDefaultFont(QFont("Courier New", 8));
    document.print(&printer);
}

void UtilitiesMenu::btnPrefs_Click() {
    auto& s = session::sessionState();
    const session::SessionSettings before = s.settings;
    if (session::RunConfigurationManager())
        session::ReadSettings();
    const session::SessionSettings& now = s.settings;
    // Any link setting that changed reopens the link.
    const bool linkChanged =
        now.DeviceId != before.DeviceId || now.PortNumber != before.PortNumber ||
        now.ConnectionType != before.ConnectionType || now.VendorDll != before.VendorDll;
    bool open = s.PortOpen;
    if (linkChanged) {
        session::CloseDatalinkPort();
        s.settings.UseRP1210A = s.settings.ConnectionType != 1;
        session::PumpEvents();
        open = s.settings.UseRP1210A
                   ? session::OpenRP1210Port(s.settings.VendorDll, s.settings.DeviceId,
                                             s.settings.Rp1210Echo ? 1 : 0)
                   : session::OpenSerialPort(s.settings.PortNumber);
    }
    session::PumpEvents();
    if (open) {
        session::dal::initMID(session::ToolMid);
        session::dal::initMID(session::SecondToolMid);
        session::dal::flushNewMessages();
    }
    s.PortOpen = open;
    s.LinkUp = open;
    if (now.UnitsIndex != before.UnitsIndex) {
        session::SetUnitFlags(now.UnitsIndex);
        session::SetGlobalVars();
    }
    main().setmessage("");
    for (QPushButton* b : {Command1_, Command2_, btnPrefs_, Back_})
        b->setEnabled(true);
}

void UtilitiesMenu::Back_Click() {
    if (!pointerIsArrow())
        return;
    main().setmessage("");
    main().showMainMenu();
}

} // namespace tvx3
