/*
 * Keeps the settings, the chosen port and the last event as members beside the QSerialPort, so
 * they can be set while the port is closed and outlast closing and reopening. A caller sets them
 * up, opens the port, and is then called back through its handler.
 */
#pragma once

#include <QObject>
#include <QSerialPort>

#include "line_settings.h"
#include "serial_port_control.h"

// The serial port control over QSerialPort. COMn opens the device that ComPortDevice names.
class QtSerialPortControl : public QObject, public SerialPortControl {
    Q_OBJECT

public:
    explicit QtSerialPortControl(QObject* parent = nullptr);
    ~QtSerialPortControl() override;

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
    std::string Input() override;
    int CommEvent() const override;
    void OnComm(std::function<void()> handler) override;

private:
    void handleReadyRead();
    void handleError(QSerialPort::SerialPortError error);
    void applyLineSettings();
    PortOpenError InUseError(const std::string& device) const;
    std::string OpenedDevice() const;
    std::string PortName(const std::string& device) const;

    QSerialPort port_;
    LineSettings lineSettings_;
    int handshaking_ = 0;
    int inputLength_ = 0;
    // Above 0: arrivals call onComm_; 0: they do not.
    int receiveThreshold_ = 0;
    // Used for opening only while device_ is empty.
    std::int16_t commPort_ = 1;
    std::string device_;  // chosen by its path; empty: COMn's
    // Set just before onComm_ runs and not reset afterwards.
    int commEvent_ = 0;
    std::function<void()> onComm_;
};
