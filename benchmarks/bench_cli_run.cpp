// One telvara command's whole run through the pty with modem-sim, from the start of the
// program to its end: what a script that calls telvara once per message pays each time. The
// work of the command itself is a few exchanges; the rest is the program's start and the
// opening of the port.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <string>
#include <vector>

#include "modem_sim_process.h"
#include "process_figures.h"

namespace {

// The command named by the benchmark's argument, on a modem with nothing left on its line.
void BM_CliCommand(benchmark::State& state, std::vector<std::string> command) {
    ModemSimOptions options;
    options.number = "5551230001";
    options.messages = "from +4712345678\ntime 24/03/09,12:00:00+04\ntext A stored message\n\n";
    ModemSim sim(options, 1);
    if (!sim.Started())
        return state.SkipWithError(sim.Error().c_str());
    std::vector<std::string> args{std::string(qgetenv("TELVARA_BIN_DIR")) + "/telvara", "--port",
                                  sim.LinkPath()};
    args.insert(args.end(), command.begin(), command.end());
    for (auto _ : state)
        if (RunQuietly(args) != 0)
            return state.SkipWithError("the command failed");
}
BENCHMARK_CAPTURE(BM_CliCommand, info, {"info"})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_CliCommand, signal, {"signal"})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_CliCommand, list, {"list"})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_CliCommand, read, {"read", "1"})->Unit(benchmark::kMillisecond)->UseRealTime();

// The program alone: its start and end without a port (the help text).
void BM_CliStartOnly(benchmark::State& state) {
    const std::vector<std::string> args{std::string(qgetenv("TELVARA_BIN_DIR")) + "/telvara",
                                        "--help"};
    for (auto _ : state)
        if (RunQuietly(args) != 0)
            return state.SkipWithError("telvara --help failed");
}
BENCHMARK(BM_CliStartOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
