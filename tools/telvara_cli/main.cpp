// telvara: the command-line front end to the modem driver.
#include <cstdlib>
#include <iostream>

#include "cli_arguments.h"
#include "cli_checks.h"
#include "cli_commands.h"
#include "telvara.h"
// (Qt after the driver's headers)
#include <QCoreApplication>

#include "qt_event_pump.h"
#include "qt_serial_port_control.h"

namespace {

TelvaraDeadlines DeadlinesOf(const CliRequest& request) {
    TelvaraDeadlines deadlines;
    if (!request.timeout)
        return deadlines;
    const std::chrono::milliseconds step(static_cast<long>(*request.timeout * 1000));
    return {step, step, step};
}

int Run(const CliRequest& request) {
    // A device path is reached as COMn through TELVARA_COMn.
    if (!request.device.empty())
        setenv(("TELVARA_COM" + std::to_string(request.port)).c_str(), request.device.c_str(), 1);
    CliOutput output{std::cout, std::cerr};
    Telvara mm(std::make_unique<QtSerialPortControl>(), ProgramEventPump());
    mm.SetDeadlines(DeadlinesOf(request));
    if (!mm.Connect(static_cast<std::int16_t>(request.port)))
        return output.Failed("cannot open COM" + std::to_string(request.port));
    mm.SetEcho(false);
    const int status = RunCliCommand(mm, request, output);
    mm.Disconnect();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    const CliParse parse = ParseCliArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (!parse.help.empty()) {
        std::cout << parse.help << std::endl;
        return kExitDone;
    }
    std::string error = parse.error;
    if (error.empty())
        error = CheckCliArguments(*parse.request);
    if (!error.empty()) {
        std::cerr << "telvara: " << error << "\n(telvara --help tells the usage)" << std::endl;
        return kExitUsage;
    }
    QCoreApplication app(argc, argv);
    return Run(*parse.request);
}
