#pragma once

#include <optional>
#include <string>

#include "cli_output.h"
#include "serial_port_list.h"

// telvara ports: a line for each serial port of the machine, without opening any.
int ListPorts(CliOutput& output);

// device, description, manufacturer, vendor id, product id, serial number, COMn: tab apart,
// "--" for a value not known, USB ids as four hex digits.
std::string PortLine(const SerialPortDescription& port, std::optional<int> comPort);
