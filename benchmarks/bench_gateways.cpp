// Many gateways on one PostgreSQL (fsync on): a telvara serve for each modem-sim at
// --line-rate 115200, all on one store. Sending: one queue shared by all, each message going
// to one of a few phones of the network, whose stores must hold every message exactly once.
// Receiving: messages arriving at every gateway's modem, kept in the one inbox exactly once.
// Idle: what each gateway with nothing to do costs the database.
// Beside the messages a second: the sum of the lines' own limits, the database's connections
// and its CPU time per message (its processes' own figures from /proc).
//
// TELVARA_BENCH_GATEWAYS (default "8,16") and TELVARA_BENCH_MESSAGES (default 10000) make a
// quick run possible: TELVARA_BENCH_GATEWAYS=2 TELVARA_BENCH_MESSAGES=200 bench_gateways.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "sms/deliver.h"
#include "message_store.h"
#include "modem_sim_process.h"
#include "postgres_cluster.h"
#include "process_figures.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kLineRate = 115200;
constexpr double kBitsPerByte = 10;  // start, eight data bits, stop
constexpr int kPhones = 4;           // the numbers that the gateways send to
constexpr auto kRunDeadline = std::chrono::minutes(10);
// How often the benchmark looks whether the run is done, and samples the connections (a walk
// through /proc): seldom enough that its own CPU time stays small beside the gateways'.
constexpr unsigned long kLook = 50;  // ms
constexpr int kLooksASample = 10;
constexpr unsigned long kIdleSeconds = 20;

std::string PhoneNumber(int i) {
    return "555900000" + std::to_string(i + 1);
}

std::string GatewayNumber(int i) {
    return "5551300" + std::to_string(100 + i);
}

std::string TextOf(int message) {
    return "Message " + std::to_string(message) + " through one of many gateways";
}

// The number in a text of TextOf; -1 for another.
int NumberInText(const std::string& text) {
    int number = -1;
    return std::sscanf(text.c_str(), "Message %d through", &number) == 1 ? number : -1;
}

// A modem-sim for each gateway, a serve on each, one store.
class Gateways {
public:
    Gateways(int count, std::string store) : store_(std::move(store)) {
        for (int i = 0; i < count; ++i) {
            ModemSimOptions options;
            options.number = GatewayNumber(i);
            options.networkDir = network_.path().toStdString();
            options.extraArgs = {"--line-rate", std::to_string(kLineRate)};
            sims_.push_back(std::make_unique<ModemSim>(options, 20 + i));
        }
    }
    ~Gateways() { Stop(); }

    bool Started() const {
        return std::all_of(sims_.begin(), sims_.end(), [](const auto& s) { return s->Started(); });
    }
    // A network folder of its own, where a phone's number has its inbox.
    fs::path NetworkDir() const { return network_.path().toStdString(); }
    QString Trace(int i) const { return dir_.path() + "/trace-" + QString::number(i); }

