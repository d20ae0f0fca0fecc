#pragma once

#include <string>

#include "serial_port_control.h"

// What telvara says when COM<port> did not open: its device and the system's reason, and for
// a device the user may not open, the group that the user must join (the device's own group,
// `group`; on most machines dialout).
std::string PortOpenFailureText(int port, const PortOpenError& error, const std::string& group);

// The name of the group that owns the device and may read and write it; empty otherwise.
std::string DeviceGroup(const std::string& device);
