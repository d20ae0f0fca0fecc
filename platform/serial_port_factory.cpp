#include "serial_port_factory.h"

#include "qt_serial_port_control.h"

SerialPortFactory QtSerialPorts() {
    return [] { return std::make_unique<QtSerialPortControl>(); };
}
