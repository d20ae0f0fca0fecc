// telvara serve through the pty with modem-sim: messages a second received (each kept in the
// store and deleted from the modem) and sent (each taken from the store), unpaced and at
// --line-rate 115200 beside what the line itself could carry; the bytes and commands a message
// costs; the store's own cost per message on SQLite and on PostgreSQL.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>

#include "message_store.h"
#include "modem_sim_process.h"
#include "postgres_cluster.h"
#include "process_figures.h"

namespace {

// Messages in each iteration. The loops that create them, the waits for their commands and the
// divisors in Report all use this count, so it can be changed here alone.
constexpr int kMessages = 100;
constexpr double kBitsPerByte = 10;  // start, eight data bits, stop

// Counts over the simulator's whole list on every call, not since the last one, so a caller can
// poll it until the total is reached.
std::size_t CommandsLike(const ModemSim& sim, const char* prefix) {
    const auto commands = sim.ReceivedCommands();
    return static_cast<std::size_t>(std::count_if(
        commands.begin(), commands.end(), [&](const auto& c) { return c.starts_with(prefix); }));
}

// The check on processId matters because kill with pid 0 would signal this benchmark's own process
// group.
void Stop(QProcess& serve) {
    if (serve.state() != QProcess::NotRunning && serve.processId() > 0)
        kill(static_cast<pid_t>(serve.processId()), SIGTERM);
    serve.waitForFinished(10000);
}

// Polls done for at most 120 s. Each pass sleeps up to 5 ms in waitForReadyRead, then empties
// serve's standard output so that it doesn't pile up in this process. done is asked once more at
// the end, so a condition met just at the deadline still counts.
bool WaitUntil(const std::function<bool()>& done, QProcess& serve) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!done() && std::chrono::steady_clock::now() < end)
        serve.waitForReadyRead(5), serve.readAllStandardOutput();
    return done();
}

// The figures of one run: a second per message, the line's own limit beside it.
void Report(benchmark::State& state, double bytes, double commands, int lineRate) {
    state.SetItemsProcessed(state.iterations() * kMessages);
    // At 115200 bits a second and 10 bits a byte the line carries 11520 bytes a second. If a
    // message cost 480 bytes, the limit shown would be 24 messages a second. An unpaced run (rate
    // 0) has no such limit and leaves the counter out.
    const double perMessage = bytes / (state.iterations() * kMessages);
    state.counters["bytes_per_msg"] = perMessage;
    state.counters["commands_per_msg"] = commands / (state.iterations() * kMessages);
    if (lineRate > 0)
        state.counters["line_limit_msg_per_s"] = lineRate / kBitsPerByte / perMessage;
}

