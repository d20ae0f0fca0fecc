/*
 * Joins what is known of one serial port into a single tab-separated line, with a placeholder for
 * each value that is empty or absent.
 */
#include "port_line.h"

#include <cstdio>

#include "escaped_field.h"

namespace {

constexpr const char* kNotKnown = "--";

std::string Known(const std::string& value) {
    return value.empty() ? kNotKnown : EscapedField(value);
}

std::string UsbId(std::optional<std::uint16_t> id) {
    if (!id)
        return kNotKnown;
    // Four hex digits hold any 16-bit id and the fifth char takes the terminating zero: 0x403
    // gives "0403".
    char hex[5];
    std::snprintf(hex, sizeof hex, "%04x", *id);
    return hex;
}

}  // namespace

std::string PortLine(const SerialPortDescription& port, std::optional<int> comPort) {
    return Known(port.device) + '\t' + Known(port.description) + '\t' + Known(port.manufacturer) +
           '\t' + UsbId(port.vendorId) + '\t' + UsbId(port.productId) + '\t' +
           Known(port.serialNumber) + '\t' +
           (comPort ? "COM" + std::to_string(*comPort) : kNotKnown);
}
