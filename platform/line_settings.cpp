/*
 * Turns a text such as "9600,n,8,1" into a LineSettings, or throws SerialPortError at the first
 * check that fails. The text is cut at its commas, the count of four is checked before any field
 * is indexed, and the fields are then checked from left to right.
 */
#include "line_settings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <sstream>
#include <vector>

#include "serial_port_control.h"

namespace {

std::vector<std::string> SplitFields(const std::string& text) {
    std::vector<std::string> fields;
    std::stringstream in(text);
    for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
    // getline gives no field after a final comma: "9600,N,8," would count as three. The empty
    // field added here makes it four, so the stop bits are what gets refused.
    if (!text.empty() && text.back() == ',')
        fields.emplace_back();
    return fields;
}

int ParseNumber(const std::string& field) {
    int value = 0;
    auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
    // from_chars stops at the first character that is no digit, so the end check refuses "8x"; a
    // number too big for int is refused through ec.
    if (field.empty() || ec != std::errc() || end != field.data() + field.size() || value <= 0)
        throw SerialPortError("Invalid port setting '" + field + "'");
    return value;
}

}  // namespace

LineSettings ParseLineSettings(const std::string& text) {
    const auto fields = SplitFields(text);
    if (fields.size() != 4)
        throw SerialPortError("Invalid port settings '" + text + "'");
    LineSettings settings;
    settings.baudRate = ParseNumber(fields[0]);
    if (fields[1].size() != 1)
        throw SerialPortError("Invalid parity '" + fields[1] + "'");
    settings.parity = static_cast<char>(std::toupper(static_cast<unsigned char>(fields[1][0])));
    if (std::string("NEOMS").find(settings.parity) == std::string::npos)
        throw SerialPortError("Invalid parity '" + fields[1] + "'");
    settings.dataBits = ParseNumber(fields[2]);
    if (settings.dataBits < 5 || settings.dataBits > 8)
        throw SerialPortError("Invalid data bits '" + fields[2] + "'");
    settings.stopBits = ParseNumber(fields[3]);
    if (settings.stopBits != 1 && settings.stopBits != 2)
        throw SerialPortError("Invalid stop bits '" + fields[3] + "'");
    return settings;
}
