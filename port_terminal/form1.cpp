#include "form1.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <stdexcept>

#include "place_control.h"

namespace {

constexpr std::int16_t kPort = 4;
constexpr int kEnter = 13;

}  // namespace

Form1::Form1(SerialPortFactory serialPorts) : MSComm1(serialPorts()) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Sertalk - COM Port Test"));
    resize(TwipsSize(6615, 6015));
    MakeControls();
    WireEvents();
    SetUpSerialPort();
}

void Form1::MakeControls() {
    uxSerialPortList =
        PlaceControl<QComboBox>(this, "uxSerialPortList", QRect(120, 240, 1215, 315));
    uxSerialPortList->setEditable(true);  // nothing reads it: the port is COM4
    uxConnectButton = PlaceControl<QPushButton>(
        this, "uxConnectButton", QRect(1440, 200, 1215, 400), QStringLiteral("Connect"));
    uxDisconnectButton = PlaceControl<QPushButton>(
        this, "uxDisconnectButton", QRect(2760, 200, 1215, 400), QStringLiteral("Disconnect"));
    uxDataToSend = PlaceControl<QLineEdit>(this, "uxDataToSend", QRect(120, 760, 5055, 320));
    uxSendButton = PlaceControl<QPushButton>(this, "uxSendButton", QRect(5280, 720, 1215, 400),
                                             QStringLiteral("Send"));
    uxSendWithoutCR = PlaceControl<QPushButton>(
        this, "uxSendWithoutCR", QRect(120, 1240, 1215, 400), QStringLiteral("Send w/o CR"));
    uxSendCR = PlaceControl<QPushButton>(this, "uxSendCR", QRect(1440, 1240, 1215, 400),
                                         QStringLiteral("Send CR"));
    uxSendCtrlZ = PlaceControl<QPushButton>(this, "uxSendCtrlZ", QRect(5280, 1240, 1215, 400),
                                            QStringLiteral("Send Ctrl-Z"));
    uxDataReceived =
        PlaceControl<QPlainTextEdit>(this, "uxDataReceived", QRect(120, 1800, 6375, 4095));
    uxDataReceived->setReadOnly(true);
    uxDataReceived->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void Form1::WireEvents() {
    connect(uxConnectButton, &QPushButton::clicked, this, &Form1::uxConnectButton_Click);
    connect(uxDisconnectButton, &QPushButton::clicked, this, &Form1::uxDisconnectButton_Click);
    connect(uxSendButton, &QPushButton::clicked, this, &Form1::uxSendButton_Click);
    uxDataToSend->installEventFilter(this);
}

// The line settings belong to the window: 115200 8N1, no flow control, an event per arrival,
// all waiting text on each read.
void Form1::SetUpSerialPort() {
    MSComm1->Settings("115200,N,8,1");
    MSComm1->Handshaking(0);
    MSComm1->InputLen(0);
    MSComm1->RThreshold(1);
    MSComm1->InputMode(0);
    MSComm1->OnComm([this] { MSComm1_OnComm(); });
    reconnection_.OnBack([this] { PortBack(); });
}

void Form1::uxConnectButton_Click() {
    reconnection_.Stop();  // the user's own Connect takes over
    Trapped([this] {
        MSComm1->CommPort(kPort);
        MSComm1->PortOpen(true);
        AppendNote("*** Connected to COM" + std::to_string(MSComm1->CommPort()) + " ***");
    });
}

void Form1::uxDisconnectButton_Click() {
    reconnection_.Stop();
    Trapped([this] {
        MSComm1->PortOpen(false);
        AppendNote("*** Disconnected from COM" + std::to_string(MSComm1->CommPort()) + " ***");
    });
}

void Form1::uxSendButton_Click() {
    Trapped([this] {
        MSComm1->Output(uxDataToSend->text().toLatin1().toStdString() + "\r");
        uxDataToSend->clear();
    });
}

void Form1::uxDataToSend_KeyPress(int keyAscii) {
    if (keyAscii == kEnter)
        uxSendButton_Click();
}

void Form1::MSComm1_OnComm() {
    Trapped([this] {
        switch (MSComm1->CommEvent()) {
            case comEvReceive:
                Append(MSComm1->Input());
                break;
            case comEventPortLost:
                AppendNote("*** COM" + std::to_string(MSComm1->CommPort()) +
                           " closed: the device went away ***");
                reconnection_.Start();
                break;
        }
    });
}

bool Form1::ReopenPort() {
    try {
        MSComm1->PortOpen(true);
        return true;
    } catch (const SerialPortError&) {
        return false;  // still away; the log said so once
    }
}

void Form1::PortBack() {
    AppendNote("*** Connected to COM" + std::to_string(MSComm1->CommPort()) + " again ***");
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == uxDataToSend && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            uxDataToSend_KeyPress(kEnter);
    }
    return QWidget::eventFilter(watched, event);  // the box still sees the key
}

template <typename Steps>
void Form1::Trapped(Steps steps) {
    try {
        steps();
    } catch (const std::exception&) {
        AppendErrorDescription();
    }
}

void Form1::AppendErrorDescription() {
    try {
        throw;
    } catch (const std::exception& error) {
        AppendNote(error.what());
    }
}

// A line of the program's own. Received text need not end in a line break; the note then
// starts on a line of its own all the same.
void Form1::AppendNote(const std::string& line) {
    const bool partialLine = !uxDataReceived->document()->lastBlock().text().isEmpty();
    Append((partialLine ? "\r\n" : "") + line + "\r\n");
}

// The log shows CR LF as a line break; a lone CR moves nowhere, as in a plain text box.
void Form1::Append(const std::string& text) {
    QString shown = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    shown.remove(QLatin1Char('\r'));
    QScrollBar* scroll = uxDataReceived->verticalScrollBar();
    const bool atEnd = scroll->value() == scroll->maximum();
    QTextCursor end(uxDataReceived->document());
    end.movePosition(QTextCursor::End);
    end.insertText(shown);
    if (atEnd)
        scroll->setValue(scroll->maximum());
}
