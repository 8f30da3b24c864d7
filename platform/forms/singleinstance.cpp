#include "forms/singleinstance.h"

#include <QDir>
#include <QLocalSocket>
#include <QWidget>

#include <unistd.h>

namespace platform {

SingleInstance::SingleInstance(const QString& program, QObject* parent)
    : SingleInstance(program, runtimeFolder(), parent) {}

SingleInstance::SingleInstance(const QString& program, const QString& folder, QObject* parent)
    : QObject(parent), program_(program), folder_(folder) {}

QString SingleInstance::runtimeFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists())
        return runtime;
    return QDir::tempPath();
}

QString SingleInstance::filePath(const char* suffix) const {
    // The user id keeps users apart where they share the temporary folder.
    return QDir(folder_).filePath(
        QStringLiteral("%1-%2.%3").arg(program_).arg(getuid()).arg(QLatin1String(suffix)));
}

bool SingleInstance::acquire() {
    QDir().mkpath(folder_);
    lock_ = std::make_unique<QLockFile>(filePath("lock"));
    lock_->setStaleLockTime(0);
    if (!lock_->tryLock(0)) {
        lock_.reset();
        return false;
    }
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(filePath("sock"));
    server_->listen(filePath("sock"));
    connect(server_.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = server_->nextPendingConnection()) {
            peer->deleteLater();
            if (onRaise)
                onRaise();
        }
    });
    return true;
}

bool SingleInstance::raiseRunning() {
    QLocalSocket socket;
    socket.connectToServer(filePath("sock"));
    if (!socket.waitForConnected(2000))
        return false;
    socket.disconnectFromServer();
    return true;
}

void bringForward(QWidget* window) {
    window->showNormal();
    window->raise();
    window->activateWindow();
}

} // namespace platform
