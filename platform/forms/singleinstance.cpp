#include "forms/singleinstance.h"

#include <QApplication>
#include <QDir>
#include <QLocalSocket>
#include <QWidget>
#include <QWindow>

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

namespace {

void restoreShown(QWidget* window) {
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();
    window->activateWindow();
}

} // namespace

void bringForward(QWidget* mainWindow) {
    if (mainWindow->isVisible())
        restoreShown(mainWindow);
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != nullptr && modal != mainWindow && modal->isVisible())
        restoreShown(modal);
}

AboveEverything::AboveEverything() {
    QCoreApplication::instance()->installEventFilter(this);
}

AboveEverything::~AboveEverything() {
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool AboveEverything::eventFilter(QObject* watched, QEvent* event) {
    // A window's own show event comes before the window system maps it.
    if (event->type() == QEvent::Show && !event->spontaneous() && watched->isWindowType()) {
        auto* window = static_cast<QWindow*>(watched);
        window->setFlags(window->flags() | Qt::WindowStaysOnTopHint);
        window->requestActivate();
    }
    return false;
}

} // namespace platform
