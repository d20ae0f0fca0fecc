#pragma once

#include <functional>
#include <memory>

#include "dialogue_trace.h"
#include "serial_port_control.h"

// Makes the serial port control a window works through; tests hand in a scripted one.
using SerialPortFactory = std::function<std::unique_ptr<SerialPortControl>()>;

// The real control, over QSerialPort; traced into the file that TELVARA_TRACE names when it is
// set (a file that cannot be written is told on stderr, and the ports go untraced).
SerialPortFactory QtSerialPorts();
// The real control, traced when `trace` is not null; untraced it is the bare control.
SerialPortFactory QtSerialPorts(std::shared_ptr<DialogueTrace> trace);
