/*
 * Runs an outside program for one message or report and tells how that went. The HookInputOf
 * overloads turn the item into text and variables; RunHook sets up a QProcess from them, feeds the
 * text to its standard input and waits in the event pump, ending the program when its time is up
 * or, if asked to, on a stop. The HookOutcome it returns is put into words by HookOutcomeText.
 */
#include "message_hook.h"

#include <unistd.h>
#include <sstream>

#include "escaped_field.h"
#include "event_pump.h"
#include "sms/hex_text.h"
// (Qt after the driver's headers)
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

namespace {

using Clock = EventPump::Clock;

// Every name telvara sets: none of them reaches a program from telvara's own environment, so
// a report's program sees no sender that an outer shell happened to export.
const char* const kHookVariables[] = {
    "TELVARA_KIND",      "TELVARA_FROM",      "TELVARA_FROM_HEX",      "TELVARA_TIME",
    "TELVARA_INDEXES",   "TELVARA_PARTS",     "TELVARA_MISSING",       "TELVARA_STATUS",
    "TELVARA_REFERENCE", "TELVARA_RECIPIENT", "TELVARA_REPORT_STATUS", "TELVARA_REASON",
    "TELVARA_TP_STATUS"};

QString Local(const std::string& text) {
    return QString::fromStdString(text);
}

// The store's secrets stay with telvara: a program for each message needs no password.
const char* const kSecretVariables[] = {"TELVARA_STORE", "PGPASSWORD"};

// Starts from telvara's own environment. The removals come before the inserts: the other way round
// they would take out the values just set for this input.
QProcessEnvironment EnvironmentOf(const HookInput& input) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : kHookVariables) environment.remove(name);
    for (const char* name : kSecretVariables) environment.remove(name);
    // One line each: a sender's LF, CR or "=" cannot make a variable of its own in `env`.
    for (const auto& [name, value] : input.environment)
        environment.insert(Local(name), Local(EscapedField(value)));
    return environment;
}

void Prepare(QProcess& process, const HookCommand& command, const HookInput& input) {
    QStringList args;
    for (const auto& arg : command.args) args << Local(arg);
    process.setProgram(Local(command.program));
    process.setArguments(args);
    process.setProcessEnvironment(EnvironmentOf(input));
    // Its output on telvara's stderr: stdout is telvara's own, for scripts to read.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    // Runs in the child after Qt has set up its channels and before the program starts, so only
    // the child's stdout is pointed at the inherited stderr.
    process.setChildProcessModifier([] { ::dup2(STDERR_FILENO, STDOUT_FILENO); });
}

bool Ended(const QProcess& process) {
    return process.state() == QProcess::NotRunning;
}

// Asks a program that still runs to end, then kills it when it has not after `grace`.
void EndProgram(QProcess& process, EventPump& pump, std::chrono::milliseconds grace) {
    if (Ended(process))
        return;
    process.terminate();
    // Events are still handled during this grace time. The wait after kill() blocks instead, for
    // at most the same time again.
    if (pump.PumpUntil([&] { return Ended(process); }, Clock::now() + grace))
        return;
    process.kill();
    process.waitForFinished(static_cast<int>(grace.count()));
}

// The exit status is looked at first, since a code of 0 means success only for a program that
// ended normally.
HookOutcome OutcomeOf(const QProcess& process) {
    if (process.exitStatus() == QProcess::CrashExit)
        return {HookEnd::Crashed, process.exitCode(), {}};
    return {process.exitCode() == 0 ? HookEnd::Succeeded : HookEnd::Failed, process.exitCode(), {}};
}

// The default stream format drops trailing zeros: 30000 ms gives "30", 1500 ms gives "1.5".
std::string Seconds(std::chrono::milliseconds time) {
    std::ostringstream text;
    text << std::chrono::duration<double>(time).count();
    return text.str();
}

}  // namespace

