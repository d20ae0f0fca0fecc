#pragma once

#include <QObject>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "serial_port_control.h"

// A serial port whose modem is a script: what is written may draw answer pieces, which arrive
// through the Qt event loop, one receive event each, as a real port's would. So the driver's
// waits pump them and timer ticks and clicks run nested in those waits.
class FakeModemPort : public SerialPortControl {
public:
    // When a write begins with `prefix`, the pieces arrive (the first matching rule answers).
    void Answer(std::string prefix, std::vector<std::string> pieces);
    // Pieces that arrive on their own, after what is already on the way.
    void Arrive(const std::string& piece);
    // Runs after each write, before its answer arrives; a test posts nested clicks from here.
    std::function<void(const std::string&)> onWritten;

    std::string written;      // everything output so far
    bool refuseOpen = false;  // PortOpen(true) raises an error
    std::vector<std::int16_t> portsSelected;

    void Settings(const std::string&) override {}
    void Handshaking(int) override {}
    void InputLen(int) override {}
    void RThreshold(int) override {}
    void InputMode(int) override {}
    void CommPort(std::int16_t port) override;
    std::int16_t CommPort() const override { return port_; }
    void PortOpen(bool open) override;
    bool PortOpen() const override { return open_; }
    void Output(const std::string& text) override;
    std::string Input() override;
    int CommEvent() const override { return comEvReceive; }
    void OnComm(std::function<void()> handler) override { onComm_ = std::move(handler); }

private:
    void DeliverNext();

    std::vector<std::pair<std::string, std::vector<std::string>>> answers_;
    std::deque<std::string> pending_;
    std::string input_;
    std::function<void()> onComm_;
    QObject context_;  // posted deliveries end with the port
    std::int16_t port_ = 1;
    bool open_ = false;
};
