// telvara serve at the line's own speed: modem-sim at --line-rate 115200, messages received,
// sent and both at once, on SQLite (synced commits) and on PostgreSQL (fsync on), each beside
// the line's own limit for the bytes its messages took (the trace's bytes, both ways, at 10
// bits a byte). Timed from the first message's work to the last's, not serve's start.
//
// TELVARA_BENCH_MESSAGES (default 1000) sets the messages each way: 100 for a quick run.
#include <benchmark/benchmark.h>

#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <memory>
#include <string>

#include "message_store.h"
#include "modem_sim_process.h"
#include "postgres_cluster.h"
#include "process_figures.h"

namespace {

using Clock = std::chrono::steady_clock;

// Handed to modem-sim as its pace and used again for the limit: 115200 / 10 = 11520 bytes a
// second.
constexpr int kLineRate = 115200;
constexpr double kBitsPerByte = 10;  // start, eight data bits, stop

int Messages() {
    // An unset variable, or one that holds no number, reads as 0, so it falls back to 1000 just as
    // zero and negative counts do.
    const int given = qEnvironmentVariableIntValue("TELVARA_BENCH_MESSAGES");
    return given > 0 ? given : 1000;
}

// Bits, so that `direction & kSend` holds for kSend (2) as well as for kBoth (3).
enum Direction { kReceive = 1, kSend = 2, kBoth = kReceive | kSend };

int CommandsLike(const ModemSim& sim, const char* prefix) {
    const auto commands = sim.ReceivedCommands();
    return static_cast<int>(std::count_if(commands.begin(), commands.end(),
                                          [&](const auto& c) { return c.starts_with(prefix); }));
}

// Gives an empty string when the PostgreSQL server did not start; the benchmark then skips with an
// error instead of parsing the URL.
std::string StoreUrl(bool postgres, const QTemporaryDir& dir) {
    if (!postgres)
        return dir.path().toStdString() + "/store.sqlite";
    // Static, so that one server is started at the first PostgreSQL run and kept for the later
    // ones. The count gives each run a database of its own (line_1, line_2), with no messages left
    // from the run before.
    static PostgresCluster cluster(PostgresCluster::Fsync::On);
    static int count = 0;
    return cluster.Started() ? cluster.NewDatabase("line_" + std::to_string(++count)) : "";
}

// Each file is written under a dot name outside inbox and then renamed into it, so that a reader
// of inbox meets whole messages only. The stream is a temporary, closed at the end of its
// statement, so the text is written out before the rename.
void Arrive(const std::string& box, int messages) {
    for (int i = 0; i < messages; ++i) {
        const std::string name = "m" + std::to_string(i) + ".msg";
        std::ofstream(box + "/." + name)
            << "from +4712345678\ntime 24/03/09,12:00:00+04\ntext Message number " << i
            << " to the gateway\n";
        std::rename((box + "/." + name).c_str(), (box + "/inbox/" + name).c_str());
    }
}

void BM_ServeAtTheLine(benchmark::State& state, Direction direction) {
    const bool postgres = state.range(0) != 0;
    const int messages = Messages();
    for (auto _ : state) {
        ModemSimOptions paced;
        paced.extraArgs = {"--line-rate", std::to_string(kLineRate)};
        ModemSimNetwork net("5551230001", "5551230002", 1, 2, paced);
        if (!net.Started())
            return state.SkipWithError(net.Error().c_str());
        QTemporaryDir dir;
        const std::string url = StoreUrl(postgres, dir);
        std::string error;
        auto store = url.empty() ? nullptr : MessageStore::Open(*ParseStoreUrl(url, error), error);
        if (!store)
            return state.SkipWithError(("no store: " + error).c_str());
        // Queued before serve starts, so that the backlog is waiting for it and no queueing falls
        // into the timed span.
        for (int i = 0; (direction & kSend) && i < messages; ++i)
            store->Queue("5551230002", "Message number " + std::to_string(i) + " from the gateway",
                         "", false);
        const QString trace = dir.path() + "/trace";
        QProcess serve;
        serve.setStandardOutputFile(QProcess::nullDevice());
        serve.setStandardErrorFile(dir.path() + "/serve.log");
        serve.start(TelvaraProgram(), {"--store", QString::fromStdString(url), "--trace", trace,
                                       "--port", QString::fromStdString(net.First().LinkPath()),
                                       "serve"});
        // Ready to take messages; when sending, once the first send began.
        const bool ready = net.First().WaitForCommand(
            direction & kSend ? "AT+CMGS=" : "AT+CNMI=2", std::chrono::seconds(30));
        // The trace already holds the start-up exchange; this figure and commandsBefore are
        // subtracted later to keep it out of the cost per message.
        const double before = TracedBytes(trace);
        const auto commandsBefore = net.First().ReceivedCommands().size();
        const auto start = Clock::now();
        if (direction & kReceive)
            Arrive(net.NetworkDir() + "/5551230001", messages);
        // A received message counts once its deletion (AT+CMGD=) reaches the modem, a sent one at
        // its AT+CMGS=. With kBoth and 1000 messages both counts must reach 1000.
        const auto done = [&] {
            return (!(direction & kSend) || CommandsLike(net.First(), "AT+CMGS=") >= messages) &&
                   (!(direction & kReceive) ||
                    CommandsLike(net.First(), "AT+CMGD=") >= messages);
        };
        // When serve was not ready the wait is passed over at once. The 20 ms poll can add about
        // that much to the measured time, little beside a run of many seconds.
        const auto end = start + std::chrono::minutes(10);
        while (ready && !done() && Clock::now() < end) QThread::msleep(20);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        // Read before serve is told to end, so that its closing exchange with the modem is not
        // charged to the messages.
        const double bytes = TracedBytes(trace) - before;
        const auto commands = net.First().ReceivedCommands().size() - commandsBefore;
        serve.terminate();
        serve.waitForFinished(10000);
        if (!ready || !done())
            return state.SkipWithError("serve did not carry every message");
        const int carried = messages * (direction == kBoth ? 2 : 1);
        state.SetIterationTime(seconds);
        state.SetItemsProcessed(carried);
        state.counters["msg_per_s"] = carried / seconds;
        // For example, 1000 messages that took 200000 bytes need 200 each, so the line could carry
        // 11520 / 200 = 57.6 a second; done in 25 seconds they make 40 a second, and of_limit is
        // 0.69.
        state.counters["line_limit_msg_per_s"] = kLineRate / kBitsPerByte / (bytes / carried);
        state.counters["of_limit"] = (carried / seconds) / (kLineRate / kBitsPerByte / (bytes / carried));
        state.counters["commands_per_msg"] = static_cast<double>(commands) / carried;
    }
}
BENCHMARK_CAPTURE(BM_ServeAtTheLine, receive, kReceive)
    ->ArgName("postgres")->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_ServeAtTheLine, send, kSend)
    ->ArgName("postgres")->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_ServeAtTheLine, both, kBoth)
    ->ArgName("postgres")->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

}  // namespace
