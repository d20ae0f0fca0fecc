#pragma once

#include <optional>
#include <string>

#include "serial_port_list.h"

// device, description, manufacturer, vendor id, product id, serial number, COMn: tab apart,
// "--" for a value not known, USB ids as four hex digits.
std::string PortLine(const SerialPortDescription& port, std::optional<int> comPort);
