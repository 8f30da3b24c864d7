#include "forms/singleinstance.h"

#include "forms/windowsystem.h"
#include "process/process.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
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
    return !w->isMinimized() && w->windowHandle() != nullptr && !keptOutOfSight(w->windowHandle());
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
        // Minimised windows come back as the toolkit restores them; a window the manager keeps out
        // of sight otherwise ("show desktop", another desktop, rolled up) comes back as a task bar
        // brings it.
        std::vector<QWindow*> hidden;
        for (const QPointer<QWidget>& w : windows_) {
            if (w.isNull())
                continue;
            if (w->isMinimized())
                restore(w);
            else if (w->isVisible() && !shownNormal(w))
                hidden.push_back(w->windowHandle());
        }
        QWidget* top = nullptr;
        for (const QPointer<QWidget>& w : windows_)
            if (!w.isNull() && w->isVisible()) {
                w->raise();
                top = w;
            }
        for (QWindow* window : hidden)
            if (top == nullptr || window != top->windowHandle())
                activateAsAsked(window);
        if (top != nullptr)
            activateAsAsked(top->windowHandle());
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

// Windows the program shows by itself while a second start's box is up take neither the keyboard
// nor the activation. The technician may still go back to the program: a click on any of its
// windows, or the keyboard given by the window manager to a window that a modal window blocks (a
// task bar's pick), lifts that from every window at once, before the toolkit passes the keyboard
// on to the modal window.
class ForwardRequests::QuietWindows : public QObject, public QAbstractNativeEventFilter {
public:
    explicit QuietWindows(std::function<void()> technician) : technician_(std::move(technician)) {
        QCoreApplication::instance()->installEventFilter(this);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~QuietWindows() override { restore(); }
    // Every window quieted may take the keyboard again; none is quieted from now on.
    void restore() {
        if (QCoreApplication* app = QCoreApplication::instance()) {
            app->removeNativeEventFilter(this);
            app->removeEventFilter(this);
        }
        for (const QPointer<QWindow>& window : quieted_) {
            if (window.isNull())
                continue;
            window->setProperty("_q_showWithoutActivating", false);
            window->setFlag(Qt::WindowDoesNotAcceptFocus, false);
        }
        quieted_.clear();
    }
    QuietWindows(const QuietWindows&) = delete;
    QuietWindows& operator=(const QuietWindows&) = delete;

    // The visible window quieted last, if any.
    QWindow* lastShown() const {
        for (auto it = quieted_.rbegin(); it != quieted_.rend(); ++it)
            if (!it->isNull() && (*it)->isVisible())
                return *it;
        return nullptr;
    }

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

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        bool focusIn = false;
        const unsigned long id =
            events_.pressOrFocusWindow(eventType.constData(), message, focusIn);
        if (id == 0)
            return false;
        QWindow* window = programWindow(id);
        if (window == nullptr)
            return false;
        // The toolkit passes the keyboard of a window that a modal window blocks on to the modal
        // window.
        QWindow* modal = QGuiApplication::modalWindow();
        const bool blocked = modal != nullptr && modal != window;
        if (focusIn && !blocked)
            return false; // the window has the keyboard: nothing to pass on
        if (!focusIn) {
            // The activation the click would have given a window that takes the keyboard, once
            // the toolkit has handled the click.
            const QPointer<QWindow> target(blocked ? modal : window);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [target] {
                    if (!target.isNull() && target->isVisible())
                        activateAsAsked(target);
                },
                Qt::QueuedConnection);
        }
        technician_();
        return false;
    }

private:
    // The program's top-level window with the native id, if any.
    static QWindow* programWindow(unsigned long id) {
        for (QWindow* window : QGuiApplication::topLevelWindows())
            if (window->handle() != nullptr && window->winId() == id)
                return window;
        return nullptr;
    }

    std::function<void()> technician_;
    WindowSystemEvents events_;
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
    bool quiet = false;    // its box is up: the program's own windows leave it the keyboard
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
    listenError_.clear();
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (lstat(native.constData(), &info) == 0) {
        // Only a socket of this user's is taken for a stale one and replaced.
        if (!S_ISSOCK(info.st_mode) || info.st_uid != getuid()) {
            listenError_ =
                QStringLiteral("%1 is there and is not a socket of this user's").arg(path);
            return false;
        }
        if (unlink(native.constData()) != 0 && errno != ENOENT) {
            listenError_ = QStringLiteral("%1 cannot be replaced: %2")
                               .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
    }
    if (!server_.listen(path)) {
        listenError_ = QStringLiteral("%1: %2").arg(path, server_.errorString());
        return false;
    }
    return true;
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
    request.quiet = true;
    if (!quietWindows_)
        quietWindows_ = std::make_unique<QuietWindows>([this] { technicianIsBack(); });
}

void ForwardRequests::ended(Request& request) {
    const auto it = std::find_if(requests_.begin(), requests_.end(),
                                 [&request](const auto& r) { return r.get() == &request; });
    if (it == requests_.end())
        return;
    std::unique_ptr<Request> owned = std::move(*it);
    requests_.erase(it);
    // Nothing of the request answers after its end (an abort reports its disconnection at once).
    owned->answered = true;
    owned->limit.stop();
    const bool late = owned->late && owned->asked;
    if (owned->child) {
        owned->child->disconnect();
        owned->child->abort();
    }
    owned.release()->deleteLater(); // its signal is being delivered
    const bool stillQuiet =
        std::any_of(requests_.begin(), requests_.end(), [](const auto& r) { return r->quiet; });
    if (quietWindows_ && !stillQuiet) {
        // The box is gone: the window that waits for the technician is made active again.
        QWindow* last = quietWindows_->lastShown();
        quietWindows_.reset();
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && modal->isVisible())
            modal->activateWindow();
        else if (last != nullptr)
            last->requestActivate();
    }
    if (late)
        bring_({});
}

void ForwardRequests::technicianIsBack() {
    for (const auto& r : requests_)
        r->quiet = false;
    if (!quietWindows_)
        return;
    quietWindows_->restore(); // before the event that brought it here is handled
    quietWindows_.release()->deleteLater();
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
    if (!requests_->listen(filePath("sock")))
        std::fprintf(stderr, "%s: a second start cannot reach this one (%s)\n",
                     qPrintable(program_), qPrintable(requests_->listenError()));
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

// Asks for the keyboard for a window until it has kept it for a moment: a click of the
// technician's in another window as the window shows, a moment before or after the window manager
// first gives it the keyboard, does not keep it away. After that moment the technician may take
// the keyboard elsewhere.
class AboveEverything::Claim : public QObject {
public:
    explicit Claim(QWindow* window) : window_(window) {
        connect(&retry_, &QTimer::timeout, this, &Claim::ask);
        retry_.start(ClaimRetryMs);
        clock_.start();
    }

private:
    void ask() {
        if (window_.isNull() || clock_.hasExpired(KeyboardClaimMs)) {
            retry_.stop();
            return;
        }
        if (window_->isActive()) {
            if (!kept_.isValid())
                kept_.start();
            else if (kept_.hasExpired(ClaimKeptMs))
                retry_.stop();
            return;
        }
        kept_.invalidate();
        if (window_->isExposed())
            activateAsAsked(window_);
    }

    static constexpr int ClaimRetryMs = 50;
    static constexpr int ClaimKeptMs = 500;
    QPointer<QWindow> window_;
    QTimer retry_;
    QElapsedTimer clock_;
    QElapsedTimer kept_; // since when the window has had the keyboard
};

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
        claims_.push_back(std::make_unique<Claim>(window));
    }
    return false;
}

} // namespace platform
