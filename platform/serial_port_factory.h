#pragma once

#include <functional>
#include <memory>

#include "serial_port_control.h"

// Makes the serial port control a window works through; tests hand in a scripted one.
using SerialPortFactory = std::function<std::unique_ptr<SerialPortControl>()>;

// The real control, over QSerialPort.
SerialPortFactory QtSerialPorts();
