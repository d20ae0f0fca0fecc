// The store when it does not take writes: a file that cannot grow, as on a full disk. What
// telvara says was kept is kept; what it could not keep is said, with exit status 1.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <map>

#include "modem_sim_process.h"
#include "serve_runs.h"

namespace {

using namespace serve_test;

constexpr rlim_t kFewKb = 4096;

// In the child: no file grows past a few KB, and a write past that fails (EFBIG) instead of
// ending the process.
void FilesCannotGrow() {
    const rlimit limit{kFewKb, RLIM_INFINITY};
    setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGXFSZ, SIG_IGN);
}

class StoreFaults : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        store = dir.path() + "/store.sqlite";
        ASSERT_EQ(Telvara({"--store", store, "send", "--queue", "5551230002", "first"}).status, 0);
        // Held open here, the store keeps its WAL index at its full size: what fails in the
        // child is the write of the transaction itself.
        auto database = QSqlDatabase::addDatabase("QSQLITE", "held");
        database.setDatabaseName(store);
        ASSERT_TRUE(database.open());
        ASSERT_TRUE(QSqlQuery(database).exec("SELECT count(*) FROM outgoing"));
    }
    void TearDown() override { QSqlDatabase::removeDatabase("held"); }

    int Rows() const {
        QSqlQuery query(QSqlDatabase::database("held"));
        return query.exec("SELECT count(*) FROM outgoing") && query.next() ? query.value(0).toInt()
                                                                          : -1;
    }

    QTemporaryDir dir;
    QString store;
};

TEST_F(StoreFaults, AQueuedMessageTheStoreCouldNotCommitIsAnErrorNotAnId) {
    for (int i = 0; i < 3; ++i) {
        const Ran queued = Telvara({"--store", store, "send", "--queue", "5551230002", "lost?"},
                                   FilesCannotGrow);
        EXPECT_EQ(queued.status, 1) << queued.out;
        EXPECT_EQ(queued.out, "");
        EXPECT_NE(queued.err.find("cannot commit"), std::string::npos) << queued.err;
    }
    EXPECT_EQ(Rows(), 1);
    // Once the store takes writes again, queueing works and the id is the next one.
    const Ran again = Telvara({"--store", store, "send", "--queue", "5551230002", "kept"});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(Rows(), 2);
}

// A message that serve could not keep while the store took no writes is kept once it does,
// while serve runs, and only then deleted from the modem.
TEST_F(StoreFaults, AMessageServeCouldNotKeepIsKeptOnceTheStoreTakesWrites) {
    ModemSimNetwork net("5551230001", "5551230002", 1, 2);
    ASSERT_TRUE(net.Started()) << net.Error();
    const QString gateway = QString::fromStdString(net.First().LinkPath());
    Serve serve({"--store", store, "--port", gateway, "--timeout", "2", "serve"},
                [] { signal(SIGXFSZ, SIG_IGN); });
    ASSERT_TRUE(net.First().WaitForCommand("AT+CNMI=", std::chrono::seconds(10)));
    const pid_t pid = serve.Pid();
    ASSERT_GT(pid, 0);
    const rlimit full{kFewKb, RLIM_INFINITY};
    ASSERT_EQ(prlimit(pid, RLIMIT_FSIZE, &full, nullptr), 0);
    ASSERT_EQ(Telvara({"--port", QString::fromStdString(net.Second().LinkPath()), "send",
                       "5551230001", "kept late"})
                  .status,
              0);
    ASSERT_TRUE(net.First().WaitForCommand("AT+CMGR=", std::chrono::seconds(10)));
    const auto inbox = [&] { return JsonLines(Telvara({"--store", store, "inbox", "--json"}).out); };
    // it tries, fails, and the message stays on the modem
    ASSERT_TRUE(WaitFor([&] { return net.First().ReceivedCommands().size() > 0; }));
    EXPECT_TRUE(inbox().empty());
    const rlimit room{RLIM_INFINITY, RLIM_INFINITY};
    ASSERT_EQ(prlimit(pid, RLIMIT_FSIZE, &room, nullptr), 0);
    EXPECT_TRUE(WaitFor([&] { return inbox().size() == 1; }));
    const Ran ended = serve.Stop();
    EXPECT_NE(ended.err.find("could not be kept in the store; it stays on the modem"),
              std::string::npos)
        << ended.err;
    EXPECT_EQ(Telvara({"--port", gateway, "list", "--pdu"}).out, "");
}

