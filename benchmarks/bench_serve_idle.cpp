// telvara serve on modem-sim while nothing happens: the share of a core it takes and what it
// writes to the disk (its own process's figures from /proc), and how soon a message queued
// by another process goes out (to the simulator's AT+CMGS), on SQLite.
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

struct Gateway {
    ModemSimNetwork net{"5551230001", "5551230002", 1, 2};
    QTemporaryDir dir;
    QString store = dir.path() + "/store.sqlite";
    QProcess serve;
    bool Start() {
        if (!net.Started())
            return false;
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
    Gateway gateway;
    if (!gateway.Start())
        return state.SkipWithError("serve did not start");
    QThread::sleep(2);  // past its start
    const qint64 pid = gateway.serve.processId();
    double cpu = 0, written = 0;
    for (auto _ : state) {
        const long long ticks = CpuTicks(static_cast<pid_t>(pid)), bytes = WrittenBytes(pid);
        const auto start = Clock::now();
        QThread::sleep(static_cast<unsigned long>(state.range(0)));
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        cpu += 100.0 * static_cast<double>(CpuTicks(static_cast<pid_t>(pid)) - ticks) / sysconf(_SC_CLK_TCK) / seconds;
        written += static_cast<double>(WrittenBytes(pid) - bytes) * 30 / seconds;
    }
    state.counters["cpu_percent"] = cpu / static_cast<double>(state.iterations());
    state.counters["written_bytes_per_30s"] = written / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ServeIdle)->Arg(20)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// From a message queued by another process to its AT+CMGS at an idle serve.
void BM_ServeTakesQueued(benchmark::State& state) {
    Gateway gateway;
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
BENCHMARK(BM_ServeTakesQueued)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace
