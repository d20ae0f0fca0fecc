#pragma once

#include <chrono>
#include <functional>

#include "cli_arguments.h"
#include "watch_hand_over.h"

// How watch and serve hand messages on, from their options (--parts-wait, --exec, --exec-timeout,
// --exec-reports); `deleteAfter` as the command decides it.
WatchHandOver::Options HandOverOptionsOf(const CliRequest& request, bool deleteAfter);

// The program of --exec run for a message, none started once `interrupted` says so, and one
// running ended then or let finish as `onStop` says; none when no program was given.
WatchHandOver::RunProgram HookRunnerOf(const CliRequest& request,
                                       std::function<bool()> interrupted,
                                       OnStop onStop = OnStop::EndIt);
