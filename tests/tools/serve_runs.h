#pragma once

// telvara run as a program for the tests of serve: one-off runs, and a serve in the background
// ended by SIGTERM or SIGKILL. Every wait is bounded.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QThread>
#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace serve_test {

constexpr int kRunDeadlineMs = 20000;

struct Ran {
    int status = -1;
    std::string out;
    std::string err;
};

inline QString TelvaraPath() {
    return QString(qgetenv("TELVARA_BIN_DIR")) + "/telvara";
}

// `inChild` runs in the child before telvara starts (a limit set, a signal ignored).
inline Ran Telvara(const QStringList& args, const std::function<void()>& inChild = {}) {
    QProcess process;
    if (inChild)
        process.setChildProcessModifier(inChild);
    process.start(TelvaraPath(), args);
    process.waitForFinished(kRunDeadlineMs);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
}

// The JSON objects of a run's lines.
inline std::vector<QJsonObject> JsonLines(const std::string& out) {
    std::vector<QJsonObject> objects;
    for (const QByteArray& line : QByteArray::fromStdString(out).split('\n'))
        if (!line.isEmpty())
            objects.push_back(QJsonDocument::fromJson(line).object());
    return objects;
}

// Polls `done` every 50 ms until it holds or `deadline` passes.
inline bool WaitFor(const std::function<bool()>& done,
                    std::chrono::milliseconds deadline = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < end) {
        if (done())
            return true;
        QThread::msleep(50);
    }
    return done();
}

// telvara ... serve in the background.
class Serve {
public:
    explicit Serve(const QStringList& args, const std::function<void()>& inChild = {}) {
        if (inChild)
            process_.setChildProcessModifier(inChild);
        process_.start(TelvaraPath(), args);
        process_.waitForStarted(kRunDeadlineMs);
    }
    ~Serve() {
        if (Running())
            Signal(SIGKILL);
        process_.waitForFinished(kRunDeadlineMs);
    }
    bool Running() const { return process_.state() == QProcess::Running; }
    // The child's pid while it runs, else 0.
    pid_t Pid() const { return Running() ? static_cast<pid_t>(process_.processId()) : 0; }
    // A signal to the child, only while it runs: a QProcess that ended gives pid 0, and kill(0)
    // would reach the whole process group.
    bool Signal(int signal) {
        const qint64 pid = process_.processId();
        if (!Running() || pid <= 0)
            return false;
        return kill(static_cast<pid_t>(pid), signal) == 0;
    }
    // SIGTERM, and how it ended.
    Ran Stop() {
        Signal(SIGTERM);
        return Finish();
    }
    Ran Kill() {
        Signal(SIGKILL);
        return Finish();
    }
    Ran Finish() {
        process_.waitForFinished(kRunDeadlineMs);
        return {process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1,
                process_.readAllStandardOutput().toStdString(),
                process_.readAllStandardError().toStdString()};
    }

private:
    QProcess process_;
};

}  // namespace serve_test
