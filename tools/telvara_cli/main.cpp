// telvara: the command-line front end to the modem driver.
#include <cstdlib>
#include <iostream>
#include <sstream>

#include "cli_arguments.h"
#include "cli_checks.h"
#include "cli_commands.h"
#include "cli_http.h"
#include "cli_mqtt.h"
#include "cli_ports.h"
#include "cli_send.h"
#include "cli_serve.h"
#include "serve_config.h"
#include "gateway_name.h"
#include "held_modem.h"
#include "log_lines.h"
#include "message_store.h"
#include "modem_hearing.h"
#include "opening_outcome.h"
#include "port_open_failure.h"
#include "store_commands.h"
#include "telvara.h"
// (Qt after the driver's headers)
#include <QCoreApplication>

#include "com_port_name.h"
#include "qt_event_pump.h"
#include "serial_port_factory.h"

namespace {

TelvaraDeadlines DeadlinesOf(const CliRequest& request) {
    TelvaraDeadlines deadlines;
    if (!request.timeout)
        return deadlines;
    const std::chrono::milliseconds step = Milliseconds(*request.timeout);
    return {step, step, step};
}

// Error results with their code (AT+CMEE=1, TS 27.007 9.1), so that a failure can say which
// it was; a modem that cannot is used as it is.
void NumericErrors(Telvara& mm) {
    std::string none;
    mm.SendATCommand("AT+CMEE=1", none, 0);
}

std::string PortName(const CliRequest& request) {
    return PortNameForUser(request.port, request.device, ComPortDevice(request.port));
}

std::string OpenFailure(const ModemHearing& hearing, const CliRequest& request) {
    const std::string name = PortName(request);
    const auto& error = hearing.OpenError();
    if (!error)
        return "cannot open " + name;
    return PortOpenFailureText(name, *error, DeviceGroup(error->Device()));
}

// A device path is reached as COMn through TELVARA_COMn.
void PointComPort(const CliRequest& request) {
    if (!request.device.empty())
        setenv(("TELVARA_COM" + std::to_string(request.port)).c_str(), request.device.c_str(), 1);
}

// The commands of the store alone: send --queue, outbox, inbox.
bool StoreOnly(const CliRequest& request) {
    return request.command == "outbox" || request.command == "inbox" ||
           request.command == "reports" || request.command == "http-key" ||
           request.command == "status" ||
           (request.command == "send" && request.queue);
}

int RunOnStore(const CliRequest& request, CliOutput& output) {
    const auto store = OpenStore(request, output);
    if (!store)
        return kExitModem;
    if (request.command == "outbox")
        return ShowOutbox(request, output, *store);
    if (request.command == "inbox")
        return ShowInbox(request, output, *store);
    if (request.command == "reports")
        return ShowReports(request, output, *store);
    if (request.command == "http-key")
        return RunHttpKey(request, output, *store);
    if (request.command == "status")
        return ShowStatus(request, output, *store);
    return QueueSend(request, output, *store);
}

// A send to a port that a telvara serve holds goes through it.
int PortNotOpened(const CliRequest& request, const ModemHearing& hearing, CliOutput& output) {
    const auto& error = hearing.OpenError();
    int answered = kExitDone;
    if (error && error->InUse() && AnswerFromGateway(request, output, answered))
        return answered;
    if (error && error->InUse() && request.command == "send") {
        // A store that does not open means no serve: the port's own error is said.
        std::ostringstream unsaid;
        CliOutput quiet{output.out, unsaid};
        if (const auto store = OpenStore(request, quiet)) {
            bool handled = false;
            const int status = SendThroughGateway(request, output, *store,
                                                  GatewayModemName(request.port), handled);
            if (handled)
                return status;
        }
    }
    return output.Error(OpenFailure(hearing, request));
}

int RunOnModem(const CliRequest& request, std::shared_ptr<DialogueTrace> trace) {
    auto hearing = std::make_shared<ModemHearing>();
    CliOutput output{std::cout, std::cerr, hearing.get()};
    output.json = request.json;
    std::unique_ptr<LogLines> log;
    if (request.command == "serve") {
        log = std::make_unique<LogLines>(std::cerr, *LogLevelNamed(request.logLevel),
                                         LogLines::ToJournal());
        output.log = log.get();
    }
    // serve's store first: a gateway without its store takes nothing from the modem.
    std::unique_ptr<MessageStore> store;
    if (request.command == "serve" && !(store = OpenStore(request, output)))
        return kExitModem;
    Telvara mm(
        std::make_unique<ObservedSerialPortControl>(QtSerialPorts(std::move(trace))(), hearing),
        ProgramEventPump());
    output.modem = &mm;
    mm.SetDeadlines(DeadlinesOf(request));
    if (!mm.Connect(static_cast<std::int16_t>(request.port)))
        return PortNotOpened(request, *hearing, output);
    if (!ModemAnswered(mm, PortName(request), output))
        return kExitModem;
    if (store)
        CancelUnfinishedSend(mm);
    mm.SetEcho(false);
    NumericErrors(mm);
    if (!store)
        output.port = PortName(request);  // serve's start line names it once
    const int status =
        store ? Serve(mm, request, output, *store) : RunCliCommand(mm, request, output);
    mm.Disconnect();
    return status;
}

// --trace FILE, else TELVARA_TRACE. A --trace that cannot be written is a usage error; an
// unwritable TELVARA_TRACE is told and the dialogue goes untraced, as in every program.
bool OpenTrace(const CliRequest& request, std::shared_ptr<DialogueTrace>& trace) {
    const std::string path =
        request.traceFile.empty() ? TraceFileFromEnvironment() : request.traceFile;
    if (path.empty())
        return true;
    std::string error;
    trace = DialogueTrace::Open(path, error);
    if (!trace)
        std::cerr << "telvara: " << error << std::endl;
    return trace || request.traceFile.empty();
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> given(argv + 1, argv + argc);
    std::string configError;
    const auto args = WithServeConfig(given, configError);
    if (!args) {
        std::cerr << "telvara: " << configError << std::endl;
        return kExitUsage;
    }
    CliStart start = StartCli(*args);
    if (start.request)
        start.request->commandLine = given;
    if (!start.request) {
        (start.status == kExitDone ? std::cout : std::cerr)
            << (start.status == kExitDone ? start.out : start.err) << std::endl;
        return start.status;
    }
    QCoreApplication app(argc, argv);
    CliOutput portless{std::cout, std::cerr};
    portless.json = start.request->json;
    if (start.request->command == "ports")
        return ListPorts(portless);
    if (start.request->dryRun)
        return DrySend(*start.request, portless);
    PointComPort(*start.request);
    if (start.request->command == "http")
        return RunHttp(*start.request, portless);
    if (StoreOnly(*start.request))
        return RunOnStore(*start.request, portless);
    if (start.request->command == "mqtt")
        return RunMqtt(*start.request, portless);
    std::shared_ptr<DialogueTrace> trace;
    if (!OpenTrace(*start.request, trace))
        return kExitUsage;
    return RunOnModem(*start.request, std::move(trace));
}
