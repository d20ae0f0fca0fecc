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

constexpr int kMessages = 100;

TEST(ServePostgres, TwoGatewaysShareOneQueueAndSendEachMessageOnce) {
    PostgresCluster cluster;
    ASSERT_TRUE(cluster.Started()) << cluster.Error();
    const QString store = QString::fromStdString(cluster.Uri());
    QTemporaryDir network;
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
        if (m["text"] == "only through the second") {
            EXPECT_TRUE(m["modem"].toString().endsWith(port(second)));
        }
    }
    ASSERT_EQ(byModem.size(), 2u) << "both gateways sent";
    for (const auto& [modem, count] : byModem) EXPECT_GT(count, 10) << modem.toStdString();

    std::map<std::string, int> arrived;
    for (const auto& m :
         JsonLines(Telvara({"--port", port(phone), "list", "--pdu", "--json"}).out))
        ++arrived[m["text"].toString().toStdString()];
    EXPECT_EQ(arrived.size(), static_cast<std::size_t>(kMessages + 1));
    for (const auto& [text, count] : arrived) EXPECT_EQ(count, 1) << text;
}

}  // namespace
