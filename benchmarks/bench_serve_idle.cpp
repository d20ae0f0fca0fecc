// telvara serve on modem-sim while nothing happens: the share of a core it takes and what it
// writes to the disk (its own process's figures from /proc), and how soon a message queued
// by another process goes out (to the simulator's AT+CMGS), on SQLite (argument 0) and on a
// throwaway PostgreSQL (1), whose server's own CPU and writes are counted beside serve's.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#include "message_store.h"
#include "modem_sim_process.h"
#include "postgres_cluster.h"
#include "process_figures.h"

namespace {

using Clock = std::chrono::steady_clock;

// Bytes the process had written to storage ("write_bytes" of /proc/PID/io).
long long WrittenBytes(qint64 pid) {
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value)
        if (key == "write_bytes:")
            return value;
    return -1;
}

int Sends(const ModemSim& sim) {
    const auto commands = sim.ReceivedCommands();
    return static_cast<int>(std::count_if(commands.begin(), commands.end(),
                                          [](const auto& c) { return c.starts_with("AT+CMGS="); }));
}

// The bytes a process and its children (a PostgreSQL server's) had written to storage.
long long TreeWrittenBytes(pid_t pid) {
    long long bytes = WrittenBytes(pid);
    std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                           "/children");
    for (pid_t child = 0; children >> child;) bytes += std::max(0LL, TreeWrittenBytes(child));
    return bytes;
}

struct Gateway {
    explicit Gateway(bool postgres) : postgres(postgres) {}
    bool postgres;
    ModemSimNetwork net{"5551230001", "5551230002", 1, 2};
    QTemporaryDir dir;
    std::unique_ptr<PostgresCluster> cluster;
    QString store = dir.path() + "/store.sqlite";
    QProcess serve;
    bool Start() {
        if (!net.Started())
            return false;
        if (postgres) {
            cluster = std::make_unique<PostgresCluster>(PostgresCluster::Fsync::On);
            if (!cluster->Started())
                return false;
            store = QString::fromStdString(cluster->Uri());
        }
        serve.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        serve.start(TelvaraProgram(), {"--store", store, "--port",
                                QString::fromStdString(net.First().LinkPath()), "serve"});
        return net.First().WaitForCommand("AT+CNMI=2", std::chrono::seconds(10));
    }
    ~Gateway() {
        serve.terminate();
        serve.waitForFinished(10000);
    }
};

// An idle serve over `state.range(0)` seconds: CPU as a share of one core, bytes written.
void BM_ServeIdle(benchmark::State& state) {
    Gateway gateway(state.range(1) != 0);
    if (!gateway.Start())
        return state.SkipWithError("serve did not start");
    QThread::sleep(2);  // past its start
    const qint64 pid = gateway.serve.processId();
    const pid_t server = gateway.cluster ? gateway.cluster->ServerPid() : 0;
    double cpu = 0, written = 0, serverCpu = 0, serverWritten = 0;
    for (auto _ : state) {
        const long long ticks = CpuTicks(static_cast<pid_t>(pid)), bytes = WrittenBytes(pid);
        const long long serverTicks = server ? TreeCpuTicks(server) : 0;
        const long long serverBytes = server ? TreeWrittenBytes(server) : 0;
        const auto start = Clock::now();
        QThread::sleep(static_cast<unsigned long>(state.range(0)));
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
        cpu +=
            100.0 * static_cast<double>(CpuTicks(static_cast<pid_t>(pid)) - ticks) / tick / seconds;
        written += static_cast<double>(WrittenBytes(pid) - bytes) * 30 / seconds;
        if (server) {
            serverCpu +=
                100.0 * static_cast<double>(TreeCpuTicks(server) - serverTicks) / tick / seconds;
            serverWritten +=
                static_cast<double>(TreeWrittenBytes(server) - serverBytes) * 30 / seconds;
        }
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["cpu_percent"] = cpu / runs;
    state.counters["written_bytes_per_30s"] = written / runs;
    if (server) {
        state.counters["server_cpu_percent"] = serverCpu / runs;
        state.counters["server_written_bytes_per_30s"] = serverWritten / runs;
    }
}
BENCHMARK(BM_ServeIdle)
    ->ArgNames({"seconds", "postgres"})
    ->Args({30, 0})
    ->Args({30, 1})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

// From a message queued by another process to its AT+CMGS at an idle serve.
void BM_ServeTakesQueued(benchmark::State& state) {
    Gateway gateway(state.range(0) != 0);
    if (!gateway.Start())
        return state.SkipWithError("serve did not start");
    std::string error;
    auto store = MessageStore::Open(*ParseStoreUrl(gateway.store.toStdString(), error), error);
    if (!store)
        return state.SkipWithError(error.c_str());
    int sent = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QThread::msleep(700);  // idle again
        state.ResumeTiming();
        store->Queue("5551230002", "Message " + std::to_string(sent), "", false);
        ++sent;
        const auto end = Clock::now() + std::chrono::seconds(10);
        while (Sends(gateway.net.First()) < sent && Clock::now() < end)
            QThread::usleep(500);
        if (Sends(gateway.net.First()) < sent)
            return state.SkipWithError("not sent");
    }
}
BENCHMARK(BM_ServeTakesQueued)
    ->ArgName("postgres")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);

}  // namespace
