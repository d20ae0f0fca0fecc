#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A serial port of this machine, as the system describes it.
struct SerialPortDescription {
    std::string device;  // e.g. /dev/ttyUSB0
    std::string description;
    std::string manufacturer;
    std::optional<std::uint16_t> vendorId;  // USB ids, when it is a USB device
    std::optional<std::uint16_t> productId;
    std::string serialNumber;
};

std::vector<SerialPortDescription> AvailableSerialPorts();
