#pragma once

#include "process_ends.h"
#include "temp_home.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <filesystem>
#include <string>

namespace testsupport {

// A start of one of the built programs (build/bin/NAME) beside the test's own instance, by the
// same user (HOME and XDG_RUNTIME_DIR as the test has them) with a settings profile of its own
// (XDG_CONFIG_HOME and XDG_STATE_HOME in an empty folder), on the offscreen platform. The
// program is ended (and waited for) when the object goes. Given an X display, it shows its
// windows there instead.
class SecondStart {
public:
    SecondStart(const QString& program, const std::filesystem::path& profile,
                const QString& display = {}) {
        std::filesystem::create_directories(profile / "config");
        std::filesystem::create_directories(profile / "state");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", QString::fromStdString((profile / "config").string()));
        env.insert("XDG_STATE_HOME", QString::fromStdString((profile / "state").string()));
        env.insert("QT_QPA_PLATFORM", display.isEmpty() ? "offscreen" : "xcb");
        if (!display.isEmpty())
            env.insert("DISPLAY", display);
        env.remove("KDOR_SIM_PROFILE");
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(
            QString::fromStdString((buildDir() / "bin" / program.toStdString()).string()), {});
    }
    ~SecondStart() {
        process_.kill();
        process_.waitForFinished(10000);
    }
    SecondStart(const SecondStart&) = delete;
    SecondStart& operator=(const SecondStart&) = delete;

    // Whether the program still runs.
    bool running() const { return process_.state() != QProcess::NotRunning; }
    // Whether the program ended, by itself, within `ms` (also before the call).
    bool endsWithin(int ms) { return processEnds(process_, ms); }

    // What became of the program so far, for a failure message.
    std::string report() {
        return "state " + std::to_string(process_.state()) + ", error " +
               std::to_string(process_.error()) + ", output: " + process_.readAll().toStdString();
    }

private:
    QProcess process_;
};

} // namespace testsupport
