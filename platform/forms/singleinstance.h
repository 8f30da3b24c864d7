#pragma once

#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QWidget;
class QWindow;

namespace platform {

// How long a second start waits for the running instance to answer that it has come forward
// before it shows its box anyway (a running program that does not answer, or answers late).
inline constexpr int RaiseAnswerMs = 5000;

// What a program does when asked to come forward: brings its windows forward and calls `done`
// once the window system shows them (bringForward does).
using BringForward = std::function<void(const std::function<void()>& done)>;

// Serves the requests to come forward that reach a program where it listens. Each request is
// answered once the program has brought its windows forward and the program it waits for (the
// configuration program, told where to listen by ForwardSocketVariable) has done the same, or
// after a time limit. From the answer while the side that asked keeps its connection open (a
// second start's box is up), the windows the program shows by itself take neither the keyboard
// nor the activation, until the technician clicks one of the program's windows. Once the last
// such connection ends, however it ends, every window may take the keyboard again and the window
// that waits for the technician is made active.
class ForwardRequests : public QObject {
public:
    explicit ForwardRequests(BringForward bring);
    ~ForwardRequests() override;
    ForwardRequests(const ForwardRequests&) = delete;
    ForwardRequests& operator=(const ForwardRequests&) = delete;

    // Listens at `path`; true when it listens. A socket of this user's found there is taken for a
    // stale one and replaced; anything else there is left as it is, and the listen fails.
    bool listen(const QString& path);
    // Why the last listen failed; empty when it listens.
    const QString& listenError() const { return listenError_; }

private:
    class Request;
    class QuietWindows;
    void serve(QLocalSocket* peer);
    void answer(Request& request);
    void ended(Request& request);
    void technicianIsBack();

    BringForward bring_;
    QLocalServer server_;
    QString listenError_;
    std::vector<std::unique_ptr<Request>> requests_;
    std::unique_ptr<QuietWindows> quietWindows_;
};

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
    ~SingleInstance() override;

    // True when this is the only instance; it then listens for raise requests.
    bool acquire();
    // Asks the running instance to come forward and waits until it answers that it has, for at
    // most `answerMs`; true when it was reached. The connection stays open until release() (or
    // this object goes): meanwhile the running instance's windows leave the keyboard to this
    // program's box.
    bool raiseRunning(int answerMs = RaiseAnswerMs);
    // Whether the running instance answered within the time raiseRunning waited.
    bool answered() const { return answered_; }
    // The box has been answered: the running instance may take the keyboard again.
    void release();

    // Called in the running instance when another one asks it to come forward.
    BringForward onRaise;

    // The user's runtime folder ($XDG_RUNTIME_DIR), else the temporary folder.
    static QString runtimeFolder();

private:
    QString filePath(const char* suffix) const;

    QString program_;
    QString folder_;
    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<ForwardRequests> requests_;
    std::unique_ptr<QLocalSocket> asked_;
    bool answered_ = false;
};

// What a running program does when asked to come forward: every window it shows comes back from
// the task bar's minimised state as the program last showed it (a maximised one staying
// maximised), the main window with the modal windows over it; the modal window shown last is
// raised and made active, else the main window. A window the program has not shown yet stays
// unshown. `mainWindow` may be null (a program of dialogs only). `done` is called once the window
// system shows them all, or after a time limit.
void bringForward(QWidget* mainWindow, const std::function<void()>& done = {});

// How long at most, from its show, AboveEverything asks for the keyboard for a window.
inline constexpr int KeyboardClaimMs = 3000;

// While it lives, every window the program shows stays above all others and is made active, also
// when the technician clicked another program's window as it showed: a second start's box, in
// sight and with the keyboard whatever the running program shows.
class AboveEverything : public QObject {
public:
    AboveEverything();
    ~AboveEverything() override;
    AboveEverything(const AboveEverything&) = delete;
    AboveEverything& operator=(const AboveEverything&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Claim;
    std::vector<std::unique_ptr<Claim>> claims_;
};

} // namespace platform
