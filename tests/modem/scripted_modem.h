#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "event_pump.h"
#include "serial_port_control.h"

// A serial port whose modem is a script: each text written may draw answer pieces, delivered
// one receive event per piece by ScriptedPump. No tty, no sleeping.
class ScriptedSerialPort : public SerialPortControl {
public:
    // When exactly `written` is output, `pieces` arrive, one receive event each.
    void Answer(const std::string& written, std::vector<std::string> pieces) {
        answers_[written] = std::move(pieces);
    }
    // Pieces that arrive on their own, after what is already on the way.
    void Arrive(const std::string& piece) { pending_.push_back(piece); }
    // Delivers the next piece as a receive event; false when nothing is on the way.
    bool DeliverNext();
    bool HasPending() const { return !pending_.empty(); }

    std::string written;       // everything output so far
    bool refuseOpen = false;   // PortOpen(true) raises an error
    int settingsCalls = 0;

    void Settings(const std::string& settings) override;
    void Handshaking(int mode) override { handshaking = mode; }
    void InputLen(int length) override { inputLength = length; }
    void RThreshold(int count) override { threshold = count; }
    void InputMode(int mode) override { inputMode = mode; }
    void CommPort(std::int16_t port) override;
    std::int16_t CommPort() const override { return port_; }
    void PortOpen(bool open) override;
    bool PortOpen() const override { return open_; }
    void Output(const std::string& text) override;
    std::string Input() override;
    int CommEvent() const override { return comEvReceive; }
    void OnComm(std::function<void()> handler) override { onComm_ = std::move(handler); }

    std::string settings;
    int handshaking = -1;
    int inputLength = -1;
    int threshold = -1;
    int inputMode = -1;

private:
    std::map<std::string, std::vector<std::string>> answers_;
    std::deque<std::string> pending_;
    std::string input_;
    std::function<void()> onComm_;
    std::int16_t port_ = 1;
    bool open_ = false;
};

// Pumps by delivering the script. Time is virtual: once nothing more is on the way, the
// deadline of the wait counts as passed. `betweenEvents` runs before each delivery, as a
// timer tick or a click would run nested inside a wait.
class ScriptedPump : public EventPump {
public:
    explicit ScriptedPump(ScriptedSerialPort& port) : port_(port) {}

    void DoEvents() override {
        while (port_.DeliverNext()) {
        }
    }
    bool PumpUntil(const std::function<bool()>& done, Clock::time_point) override {
        ++waits;
        while (!done()) {
            // A copy, so that the handler may replace or clear itself.
            if (auto handler = betweenEvents) handler();
            if (!port_.DeliverNext()) return done();
        }
        return true;
    }

    std::function<void()> betweenEvents;
    int waits = 0;

private:
    ScriptedSerialPort& port_;
};
