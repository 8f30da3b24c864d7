#pragma once

#include "session/sessiondialogs.h"

#include "forms/hourglass.h"

#include <QDialog>

#include <functional>
#include <optional>

class QCloseEvent;
class QShowEvent;
class QHideEvent;

namespace session {

// The connect-error dialog: the three probable reasons and the buttons Retry, Preferences and
// Quit, each of which closes it with its choice; Preferences first runs `preferences` (the
// configuration program), while the dialog stays shown, greyed, taking no input or close. Its
// caption is the program's name and version. While it is shown the pointer is the arrow.
class frmConnectError : public QDialog {
    Q_OBJECT
public:
    explicit frmConnectError(QWidget* parent = nullptr, std::function<void()> preferences = {});

    ConnectErrorChoice choice() const { return choice_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private slots:
    void cmdRetry_Click();
    void cmdPreferences_Click();
    void cmdQuit_Click();

private:
    void closeWith(ConnectErrorChoice choice);

    void setButtonsEnabled(bool on);
    // The arrow in place of the wait's pointer, while the configuration program runs.
    void keepArrow();

    std::function<void()> preferences_;
    ConnectErrorChoice choice_ = ConnectErrorChoice::Quit;
    std::optional<platform::ArrowPointer> arrow_;
    std::optional<platform::ArrowPointer> waitArrow_;
    bool runningPreferences_ = false;
};

// The dialogs' caption: the program's name, two blanks, the version letter and the version,
// with the revision or without it.
QString versionCaption(bool withRevision);

} // namespace session
