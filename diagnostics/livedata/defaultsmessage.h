#pragma once

#include <QWidget>

#include <functional>

class QTimer;

namespace tvx3::livedata {

// The notice that a default selection was saved: a small fixed window without caption
// buttons, centred on the screen, that clears the status line and closes itself after two
// seconds. It deletes itself when closed.
class defaults_message : public QWidget {
    Q_OBJECT
public:
    static constexpr int ShowMilliseconds = 2000;

    // clearStatus empties the main window's status line.
    defaults_message(QWidget* parent, std::function<void()> clearStatus);

    void Form_Load();

public slots:
    void Timer1_Timer();

private:
    std::function<void()> clearStatus_;
    QTimer* Timer1_ = nullptr;
};

} // namespace tvx3::livedata
