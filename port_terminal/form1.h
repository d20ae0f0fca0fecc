#pragma once

#include <QWidget>
#include <memory>

#include "port_reconnection.h"
#include "serial_port_factory.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// Sertalk: a plain terminal on COM4. Typed lines go out ended by CR; whatever arrives, and
// notes of its own, are appended to the log. Errors of the serial port end in the log too.
class Form1 : public QWidget {
    Q_OBJECT

public:
    explicit Form1(SerialPortFactory serialPorts = QtSerialPorts());

    std::unique_ptr<SerialPortControl> MSComm1;

    QComboBox* uxSerialPortList = nullptr;
    QPushButton* uxConnectButton = nullptr;
    QPushButton* uxDisconnectButton = nullptr;
    QLineEdit* uxDataToSend = nullptr;
    QPushButton* uxSendButton = nullptr;
    QPushButton* uxSendWithoutCR = nullptr;
    QPushButton* uxSendCR = nullptr;
    QPushButton* uxSendCtrlZ = nullptr;
    QPlainTextEdit* uxDataReceived = nullptr;

    void uxConnectButton_Click();
    void uxDisconnectButton_Click();
    void uxSendButton_Click();
    void uxDataToSend_KeyPress(int keyAscii);
    void MSComm1_OnComm();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void MakeControls();
    void WireEvents();
    void SetUpSerialPort();
    // Runs the steps of a handler; a failing step ends them and its description is logged.
    template <typename Steps>
    void Trapped(Steps steps);
    // Logs the description of the error being handled; call it from a catch block only.
    void AppendErrorDescription();
    void Append(const std::string& text);
    void AppendNote(const std::string& line);
    // The device went away: the same port is opened again, quietly, until it is back.
    bool ReopenPort();
    void PortBack();

    PortReconnection reconnection_{[this] { return ReopenPort(); }};
};
