#pragma once

#include <QWidget>
#include <memory>
#include <stdexcept>

#include "command_history.h"
#include "log_file.h"
#include "port_choices.h"
#include "received_view.h"
#include "port_reconnection.h"
#include "serial_port_factory.h"
#include "typed_text.h"

class QAction;
class QActionGroup;
class QComboBox;
class QKeyEvent;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// Sertalk: a plain terminal, on COM4 unless another port is chosen. Typed lines go out ended
// by CR (or the line ending chosen); whatever arrives, and notes of its own, are appended to
// the log. Errors of the serial port end in the log too. The log's context menu holds the
// choices of how received bytes are shown, the line ending and a log file.
class Form1 : public QWidget {
    Q_OBJECT

public:
    explicit Form1(SerialPortFactory serialPorts = QtSerialPorts(),
                   const PortChoiceSources& portChoices = {});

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

    // The log's context menu.
    QAction* uxTimestampsMenuItem = nullptr;
    QAction* uxHexViewMenuItem = nullptr;
    QAction* uxControlMarksMenuItem = nullptr;
    QAction* uxLineEndCrMenuItem = nullptr;
    QAction* uxLineEndCrLfMenuItem = nullptr;
    QAction* uxLineEndLfMenuItem = nullptr;
    QAction* uxLogToFileMenuItem = nullptr;
    QAction* uxStopLogFileMenuItem = nullptr;

    // The window's log keeps this many characters at most, the newest; the log file keeps all.
    static constexpr qsizetype kLogLimit = 10 * 1024 * 1024;
    qsizetype LogLimit = kLogLimit;

    void uxConnectButton_Click();
    void uxDisconnectButton_Click();
    void uxSendButton_Click();
    void uxSendWithoutCR_Click();
    void uxSendCR_Click();
    void uxSendCtrlZ_Click();
    void SendEscape();
    // Copies everything appended to the log from now on into the file at `path`.
    void StartLogFile(const QString& path);
    void StopLogFile();
    void uxDataToSend_KeyPress(int keyAscii);
    void MSComm1_OnComm();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void MakeControls();
    void MakeLogMenuItems();
    void FillPortList(const PortChoiceSources& sources);
    void WireEvents();
    void SetUpSerialPort();
    void SelectChosenPort();
    std::string PortName() const;
    void SendTyped(const std::string& ending);
    bool TakeKey(const QKeyEvent& key);
    void ShowLogMenu(const QPoint& at);
    void ChooseLogFile();
    ViewChoices ChosenView() const;
    LineEnding ChosenLineEnding() const;
    // Runs the steps of a handler; a failing step ends them and its description is logged.
    template <typename Steps>
    void Trapped(Steps steps);
    // Logs the description of the error being handled; call it from a catch block only.
    void AppendErrorDescription();
    void AppendReceived(const std::string& bytes);
    void AppendNote(const std::string& line);
    void AppendShown(const QString& text);
    void CopyToLogFile(const QString& text);
    void KeepLogBound();

    ReceivedView view_;
    CommandHistory history_;
    LogFile logFile_;
    std::string device_;  // the port chosen by its path; empty: a COMn

    // The device went away: the same port is opened again, quietly, until it is back.
    bool ReopenPort();
    void PortBack();

    PortReconnection reconnection_{[this] { return ReopenPort(); }};
};

template <typename Steps>
void Form1::Trapped(Steps steps) {
    try {
        steps();
    } catch (const std::exception&) {
        AppendErrorDescription();
    }
}
