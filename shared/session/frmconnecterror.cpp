#include "session/frmconnecterror.h"

#include "session/sessionstate.h"

#include "forms/busystate.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace session {

namespace {

QLabel* addLine(QVBoxLayout* layout, const QString& name, const QString& text, int indent = 0) {
    auto* label = new QLabel(text);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setIndent(indent);
    layout->addWidget(label);
    return label;
}

} // namespace

QString versionCaption(bool withRevision) {
    const SessionState& s = sessionState();
    QString version = QString::number(s.Version.major) + "." + QString::number(s.Version.minor);
    if (withRevision)
        version += "." + QString::number(s.Version.revision);
    return QString::fromStdString(s.profile().programName) + "  " +
           QChar(s.profile().versionLetter) + version;
}

frmConnectError::frmConnectError(QWidget* parent, std::function<void()> preferences)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      preferences_(std::move(preferences)) {
    setObjectName("frmConnectError");
    setWindowTitle(versionCaption(true));
    setModal(true);

    const QString name = QString::fromStdString(sessionState().profile().programName);
    auto* layout = new QVBoxLayout(this);
    addLine(layout, "lblIntro",
            name + " could not connect to K-DOR.  This is probably due to one of the following "
                   "reasons:");
    addLine(layout, "lblReason1", "1. The PC is not properly connected to the vehicle.");
    addLine(layout, "lblAction1", "Check the connection and click \"Retry.\"", 16);
    addLine(layout, "lblReason2", "2. The key is not turned on.");
    addLine(layout, "lblAction2", "Turn the key on and click \"Retry.\"", 16);
    addLine(layout, "lblReason3", "3. The communication link is not configured properly.");
    addLine(layout, "lblAction3", "Click \"Preferences\" to configure the communication link.", 16);
    // What the datalink said about the failed open, as it said it.
    if (const std::string& detail = sessionState().ConnectErrorDetail; !detail.empty())
        addLine(layout, "lblDetail", QString::fromStdString(detail));

    auto* buttons = new QHBoxLayout;
    auto addButton = [&](const char* objectName, const QString& text) {
        auto* b = new QPushButton(text);
        b->setObjectName(objectName);
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    connect(addButton("cmdRetry", "Retry"), &QPushButton::clicked, this,
            &frmConnectError::cmdRetry_Click);
    connect(addButton("cmdPreferences", "Preferences"), &QPushButton::clicked, this,
            &frmConnectError::cmdPreferences_Click);
    connect(addButton("cmdQuit", "Quit"), &QPushButton::clicked, this,
            &frmConnectError::cmdQuit_Click);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void frmConnectError::showEvent(QShowEvent* event) {
    if (!arrow_)
        arrow_.emplace();
    QDialog::showEvent(event);
}

void frmConnectError::hideEvent(QHideEvent* event) {
    arrow_.reset();
    QDialog::hideEvent(event);
}

void frmConnectError::closeEvent(QCloseEvent* event) {
    if (runningPreferences_) {
        event->ignore(); // closes with Preferences once the configuration program has ended
        return;
    }
    QDialog::closeEvent(event);
}

void frmConnectError::cmdRetry_Click() {
    closeWith(ConnectErrorChoice::Retry);
}

void frmConnectError::cmdPreferences_Click() {
    if (runningPreferences_)
        return; // closes with Preferences once the configuration program has ended
    if (preferences_) {
        const platform::BusyState busy(this, platform::BusyState::Pointer::AsItIs);
        setButtonsEnabled(false);
        runningPreferences_ = true;
        // The wait for the program shows the busy pointer as it begins; this dialog, shown
        // throughout, keeps the arrow.
        QMetaObject::invokeMethod(this, &frmConnectError::keepArrow, Qt::QueuedConnection);
        preferences_();
        waitArrow_.reset();
        runningPreferences_ = false;
        setButtonsEnabled(true);
    }
    closeWith(ConnectErrorChoice::Preferences);
}

void frmConnectError::keepArrow() {
    if (runningPreferences_)
        waitArrow_.emplace(); // asked for after the wait's pointer, so it shows in its place
}

void frmConnectError::cmdQuit_Click() {
    closeWith(ConnectErrorChoice::Quit);
}

void frmConnectError::setButtonsEnabled(bool on) {
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setEnabled(on);
}

void frmConnectError::closeWith(ConnectErrorChoice choice) {
    choice_ = choice;
    accept();
}

} // namespace session
