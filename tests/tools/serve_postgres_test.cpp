// Two telvara serve on one PostgreSQL (a throwaway cluster): 100 queued messages shared, each
// sent once, an idle modem taking the next; a message queued for one port goes through it.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <map>

#include "modem_sim_process.h"
#include "postgres_cluster.h"
#include "serve_runs.h"

namespace {

using namespace serve_test;

// Counts the shared messages alone. The one meant for the second modem comes on top, so the store
// holds 101 rows and the phone must end with 101 texts.
constexpr int kMessages = 100;

TEST(ServePostgres, TwoGatewaysShareOneQueueAndSendEachMessageOnce) {
    PostgresCluster cluster;
    ASSERT_TRUE(cluster.Started()) << cluster.Error();
    const QString store = QString::fromStdString(cluster.Uri());
    QTemporaryDir network;
    // One options object serves all three sims: networkDir stays the same, which puts them on one
    // network, and the number is changed before each is built.
    ModemSimOptions on;
    on.networkDir = network.path().toStdString();
    on.number = "5551230001";
    ModemSim first(on, 1);
    on.number = "5551230002";
    ModemSim second(on, 2);
    on.number = "5551230009";
    ModemSim phone(on, 3);
    ASSERT_TRUE(first.Started() && second.Started() && phone.Started());
    const auto port = [](const ModemSim& sim) { return QString::fromStdString(sim.LinkPath()); };

    // The whole queue is filled before either serve starts, so both find work waiting and the
    // split between them can be judged at the end.
    for (int i = 0; i < kMessages; ++i)
        ASSERT_EQ(Telvara({"--store", store, "send", "--queue", "5551230009",
                           "shared " + QString::number(i)})
                      .status,
                  0);
    // for the second modem alone
    ASSERT_EQ(Telvara({"--store", store, "--port", port(second), "send", "--queue", "5551230009",
                       "only through the second"})
                  .status,
              0);
    Serve a({"--store", store, "--port", port(first), "serve"});
    Serve b({"--store", store, "--port", port(second), "serve"});
    const auto outbox = [&] {
        return JsonLines(Telvara({"--store", store, "outbox", "--json"}).out);
    };
    // Each poll runs the outbox command afresh. A timeout fails the test but does not end it, so
    // both serves are still stopped and the counts below still show how far they got.
    EXPECT_TRUE(WaitFor(
        [&] {
            const auto rows = outbox();
            return std::all_of(rows.begin(), rows.end(),
                               [](const auto& m) { return m["state"] == "sent"; });
        },
        std::chrono::seconds(60)));
    EXPECT_EQ(a.Stop().status, 0);
    EXPECT_EQ(b.Stop().status, 0);

    std::map<QString, int> byModem;
    for (const auto& m : outbox()) {
        ++byModem[m["modem"].toString()];
        // Only the end of the modem field is compared, so text before the port's path is accepted.
        if (m["text"] == "only through the second") {
            EXPECT_TRUE(m["modem"].toString().endsWith(port(second)));
        }
    }
    // A row with an empty or unknown modem would add a third key and fail here. Of 101 rows each
    // modem needs at least 11: a split of 11 and 90 passes, 10 and 91 does not.
    ASSERT_EQ(byModem.size(), 2u) << "both gateways sent";
    for (const auto& [modem, count] : byModem) EXPECT_GT(count, 10) << modem.toStdString();

    // Read from the phone rather than the store, and keyed by text, since every queued text
    // differs. A lost message leaves 100 keys, while one sent twice keeps 101 keys but has a count
    // of 2.
    std::map<std::string, int> arrived;
    for (const auto& m :
         JsonLines(Telvara({"--port", port(phone), "list", "--pdu", "--json"}).out))
        ++arrived[m["text"].toString().toStdString()];
    EXPECT_EQ(arrived.size(), static_cast<std::size_t>(kMessages + 1));
    for (const auto& [text, count] : arrived) EXPECT_EQ(count, 1) << text;
}

}  // namespace

namespace {

// The search resumes one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa".
int Count(const std::string& text, const std::string& part) {
    int count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// The database restarted under a running serve: a message that came while it was down stays on
// the modem and is kept once it is back, the queue goes on, the loss and the return said once.
TEST(ServePostgres, AServeGoesOnOnceTheDatabaseIsBack) {
    PostgresCluster cluster;
    ASSERT_TRUE(cluster.Started()) << cluster.Error();
    const QString store = QString::fromStdString(cluster.Uri());
    ModemSimNetwork net("5551230001", "5551230002", 1, 2);
    ASSERT_TRUE(net.Started()) << net.Error();
    const QString gateway = QString::fromStdString(net.First().LinkPath());
    const QString phone = QString::fromStdString(net.Second().LinkPath());
    // Gives the state of the first row with this text, so each text queued here must be unique.
    // With no such row it is an empty string, which matches no awaited state, and the wait goes
    // on.
    const auto state = [&](const QString& text) {
        for (const auto& m : JsonLines(Telvara({"--store", store, "outbox", "--json"}).out))
            if (m["text"] == text)
                return m["state"].toString();
        return QString();
    };
    const auto received = [&] {
        std::vector<std::string> texts;
        for (const auto& m : JsonLines(Telvara({"--store", store, "inbox", "--json"}).out))
            texts.push_back(m["text"].toString().toStdString());
        return texts;
    };

    Serve serve({"--store", store, "--port", gateway, "--timeout", "2", "serve"});
    ASSERT_EQ(Telvara({"--store", store, "send", "--queue", "5551230002", "before"}).status, 0);
    // Proves that serve has worked with both the store and the modem before the database is taken
    // away.
    ASSERT_TRUE(WaitFor([&] { return state("before") == "sent"; }));

    ASSERT_TRUE(cluster.Stop()) << cluster.Error();
    // This send names no store, so it works while the database is down.
    ASSERT_EQ(Telvara({"--port", phone, "send", "5551230001", "while down"}).status, 0);
    // serve read it, and could not keep it
    ASSERT_TRUE(net.First().WaitForCommand("AT+CMGR=", std::chrono::seconds(10)));
    // Started only after the read was seen; earlier, the message could be kept without ever
    // meeting the outage.
    ASSERT_TRUE(cluster.Start()) << cluster.Error();

    ASSERT_EQ(Telvara({"--store", store, "send", "--queue", "5551230002", "after"}).status, 0);
    EXPECT_TRUE(WaitFor([&] { return state("after") == "sent"; }, std::chrono::seconds(40)));
    // The whole list is compared, so a message kept twice fails as much as one missing.
    EXPECT_TRUE(WaitFor([&] { return received() == std::vector<std::string>{"while down"}; }));
    ASSERT_TRUE(serve.Running()) << "serve lives on without its database";
    const Ran ended = serve.Stop();
    EXPECT_EQ(ended.status, 0);
    // Exactly one: repeated attempts during the outage must not repeat the line.
    EXPECT_EQ(Count(ended.err, "lost the store"), 1) << ended.err;
    EXPECT_EQ(Count(ended.err, "is back"), 1) << ended.err;
    EXPECT_EQ(Count(ended.err, "database not open"), 0) << ended.err;
    // Listed after serve has ended, when the gateway's port is no longer in its use.
    EXPECT_EQ(Telvara({"--port", gateway, "list", "--pdu"}).out, "") << "deleted once kept";
}

}  // namespace
