#pragma once

#include <string>

#include "serial_port_control.h"

// What telvara says when the port named `portName` did not open: the system's reason, and for
// a device the user may not open, the group that the user must join (the device's own group,
// `group`; on most machines dialout).
std::string PortOpenFailureText(const std::string& portName, const PortOpenError& error,
                                const std::string& group);
// The port as the user gave it: a path alone, else COMn with the device it opens.
std::string PortNameForUser(int port, const std::string& givenPath, const std::string& device);

// The name of the group that owns the device and may read and write it; empty otherwise.
std::string DeviceGroup(const std::string& device);
