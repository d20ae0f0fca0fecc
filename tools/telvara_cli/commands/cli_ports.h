#pragma once

#include <optional>
#include <string>

#include "cli_output.h"
#include "port_line.h"
#include "serial_port_list.h"

// telvara ports: a line for each serial port of the machine, without opening any.
int ListPorts(CliOutput& output);