    void StartServes() {
        for (std::size_t i = 0; i < sims_.size(); ++i) {
            auto serve = std::make_unique<QProcess>();
            serve->setStandardOutputFile(QProcess::nullDevice());
            serve->setStandardErrorFile(dir_.path() + "/serve-" + QString::number(i) + ".log");
            serve->start(TelvaraProgram(),
                         {"--store", QString::fromStdString(store_), "--trace",
                          Trace(static_cast<int>(i)), "--port",
                          QString::fromStdString(sims_[i]->LinkPath()), "serve"});
            serves_.push_back(std::move(serve));
        }
    }
    // Starts the serves and waits until each has its modem ready; what failed, or empty.
    std::string ServingAndReady() {
        if (!Started())
            return "a simulator did not start";
        StartServes();
        return WaitUntilReady() ? "" : "a serve did not get its modem ready";
    }
    // Every serve has its modem ready to take messages.
    bool WaitUntilReady() {
        for (const auto& sim : sims_)
            if (!sim->WaitForCommand("AT+CNMI=2", std::chrono::seconds(30)))
                return false;
        return true;
    }
    void Stop() {
        // Without an event loop a started QProcess may still say Starting: it runs all the same.
        for (const auto& serve : serves_)
            if (serve->state() != QProcess::NotRunning && serve->processId() > 0)
                kill(static_cast<pid_t>(serve->processId()), SIGTERM);
        for (const auto& serve : serves_) serve->waitForFinished(10000);
    }
    long long ServesCpuTicks() const {
        long long ticks = 0;
        for (const auto& serve : serves_) ticks += CpuTicks(static_cast<pid_t>(serve->processId()));
        return ticks;
    }
    // Each line's own limit in messages a second for the bytes its messages took, summed;
    // `carried(i)` is how many messages the line of gateway i carried.
    template <typename Carried>
    double LinesLimit(Carried carried) const {
        double limit = 0;
        for (std::size_t i = 0; i < sims_.size(); ++i) {
            const double bytes = TracedBytes(Trace(static_cast<int>(i)));
            const double messages = carried(static_cast<int>(i));
            if (bytes > 0 && messages > 0)
                limit += kLineRate / kBitsPerByte / (bytes / messages);
        }
        return limit;
    }

private:
    std::string store_;
    QTemporaryDir dir_;
    QTemporaryDir network_;
    std::vector<std::unique_ptr<ModemSim>> sims_;
    std::vector<std::unique_ptr<QProcess>> serves_;
};

// The database's figures over a run: its CPU time and the most connections seen at once,
// besides the `own` that the benchmark holds.
class DatabaseLoad {
public:
    DatabaseLoad(pid_t server, int own) : server_(server), own_(own), ticks_(TreeCpuTicks(server)) {}
    void Sample() {
        connections_ = std::max(connections_, ChildrenMarked(server_, "[local]") - own_);
    }
    double CpuSeconds() const {
        return static_cast<double>(TreeCpuTicks(server_) - ticks_) / sysconf(_SC_CLK_TCK);
    }
    int Connections() const { return connections_; }

private:
    pid_t server_;
    int own_;
    long long ticks_;
    int connections_ = 0;
};

// The messages that reached the phones, by their number in the text: every one once.
std::string CheckedDelivered(const fs::path& network, int messages, int& delivered) {
    std::vector<int> seen(static_cast<std::size_t>(messages), 0);
    delivered = 0;
    std::error_code ec;
    for (int phone = 0; phone < kPhones; ++phone)
        for (const auto& entry : fs::directory_iterator(network / PhoneNumber(phone) / "inbox", ec)) {
            std::ifstream file(entry.path());
            std::string line;
            while (std::getline(file, line) && !line.starts_with("pdu ")) {
            }
            const auto deliver = sms::DecodeDeliver(line.size() > 4 ? line.substr(4) : "");
            const int number = deliver ? NumberInText(deliver->userData.text) : -1;
            if (number < 0 || number >= messages)
                return "a phone holds a message that was not queued: " + entry.path().string();
            ++seen[static_cast<std::size_t>(number)];
            ++delivered;
        }
    for (int i = 0; i < messages; ++i)
        if (seen[static_cast<std::size_t>(i)] != 1)
            return TextOf(i) + " reached the phones " + std::to_string(seen[static_cast<std::size_t>(i)]) + " times";
    return {};
}

int FilesIn(const fs::path& network) {
    int files = 0;
    std::error_code ec;
    for (int phone = 0; phone < kPhones; ++phone)
        for ([[maybe_unused]] const auto& entry :
             fs::directory_iterator(network / PhoneNumber(phone) / "inbox", ec))
            ++files;
    return files;
}

std::unique_ptr<MessageStore> OpenStore(const std::string& url) {
    std::string error;
    const auto location = ParseStoreUrl(url, error);
    return location ? MessageStore::Open(*location, error) : nullptr;
}

