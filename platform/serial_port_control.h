#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

// What the programs ask of a serial port: the operations of the old communications
// control, under their names. Qt-free, so the modem driver can be tested without a tty.

class SerialPortError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A port that did not open: its device and the system's reason, kept apart from the text.
class PortOpenError : public SerialPortError {
public:
    PortOpenError(const std::string& what, std::string device, std::string reason,
                  bool permissionDenied, bool inUse = false)
        : SerialPortError(what),
          device_(std::move(device)),
          reason_(std::move(reason)),
          permissionDenied_(permissionDenied),
          inUse_(inUse) {}
    const std::string& Device() const { return device_; }
    const std::string& Reason() const { return reason_; }
    // The user may not open the device (on Linux: not in the group that owns it).
    bool PermissionDenied() const { return permissionDenied_; }
    // Another program has the port open: one program on a port at a time.
    bool InUse() const { return inUse_; }

private:
    std::string device_;
    std::string reason_;
    bool permissionDenied_;
    bool inUse_;
};

// Values of CommEvent.
inline constexpr int comEvReceive = 2;
inline constexpr int comEventBreak = 1001;
inline constexpr int comEventFrame = 1004;
inline constexpr int comEventRxOver = 1008;
// Not one of the old control's: the port closed under its owner (a USB adapter pulled, the far
// end of a pseudo-terminal hung up). PortOpen() is false by the time the event arrives.
inline constexpr int comEventPortLost = 1100;

// Where a secret (a PIN) stands in a text written to the port.
struct SecretPart {
    std::size_t start = 0;
    std::size_t length = 0;
};

class SerialPortControl {
public:
    virtual ~SerialPortControl() = default;

    // Line settings as "baud,parity,data bits,stop bits", e.g. "115200,N,8,1".
    virtual void Settings(const std::string& settings) = 0;
    virtual void Handshaking(int mode) = 0;  // 0: no flow control
    virtual void InputLen(int length) = 0;   // 0: Input returns all waiting text
    virtual void RThreshold(int count) = 0;  // 1: a receive event per arrival
    virtual void InputMode(int mode) = 0;    // 0: text

    virtual void CommPort(std::int16_t port) = 0;
    virtual std::int16_t CommPort() const = 0;
    // Selects a device by its path for the next opening instead of COMn; setting CommPort
    // selects COMn again. Controls that only know COMn numbers refuse it.
    virtual void PortDevice(const std::string& device) {
        static_cast<void>(device);
        throw SerialPortError("Invalid Port Number");
    }
    virtual void PortOpen(bool open) = 0;
    virtual bool PortOpen() const = 0;

    // Writes the text unchanged and returns without waiting for an answer.
    virtual void Output(const std::string& text) = 0;
    // Writes the text as Output does; its part `secret` is a secret that whatever observes the
    // port (a trace of the dialogue) does not see.
    virtual void OutputSecret(const std::string& text, SecretPart secret) {
        static_cast<void>(secret);
        Output(text);
    }
    // All text received and not yet read; the read removes it.
    virtual std::string Input() = 0;
    // Kind of the event being handled (comEvReceive for data, comEventPortLost).
    virtual int CommEvent() const = 0;
    // The receive notification, delivered on the thread of the event loop.
    virtual void OnComm(std::function<void()> handler) = 0;
};