// Messages that the network brings to the gateway while serve runs: each announced, read in
// PDU mode, committed to SQLite and deleted.
void BM_ServeReceive(benchmark::State& state) {
    const int rate = static_cast<int>(state.range(0));
    double bytes = 0, commands = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ModemSimOptions paced;
        if (rate > 0)
            paced.extraArgs = {"--line-rate", std::to_string(rate)};
        ModemSimNetwork net("5551230001", "5551230002", 1, 2, paced);
        if (!net.Started())
            return state.SkipWithError(net.Error().c_str());
        QTemporaryDir dir;
        QProcess serve;
        serve.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        serve.start(TelvaraProgram(), {"--store", dir.path() + "/store.sqlite", "--trace",
                                dir.path() + "/trace", "--port",
                                QString::fromStdString(net.First().LinkPath()), "serve"});
        // Messages are dropped in only after serve has got this far in its start-up dialogue. The
        // trace size and command count taken next are subtracted later, which keeps the start-up
        // before them out of the cost per message.
        net.First().WaitForCommand("AT+CPMS=?", std::chrono::seconds(10));
        const double traced = TracedBytes(dir.path() + "/trace");
        const std::size_t before = net.First().ReceivedCommands().size();
        const std::string box = net.NetworkDir() + "/5551230001";
        state.ResumeTiming();
        for (int i = 0; i < kMessages; ++i) {
            const std::string name = "m" + std::to_string(i) + ".msg";
            // Written under a dot name outside the inbox and then renamed into it, so the
            // simulator can't pick up a half-written file. The stream is a temporary, closed at
            // the end of this statement and so before the rename.
            std::ofstream(box + "/." + name)
                << "from +4712345678\ntime 24/03/09,12:00:00+04\ntext Message number " << i
                << " to the gateway\n";
            std::rename((box + "/." + name).c_str(), (box + "/inbox/" + name).c_str());
        }
        // The delete command is the last step for a message, so 100 of them mean that the whole
        // burst has been handled.
        const bool all = WaitUntil(
            [&] { return CommandsLike(net.First(), "AT+CMGD=") >= kMessages; }, serve);
        state.PauseTiming();
        bytes += TracedBytes(dir.path() + "/trace") - traced;
        commands += static_cast<double>(net.First().ReceivedCommands().size() - before);
        // Stopped before the result is checked, so that the early return doesn't leave serve
        // running either.
        Stop(serve);
        if (!all)
            return state.SkipWithError("not every message was received");
        // The library expects a running timer when the loop takes its next step or ends.
        state.ResumeTiming();
    }
    Report(state, bytes, commands, rate);
}
// Real time, because the work is done in other processes and this one mostly waits.
BENCHMARK(BM_ServeReceive)->Arg(0)->Arg(115200)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// Messages queued before serve starts, sent one after the other from the store.
void BM_ServeSend(benchmark::State& state) {
    const int rate = static_cast<int>(state.range(0));
    double bytes = 0, commands = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ModemSimOptions paced;
        if (rate > 0)
            paced.extraArgs = {"--line-rate", std::to_string(rate)};
        ModemSimNetwork net("5551230001", "5551230002", 1, 2, paced);
        if (!net.Started())
            return state.SkipWithError(net.Error().c_str());
        QTemporaryDir dir;
        const QString store = dir.path() + "/store.sqlite";
        {
            // This block closes the store again before serve opens the same file.
            std::string error;
            auto opened = MessageStore::Open(*ParseStoreUrl(store.toStdString(), error), error);
            for (int i = 0; opened && i < kMessages; ++i)
                opened->Queue("5551230002", "Message number " + std::to_string(i) + " from the gateway", "", false);
        }
        QProcess serve;
        serve.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Unlike in BM_ServeReceive, the start of serve is timed here, and its start-up bytes and
        // commands count too, with no baseline subtracted.
        state.ResumeTiming();
        serve.start(TelvaraProgram(), {"--store", store, "--trace", dir.path() + "/trace", "--port",
                                QString::fromStdString(net.First().LinkPath()), "serve"});
        const bool all = WaitUntil(
            [&] { return CommandsLike(net.First(), "AT+CMGS=") >= kMessages; }, serve);
        state.PauseTiming();
        bytes += TracedBytes(dir.path() + "/trace");
        commands += static_cast<double>(net.First().ReceivedCommands().size());
        Stop(serve);
        if (!all)
            return state.SkipWithError("not every message was sent");
        state.ResumeTiming();
    }
    Report(state, bytes, commands, rate);
}
BENCHMARK(BM_ServeSend)->Arg(0)->Arg(115200)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// The library may call a benchmark several times to settle its iterations. On PostgreSQL each call
// gets a database of its own (bench_1, bench_2), so none starts with the rows of an earlier one.
// The SQLite file lies in the caller's dir, which must outlive the store.
std::unique_ptr<MessageStore> OpenStore(bool postgres, QTemporaryDir& dir) {
    static int count = 0;
    std::string url = dir.path().toStdString() + "/store.sqlite";
    if (postgres) {
        // one server for the run, stopped and removed at its end
        static PostgresCluster cluster;
        url = cluster.NewDatabase("bench_" + std::to_string(++count));
    }
    std::string error;
    const auto location = ParseStoreUrl(url, error);
    return location ? MessageStore::Open(*location, error) : nullptr;
}

// The store alone: a message received kept (one committed transaction), and a message to
// send queued, taken, given its reference and finished (four).
void BM_StoreReceived(benchmark::State& state) {
    QTemporaryDir dir;
    auto store = OpenStore(state.range(0) != 0, dir);
    if (!store)
        return state.SkipWithError("no store");
    long long id = 0;
    bool handed = false;
    int i = 0;
    for (auto _ : state) {
        // The number in the text keeps growing while the one after it wraps at 255: messages 1 and
        // 256 both carry "1" but differ in text. Anything but New ends the run, so only first-time
        // keeps are measured.
        ReceivedRecord message{"host:/dev/ttyUSB0", "+4712345678", "2024-03-09T12:00:00+01:00",
                               "Message " + std::to_string(++i), 1, std::to_string(i % 255), ""};
        if (store->KeepReceived(message, id, handed) != Keeping::New)
            return state.SkipWithError(store->Error().c_str());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StoreReceived)->Arg(0)->Arg(1)->ArgName("postgres")->Unit(benchmark::kMicrosecond);

void BM_StoreSent(benchmark::State& state) {
    QTemporaryDir dir;
    auto store = OpenStore(state.range(0) != 0, dir);
    if (!store)
        return state.SkipWithError("no store");
    // Each message is finished before the next is queued, so Claim doesn't face a growing backlog.
    for (auto _ : state) {
        store->Queue("+4712345678", "Message", "", false);
        const auto claimed = store->Claim("host:/dev/ttyUSB0");
        if (!claimed)
            return state.SkipWithError(store->Error().c_str());
        store->SetReferences(claimed->id, {17});
        store->Finish(claimed->id, kSent);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StoreSent)->Arg(0)->Arg(1)->ArgName("postgres")->Unit(benchmark::kMicrosecond);

}  // namespace
