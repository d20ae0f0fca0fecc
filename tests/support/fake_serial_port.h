#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "serial_port_control.h"

// What every stand-in for a serial port shares: the settings it was given, the open state with
// the control's errors, and the receive event. A subclass decides what a write draws and when
// the answer arrives (Deliver).
class FakeSerialPort : public SerialPortControl {
public:
    bool refuseOpen = false;   // PortOpen(true) raises an error
    bool refuseClose = false;  // PortOpen(false) raises an error
    std::vector<std::int16_t> portsSelected;
    std::string settings;
    int handshaking = -1;
    int inputLength = -1;
    int threshold = -1;
    int inputMode = -1;

    void Settings(const std::string& text) override { settings = text; }
    void Handshaking(int mode) override { handshaking = mode; }
    void InputLen(int length) override { inputLength = length; }
    void RThreshold(int count) override { threshold = count; }
    void InputMode(int mode) override { inputMode = mode; }
    void CommPort(std::int16_t port) override {
        if (open_)
            throw SerialPortError("Port already open");
        port_ = port;
        portsSelected.push_back(port);
    }
    std::int16_t CommPort() const override { return port_; }
    void PortOpen(bool open) override {
        if (open && open_)
            throw SerialPortError("Port already open");
        if (open && refuseOpen)
            throw SerialPortError("Port not found");
        if (!open && refuseClose)
            throw SerialPortError("Port busy");
        open_ = open;
    }
    bool PortOpen() const override { return open_; }
    void Output(const std::string& text) final {
        if (!open_)
            throw SerialPortError("Operation valid only when the port is open");
        Written(text);
    }
    std::string Input() override { return std::exchange(input_, {}); }
    int CommEvent() const override { return event_; }
    void OnComm(std::function<void()> handler) override { onComm_ = std::move(handler); }

    // The port closes under its owner (a USB modem unplugged), as the control tells it.
    void LosePort() {
        open_ = false;
        event_ = comEventPortLost;
        if (onComm_)
            onComm_();
        event_ = comEvReceive;
    }

protected:
    // The driver wrote `text` (unchanged, with its CR or Ctrl-Z).
    virtual void Written(const std::string& text) = 0;
    // `text` arrives now: one receive event, as long as the port is open.
    void Deliver(const std::string& text) {
        if (!open_)
            return;
        input_ += text;
        if (onComm_)
            onComm_();
    }

private:
    std::string input_;
    std::function<void()> onComm_;
    std::int16_t port_ = 1;
    bool open_ = false;
    int event_ = comEvReceive;
};
