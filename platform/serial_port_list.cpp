/*
 * Copies what QSerialPortInfo reports into descriptions free of Qt types, in the order Qt lists
 * the ports.
 */
#include "serial_port_list.h"

#include <QSerialPortInfo>

std::vector<SerialPortDescription> AvailableSerialPorts() {
    std::vector<SerialPortDescription> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        SerialPortDescription port;
        // The full path, such as /dev/ttyUSB0; portName() would give ttyUSB0 alone.
        port.device = info.systemLocation().toStdString();
        port.description = info.description().toStdString();
        port.manufacturer = info.manufacturer().toStdString();
        // Without an identifier the field stays empty, rather than holding a 0 that looks like
        // one.
        if (info.hasVendorIdentifier())
            port.vendorId = info.vendorIdentifier();
        if (info.hasProductIdentifier())
            port.productId = info.productIdentifier();
        port.serialNumber = info.serialNumber().toStdString();
        ports.push_back(std::move(port));
    }
    return ports;
}
