// serve's commits and the modem's commands: a message to send is marked `sending` in the store
// before its AT+CMGS reaches the modem, the one claimed while the message before it goes too.
#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <map>
#include <memory>

#include "modem_sim_process.h"
#include "serve_runs.h"

namespace {

using namespace serve_test;

// Messages queued in a store of the test's own, and serve sending them through a modem whose
// every prompt and answer comes 100 ms late, started once its first send has gone.
class ServeOrder : public ::testing::Test {
protected:
    void Queue(int count, const QString& text) {
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(Telvara({"--store", store, "send", "--queue", "5551230002",
                               text + " " + QString::number(i)})
                          .status,
                      0);
    }
    void StartSlowServe() {
        ModemSimOptions slow;
        slow.faults.delayMs = 100;
        net = std::make_unique<ModemSimNetwork>("5551230001", "5551230002", 1, 2, slow);
        ASSERT_TRUE(net->Started()) << net->Error();
        serve = std::make_unique<Serve>(QStringList{
            "--store", store, "--port", QString::fromStdString(net->First().LinkPath()), "serve"});
        ASSERT_TRUE(net->First().WaitForCommand("AT+CMGS=", std::chrono::seconds(10)));
    }

    QTemporaryDir dir;
    const QString store = dir.path() + "/store.sqlite";
    std::unique_ptr<ModemSimNetwork> net;
    std::unique_ptr<Serve> serve;
};

// While the test holds the store's write lock nothing commits: every AT+CMGS that reaches the
// modem meanwhile must be of a message whose claim was committed before.
TEST_F(ServeOrder, NoMessageGoesToTheModemBeforeItsClaimIsCommitted) {
    constexpr int kMessages = 4;
    ASSERT_NO_FATAL_FAILURE(Queue(kMessages, "in order"));
    // each prompt and answer 100 ms late: two sends would go in the time the lock is held
    ASSERT_NO_FATAL_FAILURE(StartSlowServe());

    auto held = QSqlDatabase::addDatabase("QSQLITE", "held");
    held.setDatabaseName(store);
    held.setConnectOptions("QSQLITE_BUSY_TIMEOUT=10000");
    ASSERT_TRUE(held.open());
    ASSERT_TRUE(QSqlQuery(held).exec("BEGIN IMMEDIATE"));
    const auto sends = [&] {
        const auto commands = net->First().ReceivedCommands();
        return std::count_if(commands.begin(), commands.end(),
                             [](const auto& c) { return c.starts_with("AT+CMGS="); });
    };
    const auto claimed = [&] {
        QSqlQuery query(held);
        return query.exec("SELECT count(*) FROM outgoing WHERE state <> 'queued'") && query.next()
                   ? query.value(0).toLongLong()
                   : -1;
    };
    // a bounded hold: the sends that did not wait for their claim would go meanwhile
    const bool overtook = WaitFor([&] { return sends() > claimed(); }, std::chrono::milliseconds(800));
    EXPECT_FALSE(overtook) << sends() << " sends, " << claimed() << " claimed";
    EXPECT_LT(sends(), kMessages) << "the sends waited for the store";
    QSqlQuery(held).exec("ROLLBACK");

    const auto states = [&] {
        std::map<std::string, int> count;
        for (const auto& m : JsonLines(Telvara({"--store", store, "outbox", "--json"}).out))
            ++count[m["state"].toString().toStdString()];
        return count;
    };
    EXPECT_TRUE(WaitFor([&] { return states() == std::map<std::string, int>{{"sent", kMessages}}; }));
    serve->Stop();
    EXPECT_EQ(sends(), kMessages);
    held.close();
}

// Stopped while it sends, serve queues again the message it claimed to send next: it did not
// go, so it is neither left `sending` nor counted as a try.
TEST_F(ServeOrder, AMessageClaimedAheadIsQueuedAgainWhenServeStops) {
    ASSERT_NO_FATAL_FAILURE(Queue(3, "stopped"));
    ASSERT_NO_FATAL_FAILURE(StartSlowServe());
    const Ran ended = serve->Stop();
    EXPECT_EQ(ended.status, 0) << ended.err;
    const auto outbox = JsonLines(Telvara({"--store", store, "outbox", "--json"}).out);
    ASSERT_EQ(outbox.size(), 3u);
    EXPECT_EQ(outbox[0]["state"], "sent");
    for (std::size_t i = 1; i < outbox.size(); ++i) {
        EXPECT_EQ(outbox[i]["state"], "queued") << i;
        EXPECT_EQ(outbox[i]["tries"], 0) << i;
    }
}

}  // namespace
