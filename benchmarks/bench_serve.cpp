// telvara serve through the pty with modem-sim: messages a second received (each kept in the
// store and deleted from the modem), sent (each taken from the store) and both at once,
// unpaced and at --line-rate 115200, on SQLite and on PostgreSQL with fsync on, beside what the
// line itself could carry (line_share_pct); the bytes and commands a message costs; the
// store's own cost per message.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "message_store.h"
#include "modem_sim_process.h"
#include "postgres_cluster.h"

namespace {

constexpr int kMessages = 100;
constexpr double kBitsPerByte = 10;  // start, eight data bits, stop

QString Telvara() {
    return QString(qgetenv("TELVARA_BIN_DIR")) + "/telvara";
}

// One line of a trace: "<seconds> <dir> <escaped bytes>".
struct TracedLine {
    double at = 0;
    bool out = false;  // written to the modem
    std::string text;  // as escaped
    double bytes = 0;  // on the line
};

std::vector<TracedLine> ReadTrace(const QString& path) {
    QFile file(path);
    std::vector<TracedLine> lines;
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const int dir = line.indexOf(' ');
        const int at = line.indexOf(' ', dir + 1);
        if (dir < 0 || at < 0)
            continue;
        TracedLine traced{line.left(dir).toDouble(), line.mid(dir + 1, 1) == ">",
                          line.mid(at + 1).toStdString(), 0};
        for (std::size_t i = 0; i < traced.text.size(); ++i, ++traced.bytes)
            if (traced.text[i] == '\\')
                i += traced.text.compare(i + 1, 1, "x") == 0 ? 3 : 1;
        lines.push_back(std::move(traced));
    }
    return lines;
}

std::size_t Count(const std::vector<TracedLine>& trace, bool out, const char* what) {
    return static_cast<std::size_t>(std::count_if(trace.begin(), trace.end(), [&](const auto& l) {
        return l.out == out && l.text.find(what) != std::string::npos;
    }));
}

// The stretch of a trace in which serve worked the messages: from the first line that
// begins their work to the final result of the last command that ends one; its seconds and
// the bytes that crossed the line meanwhile.
struct Stretch {
    double seconds = 0;
    double bytes = 0;
};

Stretch StretchOf(const std::vector<TracedLine>& trace, const std::vector<const char*>& begins,
                  const std::vector<const char*>& ends) {
    const auto any = [](const TracedLine& line, const std::vector<const char*>& what) {
        return std::any_of(what.begin(), what.end(), [&](const char* w) {
            return line.text.find(w) != std::string::npos;
        });
    };
    std::size_t first = trace.size(), last = 0;
    for (std::size_t i = 0; i < trace.size(); ++i) {
        if (first == trace.size() && any(trace[i], begins))
            first = i;
        if (trace[i].out && any(trace[i], ends))
            last = i;
    }
    while (last < trace.size() && !(!trace[last].out && trace[last].text.find("OK") != std::string::npos))
        ++last;
    if (first >= trace.size() || last >= trace.size() || last < first)
        return {};
    Stretch stretch{trace[last].at - trace[first].at, 0};
    for (std::size_t i = first; i <= last; ++i) stretch.bytes += trace[i].bytes;
    return stretch;
}

void Stop(QProcess& serve) {
    if (serve.state() == QProcess::Running && serve.processId() > 0)
        kill(static_cast<pid_t>(serve.processId()), SIGTERM);
    serve.waitForFinished(10000);
}

bool WaitUntil(const std::function<bool()>& done, QProcess& serve) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!done() && std::chrono::steady_clock::now() < end)
        serve.waitForReadyRead(20), serve.readAllStandardOutput();
    return done();
}

// One store for the gateway benchmarks: an SQLite file in `dir`, or a database of a
// throwaway PostgreSQL whose commits are flushed to disk (fsync on), as a real server's are.
std::string StoreUrl(bool postgres, const QTemporaryDir& dir) {
    static PostgresCluster* cluster = nullptr;
    static int count = 0;
    if (!postgres)
        return dir.path().toStdString() + "/store.sqlite";
    if (!cluster)
        cluster = new PostgresCluster(true);
    return cluster->NewDatabase("bench_" + std::to_string(++count));
}

// The figures of the runs: messages a second over the stretch in which serve worked them
// (its start left out), the line's own limit for the bytes that crossed it meanwhile, and
// the share of it reached.
struct Figures {
    double seconds = 0, bytes = 0, commands = 0, messages = 0;
    void Add(const Stretch& stretch, double commandsMeanwhile, double count) {
        seconds += stretch.seconds;
        bytes += stretch.bytes;
        commands += commandsMeanwhile;
        messages += count;
    }
    void Report(benchmark::State& state, int lineRate) const {
        if (messages == 0 || seconds <= 0)
            return;
        state.counters["msg_per_s"] = messages / seconds;
        state.counters["bytes_per_msg"] = bytes / messages;
        state.counters["commands_per_msg"] = commands / messages;
        if (lineRate > 0) {
            const double limit = lineRate / kBitsPerByte / (bytes / messages);
            state.counters["line_limit_msg_per_s"] = limit;
            state.counters["line_share_pct"] = 100 * messages / seconds / limit;
        }
    }
};

struct ServeRun {
    ModemSimNetwork net;
    QTemporaryDir dir;
    std::string store;
    QProcess serve;

