// Form1: the port Connect opens, and what the buttons and keys of the typing box send.
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

#include "com_port_name.h"
#include "form1.h"

namespace {

constexpr std::int16_t kDefaultPort = 4;
constexpr char kCr[] = "\r";
constexpr char kCtrlZ[] = "\x1a";
constexpr char kEscape[] = "\x1b";

}  // namespace

// "COMn" (or nothing: COM4) selects that COM port; any other text is a device's path.
void Form1::SelectChosenPort() {
    const std::string chosen = uxSerialPortList->currentText().trimmed().toStdString();
    const auto port = chosen.empty() ? std::optional<int>(kDefaultPort) : ComPortNamed(chosen);
    if (port) {
        MSComm1->CommPort(static_cast<std::int16_t>(*port));
        device_.clear();
    } else {
        MSComm1->PortDevice(chosen);
        device_ = chosen;
    }
}

std::string Form1::PortName() const {
    return device_.empty() ? "COM" + std::to_string(MSComm1->CommPort()) : device_;
}

void Form1::SendTyped(const std::string& ending) {
    Trapped([&] {
        const QString typed = uxDataToSend->text();
        MSComm1->Output(ModemBytes(typed) + ending);
        history_.Add(typed);
        uxDataToSend->clear();
    });
}

void Form1::uxSendWithoutCR_Click() {
    SendTyped("");
}

void Form1::uxSendCR_Click() {
    Trapped([this] {
        MSComm1->Output(kCr);
        uxDataToSend->clear();
    });
}

// At the modem's "> " prompt the typed text is the message, and Ctrl-Z sends it.
void Form1::uxSendCtrlZ_Click() {
    SendTyped(kCtrlZ);
}

// ESC alone; at the prompt it cancels the message. The typed text stays.
void Form1::SendEscape() {
    Trapped([this] { MSComm1->Output(kEscape); });
}

// Keys of the typing box that send or step through the history; true when taken.
bool Form1::TakeKey(const QKeyEvent& key) {
    const auto modifiers = key.modifiers() & ~Qt::KeypadModifier;
    if (key.key() == Qt::Key_Z && modifiers == Qt::ControlModifier)
        uxSendCtrlZ_Click();
    else if (key.key() == Qt::Key_Escape && modifiers == Qt::NoModifier)
        SendEscape();
    else if (key.key() == Qt::Key_Up && modifiers == Qt::NoModifier)
        uxDataToSend->setText(history_.Older(uxDataToSend->text()));
    else if (key.key() == Qt::Key_Down && modifiers == Qt::NoModifier)
        uxDataToSend->setText(history_.Newer(uxDataToSend->text()));
    else
        return false;
    return true;
}
