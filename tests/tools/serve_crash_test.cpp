// telvara serve killed with SIGKILL at many points of receiving and sending, and started again
// each time: nothing sent twice, nothing received twice, nothing lost without a word.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <iostream>
#include <map>

#include "modem_sim_process.h"
#include "serve_runs.h"

namespace {

using namespace serve_test;

// Unpaced, and on a line of 19200 baud, where a kill lands within an answer still on its way.
struct Line {
    const char* name;
    int rate;  // 0: as fast as the pty
    int rounds;
};

class ServeCrash : public ::testing::TestWithParam<Line> {};

TEST_P(ServeCrash, KilledAnywhereSendsNothingTwiceAndReceivesEverythingOnce) {
    const int kRounds = GetParam().rounds;
    const std::size_t kMessagesEachWay = static_cast<std::size_t>(kRounds);
    QTemporaryDir dir;
    const QString store = dir.path() + "/store.sqlite";
    // Each answer comes 15 ms late, so that a kill lands between a command and its answer.
    ModemSimOptions slow;
    slow.faults.delayMs = 15;
    if (GetParam().rate > 0)
        slow.extraArgs = {"--line-rate", QString::number(GetParam().rate).toStdString()};
    ModemSimNetwork net("5551230001", "5551230002", 1, 2, slow);
    ASSERT_TRUE(net.Started()) << net.Error();
    const QString gateway = QString::fromStdString(net.First().LinkPath());
    const QString phone = QString::fromStdString(net.Second().LinkPath());
    // The program of each message takes a while: a kill lands between a message's commit and
    // its delete too.
    const QStringList serve{"--store", store, "--port", gateway, "--timeout", "2", "serve",
                            "--exec", "--", HOOK_RECORDER, dir.path(), "sleep:40"};

    // Each round a message each way, then a serve killed at a later command than the last.
    std::string said;  // what every serve said on stderr
    std::vector<std::string> points;
    for (int round = 0; round < kRounds; ++round) {
        const QString out = "out " + QString::number(round) + (round % 3 ? "" : QString(200, 'x'));
        ASSERT_EQ(Telvara({"--store", store, "send", "--queue", "5551230002", out}).status, 0);
        ASSERT_EQ(
            Telvara({"--port", phone, "send", "5551230001", "in " + QString::number(round)}).status,
            0);
        const std::size_t before = net.First().ReceivedCommands().size();
        const std::size_t at = before + 3 + static_cast<std::size_t>(round);
        Serve running(serve);
        // Every other round at a command, between it and its answer; else after a while.
        if (round % 2 == 0)
            net.First().WaitForCommands(at, std::chrono::seconds(3));
        else
            QThread::msleep(250 + static_cast<unsigned long>((round * 53) % 300));
        const Ran killed = running.Kill();
        said += killed.err;
        auto commands = net.First().ReceivedCommands();
        std::erase(commands, std::string());
        points.push_back(commands.empty() ? "(none)" : commands.back());
    }
    Serve last(serve);
    EXPECT_TRUE(WaitFor([&] {
        const auto out = JsonLines(Telvara({"--store", store, "outbox", "--json"}).out);
        return JsonLines(Telvara({"--store", store, "inbox", "--json"}).out).size() ==
                   kMessagesEachWay &&
               std::none_of(out.begin(), out.end(), [](const auto& m) {
                   return m["state"] == "queued" || m["state"] == "sending";
               });
    }));
    const Ran ended = last.Stop();
    said += ended.err;
    std::cout << "killed while the modem had last been sent:";
    for (const auto& point : points) std::cout << " [" << point.substr(0, 20) << "]";
    std::cout << std::endl;

    // Received once each, and gone from the modem.
    std::map<std::string, int> received;
    for (const auto& m : JsonLines(Telvara({"--store", store, "inbox", "--json"}).out))
        ++received[m["text"].toString().toStdString()];
    EXPECT_EQ(received.size(), kMessagesEachWay);
    for (const auto& [text, count] : received) EXPECT_EQ(count, 1) << text;
    EXPECT_EQ(Telvara({"--port", gateway, "list", "--pdu"}).out, "");

    // Sent at most once; what is not known to have gone is unknown, and was said.
    std::map<std::string, int> arrived;
    for (const auto& m : JsonLines(Telvara({"--port", phone, "list", "--pdu", "--json"}).out))
        ++arrived[m["text"].toString().toStdString()];
    int unknown = 0;
    for (const auto& m : JsonLines(Telvara({"--store", store, "outbox", "--json"}).out)) {
        const std::string text = m["text"].toString().toStdString();
        const std::string state = m["state"].toString().toStdString();
        EXPECT_LE(arrived[text], 1) << text;
        if (state == "sent") {
            EXPECT_EQ(arrived[text], 1) << text;
        } else {
            EXPECT_EQ(state, "unknown") << text;
        }
        if (state == "unknown") {
            ++unknown;
            EXPECT_NE(said.find("outgoing " + std::to_string(m["id"].toInt()) +
                                ": it was being sent when serve stopped"),
                      std::string::npos);
        }
    }
    std::cout << unknown << " of " << kMessagesEachWay << " sends cut short became unknown"
              << std::endl;
}

INSTANTIATE_TEST_SUITE_P(Lines, ServeCrash,
                         ::testing::Values(Line{"Unpaced", 0, 16}, Line{"At19200", 19200, 6}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
