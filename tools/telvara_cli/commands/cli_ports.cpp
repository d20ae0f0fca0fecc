/*
 * Prints an entry for each serial port found, then flushes the output.
 */
#include "cli_ports.h"

#include "com_port_name.h"

int ListPorts(CliOutput& output) {
    for (const auto& port : AvailableSerialPorts()) output.Port(port, ComPortReaching(port.device));
    output.out.flush();
    return kExitDone;
}