// Messages announced together are listed once and kept in one commit, deleted from the modem
// only after it: while that commit fails, every one of them stays on the modem, and each is
// kept, once, when the store takes writes again.
TEST_F(StoreFaults, MessagesKeptTogetherStayOnTheModemWhileTheirCommitFails) {
    ModemSimNetwork net("5551230001", "5551230002", 1, 2);
    ASSERT_TRUE(net.Started()) << net.Error();
    const QString gateway = QString::fromStdString(net.First().LinkPath());
    Serve serve({"--store", store, "--port", gateway, "--timeout", "2", "serve"},
                [] { signal(SIGXFSZ, SIG_IGN); });
    // serve at work: the message queued in SetUp went
    const auto sent = [&] {
        const auto out = JsonLines(Telvara({"--store", store, "outbox", "--json"}).out);
        return out.size() == 1 && out.front()["state"] == "sent";
    };
    ASSERT_TRUE(WaitFor(sent));
    const pid_t pid = serve.Pid();
    ASSERT_GT(pid, 0);
    const rlimit full{kFewKb, RLIM_INFINITY};
    ASSERT_EQ(prlimit(pid, RLIMIT_FSIZE, &full, nullptr), 0);
    const std::size_t before = net.First().ReceivedCommands().size();
    // three at once from the network: one listing
    const std::string box = net.NetworkDir() + "/5551230001";
    for (int i = 0; i < 3; ++i) {
        const std::string name = "m" + std::to_string(i) + ".msg";
        std::ofstream(box + "/." + name) << "from +4712345678\ntime 24/03/09,12:00:00+04\ntext together "
                                         << i << "\n";
        std::rename((box + "/." + name).c_str(), (box + "/inbox/" + name).c_str());
    }
    const auto listings = [&] {
        const auto commands = net.First().ReceivedCommands();
        return std::count_if(commands.begin() + static_cast<long>(std::min(before, commands.size())),
                             commands.end(), [](const auto& c) { return c == "AT+CMGL=4"; });
    };
    // listed, not kept, and listed again a while later: the commit failed
    ASSERT_TRUE(WaitFor([&] { return listings() >= 2; }));
    const auto inbox = [&] { return JsonLines(Telvara({"--store", store, "inbox", "--json"}).out); };
    const auto stored = [&] { return Telvara({"--port", gateway, "list", "--pdu"}); };
    const rlimit room{RLIM_INFINITY, RLIM_INFINITY};
    ASSERT_EQ(prlimit(pid, RLIMIT_FSIZE, &room, nullptr), 0);
    EXPECT_TRUE(WaitFor([&] { return inbox().size() == 3; }));
    const Ran ended = serve.Stop();
    EXPECT_NE(ended.err.find("could not be kept in the store; they stay on the modem"),
              std::string::npos)
        << ended.err;
    std::map<std::string, int> kept;
    for (const auto& m : inbox()) ++kept[m["text"].toString().toStdString()];
    EXPECT_EQ(kept, (std::map<std::string, int>{
                        {"together 0", 1}, {"together 1", 1}, {"together 2", 1}}));
    EXPECT_EQ(stored().out, "");
    // each deleted once, after the commit that kept it
    const auto commands = net.First().ReceivedCommands();
    EXPECT_EQ(std::count_if(commands.begin(), commands.end(),
                            [](const auto& c) { return c.starts_with("AT+CMGD="); }),
              3);
}

// A clean-up job removed the store's file under serve: serve says so and keeps nothing into
// the removed file; what comes meanwhile stays on the modem, and is kept once a store is there.
TEST_F(StoreFaults, AStoreFileRemovedUnderServeKeepsNothingUnseen) {
    ModemSimNetwork net("5551230001", "5551230002", 1, 2);
    ASSERT_TRUE(net.Started()) << net.Error();
    const QString gateway = QString::fromStdString(net.First().LinkPath());
    Serve serve({"--store", store, "--port", gateway, "--timeout", "2", "serve"});
    ASSERT_TRUE(net.First().WaitForCommand("AT+CNMI=", std::chrono::seconds(10)));
    for (const QString& file : {store, store + "-wal", store + "-shm"}) QFile::remove(file);
    ASSERT_EQ(Telvara({"--port", QString::fromStdString(net.Second().LinkPath()), "send",
                       "5551230001", "after the clean-up"})
                  .status,
              0);
    ASSERT_TRUE(net.First().WaitForCommand("AT+CMGR=", std::chrono::seconds(10)));
    const Ran queued = Telvara({"--store", store, "send", "--queue", "5551230002", "anew"});
    EXPECT_EQ(queued.status, 0);
    EXPECT_NE(queued.err.find("made a new store: " + store.toStdString()), std::string::npos)
        << queued.err;
    const auto texts = [&](const char* what) {
        std::vector<std::string> found;
        for (const auto& m : JsonLines(Telvara({"--store", store, what, "--json"}).out))
            if (std::string(what) == "inbox" || m["state"] == "sent")
                found.push_back(m["text"].toString().toStdString());
        return found;
    };
    EXPECT_TRUE(WaitFor([&] {
        return texts("inbox") == std::vector<std::string>{"after the clean-up"} &&
               texts("outbox") == std::vector<std::string>{"anew"};
    }));
    const Ran ended = serve.Stop();
    EXPECT_NE(ended.err.find("is no longer the one opened (removed or replaced)"),
              std::string::npos)
        << ended.err;
    EXPECT_EQ(Telvara({"--port", gateway, "list", "--pdu"}).out, "");
}

}  // namespace
