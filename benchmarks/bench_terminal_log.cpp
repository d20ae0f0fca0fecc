// Sertalk's log: received bytes turned into shown text in each view, and a received piece
// appended to a window log that is at its 10 MB bound (each append past it trims).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <string>

#include "event_port.h"
#include "form1.h"
#include "received_view.h"

namespace {

// Modem output: lines of text with CR LF, a stray 8-bit byte now and then.
std::string ModemOutput(std::size_t size) {
    const std::string line = "+CMGL: 1,\"REC UNREAD\",\"5551230002\",,\"26/03/01,12:34:56+00\"\r\n"
                             "caf\xE9 au lait \xC3\xA9t\xC3\xA9\r\n";
    std::string out;
    while (out.size() < size) out += line;
    return out;
}

void BM_ViewShow(benchmark::State& state) {
    const ViewChoices choices{.timestamps = state.range(0) == 1, .hex = state.range(0) == 2,
                              .marks = state.range(0) == 3};
    const std::string piece = ModemOutput(64 * 1024);
    ReceivedView view([] { return std::string("12:34:56.789"); });
    for (auto _ : state) benchmark::DoNotOptimize(view.Show(piece, choices));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * piece.size()));
}
BENCHMARK(BM_ViewShow)->ArgName("plain/times/hex/marks")->DenseRange(0, 3);

void BM_AppendAtTheBound(benchmark::State& state) {
    Terminal terminal;
    const auto raise = [&](std::string text) { terminal.port->Raise(comEvReceive, std::move(text)); };
    const std::string fill = ModemOutput(1024 * 1024);
    for (int mb = 0; mb <= Form1::kLogLimit / (1024 * 1024); ++mb) raise(fill);  // past it
    const std::string piece = ModemOutput(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) raise(piece);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * piece.size()));
    state.counters["log_chars"] =
        static_cast<double>(terminal.form.uxDataReceived->document()->characterCount());
}
BENCHMARK(BM_AppendAtTheBound)->Arg(100)->Arg(4096)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
