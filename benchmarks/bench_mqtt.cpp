// telvara mqtt with a local mosquitto: events published a second (a burst of messages kept in
// the store, each an event, until a subscriber has them all), and the delay from a message's commit to
// its arrival at a subscriber, on SQLite and on PostgreSQL.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <csignal>
#include <string>

#include "broker_watcher.h"
#include "message_store.h"
#include "mosquitto_broker.h"
#include "postgres_cluster.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kBurst = 500;
const std::string kModem = "bench:/dev/ttyUSB0";
const std::string kTopic = "telvara/bench_dev_ttyUSB0/message.received";

// A store, a broker, a subscriber and the bridge between them.
struct Setup {
    explicit Setup(bool postgres) {
        std::string url = dir.path().toStdString() + "/store.sqlite";
        if (postgres) {
            cluster = std::make_unique<PostgresCluster>();
            url = cluster->Uri();
        }
        std::string error;
        if (const auto location = ParseStoreUrl(url, error))
            store = MessageStore::Open(*location, error);
        if (!store || !broker.Started())
            return;
        store->Beat(kModem);
        watcher = std::make_unique<BrokerWatcher>(broker.Port(), kTopic);
        watcher->Subscribed();
        status = std::make_unique<BrokerWatcher>(broker.Port(), "telvara/status");
        bridge.start(QString(qgetenv("TELVARA_BIN_DIR")) + "/telvara",
                     {"--store", QString::fromStdString(url), "mqtt", "--broker",
                      QString::fromStdString(broker.Url())});
        bridge.waitForStarted(10000);
        ready = status->WaitFor("telvara/status", 1);
    }
    ~Setup() {
        if (bridge.state() == QProcess::Running && bridge.processId() > 0)
            kill(static_cast<pid_t>(bridge.processId()), SIGTERM);
        bridge.waitForFinished(10000);
    }
    bool Keep(int n) {
        long long id = 0;
        bool handed = false;
        return store->KeepReceived({kModem, "+4712345678", "2026-12-26T10:00:00+01:00",
                                    "Message " + std::to_string(n), 1, std::to_string(n), ""},
                                   id, handed) == Keeping::New;
    }

    QTemporaryDir dir;
    std::unique_ptr<PostgresCluster> cluster;
    std::unique_ptr<MessageStore> store;
    MosquittoBroker broker;
    std::unique_ptr<BrokerWatcher> watcher;
    std::unique_ptr<BrokerWatcher> status;
    QProcess bridge;
    bool ready = false;
    int kept = 0;
};

// A burst kept in the store while the bridge runs: from the first commit until the
// subscriber has them all, the store's commits included.
void BM_EventsPublished(benchmark::State& state) {
    Setup setup(state.range(0) != 0);
    if (!setup.ready)
        return state.SkipWithError("no store, broker or bridge");
    for (auto _ : state) {
        for (int i = 0; i < kBurst; ++i) setup.Keep(setup.kept++);
        if (!setup.watcher->WaitFor(kTopic, static_cast<std::size_t>(setup.kept),
                                    std::chrono::seconds(60)))
            return state.SkipWithError("not every event came");
    }
    state.SetItemsProcessed(state.iterations() * kBurst);
}
BENCHMARK(BM_EventsPublished)->Arg(0)->Arg(1)->ArgName("postgres")
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// One message at a time: from its commit to the subscriber.
void BM_CommitToPublication(benchmark::State& state) {
    Setup setup(state.range(0) != 0);
    if (!setup.ready)
        return state.SkipWithError("no store, broker or bridge");
    for (auto _ : state) {
        setup.Keep(setup.kept++);
        if (!setup.watcher->WaitFor(kTopic, static_cast<std::size_t>(setup.kept),
                                    std::chrono::seconds(10)))
            return state.SkipWithError("the event did not come");
    }
}
BENCHMARK(BM_CommitToPublication)->Arg(0)->Arg(1)->ArgName("postgres")
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

}  // namespace
