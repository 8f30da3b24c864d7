#include "forms/singleinstance.h"

#include "process/process.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

// The lines of the exchange: the asking side's request, its word that its box is up before the
// answer came, and the answer.
constexpr char RaiseLine[] = "raise\n";
constexpr char LateLine[] = "late\n";
constexpr char RaisedLine[] = "raised\n";

// A request is answered after this long even when what it waits for has not come: within the
// time the asking side waits.
constexpr int AnswerLimitMs = RaiseAnswerMs - 1000;
// How long bringForward waits for the window system, per step.
constexpr int WindowSystemLimitMs = 1500;
constexpr int PollMs = 10;

// The program's shown windows that bringForward brings back: the main window first, then the
// modal windows, the active one last.
std::vector<QPointer<QWidget>> shownWindows(QWidget* mainWindow) {
    std::vector<QPointer<QWidget>> windows;
    if (mainWindow != nullptr && mainWindow->isVisible())
        windows.emplace_back(mainWindow);
    QWidget* active = QApplication::activeModalWidget();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != mainWindow && w != active && w->isVisible() && w->isModal())
            windows.emplace_back(w);
    if (active != nullptr && active != mainWindow && active->isVisible())
        windows.emplace_back(active);
    return windows;
}

bool shownNormal(const QWidget* w) {
    return !w->isMinimized() && w->windowHandle() != nullptr && w->windowHandle()->isExposed();
}

void restore(QWidget* w) {
    if (w->isMinimized())
        w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
}

// bringForward's steps, one after the other as the window system takes them.
class Forwarding : public QObject {
public:
    Forwarding(QWidget* mainWindow, std::function<void()> done)
        : main_(mainWindow), windows_(shownWindows(mainWindow)), done_(std::move(done)) {
        connect(&poll_, &QTimer::timeout, this, &Forwarding::step);
        poll_.start(PollMs);
        step();
    }

private:
    enum class Stage { Start, Minimising, Restoring, Done };

    bool all(bool (*holds)(const QWidget*)) const {
        return std::all_of(windows_.begin(), windows_.end(),
                           [holds](const QPointer<QWidget>& w) { return w.isNull() || holds(w); });
    }

    void next(Stage stage) {
        stage_ = stage;
        clock_.start();
    }

    void step() {
        switch (stage_) {
        case Stage::Start: {
            // A window manager restores a main window's modal windows with it, but restores
            // nothing when one of them is already in sight: then they all go down together first.
            const bool mainDown = !main_.isNull() && main_->isVisible() && main_->isMinimized();
            const bool modalUp =
                std::any_of(windows_.begin(), windows_.end(), [this](const QPointer<QWidget>& w) {
                    return !w.isNull() && w != main_ && !w->isMinimized();
                });
            if (!mainDown || !modalUp) {
                restoreAll();
                return;
            }
            for (const QPointer<QWidget>& w : windows_)
                if (!w.isNull() && w != main_ && !w->isMinimized())
                    w->setWindowState(w->windowState() | Qt::WindowMinimized);
            next(Stage::Minimising);
            return;
        }
        case Stage::Minimising:
            if (all([](const QWidget* w) { return w->isMinimized(); }) ||
                clock_.hasExpired(WindowSystemLimitMs))
                restoreAll();
            return;
        case Stage::Restoring:
            if (all(shownNormal) || clock_.hasExpired(WindowSystemLimitMs))
                finish();
            return;
        case Stage::Done:
            return;
        }
    }

    void restoreAll() {
        for (const QPointer<QWidget>& w : windows_)
            if (!w.isNull())
                restore(w);
        QWidget* top = nullptr;
        for (const QPointer<QWidget>& w : windows_)
            if (!w.isNull() && w->isVisible()) {
                w->raise();
                top = w;
            }
        if (top != nullptr)
            top->activateWindow();
        next(Stage::Restoring);
    }

    void finish() {
        next(Stage::Done);
        poll_.stop();
        if (done_)
            done_();
        deleteLater();
    }

    QPointer<QWidget> main_;
    std::vector<QPointer<QWidget>> windows_;
    std::function<void()> done_;
    QTimer poll_;
    QElapsedTimer clock_;
    Stage stage_ = Stage::Start;
};

} // namespace

// Windows shown while a second start's box is up take neither the keyboard nor the activation;
// when it goes they may again, and the window that waits for the technician is made active.
class ForwardRequests::QuietWindows : public QObject {
public:
    QuietWindows() { QCoreApplication::instance()->installEventFilter(this); }
    ~QuietWindows() override {
        if (QCoreApplication* app = QCoreApplication::instance())
            app->removeEventFilter(this);
        QWindow* last = nullptr;
        for (const QPointer<QWindow>& window : quieted_) {
            if (window.isNull())
                continue;
            window->setProperty("_q_showWithoutActivating", false);
            window->setFlag(Qt::WindowDoesNotAcceptFocus, false);
            if (window->isVisible())
                last = window;
        }
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && modal->isVisible())
            modal->activateWindow();
        else if (last != nullptr)
            last->requestActivate();
    }
    QuietWindows(const QuietWindows&) = delete;
    QuietWindows& operator=(const QuietWindows&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A window's own show event comes before the window system maps it.
        if (event->type() == QEvent::Show && !event->spontaneous() && watched->isWindowType()) {
            auto* window = static_cast<QWindow*>(watched);
            window->setProperty("_q_showWithoutActivating", true);
            window->setFlag(Qt::WindowDoesNotAcceptFocus, true);
            quieted_.emplace_back(window);
        }
        return false;
    }

private:
    std::vector<QPointer<QWindow>> quieted_;
};

