/*
 * Builds factories whose controls are either bare or wrapped by an observer that feeds a dialogue
 * trace.
 */
#include "serial_port_factory.h"

#include <iostream>

#include "qt_serial_port_control.h"

SerialPortFactory QtSerialPorts() {
    const std::string path = TraceFileFromEnvironment();
    if (path.empty())
        return QtSerialPorts(nullptr);
    std::string error;
    auto trace = DialogueTrace::Open(path, error);
    // A failed opening leaves `trace` null, which the overload below takes as untraced.
    if (!trace)
        std::cerr << "TELVARA_TRACE: " << error << std::endl;
    return QtSerialPorts(std::move(trace));
}

SerialPortFactory QtSerialPorts(std::shared_ptr<DialogueTrace> trace) {
    if (!trace)
        return [] { return std::make_unique<QtSerialPortControl>(); };
    // The captured pointer makes the factory's ports share one trace and keeps it alive as long as
    // the factory.
    return [trace]() -> std::unique_ptr<SerialPortControl> {
        return std::make_unique<ObservedSerialPortControl>(std::make_unique<QtSerialPortControl>(),
                                                           trace);
    };
}
