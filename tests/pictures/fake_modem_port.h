#pragma once

#include <QObject>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "fake_serial_port.h"

// A serial port whose modem is a script: what is written may draw answer pieces, which arrive
// through the Qt event loop, one receive event each, as a real port's would. So the driver's
// waits pump them and timer ticks and clicks run nested in those waits.
class FakeModemPort : public FakeSerialPort {
public:
    // When a write begins with `prefix`, the pieces arrive (the first matching rule answers).
    void Answer(std::string prefix, std::vector<std::string> pieces);
    // Pieces that arrive on their own, after what is already on the way.
    void Arrive(const std::string& piece);
    // Runs after each write, before its answer arrives; a test posts nested clicks from here.
    std::function<void(const std::string&)> onWritten;

    std::string written;  // everything output so far

protected:
    void Written(const std::string& text) override;

private:
    std::vector<std::pair<std::string, std::vector<std::string>>> answers_;
    QObject context_;  // posted deliveries end with the port
};
