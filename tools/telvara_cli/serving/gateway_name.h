#pragma once

#include <string>

// How a gateway names its modem in the store: this machine's name and the device that COMn
// opens, "host7:/dev/ttyUSB0", so that gateways on several machines sharing one store keep
// their modems apart.
std::string GatewayModemName(int port);
