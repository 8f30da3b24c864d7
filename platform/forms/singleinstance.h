#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace platform {

// One running instance of a program per user: a lock file in the user's runtime folder, and a
// local socket beside it through which a second start asks the running one to come forward.
// Whatever settings profile a start uses, the user's runtime folder decides.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // program: the name the lock and the socket carry ("qwl3", "tvx3").
    explicit SingleInstance(const QString& program, QObject* parent = nullptr);
    // The same in another folder.
    SingleInstance(const QString& program, const QString& folder, QObject* parent = nullptr);

    // True when this is the only instance; it then listens for raise requests.
    bool acquire();
    // Asks the running instance to come forward; true when it was reached.
    bool raiseRunning();

    // Called in the running instance when another one asks it to come forward.
    std::function<void()> onRaise;

    // The user's runtime folder ($XDG_RUNTIME_DIR), else the temporary folder.
    static QString runtimeFolder();

private:
    QString filePath(const char* suffix) const;

    QString program_;
    QString folder_;
    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<QLocalServer> server_;
};

// What a running program does when asked to come forward: what waits for the technician comes
// forward, raised and made active: its modal window shown last, over the main window as the
// program last showed it (restored from the task bar's minimised state, a maximised one staying
// maximised); else the main window. A window the program has not shown yet stays unshown.
void bringForward(QWidget* mainWindow);

// While it lives, every window the program shows stays above all others and is made active: a
// second start's box, in sight whatever the running program shows.
class AboveEverything : public QObject {
public:
    AboveEverything();
    ~AboveEverything() override;
    AboveEverything(const AboveEverything&) = delete;
    AboveEverything& operator=(const AboveEverything&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace platform
