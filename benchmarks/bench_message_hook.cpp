// watch --exec's program run: a trivial program started, given a message and waited for.
#include <benchmark/benchmark.h>

#include "message_hook.h"
// (Qt after the driver's headers)
#include <QCoreApplication>

#include "qt_event_pump.h"

namespace {

// Times RunHook on a program that does nothing, so the figure is the cost of starting and awaiting
// a process, not of a hook's work. The input is built once, outside the timed loop, and a run that
// does not succeed ends the benchmark.
ShownMessage AMessage() {
    return {{4},
            {},
            "unread",
            "+4712345678",
            "2024-03-09T12:36:21+01:00",
            "Meeting moved to 15:00, room 4.",
            1,
            {},
            {},
            {},
            {}};
}

void BM_HookTrivialProgram(benchmark::State& state) {
    const HookCommand command{"/bin/true", {}, std::chrono::seconds(5)};
    const HookInput input = HookInputOf(AMessage());
    for (auto _ : state) {
        if (RunHook(command, input, ProgramEventPump()).end != HookEnd::Succeeded)
            return state.SkipWithError("/bin/true did not succeed");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HookTrivialProgram)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// The application object comes first and outlives the runs, because Qt's event loop needs one.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
