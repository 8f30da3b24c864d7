// The running program's side of a second start: however the second start's connection ends, the
// windows the program shows afterwards take the keyboard; and where it listens, it replaces only a
// stale socket of the user's own.
#include "forms/singleinstance.h"
#include "process/process.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Whether a window the program shows now may take the keyboard and the activation.
bool aNewWindowTakesTheKeyboard() {
    QWidget window;
    window.show();
    const QWindow* handle = window.windowHandle();
    return handle != nullptr && !(handle->flags() & Qt::WindowDoesNotAcceptFocus) &&
           !handle->property("_q_showWithoutActivating").toBool();
}

// How the second start's connection ends.
struct Ending {
    const char* name;
    bool childAnswers; // the configuration program the running one waits for answers
    bool readAnswer;   // the second start reads the running one's answer before it goes
    bool late;         // the second start says its box came up before the answer
};

const Ending endings[] = {
    {"gone while the running one waits for the configuration program", false, false, false},
    {"gone after the answer (its box answered)", true, true, false},
    {"gone after its box came up late", false, false, true},
};

} // namespace

TEST(ForwardRequests, WindowsTakeTheKeyboardOnceTheSecondStartIsGone) {
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.name);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        // The configuration program the running one waits for: it takes the request and answers
        // it, or never does.
        QLocalServer child;
        QLocalServer::removeServer(QString::fromStdString(platform::childForwardSocket()));
        ASSERT_TRUE(child.listen(QString::fromStdString(platform::childForwardSocket())));
        std::unique_ptr<QLocalSocket> childPeer;
        QObject::connect(&child, &QLocalServer::newConnection, [&] {
            childPeer.reset(child.nextPendingConnection());
            if (ending.childAnswers)
                QObject::connect(childPeer.get(), &QLocalSocket::readyRead,
                                 [&] { childPeer->write("raised\n"); });
        });

        platform::ForwardRequests running(
            [](const std::function<void()>& done) { done ? done() : void(); });
        const QString path = folder.filePath("running.sock");
        ASSERT_TRUE(running.listen(path));

        QLocalSocket second;
        second.connectToServer(path);
        ASSERT_TRUE(second.waitForConnected(5000));
        second.write(ending.late ? "raise\nlate\n" : "raise\n");
        second.flush();
        if (ending.readAnswer) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return second.canReadLine(); }, 5000));
            EXPECT_EQ(second.readLine(), "raised\n");
        } else if (!ending.late) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return childPeer != nullptr; }, 5000));
        } else {
            QTest::qWait(200);
        }
        second.abort();
        QTest::qWait(200); // the running one reads the end of the connection
        EXPECT_TRUE(aNewWindowTakesTheKeyboard());
        if (!ending.childAnswers && !ending.late) {
            // The running one's limit for the configuration program's answer passes too.
            QTest::qWait(platform::RaiseAnswerMs);
            EXPECT_TRUE(aNewWindowTakesTheKeyboard());
        }
        child.close();
    }
}

namespace {

// A socket file left at `path` by a program that ended without removing it.
bool leaveStaleSocket(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (fd < 0 || path.size() >= sizeof address.sun_path)
        return false;
    path.copy(address.sun_path, path.size());
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

} // namespace

TEST(ForwardRequests, ListensInPlaceOfAStaleSocketOnlyAndLeavesAnythingElseThere) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString stale = folder.filePath("stale.sock");
    ASSERT_TRUE(leaveStaleSocket(stale.toStdString()));
    {
        platform::ForwardRequests requests([](const std::function<void()>&) {});
        EXPECT_TRUE(requests.listen(stale)) << requests.listenError().toStdString();
        EXPECT_TRUE(requests.listenError().isEmpty());
    }

    const QString file = folder.filePath("notes.txt");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("kept");
    }
    const QString link = folder.filePath("link.sock");
    ASSERT_TRUE(QFile::link(file, link));
    const QString directory = folder.filePath("folder.sock");
    ASSERT_TRUE(QDir().mkdir(directory));

    for (const QString& path : {file, link, directory}) {
        SCOPED_TRACE(path.toStdString());
        platform::ForwardRequests requests([](const std::function<void()>&) {});
        EXPECT_FALSE(requests.listen(path));
        EXPECT_TRUE(requests.listenError().contains(path)) << requests.listenError().toStdString();
    }
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "kept");
    EXPECT_EQ(QFile::symLinkTarget(link), file);
    EXPECT_TRUE(QDir(directory).exists());
}