// The figures that both directions report.
void Report(benchmark::State& state, int messages, double seconds, double limit,
            const DatabaseLoad& database, double serveTicks, double steady) {
    state.SetIterationTime(seconds);
    state.SetItemsProcessed(messages);
    state.counters["msg_per_s"] = messages / seconds;
    state.counters["steady_msg_per_s"] = steady;
    state.counters["lines_limit_msg_per_s"] = limit;
    state.counters["of_limit"] = (steady > 0 ? steady : messages / seconds) / limit;
    state.counters["db_connections"] = database.Connections();
    state.counters["db_cpu_ms_per_msg"] = 1000 * database.CpuSeconds() / messages;
    state.counters["db_cpu_cores"] = database.CpuSeconds() / seconds;
    state.counters["serve_cpu_ms_per_msg"] = 1000 * serveTicks / sysconf(_SC_CLK_TCK) / messages;
}

// Every message queued before the gateways start; the time from their start to the last
// message at its phone, and the gateways' steady rate from their traces (the first send to
// the last of each, summed).
void BM_GatewaysSend(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const int messages = static_cast<int>(state.range(1));
    for (auto _ : state) {
        PostgresCluster cluster(PostgresCluster::Fsync::On);
        if (!cluster.Started())
            return state.SkipWithError(cluster.Error().c_str());
        const std::string url = cluster.NewDatabase("gateways");
        {
            auto store = OpenStore(url);
            for (int i = 0; store && i < messages; ++i)
                store->Queue(PhoneNumber(i % kPhones), TextOf(i), "", false);
            if (!store)
                return state.SkipWithError("the store did not open");
        }
        Gateways gateways(count, url);
        if (!gateways.Started())
            return state.SkipWithError("a simulator did not start");
        std::error_code ec;
        for (int phone = 0; phone < kPhones; ++phone)
            fs::create_directories(gateways.NetworkDir() / PhoneNumber(phone) / "inbox", ec);
        DatabaseLoad database(cluster.ServerPid(), 0);
        const auto start = Clock::now();
        gateways.StartServes();
        for (int look = 0;
             FilesIn(gateways.NetworkDir()) < messages && Clock::now() < start + kRunDeadline;
             ++look) {
            if (look % kLooksASample == 0)
                database.Sample();
            QThread::msleep(kLook);
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const double serveTicks = static_cast<double>(gateways.ServesCpuTicks());
        double steady = 0;
        for (int i = 0; i < count; ++i) steady += SendsOfTrace(gateways.Trace(i)).PerSecond();
        const double limit =
            gateways.LinesLimit([&](int i) { return SendsOfTrace(gateways.Trace(i)).count; });
        Report(state, messages, seconds, limit, database, serveTicks, steady);
        gateways.Stop();
        int delivered = 0;
        const std::string fault = CheckedDelivered(gateways.NetworkDir(), messages, delivered);
        if (!fault.empty())
            return state.SkipWithError(fault.c_str());
    }
}

// Messages arriving at every gateway's modem once all are ready, spread evenly; the time from
// their arrival to the last one kept, every one kept once.
void BM_GatewaysReceive(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const int messages = static_cast<int>(state.range(1));
    for (auto _ : state) {
        PostgresCluster cluster(PostgresCluster::Fsync::On);
        if (!cluster.Started())
            return state.SkipWithError(cluster.Error().c_str());
        const std::string url = cluster.NewDatabase("gateways");
        auto store = OpenStore(url);
        if (!store)
            return state.SkipWithError("the store did not open");
        Gateways gateways(count, url);
        if (const std::string error = gateways.ServingAndReady(); !error.empty())
            return state.SkipWithError(error.c_str());
        DatabaseLoad database(cluster.ServerPid(), 1);  // the count of what was kept
        const double serveTicksBefore = static_cast<double>(gateways.ServesCpuTicks());
        const auto start = Clock::now();
        for (int i = 0; i < messages; ++i) {
            const fs::path box = gateways.NetworkDir() / GatewayNumber(i % count);
            const std::string name = "m" + std::to_string(i) + ".msg";
            std::ofstream(box / ("." + name))
                << "from +4712345678\ntime 24/03/09,12:00:00+04\ntext " << TextOf(i) << "\n";
            fs::rename(box / ("." + name), box / "inbox" / name);
        }
        long long kept = 0;
        for (int look = 0; kept < messages && Clock::now() < start + kRunDeadline; ++look) {
            if (look % kLooksASample == 0)
                database.Sample();
            QThread::msleep(kLook);
            const auto counts = store->Counts();
            kept = counts ? counts->received : 0;
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const double serveTicks = static_cast<double>(gateways.ServesCpuTicks()) - serveTicksBefore;
        const double limit = gateways.LinesLimit(
            [&](int i) { return (messages - i + count - 1) / count; });  // spread evenly
        Report(state, messages, seconds, limit, database, serveTicks, 0);
        gateways.Stop();
        std::vector<int> seen(static_cast<std::size_t>(messages), 0);
        const auto received = store->Received();
        for (const auto& message : received ? *received : std::vector<StoredReceived>{}) {
            const int number = NumberInText(message.message.text);
            if (number < 0 || number >= messages || ++seen[static_cast<std::size_t>(number)] > 1)
                return state.SkipWithError(("kept twice or not sent: " + message.message.text).c_str());
        }
        if (std::count(seen.begin(), seen.end(), 1) != messages)
            return state.SkipWithError("not every message was kept");
    }
}

// The gateways with nothing to do: the database's share of a core for each one (their looks
// into the queue, their heartbeats), what a modem costs the database while idle.
void BM_GatewaysIdle(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        PostgresCluster cluster(PostgresCluster::Fsync::On);
        if (!cluster.Started())
            return state.SkipWithError(cluster.Error().c_str());
        const std::string url = cluster.NewDatabase("gateways");
        if (!OpenStore(url))
            return state.SkipWithError("the store did not open");
        Gateways gateways(count, url);
        if (const std::string error = gateways.ServingAndReady(); !error.empty())
            return state.SkipWithError(error.c_str());
        QThread::sleep(2);  // past their start
        DatabaseLoad database(cluster.ServerPid(), 0);
        const double serveTicks = static_cast<double>(gateways.ServesCpuTicks());
        const auto start = Clock::now();
        QThread::sleep(kIdleSeconds);
        database.Sample();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        state.counters["db_connections"] = database.Connections();
        state.counters["db_cpu_percent_per_gateway"] = 100 * database.CpuSeconds() / seconds / count;
        state.counters["serve_cpu_percent"] =
            100 * (static_cast<double>(gateways.ServesCpuTicks()) - serveTicks) /
            sysconf(_SC_CLK_TCK) / seconds / count;
    }
}

std::vector<int> Listed(const char* variable, std::vector<int> otherwise) {
    const QString given = qEnvironmentVariable(variable);
    if (given.isEmpty())
        return otherwise;
    std::vector<int> values;
    for (const QString& value : given.split(',', Qt::SkipEmptyParts)) values.push_back(value.toInt());
    return values;
}

const bool registered = [] {
    const int messages = Listed("TELVARA_BENCH_MESSAGES", {10000}).front();
    for (const int count : Listed("TELVARA_BENCH_GATEWAYS", {8, 16})) {
        for (auto* bench : {benchmark::RegisterBenchmark("BM_GatewaysSend", BM_GatewaysSend),
                            benchmark::RegisterBenchmark("BM_GatewaysReceive", BM_GatewaysReceive)})
            bench->Args({count, messages})
                ->ArgNames({"gateways", "messages"})
                ->Unit(benchmark::kSecond)
                ->UseManualTime()
                ->Iterations(1);
        benchmark::RegisterBenchmark("BM_GatewaysIdle", BM_GatewaysIdle)
            ->Arg(count)
            ->ArgName("gateways")
            ->Unit(benchmark::kSecond)
            ->UseManualTime()
            ->Iterations(1);
    }
    return true;
}();

}  // namespace