// Values are put in as they stand, and EnvironmentOf escapes them later. The hex variable carries
// the sender's bytes a second time, for a program that needs them unescaped.
HookInput HookInputOf(const ShownMessage& m) {
    return {m.text,
            {{"TELVARA_KIND", "message"},
             {"TELVARA_FROM", m.from},
             {"TELVARA_FROM_HEX", HexTextOfBytes(m.from)},
             {"TELVARA_TIME", m.time},
             {"TELVARA_INDEXES", IndexList(m.indexes)},
             {"TELVARA_PARTS", std::to_string(m.parts)},
             {"TELVARA_MISSING", IndexList(m.missing)},
             {"TELVARA_STATUS", m.status}}};
}

std::string MessageNamed(const ShownMessage& m, std::optional<long long> inboxId) {
    const std::string indexes = " (index " + IndexList(m.indexes) + ")";
    if (inboxId)
        return "inbox " + std::to_string(*inboxId) + indexes;
    return "the message from " + m.from + (m.time.empty() ? "" : " of " + m.time) + indexes;
}

// The reason goes out twice, as the text and as a variable. A report without an index still sets
// TELVARA_INDEXES, to an empty string.
HookInput HookInputOf(const ShownReport& r) {
    return {r.reason,
            {{"TELVARA_KIND", "report"},
             {"TELVARA_REFERENCE", std::to_string(r.reference)},
             {"TELVARA_RECIPIENT", r.recipient},
             {"TELVARA_REPORT_STATUS", r.status},
             {"TELVARA_REASON", r.reason},
             {"TELVARA_TP_STATUS", std::to_string(r.tpStatus)},
             {"TELVARA_TIME", r.dischargeTime},
             {"TELVARA_INDEXES", r.index ? std::to_string(*r.index) : std::string()}}};
}

HookOutcome RunHook(const HookCommand& command, const HookInput& input, EventPump& pump,
                    const std::function<bool()>& stop, OnStop onStop) {
    // An empty `stop` means that nothing stops the run; it is tested first because calling an
    // empty std::function throws.
    if (stop && stop())
        return {HookEnd::NotRun, 0, {}};
    QProcess process;
    Prepare(process, command, input);
    process.start();
    // This wait blocks outside the pump. The running time below is counted afresh, so a timeout of
    // 30 s allows up to 30 s to start and then 30 s to run.
    if (!process.waitForStarted(static_cast<int>(command.timeout.count())))
        return {HookEnd::NotStarted, 0, process.errorString().toStdString()};
    process.write(input.text.data(), static_cast<qint64>(input.text.size()));
    process.closeWriteChannel();  // once all is written: the program reads to its end
    // False for LetItFinish or an empty `stop`: the wait below then ends only with the program or
    // its timeout.
    const bool endOnStop = onStop == OnStop::EndIt && stop;
    pump.PumpUntil([&] { return Ended(process) || (endOnStop && stop()); },
                   Clock::now() + command.timeout);
    // A program that ended by itself keeps its own outcome, even if a stop came at the same
    // moment.
    if (Ended(process))
        return OutcomeOf(process);
    // Asked before EndProgram, which pumps events: an interrupt during the grace time would
    // otherwise turn a timeout into a stop.
    const bool stopping = endOnStop && stop();
    EndProgram(process, pump, command.grace);
    return {stopping ? HookEnd::Stopped : HookEnd::TimedOut, 0, {}};
}

std::string HookOutcomeText(const HookOutcome& outcome, const HookCommand& command) {
    switch (outcome.end) {
        case HookEnd::Succeeded:
            return "exited with status 0";
        case HookEnd::Failed:
            return "exited with status " + std::to_string(outcome.code);
        case HookEnd::Crashed:
            return "was ended by signal " + std::to_string(outcome.code);
        case HookEnd::TimedOut:
            return "was ended after " + Seconds(command.timeout) + " s (--exec-timeout)";
        case HookEnd::Stopped:
            return "was ended as watch stopped";
        case HookEnd::NotRun:
            return "was not started: watch was stopping";
        case HookEnd::NotStarted:
            break;
    }
    return "could not be started (" + outcome.reason + ")";
}
