// What telvara does when it opens the port: a modem that never answers stops every command at
// once, naming the port; a modem still sending a long listing for a serve that was killed is
// waited for, however long that takes, and the next serve gets every message all the same.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <chrono>

#include "modem_sim_process.h"
#include "serve_runs.h"

namespace {

using namespace serve_test;
using std::chrono::steady_clock;

// A pseudo-terminal with nothing behind it: what is written to it is never answered.
class DeadLine {
public:
    DeadLine() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0)
            path_ = ptsname(master_);
    }
    ~DeadLine() {
        if (master_ >= 0)
            close(master_);
    }
    const std::string& Path() const { return path_; }

    // What was written to the line since the last call.
    std::string Written() {
        std::string got;
        char buffer[256];
        ssize_t n;
        while ((n = read(master_, buffer, sizeof buffer)) > 0) got.append(buffer, n);
        return got;
    }

private:
    int master_ = -1;
    std::string path_;
};

TEST(OpeningOnALineThatNeverAnswers, EveryCommandStopsThereNamingThePort) {
    DeadLine line;
    ASSERT_FALSE(line.Path().empty());
    QTemporaryDir dir;
    const QString path = QString::fromStdString(line.Path());
    const QString store = dir.path() + "/store.sqlite";
    // The port as the user gave it: a path, or COM3 with the device it stands for.
    const struct {
        QString port;
        QStringList command;
        std::string named;
    } cases[] = {
        {path, {"info"}, line.Path()},
        {path, {"list"}, line.Path()},
        {path, {"send", "5551230002", "hello"}, line.Path()},
        {path, {"--store", store, "serve"}, line.Path()},
        {path, {"watch"}, line.Path()},
        {"3", {"info"}, "COM3 (" + line.Path() + ")"},
    };
    for (const auto& c : cases) {
        const std::string what = c.command.join(' ').toStdString();
        QProcess telvara;
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TELVARA_COM3", path);
        telvara.setProcessEnvironment(environment);
        line.Written();
        telvara.start(TelvaraPath(), QStringList{"--port", c.port, "--timeout", "0.5"} + c.command);
        // Read as it goes: once the last program has closed the line, what it wrote may be gone.
        std::string written;
        const auto end = steady_clock::now() + std::chrono::milliseconds(kRunDeadlineMs);
        while (!telvara.waitForFinished(20) && steady_clock::now() < end)
            written += line.Written();
        written += line.Written();
        ASSERT_EQ(telvara.state(), QProcess::NotRunning) << what;
        EXPECT_EQ(telvara.exitCode(), 1) << what;
        const std::string said = telvara.readAllStandardError().toStdString();
        // serve says it as the last line of its log
        if (c.command.contains("serve"))
            EXPECT_TRUE(said.ends_with(" error no modem answers on " + c.named + "\n")) << said;
        else
            EXPECT_EQ(said, "telvara: no modem answers on " + c.named + "\n") << what;
        // The first "AT", tried once more after an Escape, and no command after it.
        EXPECT_EQ(written, "AT\r\x1b" "AT\r") << what;
    }
}

// A stored message long enough that a listing of them takes seconds on a slow line.
std::string StoredMessages(int count) {
    std::string blocks;
    for (int i = 1; i <= count; ++i)
        blocks += "status REC UNREAD\nfrom 5551230002\ntime 07/04/30,14:05:09-20\ntext Stored " +
                  std::to_string(i) +
                  ", a message long enough to make its listing take a while on a slow line\n\n";
    return blocks;
}

TEST(OpeningBehindAnEarlierListing, ServeKilledMidListingAndStartedAgainGetsEveryMessage) {
    constexpr int kStored = 32;
    QTemporaryDir dir;
    const QString store = dir.path() + "/store.sqlite";
    ModemSimOptions slow;
    slow.number = "5551230001";
    slow.messages = StoredMessages(kStored);
    // About 0.2 s an entry: the listing runs for longer than --timeout and than a pause.
    slow.extraArgs = {"--line-rate", "9600"};
    ModemSim sim(slow, 1);
    ASSERT_TRUE(sim.Started()) << sim.Error();
    const QStringList serve{"--store", store, "--port", QString::fromStdString(sim.LinkPath()),
                            "--timeout", "1", "serve"};
    {
        Serve first(serve);
        ASSERT_TRUE(sim.WaitForCommand("AT+CMGL", std::chrono::seconds(10)));
        QThread::msleep(300);
        first.Kill();
    }
    Serve again(serve);
    const auto inbox = [&] {
        return JsonLines(Telvara({"--store", store, "inbox", "--json"}).out).size();
    };
    EXPECT_TRUE(WaitFor([&] { return inbox() == kStored; }, std::chrono::seconds(40)));
    const Ran ended = again.Stop();
    EXPECT_EQ(ended.status, 0) << ended.err;
    EXPECT_NE(ended.err.find("the modem was still sending an earlier listing; waited "),
              std::string::npos)
        << ended.err;
    // No command of its own was answered by what the listing left: none failed, and the modem
    // was never taken for gone.
    EXPECT_EQ(ended.err.find("failed"), std::string::npos) << ended.err;
    EXPECT_EQ(ended.err.find("went away"), std::string::npos) << ended.err;
    EXPECT_EQ(inbox(), static_cast<std::size_t>(kStored));

    EXPECT_EQ(Telvara({"--port", QString::fromStdString(sim.LinkPath()), "list"}).out, "");
}

}  // namespace
