/*
 * Turns the request's options into what the hand-over takes: its settings, and a callable that
 * runs the --exec program through RunHook.
 */
#include "hand_over_options.h"

#include "message_hook.h"
// (Qt after the driver's headers)
#include "qt_event_pump.h"

namespace {

HookCommand HookCommandOf(const CliRequest& request) {
    // front() and begin() + 1 below need at least one element.
    if (request.exec.empty())
        return {{}, {}, Milliseconds(request.execTimeout)};
    // {"notify", "-v"} gives program "notify" with args {"-v"}; grace, not given here, keeps its
    // default.
    return {request.exec.front(), {request.exec.begin() + 1, request.exec.end()},
            Milliseconds(request.execTimeout)};
}

}  // namespace

WatchHandOver::Options HandOverOptionsOf(const CliRequest& request, bool deleteAfter) {
    return {std::chrono::duration_cast<WatchHandOver::Clock::duration>(
                Milliseconds(request.partsWait)),
            HookCommandOf(request), deleteAfter, request.execReports};
}

WatchHandOver::RunProgram HookRunnerOf(const CliRequest& request,
                                       std::function<bool()> interrupted, OnStop onStop) {
    if (request.exec.empty())
        return {};
    // The command is captured by value, so the runner does not need `request` to live on.
    return [command = HookCommandOf(request), interrupted, onStop](const HookInput& input) {
        return RunHook(command, input, ProgramEventPump(), interrupted, onStop);
    };
}
