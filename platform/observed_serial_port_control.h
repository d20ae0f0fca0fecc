#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "serial_port_control.h"

// Told of every piece that goes through a serial port control, and of its failures.
class SerialPortObserver {
public:
    virtual ~SerialPortObserver() = default;
    virtual void Written(std::string_view bytes) = 0;
    virtual void Read(std::string_view bytes) = 0;
    // An operation raised an error (the port did not open, a write failed); it goes on up.
    virtual void Failed(const SerialPortError& error) = 0;
};

// A serial port control that does what the one inside it does and tells an observer (a trace
// of the dialogue, say). Programs get it from the factory only when something observes.
// A secret written (a PIN) reaches the port, never the observer.
class ObservedSerialPortControl : public SerialPortControl {
public:
    ObservedSerialPortControl(std::unique_ptr<SerialPortControl> inner,
                              std::shared_ptr<SerialPortObserver> observer);

    void Settings(const std::string& settings) override;
    void Handshaking(int mode) override;
    void InputLen(int length) override;
    void RThreshold(int count) override;
    void InputMode(int mode) override;

    void CommPort(std::int16_t port) override;
    std::int16_t CommPort() const override;
    void PortDevice(const std::string& device) override;
    void PortOpen(bool open) override;
    bool PortOpen() const override;

    void Output(const std::string& text) override;
    // The observer is told the text with the secret as "****", and read text with the secret
    // as "****" too until the next write: a modem that keeps echoing sends it back.
    void OutputSecret(const std::string& text, SecretPart secret) override;
    std::string Input() override;
    int CommEvent() const override;
    void OnComm(std::function<void()> handler) override;

private:
    // Runs one operation of the inner control; an error it raises is told, then raised on.
    template <typename Operation>
    auto Observed(Operation operation) -> decltype(operation());

    std::unique_ptr<SerialPortControl> inner_;
    std::shared_ptr<SerialPortObserver> observer_;
    std::string secret_;  // of the last write, when it held one
};
