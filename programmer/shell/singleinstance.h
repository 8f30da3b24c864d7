#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace qwl3 {

// One running instance per user: a lock file, and a local socket beside it through which a
// second instance asks the running one to come forward.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // folder: the per-user folder of the lock and the socket.
    explicit SingleInstance(const QString& folder, QObject* parent = nullptr);

    // True when this is the only instance; it then listens for raise requests.
    bool acquire();
    // Asks the running instance to come forward; true when it was reached.
    bool raiseRunning();

    // Called in the running instance when another one asks it to come forward.
    std::function<void()> onRaise;

    // The per-user folder programs use: the runtime folder, else the temporary folder.
    static QString defaultFolder();

private:
    QString socketPath() const;

    QString folder_;
    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<QLocalServer> server_;
};

} // namespace qwl3