    ServeRun(int rate, bool postgres)
        : net("5551230001", "5551230002", 1, 2, Paced(rate)), store(StoreUrl(postgres, dir)) {
        serve.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }
    static ModemSimOptions Paced(int rate) {
        ModemSimOptions paced;
        if (rate > 0)
            paced.extraArgs = {"--line-rate", std::to_string(rate)};
        return paced;
    }
    void Queue(int count) {
        std::string error;
        auto opened = MessageStore::Open(*ParseStoreUrl(store, error), error);
        for (int i = 0; opened && i < count; ++i)
            opened->Queue("5551230002", "Message number " + std::to_string(i) + " from the gateway",
                          "", false);
    }
    void Start() {
        serve.start(Telvara(), {"--store", QString::fromStdString(store), "--trace",
                                dir.path() + "/trace", "--port",
                                QString::fromStdString(net.First().LinkPath()), "serve"});
    }
    // Messages from the network, all at once.
    void Deliver(int count) {
        const std::string box = net.NetworkDir() + "/5551230001";
        for (int i = 0; i < count; ++i) {
            const std::string name = "m" + std::to_string(i) + ".msg";
            std::ofstream(box + "/." + name)
                << "from +4712345678\ntime 24/03/09,12:00:00+04\ntext Message number " << i
                << " to the gateway\n";
            std::rename((box + "/." + name).c_str(), (box + "/inbox/" + name).c_str());
        }
    }
    std::vector<TracedLine> Trace() const { return ReadTrace(dir.path() + "/trace"); }
    // Until the trace shows `sent` sends answered and `deleted` deletes asked.
    bool WaitFor(std::size_t sent, std::size_t deleted) {
        return WaitUntil(
            [&] {
                const auto trace = Trace();
                return Count(trace, false, "+CMGS:") >= sent &&
                       Count(trace, true, "AT+CMGD=") >= deleted;
            },
            serve);
    }
};

// Messages that the network brings to the gateway while serve runs: each announced, read in
// PDU mode, committed to the store and deleted. Args: the line's rate, 1 for PostgreSQL.
void BM_ServeReceive(benchmark::State& state) {
    const int rate = static_cast<int>(state.range(0));
    Figures figures;
    for (auto _ : state) {
        ServeRun run(rate, state.range(1) != 0);
        if (!run.net.Started())
            return state.SkipWithError(run.net.Error().c_str());
        run.Start();
        run.net.First().WaitForCommand("AT+CPMS=?", std::chrono::seconds(10));
        const std::size_t before = run.net.First().ReceivedCommands().size();
        run.Deliver(kMessages);
        const bool all = run.WaitFor(0, kMessages);
        Stop(run.serve);
        if (!all)
            return state.SkipWithError("not every message was received");
        figures.Add(StretchOf(run.Trace(), {"+CMTI:"}, {"AT+CMGD="}),
                    static_cast<double>(run.net.First().ReceivedCommands().size() - before),
                    kMessages);
    }
    figures.Report(state, rate);
}

// Messages queued before serve starts, sent one after the other from the store.
void BM_ServeSend(benchmark::State& state) {
    const int rate = static_cast<int>(state.range(0));
    Figures figures;
    for (auto _ : state) {
        ServeRun run(rate, state.range(1) != 0);
        if (!run.net.Started())
            return state.SkipWithError(run.net.Error().c_str());
        run.Queue(kMessages);
        run.Start();
        run.net.First().WaitForCommand("AT+CMGS=", std::chrono::seconds(10));
        const std::size_t before = run.net.First().ReceivedCommands().size() - 1;
        const bool all = run.WaitFor(kMessages, 0);
        Stop(run.serve);
        if (!all)
            return state.SkipWithError("not every message was sent");
        figures.Add(StretchOf(run.Trace(), {"> AT+CMGS=", "AT+CMGS="}, {"\\x1a"}),
                    static_cast<double>(run.net.First().ReceivedCommands().size() - before),
                    kMessages);
    }
    figures.Report(state, rate);
}

// Both at once: messages queued to send, and as many coming from the network once the first
// send began.
void BM_ServeBoth(benchmark::State& state) {
    const int rate = static_cast<int>(state.range(0));
    Figures figures;
    for (auto _ : state) {
        ServeRun run(rate, state.range(1) != 0);
        if (!run.net.Started())
            return state.SkipWithError(run.net.Error().c_str());
        run.Queue(kMessages);
        run.Start();
        run.net.First().WaitForCommand("AT+CMGS=", std::chrono::seconds(10));
        const std::size_t before = run.net.First().ReceivedCommands().size() - 1;
        run.Deliver(kMessages);
        const bool all = run.WaitFor(kMessages, kMessages);
        Stop(run.serve);
        if (!all)
            return state.SkipWithError("not every message went both ways");
        figures.Add(StretchOf(run.Trace(), {"AT+CMGS="}, {"\\x1a", "AT+CMGD="}),
                    static_cast<double>(run.net.First().ReceivedCommands().size() - before),
                    2 * kMessages);
    }
    figures.Report(state, rate);
}

void ServeArgs(benchmark::internal::Benchmark* b) {
    b->ArgNames({"line_rate", "postgres"});
    for (const int postgres : {0, 1})
        for (const int rate : {0, 115200}) b->Args({rate, postgres});
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
}
BENCHMARK(BM_ServeReceive)->Apply(ServeArgs);
BENCHMARK(BM_ServeSend)->Apply(ServeArgs);
BENCHMARK(BM_ServeBoth)->Apply(ServeArgs);

std::unique_ptr<MessageStore> OpenStore(bool postgres, QTemporaryDir& dir) {
    std::string error;
    const auto location = ParseStoreUrl(StoreUrl(postgres, dir), error);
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