// One request to come forward, from its connection to its end.
class ForwardRequests::Request : public QObject {
public:
    explicit Request(QLocalSocket* peer) : peer(peer) { peer->setParent(this); }

    QLocalSocket* peer;
    QPointer<QLocalSocket> child; // to the program this one waits for
    QTimer limit;
    bool asked = false;
    bool late = false;     // the asking side's box was up before the answer
    bool waiting = false;  // the program this one waits for has not answered yet
    bool answered = false; // answered, or left for the end when late
};

ForwardRequests::ForwardRequests(BringForward bring) : bring_(std::move(bring)) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = server_.nextPendingConnection())
            serve(peer);
    });
}

ForwardRequests::~ForwardRequests() = default;

bool ForwardRequests::listen(const QString& path) {
    QLocalServer::removeServer(path);
    return server_.listen(path);
}

void ForwardRequests::serve(QLocalSocket* peer) {
    auto owned = std::make_unique<Request>(peer);
    Request* request = owned.get();
    requests_.push_back(std::move(owned));
    request->limit.setSingleShot(true);
    connect(&request->limit, &QTimer::timeout, request, [this, request] { answer(*request); });
    const auto read = [this, request] {
        // All that has come first: a request read together with the word that the box is up
        // came late.
        bool raise = false;
        while (request->peer->canReadLine()) {
            const QByteArray line = request->peer->readLine();
            if (line == LateLine)
                request->late = true;
            else if (line == RaiseLine)
                raise = true;
        }
        if (request->late)
            answer(*request);
        if (!raise || request->asked)
            return;
        request->asked = true;
        if (request->late)
            return; // brought forward once the box is answered
        request->limit.start(AnswerLimitMs);
        const QPointer<Request> guard(request);
        bring_([this, guard] {
            if (guard.isNull())
                return;
            // Then the program this one waits for, if it listens.
            guard->waiting = true;
            guard->child = new QLocalSocket(guard);
            const auto childDone = [this, guard] {
                if (!guard.isNull() && guard->waiting) {
                    guard->waiting = false;
                    answer(*guard);
                }
            };
            connect(guard->child, &QLocalSocket::connected, guard,
                    [guard] { guard->child->write(RaiseLine); });
            connect(guard->child, &QLocalSocket::readyRead, guard, childDone);
            connect(guard->child, &QLocalSocket::errorOccurred, guard, childDone);
            connect(guard->child, &QLocalSocket::disconnected, guard, childDone);
            guard->child->connectToServer(QString::fromStdString(childForwardSocket()));
        });
    };
    connect(peer, &QLocalSocket::readyRead, request, read);
    connect(peer, &QLocalSocket::disconnected, request, [this, request] { ended(*request); });
    read();
    if (peer->state() != QLocalSocket::ConnectedState)
        ended(*request);
}

void ForwardRequests::answer(Request& request) {
    if (request.answered)
        return;
    request.answered = true;
    request.limit.stop();
    if (!request.late) {
        request.peer->write(RaisedLine);
        request.peer->flush();
    }
    if (quiet_++ == 0)
        quietWindows_ = std::make_unique<QuietWindows>();
}

void ForwardRequests::ended(Request& request) {
    const auto it = std::find_if(requests_.begin(), requests_.end(),
                                 [&request](const auto& r) { return r.get() == &request; });
    if (it == requests_.end())
        return;
    std::unique_ptr<Request> owned = std::move(*it);
    requests_.erase(it);
    const bool wasQuiet = owned->answered;
    const bool late = owned->late && owned->asked;
    if (owned->child)
        owned->child->abort();
    owned.release()->deleteLater(); // its signal is being delivered
    if (wasQuiet && --quiet_ == 0)
        quietWindows_.reset();
    if (late)
        bring_({});
}

SingleInstance::SingleInstance(const QString& program, QObject* parent)
    : SingleInstance(program, runtimeFolder(), parent) {}

SingleInstance::SingleInstance(const QString& program, const QString& folder, QObject* parent)
    : QObject(parent), program_(program), folder_(folder) {}

SingleInstance::~SingleInstance() = default;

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
    requests_ = std::make_unique<ForwardRequests>([this](const std::function<void()>& done) {
        if (onRaise)
            onRaise(done);
        else if (done)
            done();
    });
    requests_->listen(filePath("sock"));
    return true;
}

bool SingleInstance::raiseRunning(int answerMs) {
    asked_ = std::make_unique<QLocalSocket>();
    answered_ = false;
    asked_->connectToServer(filePath("sock"));
    if (!asked_->waitForConnected(2000)) {
        asked_.reset();
        return false;
    }
    asked_->write(RaiseLine);
    asked_->flush();
    // The running instance may be this very program (its own events then bring it forward).
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(asked_.get(), &QLocalSocket::readyRead, &loop, [this, &loop] {
        if (asked_->canReadLine())
            loop.quit();
    });
    connect(asked_.get(), &QLocalSocket::disconnected, &loop, &QEventLoop::quit);
    limit.start(answerMs);
    if (!asked_->canReadLine() && asked_->state() == QLocalSocket::ConnectedState)
        loop.exec();
    disconnect(asked_.get(), nullptr, &loop, nullptr);
    answered_ = asked_->canReadLine() && asked_->readLine() == RaisedLine;
    if (!answered_ && asked_->state() == QLocalSocket::ConnectedState) {
        // Whenever it comes to it, the running instance leaves its windows until the box goes.
        asked_->write(LateLine);
        asked_->flush();
    }
    return true;
}

void SingleInstance::release() {
    if (asked_) {
        asked_->disconnectFromServer();
        asked_.reset();
    }
}

void bringForward(QWidget* mainWindow, const std::function<void()>& done) {
    new Forwarding(mainWindow, done); // deletes itself once done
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
