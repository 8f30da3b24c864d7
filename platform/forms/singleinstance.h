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

// What a running program does when asked to come forward: its main window restored (also from
// the task bar's minimised state), raised and made active.
void bringForward(QWidget* window);

} // namespace platform
