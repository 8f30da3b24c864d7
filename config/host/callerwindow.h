#pragma once

// The window of the program that started this one, named in the environment
// (platform::CallerWindowVariable): this program's windows stay above it, as its transient
// children, which the window system allows across programs.

#include <QObject>
#include <QPointer>
#include <QWindow>

#include <memory>

// The caller's window as a foreign window; null when none is named, the name is no window id,
// or the platform cannot reach another program's windows.
std::unique_ptr<QWindow> callerWindowFromEnvironment();

// While it lives, each top-level window of the program that has no parent is made a transient
// child of `caller` as it is shown; with no caller it changes nothing.
class KeepAboveCaller : public QObject {
public:
    explicit KeepAboveCaller(QWindow* caller);
    ~KeepAboveCaller() override;
    KeepAboveCaller(const KeepAboveCaller&) = delete;
    KeepAboveCaller& operator=(const KeepAboveCaller&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWindow> caller_;
};
