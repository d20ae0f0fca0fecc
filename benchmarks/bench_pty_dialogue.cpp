// The driver's dialogue over a pseudo-terminal with modem-sim: the round trip of one command,
// also while messages from the network wait for room in a full storage, what a wait on a
// silent modem costs the process in CPU time, and telvara list on a full storage.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <fstream>
#include <sstream>

#include "cli_commands.h"
#include "sms/coding.h"
#include "telvara.h"
// (Qt after the driver's headers)
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "qt_event_pump.h"
#include "qt_serial_port_control.h"

namespace {

using std::chrono::milliseconds;

QString SimulatorPath() {
    const QByteArray dir = qgetenv("TELVARA_BIN_DIR");
    return dir.isEmpty() ? QCoreApplication::applicationDirPath() + "/../bin/modem-sim"
                         : QString(dir) + "/modem-sim";
}

// modem-sim on a pty in a temp dir, reached as COM1.
class Simulator {
public:
    explicit Simulator(QStringList options, const std::string& messages = {}) {
        if (!messages.empty()) {
            const QString file = dir_.filePath("messages.txt");
            std::ofstream(file.toStdString()) << messages;
            options << "--messages" << file;
        }
        const QString link = dir_.filePath("modem");
        process_.setProcessChannelMode(QProcess::ForwardedChannels);
        process_.start(SimulatorPath(), QStringList{link} + options);
        const auto end = EventPump::Clock::now() + std::chrono::seconds(10);
        while (!QFileInfo::exists(link) && EventPump::Clock::now() < end &&
               process_.state() != QProcess::NotRunning)
            QThread::msleep(5);
        ready_ = QFileInfo::exists(link);
        qputenv("TELVARA_COM1", link.toLocal8Bit());
    }
    ~Simulator() {
        process_.terminate();
        if (!process_.waitForFinished(3000))
            process_.kill();
        process_.waitForFinished(3000);
    }
    bool Ready() const { return ready_; }

private:
    QTemporaryDir dir_;
    QProcess process_;
    bool ready_ = false;
};

std::unique_ptr<Telvara> ConnectedDriver() {
    auto mm =
        std::make_unique<Telvara>(std::make_unique<QtSerialPortControl>(), ProgramEventPump());
    if (!mm->Connect(1) || !mm->SetEcho(false))
        return nullptr;
    return mm;
}

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void BM_AtRoundTrip(benchmark::State& state) {
    Simulator sim({});
    auto mm = sim.Ready() ? ConnectedDriver() : nullptr;
    if (!mm)
        return state.SkipWithError("modem-sim did not start");
    std::string response;
    for (auto _ : state) {
        if (!mm->SendATCommand("AT", response, 0))
            return state.SkipWithError("no OK");
    }
}
BENCHMARK(BM_AtRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ModelQueryRoundTrip(benchmark::State& state) {
    Simulator sim({});
    auto mm = sim.Ready() ? ConnectedDriver() : nullptr;
    if (!mm)
        return state.SkipWithError("modem-sim did not start");
    std::string model;
    for (auto _ : state) {
        if (!mm->GetModelID(model))
            return state.SkipWithError("no model");
    }
}
BENCHMARK(BM_ModelQueryRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

// One transaction that waits out a 5 s deadline on a modem that answers nothing. The wait
// should sleep in the event loop: cpu_percent is the share of one core that it used.
void BM_SilentWaitCpu(benchmark::State& state) {
    Simulator sim({"--silent-after", "2"});  // answers the driver's AT and ATE0 only
    auto mm = sim.Ready() ? ConnectedDriver() : nullptr;
    if (!mm)
        return state.SkipWithError("modem-sim did not start");
    const milliseconds wait(5000);
    mm->SetDeadlines({wait, wait, wait});
    double cpu = 0;
    double wall = 0;
    std::string response;
    for (auto _ : state) {
        const double cpuBefore = CpuSeconds();
        const auto start = EventPump::Clock::now();
        if (mm->SendATCommand("AT", response, 0))
            return state.SkipWithError("modem answered");
        wall += std::chrono::duration<double>(EventPump::Clock::now() - start).count();
        cpu += CpuSeconds() - cpuBefore;
    }
    state.counters["cpu_ms"] = benchmark::Counter(cpu * 1000 / state.iterations());
    state.counters["cpu_percent"] = benchmark::Counter(100 * cpu / wall);
}
BENCHMARK(BM_SilentWaitCpu)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

std::string FullStorage() {
    std::string messages;
    for (int i = 1; i <= 255; ++i)
        messages += "from +1555123" + std::to_string(1000 + i) +
                    "\ntime 07/04/30,14:05:09-20\ntext Message number " + std::to_string(i) +
                    ", as long as a short one usually is.\n\n";
    return messages;
}

// The model query on a modem whose storage for new messages is full while 500 messages from
// the network wait for room: the simulator should not look at them on every command.
void BM_ModelQueryWhileMessagesWait(benchmark::State& state) {
    QTemporaryDir network;
    Simulator sim({"--number", "5551230001", "--network", network.path()}, FullStorage());
    auto mm = sim.Ready() ? ConnectedDriver() : nullptr;
    if (!mm)
        return state.SkipWithError("modem-sim did not start");
    const QDir inbox(network.filePath("5551230001/inbox"));
    for (int i = 0; i < 500; ++i) {
        const QString name = QString("waiting-%1.msg").arg(i, 3, 10, QChar('0'));
        std::ofstream(network.filePath(name).toStdString()) << "from 5551230002\ntext waiting\n";
        QDir().rename(network.filePath(name), inbox.filePath(name));
    }
    std::string model;
    // What arrived is taken in before the round trips are timed.
    for (int i = 0; i < 20; ++i) mm->GetModelID(model);
    for (auto _ : state) {
        if (!mm->GetModelID(model))
            return state.SkipWithError("no model");
    }
}
BENCHMARK(BM_ModelQueryWhileMessagesWait)->Unit(benchmark::kMicrosecond)->UseRealTime();

// telvara list on a storage of 255 messages, from AT+CMGF=1 to the last row printed.
void BM_ListFullStorage(benchmark::State& state) {
    Simulator sim({}, FullStorage());
    auto mm = sim.Ready() ? ConnectedDriver() : nullptr;
    if (!mm)
        return state.SkipWithError("modem-sim did not start");
    CliRequest request;
    request.command = "list";
    for (auto _ : state) {
        std::ostringstream out, err;
        CliOutput output{out, err};
        if (RunCliCommand(*mm, request, output) != kExitDone)
            return state.SkipWithError("list failed");
        const std::string rows = out.str();
        if (std::count(rows.begin(), rows.end(), '\n') != 255)
            return state.SkipWithError("not every message was listed");
    }
}
BENCHMARK(BM_ListFullStorage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// A storage of 255 parts as the network stores them: 85 messages of three UCS2 parts.
std::string FullStorageOfParts() {
    std::string messages;
    std::string text;
    for (int i = 0; i < 190; ++i) text += "ж";
    for (int message = 0; message < 85; ++message) {
        const sms::Address sender{"+1555123" + std::to_string(1000 + message), 0x91};
        const sms::Timestamp time{2024, 3, 9, 12, message % 60, 0, 4, true};
        for (const auto& pdu : *sms::EncodeDeliverText(sender, time, text, message))
            messages += "pdu " + pdu.hex + "\n\n";
    }
    return messages;
}

// telvara list --pdu on a storage of 255 parts: read in PDU mode, decoded and joined; items
// are parts.
void BM_ListPduFullStorage(benchmark::State& state) {
    Simulator sim({}, FullStorageOfParts());
    auto mm = sim.Ready() ? ConnectedDriver() : nullptr;
    if (!mm)
        return state.SkipWithError("modem-sim did not start");
    CliRequest request;
    request.command = "list";
    request.pdu = true;
    for (auto _ : state) {
        std::ostringstream out, err;
        CliOutput output{out, err};
        if (RunCliCommand(*mm, request, output) != kExitDone)
            return state.SkipWithError("list --pdu failed");
        const std::string rows = out.str();
        if (std::count(rows.begin(), rows.end(), '\n') != 85)
            return state.SkipWithError("not every message was joined");
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 255));
}
BENCHMARK(BM_ListPduFullStorage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
