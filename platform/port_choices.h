#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "serial_port_list.h"

// A serial device of this machine offered in a port list beside its COMn items.
struct PortChoice {
    std::string name;         // what the list shows and opens: the /dev/serial/by-id/ name, else device
    std::string device;       // the path the system reports
    std::string description;  // as the system describes it, may be empty
};

// Where the choices come from; tests give a fake device list and by-id folder.
struct PortChoiceSources {
    std::function<std::vector<SerialPortDescription>()> devices = AvailableSerialPorts;
    std::filesystem::path byIdFolder = "/dev/serial/by-id";
    int highestComPort = 16;  // the list's items are COM1..COM<highestComPort>
};

// The devices that none of COM1..COM<highestComPort> opens (through TELVARA_COMn or its
// /dev/ttyS<n-1> default), sorted by name.
std::vector<PortChoice> PortChoices(const PortChoiceSources& sources = {});
