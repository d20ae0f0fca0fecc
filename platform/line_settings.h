#pragma once

#include <string>

// The line settings text of the serial port control, parsed.
struct LineSettings {
    int baudRate = 9600;
    char parity = 'N';  // N, E, O, M or S
    int dataBits = 8;
    int stopBits = 1;  // 1 or 2

    bool operator==(const LineSettings&) const = default;
};

// Parses "115200,N,8,1"; throws SerialPortError with a description when the text is invalid.
LineSettings ParseLineSettings(const std::string& text);
