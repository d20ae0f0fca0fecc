#pragma once

#include <cstdint>
#include <string>

// A port as the user chose it from a port list: COMn, or a serial device by its path.
struct ChosenPort {
    std::int16_t number = 0;  // COMn; 0 when a device was chosen by its path
    std::string device;       // that path as chosen (a /dev/serial/by-id/ name, say)

    bool IsDevice() const { return !device.empty(); }
    // How texts name it: "12" for COM12, else the path as it stands.
    std::string Name() const { return IsDevice() ? device : std::to_string(number); }
    bool operator==(const ChosenPort&) const = default;
};
