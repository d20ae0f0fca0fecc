// telvara watch --exec through the pty with modem-sim: messages a second handed to a trivial
// program (/bin/true), each read in PDU mode, decoded, shown, run for and deleted after.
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

#include "modem_sim_process.h"

namespace {

constexpr int kMessages = 200;

std::string StoredMessages() {
    std::string file;
    for (int i = 0; i < kMessages; ++i)
        file += "from +4712345678\ntime 24/03/09,12:" + std::to_string(10 + i / 60) + ":" +
                std::to_string(10 + i % 50) + "+04\ntext Message " + std::to_string(i) + "\n\n";
    return file;
}

std::size_t Deletions(const ModemSim& sim) {
    const auto commands = sim.ReceivedCommands();
    return static_cast<std::size_t>(std::count_if(
        commands.begin(), commands.end(), [](const auto& c) { return c.starts_with("AT+CMGD="); }));
}

// Waits, at most a minute, until watch has deleted every message; whether it did.
bool AllHandedOn(QProcess& watch, const ModemSim& sim) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Deletions(sim) < kMessages && std::chrono::steady_clock::now() < end)
        watch.waitForReadyRead(5), watch.readAllStandardOutput();
    return Deletions(sim) >= kMessages;
}

// Ends watch as a user does, with Ctrl-C, while it still runs.
void Interrupt(QProcess& watch) {
    if (watch.state() == QProcess::Running && watch.processId() > 0)
        kill(static_cast<pid_t>(watch.processId()), SIGINT);
    watch.waitForFinished(5000);
}

// From the start of telvara to the last message's deletion: catch-up hands every stored
// message to the program, one after the other.
void BM_WatchExecCatchUp(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        ModemSimOptions options;
        options.messages = StoredMessages();
        ModemSim sim(options, 1);
        if (!sim.Started())
            return state.SkipWithError(sim.Error().c_str());
        QTemporaryDir state_home;
        qputenv("XDG_STATE_HOME", state_home.path().toLocal8Bit());
        QProcess watch;
        watch.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        state.ResumeTiming();
        watch.start(QString(qgetenv("TELVARA_BIN_DIR")) + "/telvara",
                    {"--port", QString::fromStdString(sim.LinkPath()), "watch", "--catch-up",
                     "--delete-after", "--exec", "--", "/bin/true"});
        const bool all = AllHandedOn(watch, sim);
        state.PauseTiming();
        Interrupt(watch);
        if (!all)
            return state.SkipWithError("not every message was handed on");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_WatchExecCatchUp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Messages that arrive while watch runs, announced one by one: each read in PDU mode, handed
// to the program and deleted. The network brings them all at once.
void BM_WatchExecArrivals(benchmark::State& state) {
    double commands = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ModemSimNetwork net("5551230001", "5551230002", 1, 2);
        if (!net.Started())
            return state.SkipWithError(net.Error().c_str());
        QTemporaryDir state_home;
        qputenv("XDG_STATE_HOME", state_home.path().toLocal8Bit());
        QProcess watch;
        watch.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        watch.start(QString(qgetenv("TELVARA_BIN_DIR")) + "/telvara",
                    {"--port", QString::fromStdString(net.Second().LinkPath()), "watch",
                     "--delete-after", "--exec", "--", "/bin/true"});
        net.Second().WaitForCommand("AT+CNMI=2", std::chrono::seconds(10));
        const std::size_t ready = net.Second().ReceivedCommands().size();
        const std::string box = net.NetworkDir() + "/5551230002";
        state.ResumeTiming();
        for (int i = 0; i < kMessages; ++i) {
            const std::string name = "m" + std::to_string(i) + ".msg";
            std::ofstream(box + "/." + name)
                << "from +4712345678\ntime 24/03/09,12:00:00+04\ntext Message " << i << "\n";
            std::rename((box + "/." + name).c_str(), (box + "/inbox/" + name).c_str());
        }
        const bool all = AllHandedOn(watch, net.Second());
        state.PauseTiming();
        commands += static_cast<double>(net.Second().ReceivedCommands().size() - ready);
        Interrupt(watch);
        if (!all)
            return state.SkipWithError("not every message was handed on");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
    // The modem's commands that each message cost, from the first arrival to the last delete.
    state.counters["commands_per_msg"] = commands / static_cast<double>(state.iterations() * kMessages);
}
BENCHMARK(BM_WatchExecArrivals)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
