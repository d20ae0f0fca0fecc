#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shown_message.h"
#include "shown_report.h"

class EventPump;

// watch --exec: a program run once for each message (or report), without a shell: the program
// and its arguments go to the system as they stand, the text goes to its standard input and
// the rest into its environment, so nothing in a message is ever read as a command. Its
// standard output and standard error go to telvara's standard error, so that telvara's own
// output stays what a script reads.

struct HookCommand {
    std::string program;
    std::vector<std::string> args;
    std::chrono::milliseconds timeout{30000};  // then it is asked to end (SIGTERM),
    std::chrono::milliseconds grace{2000};     // and this much later killed (SIGKILL)
};

struct HookInput {
    std::string text;  // to standard input, as it stands
    std::vector<std::pair<std::string, std::string>> environment;
};

// TELVARA_KIND=message, TELVARA_FROM, TELVARA_TIME, TELVARA_INDEXES ("4,7,5"), TELVARA_PARTS,
// TELVARA_MISSING ("2" or empty), TELVARA_STATUS; the text on standard input.
HookInput HookInputOf(const ShownMessage& message);
// TELVARA_KIND=report, TELVARA_REFERENCE, TELVARA_RECIPIENT, TELVARA_REPORT_STATUS
// (delivered, pending, failed), TELVARA_REASON, TELVARA_TP_STATUS, TELVARA_TIME (the discharge
// time), TELVARA_INDEXES (its index in the report storage, or empty); the reason on standard
// input.
HookInput HookInputOf(const ShownReport& report);

// How a line names a message: by its inbox id where a store kept it ("inbox 12 (index 4,7,5)"),
// else by its sender and time ("the message from +4712345678 of 2026-03-09T12:00:00+01:00
// (index 4,7,5)"); the storage indexes come after, for what is still on the modem.
std::string MessageNamed(const ShownMessage& message, std::optional<long long> inboxId = {});

enum class HookEnd {
    Succeeded,   // exit status 0
    Failed,      // another exit status
    Crashed,     // ended by a signal
    TimedOut,    // ran longer than its timeout and was ended
    Stopped,     // ended because watch is ending
    NotRun,      // not started: watch was ending already
    NotStarted,  // could not be started
};

struct HookOutcome {
    HookEnd end = HookEnd::NotStarted;
    int code = 0;        // the exit status, or the signal
    std::string reason;  // why it did not start
};

// Runs the program and waits for it, the pump handling other events meanwhile (the modem's
// lines keep coming in), until it ends, its time is up, or `stop` holds. Once `stop` holds,
// no program is started. What `stop` does to a program running: it ends it, or (serve, whose
// SIGTERM lets the message in hand finish) lets it run to its end or its timeout.
enum class OnStop { EndIt, LetItFinish };
HookOutcome RunHook(const HookCommand& command, const HookInput& input, EventPump& pump,
                    const std::function<bool()>& stop = {}, OnStop onStop = OnStop::EndIt);

// "exited with status 3", "was ended after 30 s", "could not be started (No such file or
// directory)", ...: what to say after "the program for inbox 12 (index 4,7,5) ".
std::string HookOutcomeText(const HookOutcome& outcome, const HookCommand& command);
